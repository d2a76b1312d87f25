/*
 * Case-insensitive text comparison, and header lookup on HTTP responses.
 */
#include "HttpTransport.h"

#include <algorithm>
#include <cctype>

namespace zelmor {

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        // Bytes reach tolower as unsigned char; strings of different lengths are never equal.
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

}  // namespace zelmor
