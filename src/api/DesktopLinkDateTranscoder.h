#pragma once

#include <string>
#include <string_view>

namespace zelmor {

// Dates as the desktop-link API exchanges them: ISO 8601 internet date-times in UTC, written with
// milliseconds ("2025-03-01T12:34:56.789Z") and read with or without fractional seconds.
// A date is seconds since the Unix epoch.
struct DesktopLinkDateTranscoder {
    static std::string encode(double secondsSince1970);
    // Throws DesktopLinkAPIError::invalidDate carrying the text when it is in neither form.
    static double decode(std::string_view text);
};

}  // namespace zelmor
