/*
 * Unwraps link failures and maps them to the account's message lines. Each function rethrows the
 * exception_ptr to test its type. A ClientError is first replaced by the error it carries, so
 * wrapped and bare failures are classified alike.
 */
#include "link/DesktopAccountMessages.h"

#include "api/ClientError.h"
#include "api/DesktopLinkAPIError.h"
#include "async/TaskContext.h"

namespace zelmor {

std::exception_ptr underlyingLinkError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ClientError& wrapper) {
        // A ClientError that carries no error stands for itself.
        return wrapper.underlyingError ? wrapper.underlyingError : error;
    } catch (...) {
        return error;
    }
}

std::string_view busyErrorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(underlyingLinkError(error));
    } catch (const DesktopLinkAPIError& linkError) {
        switch (linkError.kind) {
        case DesktopLinkAPIError::Kind::invalidDate: return DesktopAccountMessage::unreadableDate;
        case DesktopLinkAPIError::Kind::missingResult: return DesktopAccountMessage::emptyResponse;
        // An HTTP status failure falls through to the unreachable message.
        case DesktopLinkAPIError::Kind::httpStatus: break;
        }
    } catch (...) {
    }
    return DesktopAccountMessage::unreachable;
}

bool isCancellationFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(underlyingLinkError(error));
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zelmor
