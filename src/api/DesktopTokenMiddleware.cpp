/*
 * Stamps the install token on each request: it awaits the provider, refuses a token with control
 * characters, drops any token header in any letter case, appends its own and then hands the
 * request on.
 */
#include "DesktopTokenMiddleware.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace zelmor {

namespace {

constexpr std::string_view tokenHeader = "x-desktop-token";

bool isTokenHeader(const HttpHeader& header)
{
    return sameTextIgnoringCase(header.name, tokenHeader);
}

}  // namespace

void requireHeaderSafeToken(const std::string& token)
{
    bool unsafe = std::ranges::any_of(token, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (unsafe)
        throw std::invalid_argument("the install token holds control characters");
}

DesktopTokenMiddleware::DesktopTokenMiddleware(InstallTokenProvider installToken)
    : installToken_(std::move(installToken))
{
}

Task<HttpResponse> DesktopTokenMiddleware::intercept(HttpRequest request, std::string, std::string, Next next)
{
    std::string token = co_await installToken_();
    requireHeaderSafeToken(token);
    // Removing first leaves exactly one token header, whatever case an earlier one used.
    std::erase_if(request.headers, isTokenHeader);
    request.headers.push_back({std::string(tokenHeader), std::move(token)});
    HttpResponse response = co_await next(std::move(request));
    co_return response;
}

}  // namespace zelmor
