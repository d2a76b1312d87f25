#pragma once

#include <stdexcept>
#include <string>

namespace zelmor {

// Why an update session ended without an update: a code and a description the user may read.
// The codes follow the numbering of the update frameworks that delegates already filter on.
struct UpdaterError : std::runtime_error {
    static constexpr int feedFailed = 1002;             // unreachable, an error status or an unusable feed
    static constexpr int noUpdateFound = 1001;
    static constexpr int installationFailed = 4005;     // the download page could not be opened
    static constexpr int installationCancelled = 4007;
    static constexpr int installationDeferred = 4008;

    UpdaterError(int code, const std::string& description) : std::runtime_error(description), code(code) {}

    int code;
};

}  // namespace zelmor
