#pragma once

#include <string>
#include <string_view>

namespace zelmor {

// The countdown as a tray icon can hold it, at most 3 characters: its first part ("3h 59m"
// gives "3h", "25m" and "<1m" stay), and "--" without a next prayer.
std::string trayCountdownLabel(std::string_view countdownText);

}  // namespace zelmor
