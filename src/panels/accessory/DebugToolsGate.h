#pragma once

#include "link/DesktopAccountStatus.h"

#include <optional>
#include <string_view>

namespace zelmor {

// The maker's staff e-mail domain, in lower case, as configured at build time.
std::string_view staffEmailDomain();

// Whether developer tools exist for this link status: only for a linked account that is an
// administrator, or whose e-mail address, lower-cased but not trimmed, ends with "@" and
// `staffDomain`. An empty domain admits no address. Pure; any main-thread caller.
bool canUseDebugTools(const std::optional<DesktopAccountStatus>& status,
                      std::string_view staffDomain = staffEmailDomain());

}  // namespace zelmor
