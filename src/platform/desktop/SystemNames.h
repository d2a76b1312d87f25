#pragma once

#include <filesystem>
#include <string>

namespace zelmor {

// What this computer and its user are called, as the system says it; any of them may be empty.
struct SystemNames {
    std::string computerName;   // PRETTY_HOSTNAME of /etc/machine-info
    std::string localHostName;  // gethostname(2)
    std::string fullUserName;   // the first field of the user's GECOS entry
    std::string userName;       // the user's login name
    std::string osVersion;      // PRETTY_NAME of os-release and the kernel release
    std::string systemName;     // PRETTY_NAME of os-release ("Debian GNU/Linux 12 (bookworm)")

    friend bool operator==(const SystemNames&, const SystemNames&) = default;
};

// Where the files that name this computer are; tests point them elsewhere.
struct SystemNameFiles {
    std::filesystem::path machineInfo = "/etc/machine-info";
    std::filesystem::path osRelease = "/etc/os-release";
    std::filesystem::path osReleaseFallback = "/usr/lib/os-release";
};

// Reads every name afresh. Never throws: what cannot be read is empty.
SystemNames readSystemNames(const SystemNameFiles& files = {});

// The value of `key` in a shell-style KEY=value file (os-release, machine-info) as a shell reads
// it, its quotes and backslash escapes removed; empty when the file or the key is missing.
std::string shellStyleValue(const std::filesystem::path& file, std::string_view key);

// "<PRETTY_NAME>, Linux <kernel release>", or what is known of the two.
std::string osVersionText(std::string_view prettyName, std::string_view kernelRelease);

}  // namespace zelmor
