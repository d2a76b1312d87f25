#pragma once

#include "support/TemporaryFolder.h"

#include <string>
#include <sys/types.h>

namespace zelmor {

// A dbus-daemon of its own for one test, stopped with the object. Its configuration lists no
// service folders, so the bus activates nothing on demand: only what the test itself registers
// answers, whatever desktop services (a keyring, a notification server) the machine has
// installed. Needs no Qt, so a test may start it before anything connects.
class PrivateDBusDaemon {
public:
    // Waits for the daemon's address for a few seconds at most; address() stays empty when it
    // did not come.
    PrivateDBusDaemon();
    ~PrivateDBusDaemon();
    PrivateDBusDaemon(const PrivateDBusDaemon&) = delete;
    PrivateDBusDaemon& operator=(const PrivateDBusDaemon&) = delete;

    bool isRunning() const { return !address_.empty(); }
    // The address to connect to, as DBUS_SESSION_BUS_ADDRESS takes it.
    const std::string& address() const { return address_; }

private:
    TemporaryFolder folder_;
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace zelmor
