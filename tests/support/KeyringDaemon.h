#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace zelmor {

// Debian's gnome-keyring-daemon, Secret Service only, on a bus the test started, with a home of
// the test's (its keyrings under `home`/data/keyrings), stopped with the object. Started with a
// password, it makes or opens the "login" keyring, the default collection, unlocked; without
// one, an existing login keyring stays locked. The daemon asks no prompter of its own: on a bus
// that activates nothing, only one the test registers answers. Needs no Qt.
class KeyringDaemon {
public:
    KeyringDaemon(const std::string& busAddress, const std::filesystem::path& home, const std::string& password);
    ~KeyringDaemon();
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    // Whether the process runs; the test waits for its name on the bus itself.
    bool isRunning() const;

    static constexpr const char* busName = "org.freedesktop.secrets";

private:
    pid_t pid_ = -1;
};

}  // namespace zelmor
