/*
 * Checks that a string is an absolute http or https URL with a non-empty host, by slicing one
 * string_view step by step: the scheme before "://", then the authority, then the authority
 * without its user part and port.
 */
#include "platform/HttpUrl.h"

#include "platform/HttpTransport.h"

#include <algorithm>

namespace zelmor {

bool isHttpUrl(std::string_view url)
{
    const bool printable = std::ranges::all_of(url, [](unsigned char c) { return c > 0x20 && c != 0x7f; });
    const auto schemeEnd = url.find("://");
    if (!printable || schemeEnd == std::string_view::npos)
        return false;
    const std::string_view scheme = url.substr(0, schemeEnd);
    if (!sameTextIgnoringCase(scheme, "http") && !sameTextIgnoringCase(scheme, "https"))
        return false;
    // The authority runs to the first "/", "?" or "#"; without its user part and port it must name a host.
    std::string_view authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    const auto portStart = authority.rfind(':');
    const bool bracketed = !authority.empty() && authority.front() == '[';
    if (portStart != std::string_view::npos && (!bracketed || authority.find(']') < portStart))
        authority = authority.substr(0, portStart);
    return !authority.empty();
}

}  // namespace zelmor
