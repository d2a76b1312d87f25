/*
 * Tests and assembles URL text without a full parser. parsesAsURL is the gate the other checks
 * pass first, and hostOf cuts the host out of text that passed it. The remaining functions build
 * on these two for placeholder detection, scheme checks, environment overrides and path joining,
 * allocating only for the strings they return.
 */
#include "platform/http/URLText.h"

#include "platform/http/HttpTransport.h"

#include <algorithm>

namespace zelmor {

namespace {

bool isSchemeStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSchemeCharacter(char c)
{
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

namespace {

// The host of a URL that parses: between "://" and the path, without user information, port or
// an IPv6 literal's brackets' port. Empty when there is none.
std::string_view hostOf(std::string_view text)
{
    // Callers pass only text that parsesAsURL has checked for "://", so the separator is always
    // found.
    const auto separator = text.find("://");
    std::string_view authority = text.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // A port follows the last ":" that is not inside an IPv6 literal's brackets.
    const auto colon = authority.rfind(':');
    // Example: in "[::1]:8080" no "]" follows the last colon, so ":8080" is cut; in "[::1]" a "]"
    // follows the last colon, so nothing is cut and the brackets stay.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos)
        authority = authority.substr(0, colon);
    return authority;
}

}  // namespace

bool parsesAsURL(std::string_view text)
{
    // Bytes 0x20 and below (space and control characters) and DEL refuse the text; taking each
    // byte as unsigned char leaves bytes above 0x7F, such as UTF-8, allowed.
    if (std::ranges::any_of(text, [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
        return false;
    const auto separator = text.find("://");
    if (separator == std::string_view::npos || separator == 0 || !isSchemeStart(text[0]))
        return false;
    if (!std::all_of(text.begin(), text.begin() + separator, isSchemeCharacter))
        return false;
    return !hostOf(text).empty();
}

bool isPlaceholderURL(std::string_view url)
{
    if (!parsesAsURL(url))
        return false;
    std::string_view host = hostOf(url);
    if (host.ends_with('.'))
        host.remove_suffix(1);
    constexpr std::string_view reserved = "invalid";
    if (host.size() < reserved.size() || !sameTextIgnoringCase(host.substr(host.size() - reserved.size()), reserved))
        return false;
    // The match must be a whole label: "invalid" and "x.INVALID." pass, while "notinvalid" fails
    // because the byte before the suffix is not a dot.
    return host.size() == reserved.size() || host[host.size() - reserved.size() - 1] == '.';
}

bool isHttpUrl(std::string_view url)
{
    if (!parsesAsURL(url))
        return false;
    const std::string_view scheme = url.substr(0, url.find("://"));
    return sameTextIgnoringCase(scheme, "http") || sameTextIgnoringCase(scheme, "https");
}

std::string overriddenHttpUrl(std::optional<std::string_view> overridden, std::string_view builtIn)
{
    return std::string(overridden && isHttpUrl(*overridden) ? *overridden : builtIn);
}

bool isIgnoredOverride(std::optional<std::string_view> overridden)
{
    return overridden && !overridden->empty() && !isHttpUrl(*overridden);
}

std::string appendingPathComponents(std::string_view base, std::string_view path)
{
    base = base.substr(0, base.find_first_of("?#"));
    while (base.ends_with('/'))
        base.remove_suffix(1);
    while (path.starts_with('/'))
        path.remove_prefix(1);
    return std::string(base) + "/" + std::string(path);
}

}  // namespace zelmor
