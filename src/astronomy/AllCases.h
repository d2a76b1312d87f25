#pragma once

#include <array>
#include <optional>

namespace PrayerAstronomy {

// The cases of an enumeration in declaration order. Each enumeration of the module specialises it
// with a member `static constexpr std::array<E, N> values`.
template <class E>
struct CaseList;

template <class E>
inline constexpr const auto& allCases = CaseList<E>::values;

// The case whose raw value equals `raw` (exact and case-sensitive for string raw values), or nothing.
// `rawValue(E)` is found by argument-dependent lookup next to each enumeration.
template <class E>
constexpr std::optional<E> fromRawValue(decltype(rawValue(E{})) raw)
{
    for (E value : allCases<E>) {
        if (rawValue(value) == raw) return value;
    }
    return std::nullopt;
}

}  // namespace PrayerAstronomy
