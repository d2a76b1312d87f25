/*
 * Cuts the countdown text down to what fits in the tray icon.
 */
#include "TrayCountdownLabel.h"

namespace zelmor {

std::string trayCountdownLabel(std::string_view countdownText)
{
    constexpr std::size_t maxLength = 3;
    if (countdownText == "--:--")
        return "--";
    // With no space, find gives npos and substr keeps the whole text, so "<1m" stays as it is.
    const std::string_view first = countdownText.substr(0, countdownText.find(' '));
    return std::string(first.substr(0, maxLength));
}

}  // namespace zelmor
