#pragma once

#include "platform/login/LoginItemService.h"

#include <filesystem>
#include <string>

namespace zelmor {

// The login item as an XDG autostart entry, "<autostart folder>/<identifier>.desktop", whose Exec
// is the running program's absolute path. Status: no file is not registered; an entry switched
// off by the user (Hidden=true or X-GNOME-Autostart-enabled=false) requires approval, so their
// choice stands; an entry whose program is missing (or that cannot be read) is not found, and
// registering rewrites it; any other entry is enabled. Unregistering calls its completion before
// it returns.
class AutostartLoginItemService final : public LoginItemService {
public:
    struct Identity {
        std::string bundleIdentifier;  // names the file and the icon
        std::string displayName;
    };

    AutostartLoginItemService(std::filesystem::path autostartFolder, Identity identity,
                              std::filesystem::path program);

    // $XDG_CONFIG_HOME/autostart (~/.config/autostart without it).
    static std::filesystem::path defaultAutostartFolder();
    // The absolute path of the program this process runs.
    static std::filesystem::path runningProgram();

    std::filesystem::path entryPath() const;

    Status status() const override;
    void registerService() override;
    void unregisterService(std::function<void(std::optional<LoginItemError>)> completion) override;

private:
    std::filesystem::path folder_;
    Identity identity_;
    std::filesystem::path program_;
};

}  // namespace zelmor
