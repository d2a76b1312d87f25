/*
 * Checks a request's method and header fields against HTTP syntax before anything is sent, and
 * merges header names that repeat, compared without case, into one field. Header lookups on a
 * response use the same ASCII case folding.
 */
#include "platform/http/HttpTransport.h"

#include <algorithm>
#include <cctype>

namespace zelmor {

namespace {

// An HTTP token: one or more visible ASCII characters other than separators.
bool isToken(std::string_view text)
{
    constexpr std::string_view separators = "\"(),/:;<=>?@[\\]{}";
    // Separators and bytes outside 0x21 to 0x7E, such as space, DEL and any non-ASCII byte, make
    // it fail.
    return !text.empty() && std::ranges::all_of(text, [&](unsigned char c) {
        return c > 0x20 && c < 0x7F && separators.find(char(c)) == std::string_view::npos;
    });
}

// CR or LF would start a header line of the sender's choosing; NUL cuts the field short.
bool isSafeFieldValue(std::string_view value)
{
    // The length 3 keeps the NUL in the set; a view built from the literal alone would stop at it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

[[noreturn]] void refuse(const std::string& what)
{
    throw HttpTransportError(HttpTransportError::Kind::invalidRequest, what);
}

}  // namespace

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // ranges::equal also compares lengths, so a prefix never matches.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string HttpResponse::header(std::string_view name) const
{
    for (const auto& h : headers)
        if (sameTextIgnoringCase(h.name, name))
            return h.value;
    return {};
}

std::vector<HttpHeader> wireHeaderFields(const HttpRequest& request)
{
    if (!isToken(request.method))
        refuse("the request method is not an HTTP token");
    std::vector<HttpHeader> fields;
    for (const auto& header : request.headers) {
        if (!isToken(header.name))
            refuse("a header name is not an HTTP token");
        if (!isSafeFieldValue(header.value))
            refuse("the value of header " + header.name + " holds a line break or NUL");
        // For example, "Accept: a" and then "accept: b" give one field named Accept with the value
        // "a, b", at the first one's place.
        auto same = std::ranges::find_if(fields, [&](const HttpHeader& f) { return sameTextIgnoringCase(f.name, header.name); });
        if (same == fields.end())
            fields.push_back(header);
        else
            same->value += ", " + header.value;
    }
    return fields;
}

}  // namespace zelmor
