#pragma once

// A printf-style formatter of log messages over typed arguments.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace zelmor {

// One typed argument of a log message.
using LogArgument = std::variant<std::string, std::int64_t, std::uint64_t, double, bool>;

// Expands the log formats the application uses ("%s", "%@", "%ld", "%f", "%{public}s",
// "%{bool}d", "%%") with typed arguments; nothing reaches printf as written. Privacy markers
// such as {public} are accepted and dropped. A specifier without an argument, or one that is
// not understood, stays in the text as written; surplus arguments are ignored.
std::string formatLogMessage(std::string_view format, std::span<const LogArgument> arguments);

template <typename T>
concept LogArgumentConvertible =
    std::convertible_to<T, std::string_view> || std::is_arithmetic_v<std::remove_cvref_t<T>>;

template <typename T>
LogArgument makeLogArgument(const T& value)
{
    using Plain = std::remove_cvref_t<T>;
    if constexpr (std::is_pointer_v<Plain> && std::convertible_to<const T&, std::string_view>)
        return value ? std::string(value) : std::string("(null)");
    else if constexpr (std::convertible_to<const T&, std::string_view>)
        return std::string(std::string_view(value));
    else if constexpr (std::same_as<Plain, bool>)
        return value;
    else if constexpr (std::is_floating_point_v<Plain>)
        return static_cast<double>(value);
    else if constexpr (std::is_signed_v<Plain>)
        return static_cast<std::int64_t>(value);
    else
        return static_cast<std::uint64_t>(value);
}

template <LogArgumentConvertible... Args>
std::string formatLogMessage(std::string_view format, const Args&... args)
{
    const std::array<LogArgument, sizeof...(Args)> arguments{makeLogArgument(args)...};
    return formatLogMessage(format, std::span<const LogArgument>(arguments));
}

}  // namespace zelmor
