/*
 * Test doubles shared by the link tests: a credential store with a settable token or failure, and
 * an HTTP transport that keeps each request and answers it with a fixed response.
 */
#pragma once

#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "link/DesktopCredentialStoring.h"
#include "platform/http/HttpTransport.h"
#include "support/ScriptedPasswordStore.h"

#include <exception>
#include <string>
#include <vector>

namespace zelmor::test {

// Gives `token`, or fails with `failure` when set.
class FixedCredentialStore final : public DesktopCredentialStoring {
public:
    Task<std::string> installToken() override
    {
        ++calls;
        // The failure is thrown inside the coroutine, after the call is counted, so it reaches the
        // caller when the task is awaited.
        if (failure)
            std::rethrow_exception(failure);
        co_return token;
    }

    std::string token = "install-token-1";
    std::exception_ptr failure;
    int calls = 0;
};

// Records every request and answers each with `response`.
class RecordingHttpTransport final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request);
        co_return response;
    }

    std::vector<HttpRequest> requests;
    HttpResponse response{204, {}, ""};
};

}  // namespace zelmor::test
