#include "platform/updates/VersionComparator.h"

namespace zelmor {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of the next part's number without leading zeros; moves `text` past the part and its dot.
std::string_view takeNumber(std::string_view& text)
{
    const auto dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    std::size_t digits = 0;
    while (digits < part.size() && isDigit(part[digits]))
        ++digits;
    part = part.substr(0, digits);
    while (!part.empty() && part.front() == '0')
        part.remove_prefix(1);
    return part;
}

}  // namespace

std::strong_ordering compareVersions(std::string_view lhs, std::string_view rhs)
{
    while (!lhs.empty() || !rhs.empty()) {
        const std::string_view a = takeNumber(lhs);
        const std::string_view b = takeNumber(rhs);
        // Without leading zeros, the longer numeral is the larger number; equal lengths compare by digit.
        if (const auto order = a.size() <=> b.size(); order != 0)
            return order;
        if (const auto order = a.compare(b) <=> 0; order != 0)
            return order;
    }
    return std::strong_ordering::equal;
}

bool isNumericVersion(std::string_view version)
{
    bool partHasDigits = false;
    for (const char c : version) {
        if (isDigit(c))
            partHasDigits = true;
        else if (c == '.' && partHasDigits)
            partHasDigits = false;
        else
            return false;
    }
    return partHasDigits;
}

}  // namespace zelmor
