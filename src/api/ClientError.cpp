/*
 * Builds the messages of the API client's errors: a ClientError's text joins the operation id, the
 * cause and the underlying error's own message, and a content-type error names the expected and
 * the received type.
 */
#include "ClientError.h"

#include <utility>

namespace zelmor {

namespace {

std::string describe(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the only way to inspect what the exception pointer holds; anything not
        // derived from std::exception reads "unknown error".
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

ClientError::ClientError(Context context, std::string causeDescription, std::exception_ptr underlyingError)
    : std::runtime_error(context.operationID + ": " + causeDescription + ": " + describe(underlyingError)),
      context(std::move(context)),
      causeDescription(std::move(causeDescription)),
      underlyingError(std::move(underlyingError))
{
}

// For example "expected content type application/json, received text/html".
UnexpectedContentTypeError::UnexpectedContentTypeError(std::string expected, std::string received)
    : std::runtime_error("expected content type " + expected + ", received " + received),
      expected(std::move(expected)),
      received(std::move(received))
{
}

}  // namespace zelmor
