#pragma once

#include <compare>
#include <string_view>

namespace zelmor {

// Compares two build versions part by part. Parts are separated by dots; a part counts as the
// number its leading digits spell (0 when it has none), however many digits that takes; a missing
// part counts as 0. So "27" > "3", "1.10" > "1.9", "1" == "1.0" and "01" == "1".
std::strong_ordering compareVersions(std::string_view lhs, std::string_view rhs);

// True for one or more runs of digits separated by single dots ("28", "1.10.2"); false for
// anything else, including the empty text.
bool isNumericVersion(std::string_view version);

}  // namespace zelmor
