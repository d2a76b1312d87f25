#pragma once

#include "async/Task.h"

#include <string>

namespace zelmor {

// Where the rest of the desktop link gets this installation's install token from.
class DesktopCredentialStoring {
public:
    virtual ~DesktopCredentialStoring() = default;
    // The install token, made and stored on first use. Fails with a DesktopCredentialError.
    virtual Task<std::string> installToken() = 0;
};

}  // namespace zelmor
