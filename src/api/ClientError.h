#pragma once

#include "platform/http/HttpTransport.h"

#include <any>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace zelmor {

// Every failure of a desktop-link operation reaches its caller as one ClientError around the error
// underneath: a middleware's (the install token), the transport's (including cancellation), an
// unexpected content type, a missing body, or the answer's decoding (DecodingError, or the date transcoder's
// DesktopLinkAPIError). An answer with a status other than 200 is not a failure.
class ClientError : public std::runtime_error {
public:
    struct Context {
        std::string operationID;
        std::any input;
        HttpRequest request;  // as the operation built it, before the middlewares: it never holds the install token
        std::string serverURL;
        std::optional<HttpResponse> response;  // when an answer came
    };

    ClientError(Context context, std::string causeDescription, std::exception_ptr underlyingError);

    // The underlying error when it is an E, else null. Valid as long as this error lives.
    template <class E>
    const E* underlyingAs() const
    {
        try {
            std::rethrow_exception(underlyingError);
        } catch (const E& error) {
            return &error;
        } catch (...) {
            return nullptr;
        }
    }

    Context context;
    std::string causeDescription;
    std::exception_ptr underlyingError;
};

// A 200 answer whose "Content-Type" names a concrete media type other than the one expected.
class UnexpectedContentTypeError : public std::runtime_error {
public:
    UnexpectedContentTypeError(std::string expected, std::string received);

    std::string expected;
    std::string received;
};

// A 200 answer that carried no body at all (an empty body is malformed JSON instead).
class MissingResponseBodyError : public std::runtime_error {
public:
    MissingResponseBodyError() : std::runtime_error("the answer has no body") {}
};

}  // namespace zelmor
