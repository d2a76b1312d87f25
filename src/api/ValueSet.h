#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace zelmor {

// A closed set of strings on the wire, held as an enum. Its enumerators follow the raw strings in
// declaration order; the enclosing type lists the strings with a friend `rawValuesOf(E)`.
template <class E>
concept ValueSet = std::is_enum_v<E> && requires(E value) { rawValuesOf(value); };

template <ValueSet E>
constexpr std::string_view rawValue(E value)
{
    return rawValuesOf(value)[static_cast<std::size_t>(value)];
}

// The value whose raw string equals `raw` exactly, or none.
template <ValueSet E>
constexpr std::optional<E> parseRawValue(std::string_view raw)
{
    constexpr auto raws = rawValuesOf(E{});
    for (std::size_t i = 0; i < raws.size(); ++i)
        if (raws[i] == raw)
            return static_cast<E>(i);
    return std::nullopt;
}

// Every value, in declaration order.
template <ValueSet E>
constexpr auto allCases()
{
    constexpr auto raws = rawValuesOf(E{});
    std::array<E, raws.size()> cases{};
    for (std::size_t i = 0; i < raws.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

}  // namespace zelmor
