#pragma once

#include <stdexcept>
#include <string>

namespace zelmor {

// Failures of the desktop link that are neither the transport's nor the JSON decoder's. The date
// transcoder raises `invalidDate`; the link client raises the other two.
class DesktopLinkAPIError : public std::runtime_error {
public:
    enum class Kind { httpStatus, invalidDate, missingResult };

    static DesktopLinkAPIError httpStatus(int statusCode);
    static DesktopLinkAPIError invalidDate(std::string text);
    static DesktopLinkAPIError missingResult();

    Kind kind;
    int statusCode = 0;    // httpStatus only
    std::string dateText;  // invalidDate only: the text that is not a readable date

    friend bool operator==(const DesktopLinkAPIError& a, const DesktopLinkAPIError& b)
    {
        return a.kind == b.kind && a.statusCode == b.statusCode && a.dateText == b.dateText;
    }

private:
    DesktopLinkAPIError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
};

}  // namespace zelmor
