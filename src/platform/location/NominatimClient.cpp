/*
 * Builds GET requests for the geocoding service and spaces them out in time. url() joins the base
 * URL, the path and the percent-encoded query; get() adds the headers and the timeout. send() then
 * waits for the next free slot in the shared pacing state before handing the request to the
 * transport.
 */
#include "async/Sleep.h"
#include "platform/location/NominatimClient.h"

#include <algorithm>
#include <stdexcept>

namespace zelmor {

NominatimClient::NominatimClient(std::shared_ptr<HttpTransport> transport, Executor& executor, std::string baseUrl)
    : transport_(std::move(transport)), pacing_(std::make_shared<Pacing>(Pacing{executor})),
      baseUrl_(std::move(baseUrl))
{
    if (!transport_)
        throw std::invalid_argument("NominatimClient needs a transport");
    // Trailing slashes are dropped so that a path starting with "/" joins without a double slash.
    while (!baseUrl_.empty() && baseUrl_.back() == '/')
        baseUrl_.pop_back();
}

std::string NominatimClient::url(std::string_view path, const std::vector<QueryItem>& query) const
{
    std::string result = baseUrl_ + std::string(path);
    char separator = '?';
    for (const auto& item : query) {
        result += separator;
        result += percentEncodeQueryValue(item.name);
        result += '=';
        result += percentEncodeQueryValue(item.value);
        separator = '&';
    }
    return result;
}

Task<HttpResponse> NominatimClient::get(std::string_view path, const std::vector<QueryItem>& query) const
{
    HttpRequest request;
    request.url = url(path, query);
    request.headers = {{"User-Agent", std::string(userAgent)}};
    request.timeoutSeconds = timeoutSeconds;
    // send receives its own shares of the transport and the pacing state rather than this, so the
    // task does not depend on the client staying alive.
    return send(transport_, pacing_, std::move(request));
}

Task<HttpResponse> NominatimClient::send(std::shared_ptr<HttpTransport> transport, std::shared_ptr<Pacing> pacing,
                                         HttpRequest request)
{
    // The slot is taken when the task runs, so requests keep their spacing in the order they start.
    const double now = pacing->executor.monotonicNow();
    // With a spacing of 1 s, for example, a request at 10.0 when nextStart is 10.4 waits 0.4 s and
    // moves nextStart to 11.4.
    const double start = std::max(now, pacing->nextStart);
    pacing->nextStart = start + minimumSpacingSeconds;
    if (start > now)
        co_await sleepFor(start - now);
    co_return co_await transport->send(std::move(request));
}

std::string percentEncodeQueryValue(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            result += char(c);
        } else {
            result += '%';
            // The high half of the byte and then the low half are written in uppercase hex: a
            // space becomes %20, and each byte of a UTF-8 character is encoded separately.
            result += hex[c >> 4];
            result += hex[c & 0x0F];
        }
    }
    return result;
}

}  // namespace zelmor
