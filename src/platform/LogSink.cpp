/*
 * Expands printf-style log formats with typed arguments and delivers finished entries to standard
 * error or the systemd journal. formatLogMessage walks the format, parseSpecifier takes each
 * conversion apart, and render picks the text from the conversion and the argument's actual type;
 * printNumber then rebuilds a printf format only from the checked parts. stderrLogLine escapes
 * every field for the terminal, while JournalLogSink sends raw fields through its Send function
 * and falls back to standard error when that reports failure. makeSystemLogSink chooses between
 * the two sinks once, when it is called.
 */
#include "platform/LogSink.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#ifdef ZELMOR_HAVE_JOURNAL
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#endif

namespace zelmor {

namespace {

// The closing return covers a value outside the three enumerators.
const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::error:
        return "error";
    }
    return "info";
}

// A conversion such as "%{public}s" or "%-8.3f", taken apart.
struct Specifier {
    std::size_t length = 0;  // characters of the format it spans
    bool isBool = false;     // "{bool}": the argument prints as true or false
    std::string flags;       // printf flags among "-+ #0"
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Wider fields than this are refused, so a format cannot make us allocate without bound.
constexpr int maximumFieldWidth = 99;

// Splits the annotation at commas and trims spaces from each word, so "public, bool" is true,
// while "boolean" or "BOOL" is false.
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
    // The first digit turns -1 into 0 through the max; "12" gives 1, then 12. "100" fails at its
    // third digit, and the same limit applies to precision.
    value = -1;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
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
    // An unclosed "{" makes the whole specifier unknown, so the caller copies the "%" as plain
    // text.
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
        // A bare "." as in "%.f" means precision 0, the way printf reads it.
        specifier.precision = std::max(specifier.precision, 0);
    }
    // Length modifiers are skipped: the argument's own type decides the modifier printNumber uses.
    while (position < text.size() && std::string_view("hlqjztL").find(text[position]) != std::string_view::npos)
        ++position;
    if (position >= text.size() || std::string_view("diuoxXfFeEgGsc@").find(text[position]) == std::string_view::npos)
        return std::nullopt;
    specifier.conversion = text[position];
    // The length counts from the "%": "%-8.3f" spans 6 characters and "%{public}s" spans 10.
    specifier.length = position + 1;
    return specifier;
}

// printf with a format we build ourselves from checked parts and an argument of the matching type.
template <typename T>
std::string printNumber(const Specifier& specifier, std::string_view lengthModifier, char conversion, T value)
{
    std::string format = "%" + specifier.flags;
    if (specifier.width >= 0)
        format += std::to_string(specifier.width);
    if (specifier.precision >= 0)
        format += "." + std::to_string(specifier.precision);
    format += lengthModifier;
    format += conversion;
    // The first call only measures; the buffer gets one more byte for the terminator snprintf
    // writes, which the resize then drops.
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
    // to_chars without a format gives the shortest text that reads back as the same double; if it
    // fails, the result is empty.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The argument as it reads without a conversion of its own kind.
std::string naturalText(const LogArgument& argument)
{
    struct Visitor {
        std::string operator()(const std::string& value) const { return value; }
        std::string operator()(std::int64_t value) const { return std::to_string(value); }
        std::string operator()(std::uint64_t value) const { return std::to_string(value); }
        std::string operator()(double value) const { return shortestText(value); }
        std::string operator()(bool value) const { return value ? "true" : "false"; }
    };
    return std::visit(Visitor{}, argument);
}

std::string boolText(const LogArgument& argument)
{
    struct Visitor {
        std::string operator()(const std::string& value) const { return value; }
        std::string operator()(std::int64_t value) const { return value != 0 ? "true" : "false"; }
        std::string operator()(std::uint64_t value) const { return value != 0 ? "true" : "false"; }
        std::string operator()(double value) const { return value != 0 ? "true" : "false"; }
        std::string operator()(bool value) const { return value ? "true" : "false"; }
    };
    return std::visit(Visitor{}, argument);
}

std::string integerText(const Specifier& specifier, const LogArgument& argument)
{
    // For "d" and "i", a signed argument prints with "%lld" and an unsigned one with "%llu", so a
    // large uint64 never shows as negative. "u", "o", "x" and "X" print the value as unsigned long
    // long, so -1 under "%x" gives ffffffffffffffff. A bool counts as 0 or 1, and strings and
    // doubles fall back to their natural text.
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
    if (const auto* value = std::get_if<bool>(&argument))
        return print(static_cast<std::int64_t>(*value));
    return naturalText(argument);
}

// printf writes the locale's radix character; log lines always use a full stop.
std::string withFullStop(std::string text)
{
    // A formatted number holds at most one radix character, so only the first occurrence is
    // replaced.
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
    return naturalText(argument);
}

std::string render(const Specifier& specifier, const LogArgument& argument)
{
    // A "{bool}" annotation overrides the conversion: "%{bool}d" with 0 gives "false", and a
    // string argument prints unchanged.
    if (specifier.isBool)
        return boolText(argument);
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
        return naturalText(argument);
    case 'c':
        // Only an int64 from 1 to 127 prints as a character; anything else, including 0, prints as
        // its natural text.
        if (const auto* value = std::get_if<std::int64_t>(&argument); value && *value > 0 && *value < 128)
            return std::string(1, static_cast<char>(*value));
        return naturalText(argument);
    // The remaining conversions reach this branch: d, i, u, o, x and X.
    default:
        return integerText(specifier, argument);
    }
}

std::string escapingControlCharacters(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (const unsigned char c : text) {
        // Bytes from 0x80 upward pass unchanged, so UTF-8 text survives, while other controls
        // become lower-case hex escapes, such as ESC as "\x1b".
        if (c >= 0x20 && c != 0x7F)
            result += char(c);
        else if (c == '\n')
            result += "\\n";
        else if (c == '\r')
            result += "\\r";
        else if (c == '\t')
            result += "\\t";
        else
            result += {'\\', 'x', hex[c >> 4], hex[c & 0x0F]};
    }
    return result;
}

// The syslog priorities the journal files entries under: 3 error, 6 informational, 7 debug.
int journalPriority(LogLevel level)
{
    return level == LogLevel::error ? 3 : level == LogLevel::debug ? 7 : 6;
}

void writeToStderr(const LogEntry& entry)
{
    // The newline is added after escaping, so it is the only line break the line can contain.
    const auto line = stderrLogLine(entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string formatLogMessage(std::string_view format, std::span<const LogArgument> arguments)
{
    std::string result;
    std::size_t nextArgument = 0;
    std::size_t position = 0;
    while (position < format.size()) {
        const auto percent = format.find('%', position);
        if (percent == std::string_view::npos) {
            result += format.substr(position);
            break;
        }
        result += format.substr(position, percent - position);
        const auto rest = format.substr(percent);
        // "%%" is tested before parsing, because parseSpecifier would reject it.
        if (rest.starts_with("%%")) {
            result += '%';
            position = percent + 2;
            continue;
        }
        const auto specifier = parseSpecifier(rest);
        // An unknown specifier emits only its "%" and resumes just after it, so its remaining
        // characters are copied as text: "%k" stays "%k".
        if (!specifier) {
            result += '%';
            position = percent + 1;
            continue;
        }
        // Arguments are used in order, one per understood specifier; ("%d and %d", 1) gives "1 and
        // %d".
        if (nextArgument < arguments.size())
            result += render(*specifier, arguments[nextArgument++]);
        else
            result += rest.substr(0, specifier->length);
        position = percent + specifier->length;
    }
    return result;
}

std::string stderrLogLine(const LogEntry& entry)
{
    return "[" + escapingControlCharacters(entry.subsystem) + ":" + escapingControlCharacters(entry.category) + "] " +
           levelName(entry.level) + ": " + escapingControlCharacters(entry.message);
}

void StderrLogSink::write(const LogEntry& entry)
{
    writeToStderr(entry);
}

JournalLogSink::JournalLogSink(Send send) : send_(std::move(send)) {}

// The journal keeps every field as sent, line breaks included: it needs no escaping.
void JournalLogSink::write(const LogEntry& entry)
{
    // The fields go out unescaped, and the message keeps its line breaks.
    const std::string fields[] = {
        "MESSAGE=" + entry.message,
        "PRIORITY=" + std::to_string(journalPriority(entry.level)),
        "ZELMOR_SUBSYSTEM=" + entry.subsystem,
        "ZELMOR_CATEGORY=" + entry.category,
    };
    // Each refused entry is written to standard error, including every entry in a build without
    // journal support.
    if (send_(fields) < 0)
        writeToStderr(entry);
}

#ifdef ZELMOR_HAVE_JOURNAL

int JournalLogSink::sendToSystemJournal(std::span<const std::string> fields)
{
    // Each iovec points into one of the caller's strings, which stay alive for the whole call; the
    // const_cast only fits iovec's non-const base pointer.
    std::vector<iovec> parts;
    for (const auto& field : fields)
        parts.push_back({const_cast<char*>(field.data()), field.size()});
    return sd_journal_sendv(parts.data(), int(parts.size()));
}

bool JournalLogSink::isAvailable()
{
    std::error_code error;
    // The error_code overload does not throw, so a failed check counts as an absent journal.
    return std::filesystem::exists("/run/systemd/journal/socket", error);
}

#else

int JournalLogSink::sendToSystemJournal(std::span<const std::string>)
{
    // A negative result makes write fall back to standard error for every entry.
    return -ENOSYS;
}

bool JournalLogSink::isAvailable()
{
    return false;
}

#endif

std::unique_ptr<LogSink> makeSystemLogSink()
{
    // The sink is chosen once here; a journal that appears or goes away later does not change it.
    if (JournalLogSink::isAvailable())
        return std::make_unique<JournalLogSink>();
    return std::make_unique<StderrLogSink>();
}

}  // namespace zelmor
