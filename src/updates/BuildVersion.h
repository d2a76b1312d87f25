#pragma once

#include "core/AppBuildIdentity.h"

#include <string>

namespace zelmor {

// The running build's number that updates are compared with: "CFBundleVersion" of `info` when it
// is text, else "0".
std::string currentBuildVersion(const AppInfoDictionary& info);

}  // namespace zelmor
