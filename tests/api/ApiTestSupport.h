/*
 * Test helpers for the API layer. A fake HTTP transport answers with whatever response, failure
 * and delay the test sets. runToEnd and expectClientError drive a coroutine Task to completion on
 * a ManualExecutor. classify and decodeFailure reduce decoding errors to a printable Outcome with
 * its coding path. The sample builders return complete JSON documents for tests to decode or
 * alter, and envelope nests a payload under result and then data.
 */
#pragma once

#include "api/ClientError.h"
#include "api/DecodingError.h"
#include "api/DesktopLinkAPIError.h"
#include "api/JsonCodec.h"
#include "async/ManualExecutor.h"
#include "async/Sleep.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "platform/http/HttpTransport.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor::test {

// Records every request and answers each with `response`, or fails with `failure` when set.
class FakeHttpTransport final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override
    {
        // The request is recorded before the delay and the failure, so it is counted even when the
        // send fails.
        requests.push_back(request);
        if (delaySeconds > 0)
            co_await sleepFor(delaySeconds);
        if (failure)
            std::rethrow_exception(failure);
        co_return response;
    }

    std::vector<HttpRequest> requests;
    HttpResponse response{204, {}, std::nullopt};
    std::exception_ptr failure;
    double delaySeconds = 0;  // on the executor's clock
};

inline Task<std::string> immediately(std::string token)
{
    co_return token;
}

// Runs a task to its end on the executor and returns its outcome (or rethrows its error).
template <class T>
T runToEnd(ManualExecutor& executor, Task<T> task)
{
    auto handle = spawn(executor, std::move(task));
    executor.runUntilIdle();
    // A task still suspended once nothing is left to run is reported as a logic_error instead of
    // reading a result it does not have.
    if (!handle.isDone())
        throw std::logic_error("the task is still waiting");
    return handle.result();
}

template <class T>
ClientError expectClientError(ManualExecutor& executor, Task<T> task)
{
    try {
        // Only a ClientError is caught; any other error propagates, and a task that succeeds is
        // turned into a logic_error.
        runToEnd(executor, std::move(task));
    } catch (const ClientError& error) {
        return error;
    }
    throw std::logic_error("the operation did not fail");
}

// How a decoding attempt ended.
enum class Outcome { decoded, typeMismatch, valueNotFound, keyNotFound, dataCorrupted, invalidDate };

inline std::ostream& operator<<(std::ostream& out, Outcome outcome)
{
    const char* names[] = {"decoded", "typeMismatch", "valueNotFound", "keyNotFound", "dataCorrupted", "invalidDate"};
    // Indexed by the enumerator's value, so the names must stay in the enum's order.
    return out << names[int(outcome)];
}

inline Outcome outcomeOfKind(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::typeMismatch:
        return Outcome::typeMismatch;
    case DecodingError::Kind::valueNotFound:
        return Outcome::valueNotFound;
    case DecodingError::Kind::keyNotFound:
        return Outcome::keyNotFound;
    case DecodingError::Kind::dataCorrupted:
        return Outcome::dataCorrupted;
    }
    return Outcome::decoded;
}

// The outcome of an error that decoding raised, and its coding path when it has one. Any other
// error is a fault of the decoder and is rethrown.
struct Failure {
    Outcome outcome = Outcome::decoded;
    CodingPath path;
};

inline Failure classify(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DecodingError& e) {
        return {outcomeOfKind(e.kind), e.codingPath};
    } catch (const DesktopLinkAPIError& e) {
        // Only the invalidDate kind is classified; any other DesktopLinkAPIError is rethrown, and
        // errors of other types leave the function uncaught.
        if (e.kind != DesktopLinkAPIError::Kind::invalidDate)
            throw;
        return {Outcome::invalidDate, {}};
    }
}

template <class T>
Failure decodeFailure(const Json& document)
{
    try {
        decodeJSON<T>(document);
        // A successful decode returns the default Failure, whose outcome is decoded with an empty
        // path.
        return {};
    } catch (...) {
        return classify(std::current_exception());
    }
}

// A complete device object, every member present.
inline Json sampleDevice()
{
    return Json::parse(R"({
        "id": "device-1", "displayName": "Studio", "hostName": "studio.local", "localizedName": "Amal",
        "platform": "macos", "osVersion": "Debian 12", "appVersion": "1.0.0", "appBuild": "42",
        "pairedAt": "2025-03-01T12:34:56.789Z", "lastSeenAt": "2025-03-01T12:34:56Z",
        "createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-03-01T12:00:00.000Z"})");
}

inline Json samplePreferences()
{
    return Json::parse(R"({
        "calculationMethod": "MuslimWorldLeague", "madhab": "Shafi", "highLatitudeRule": "MiddleOfTheNight",
        "polarCircleResolution": "Unresolved", "shafaq": "General", "use24HourClock": true,
        "adjustments": {"fajr": 2, "isha": -3}, "id": "preferences-1", "userId": "user-1",
        "hasCustomizedPreferences": true, "createdAt": "2025-01-01T00:00:00.000Z",
        "updatedAt": "2025-03-01T12:00:00.000Z"})");
}

inline Json sampleLinkedStatus()
{
    // Built from the two samples above, so a change to either shows up here as well.
    Json linked = {{"status", "linked"},
                   {"device", sampleDevice()},
                   {"account",
                    {{"id", "account-1"}, {"name", "Amal"}, {"email", "amal@example.com"}, {"isAdmin", false}}},
                   {"identityAction", "reset_then_identify"},
                   {"salahTimePreferences", samplePreferences()}};
    return linked;
}

inline Json envelope(Json data)
{
    return {{"result", {{"data", std::move(data)}}}};
}

}  // namespace zelmor::test
