/*
 * Named constructors for DesktopLinkAPIError: each sets the kind and a readable message and fills
 * only the field its kind uses, leaving the others at their defaults for operator==.
 */
#include "DesktopLinkAPIError.h"

#include <utility>

namespace zelmor {

DesktopLinkAPIError DesktopLinkAPIError::httpStatus(int statusCode)
{
    DesktopLinkAPIError error(Kind::httpStatus, "unexpected HTTP status " + std::to_string(statusCode));
    error.statusCode = statusCode;
    return error;
}

DesktopLinkAPIError DesktopLinkAPIError::invalidDate(std::string text)
{
    DesktopLinkAPIError error(Kind::invalidDate, "unreadable date \"" + text + "\"");
    // Moved only after the message has read it.
    error.dateText = std::move(text);
    return error;
}

DesktopLinkAPIError DesktopLinkAPIError::missingResult()
{
    return DesktopLinkAPIError(Kind::missingResult, "the answer holds no usable result");
}

}  // namespace zelmor
