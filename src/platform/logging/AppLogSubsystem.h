#pragma once

#include <string_view>

namespace zelmor {

// The subsystem of every message the application logs; platform code that logs before or without
// the core's channels uses it too.
inline constexpr std::string_view appLogSubsystem = "com.zelmor.prayer";

}  // namespace zelmor
