#pragma once

#include <string>

namespace zelmor {

// An update that a feed offers.
struct UpdateItem {
    std::string version;         // the build number, compared with the running build's
    std::string displayVersion;  // what the user sees; the build number when the feed gives none
    std::string downloadUrl;     // an http or https page the browser opens

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

}  // namespace zelmor
