/*
 * Expands printf-style log formats without ever handing caller text to printf. formatLogMessage
 * scans for '%' and parseSpecifier takes each conversion apart into a Specifier. render then
 * decides, from the annotation and the conversion letter, how the next argument becomes text.
 * printNumber rebuilds a format from checked flags, width, precision and a fixed length modifier,
 * while strings, arguments of a mismatched type and "{bool}" go through ArgumentText.
 * Floating-point output always uses a full stop whatever the C locale, and widths and precisions
 * above 99 make parsing fail.
 */
#include "platform/logging/LogMessageFormatter.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <concepts>
#include <cstdio>
#include <optional>
#include <system_error>

namespace zelmor {

namespace {

// A conversion such as "%{public}s" or "%-8.3f", taken apart.
struct Specifier {
    // formatLogMessage uses this to skip past the specifier, or to copy it back unchanged when no
    // argument is left.
    std::size_t length = 0;  // characters of the format it spans
    bool isBool = false;     // "{bool}": the argument prints as true or false
    std::string flags;       // printf flags among "-+ #0"
    // -1 when absent, otherwise 0..99, because readNumber fails on anything larger.
    int width = -1;
    // -1 when absent; a bare dot, as in "%.f", becomes 0, which is how printf reads it.
    int precision = -1;
    // Length modifiers are skipped and not stored; only the conversion letter is kept, and render
    // and printNumber choose by it.
    char conversion = 0;
};

// Wider fields than this are refused, so a format cannot make us allocate without bound.
constexpr int maximumFieldWidth = 99;

// Splits the annotation at commas and trims spaces from each word, so "{public, bool}" is true
// while "{boolean}" is false.
bool annotationHasBool(std::string_view annotation)
{
    while (!annotation.empty()) {
        const auto comma = annotation.find(',');
        auto word = annotation.substr(0, comma);
        while (!word.empty() && word.front() == ' ')
            word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ')
            word.remove_suffix(1);
        if (word == "bool")
            return true;
        if (comma == std::string_view::npos)
            break;
        annotation.remove_prefix(comma + 1);
    }
    return false;
}

// Reads decimal digits at `position` into `value` (-1 when there are none); false when too large.
bool readNumber(std::string_view text, std::size_t& position, int& value)
{
    value = -1;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        // std::max turns the starting -1 into 0 at the first digit. For "123" the value goes 1,
        // then 12, then 123, which exceeds 99 and fails the whole specifier.
        value = std::max(value, 0) * 10 + (text[position] - '0');
        if (value > maximumFieldWidth)
            return false;
        ++position;
    }
    return true;
}

// Parses the specifier starting at text[0] == '%'; none when it is not one we understand.
std::optional<Specifier> parseSpecifier(std::string_view text)
{
    Specifier specifier;
    std::size_t position = 1;
    // An annotation whose brace never closes makes the '%' literal text.
    if (position < text.size() && text[position] == '{') {
        const auto close = text.find('}', position);
        if (close == std::string_view::npos)
            return std::nullopt;
        specifier.isBool = annotationHasBool(text.substr(position + 1, close - position - 1));
        position = close + 1;
    }
    while (position < text.size() && std::string_view("-+ #0").find(text[position]) != std::string_view::npos)
        specifier.flags += text[position++];
    if (!readNumber(text, position, specifier.width))
        return std::nullopt;
    if (position < text.size() && text[position] == '.') {
        ++position;
        if (!readNumber(text, position, specifier.precision))
            return std::nullopt;
        specifier.precision = std::max(specifier.precision, 0);
    }
    // The argument's own type decides the integer width, since printNumber always supplies "ll" or
    // nothing, so the modifiers written in the format are only skipped.
    while (position < text.size() && std::string_view("hlqjztL").find(text[position]) != std::string_view::npos)
        ++position;
    // Reaching the end of the text, or any letter outside this set (as in "%!"), means this is not
    // a specifier.
    if (position >= text.size() || std::string_view("diuoxXfFeEgGsc@").find(text[position]) == std::string_view::npos)
        return std::nullopt;
    specifier.conversion = text[position];
    specifier.length = position + 1;
    return specifier;
}

// printf with a format we build ourselves from checked parts and an argument of the matching type.
template <typename T>
std::string printNumber(const Specifier& specifier, std::string_view lengthModifier, char conversion, T value)
{
    // Only flags from "-+ #0", at most two-digit numbers and a known conversion letter reach this
    // format string, and the value passed always matches its length modifier.
    std::string format = "%" + specifier.flags;
    if (specifier.width >= 0)
        format += std::to_string(specifier.width);
    if (specifier.precision >= 0)
        format += "." + std::to_string(specifier.precision);
    format += lengthModifier;
    format += conversion;
    // The first call only measures the output; the buffer gets one extra byte for the terminating
    // NUL, which is trimmed afterwards. For example, "%5.2f" with 3.14159 measures 5 and yields "
    // 3.14".
    const int size = std::snprintf(nullptr, 0, format.c_str(), value);
    if (size < 0)
        return {};
    std::string result(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(result.data(), result.size(), format.c_str(), value);
    result.resize(static_cast<std::size_t>(size));
    return result;
}

std::string shortestText(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Gives the shortest digits that read back to the same value, so 0.1 prints as "0.1" rather
    // than "0.100000".
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string truthText(bool value)
{
    return value ? "true" : "false";
}

// An argument as text: as it reads by itself, or, under "{bool}", a number as true or false.
struct ArgumentText {
    bool numbersAsTruth = false;

    std::string operator()(const std::string& value) const { return value; }
    std::string operator()(bool value) const { return truthText(value); }
    // Under "{bool}" any nonzero number reads as true, so 2.5 prints "true".
    std::string operator()(double value) const { return numbersAsTruth ? truthText(value != 0) : shortestText(value); }
    std::string operator()(std::integral auto value) const
    {
        return numbersAsTruth ? truthText(value != 0) : std::to_string(value);
    }
};

std::string argumentText(const LogArgument& argument, ArgumentText reading = {})
{
    return std::visit(reading, argument);
}

std::string integerText(const Specifier& specifier, const LogArgument& argument)
{
    // With d or i, a signed argument uses %lld and an unsigned one uses %llu, so 2^64-1 prints as
    // 18446744073709551615 rather than -1. With u, o, x or X the value is cast to unsigned long
    // long, so -1 under %x prints ffffffffffffffff.
    const bool isSigned = specifier.conversion == 'd' || specifier.conversion == 'i';
    auto print = [&](auto value) -> std::string {
        using Value = decltype(value);
        if (isSigned && std::is_signed_v<Value>)
            return printNumber(specifier, "ll", 'd', static_cast<long long>(value));
        if (isSigned)
            return printNumber(specifier, "ll", 'u', static_cast<unsigned long long>(value));
        return printNumber(specifier, "ll", specifier.conversion, static_cast<unsigned long long>(value));
    };
    if (const auto* value = std::get_if<std::int64_t>(&argument))
        return print(*value);
    if (const auto* value = std::get_if<std::uint64_t>(&argument))
        return print(*value);
    // Under integer conversions a bool prints as 0 or 1.
    if (const auto* value = std::get_if<bool>(&argument))
        return print(static_cast<std::int64_t>(*value));
    // A string or a double under an integer conversion prints as its own text, so "%d" with 2.5
    // gives "2.5".
    return argumentText(argument);
}

// printf writes the locale's radix character; log lines always use a full stop.
std::string withFullStop(std::string text)
{
    // localeconv describes the current C locale, so under a comma-radix locale "3,14" becomes
    // "3.14". Only the first match is replaced, since a single number holds one radix character.
    const std::string_view radix = std::localeconv()->decimal_point;
    if (radix.empty() || radix == ".")
        return text;
    if (const auto at = text.find(radix); at != std::string::npos)
        text.replace(at, radix.size(), ".");
    return text;
}

std::string floatingText(const Specifier& specifier, const LogArgument& argument)
{
    if (const auto* value = std::get_if<double>(&argument))
        return withFullStop(printNumber(specifier, "", specifier.conversion, *value));
    if (const auto* value = std::get_if<std::int64_t>(&argument))
        return withFullStop(printNumber(specifier, "", specifier.conversion, static_cast<double>(*value)));
    if (const auto* value = std::get_if<std::uint64_t>(&argument))
        return withFullStop(printNumber(specifier, "", specifier.conversion, static_cast<double>(*value)));
    return argumentText(argument);
}

std::string render(const Specifier& specifier, const LogArgument& argument)
{
    // "{bool}" overrides the conversion letter, and strings still print as they are.
    if (specifier.isBool)
        return argumentText(argument, {.numbersAsTruth = true});
    switch (specifier.conversion) {
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return floatingText(specifier, argument);
    case 's':
    case '@':
        return argumentText(argument);
    case 'c':
        // Only a 64-bit signed value from 1 to 127 prints as a character (65 gives "A"). Zero,
        // negative values, larger values and other types print as their own text.
        if (const auto* value = std::get_if<std::int64_t>(&argument); value && *value > 0 && *value < 128)
            return std::string(1, static_cast<char>(*value));
        return argumentText(argument);
    default:
        return integerText(specifier, argument);
    }
}

}  // namespace

std::string formatLogMessage(std::string_view format, std::span<const LogArgument> arguments)
{
    std::string result;
    std::size_t nextArgument = 0;
    std::size_t position = 0;
    while (position < format.size()) {
        // Text between specifiers is copied unchanged.
        const auto percent = format.find('%', position);
        if (percent == std::string_view::npos) {
            result += format.substr(position);
            break;
        }
        result += format.substr(position, percent - position);
        const auto rest = format.substr(percent);
        // "%%" is checked before parsing, so it prints a single '%' and uses no argument.
        if (rest.starts_with("%%")) {
            result += '%';
            position = percent + 2;
            continue;
        }
        const auto specifier = parseSpecifier(rest);
        // For an unrecognised specifier the '%' is copied and scanning resumes right after it, so
        // "50%!" comes out as "50%!".
        if (!specifier) {
            result += '%';
            position = percent + 1;
            continue;
        }
        // Arguments are used in order. Once they run out, each specifier's text is copied as
        // written, so "%{public}s" with no arguments stays "%{public}s".
        if (nextArgument < arguments.size())
            result += render(*specifier, arguments[nextArgument++]);
        else
            result += rest.substr(0, specifier->length);
        position = percent + specifier->length;
    }
    return result;
}

}  // namespace zelmor
