/*
 * Writes and reads XDG autostart desktop entries. Encoding applies two layers of escaping:
 * quoteExecArgument quotes and escapes the program as one Exec argument, then escapeString applies
 * the general escapes to every value. Decoding undoes them in reverse order, with unescapeString
 * first and then firstExecArgument, so a program path comes back as it was written. Decoding is
 * lenient: unknown keys, other groups, comments and unreadable booleans are skipped or fall back
 * to the defaults.
 */
#include "platform/login/AutostartEntry.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr std::string_view group = "[Desktop Entry]";
// quoteExecArgument uses this set to escape and firstExecArgument uses it to unescape, which keeps
// the two operations inverse.
constexpr std::string_view escapedInQuotes = "\"`$\\";  // what a backslash escapes inside an Exec quote

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// ---- string values: the general escapes of desktop entry files -------------------------------

std::string escapeString(std::string_view value)
{
    std::string result;
    for (const char c : value) {
        switch (c) {
        case '\\': result += "\\\\"; break;
        case '\n': result += "\\n"; break;
        case '\t': result += "\\t"; break;
        case '\r': result += "\\r"; break;
        default: result += c; break;
        }
    }
    return result;
}

std::string unescapeString(std::string_view value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as written.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        // "\s" is accepted as a space even though escapeString never writes it.
        switch (value[++i]) {
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case '\\': result += '\\'; break;
        // For example, "\q" stays "\q".
        default: result += '\\'; result += value[i]; break;  // not an escape: kept as written
        }
    }
    return result;
}

// ---- Exec: arguments and their quoting --------------------------------------------------------

// The first argument of an unescaped Exec value, none when its quotes do not close.
std::optional<std::string> firstExecArgument(std::string_view exec)
{
    std::size_t i = exec.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return std::nullopt;
    std::string argument;
    // Inside quotes a backslash is dropped only before one of the four characters in
    // escapedInQuotes; "\a" keeps both characters.
    if (exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size() && escapedInQuotes.find(exec[i + 1]) != std::string_view::npos)
                ++i;
            argument += exec[i];
        }
        // Reaching the end without a closing quote gives no argument, and decodeAutostartEntry
        // then stores an empty program.
        if (i == exec.size())
            return std::nullopt;
    } else {
        // An unquoted argument ends at the first space or tab, so "/usr/bin/app --flag" gives
        // "/usr/bin/app".
        for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i)
            argument += exec[i];
    }
    // "%%" is a literal percent sign; any other field code stays as written.
    std::string result;
    for (std::size_t k = 0; k < argument.size(); ++k) {
        result += argument[k];
        // "100%%" becomes "100%", undoing the doubling done by quoteExecArgument, while codes such
        // as "%U" stay as written.
        if (argument[k] == '%' && k + 1 < argument.size() && argument[k + 1] == '%')
            ++k;
    }
    return result;
}

bool parseBoolean(std::string_view value, bool fallback)
{
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return fallback;
}

std::string_view trimmed(std::string_view text)
{
    // The CR in this set trims lines that end in CRLF.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string quoteExecArgument(std::string_view argument)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument is quoted so it is written as "" rather than disappearing from Exec.
    const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    std::string result = quote ? "\"" : "";
    for (const char c : argument) {
        if (quote && escapedInQuotes.find(c) != std::string_view::npos)
            result += '\\';
        result += c;
        // The '%' is doubled whether or not the argument is quoted.
        if (c == '%')
            result += '%';
    }
    if (quote)
        result += '"';
    return result;
}

std::string encodeAutostartEntry(const AutostartEntry& entry)
{
    // Refused rather than escaped: autostart readers differ on control characters inside Exec.
    if (std::ranges::any_of(entry.program, [](unsigned char c) { return c != '\t' && isControl(c); }))
        throw UnwritableProgramPath("the program's path holds a line break or another control character");

    std::string text = std::string(group) + "\n";
    text += "Type=Application\n";
    text += "Name=" + escapeString(entry.name) + "\n";
    text += "Icon=" + escapeString(entry.icon) + "\n";
    // A program a\b is quoted to "a\\b", then escapeString doubles each backslash again, so the
    // file holds "a\\\\b"; decoding halves the backslashes twice.
    text += "Exec=" + escapeString(quoteExecArgument(entry.program)) + "\n";
    if (entry.hidden)
        text += "Hidden=true\n";
    // Written on every entry, as true or false.
    text += std::string("X-GNOME-Autostart-enabled=") + (entry.gnomeAutostartEnabled ? "true" : "false") + "\n";
    return text;
}

AutostartEntry decodeAutostartEntry(std::string_view text)
{
    AutostartEntry entry;
    bool inGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // Lines are trimmed before the comment and group checks, so an indented "#" still marks a
        // comment.
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Each group header switches the state, so only the lines between "[Desktop Entry]"
            // and the next header are read.
            inGroup = line == group;
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        // Keys are compared exactly, so localised keys such as "Name[fr]" are skipped, and when a
        // key repeats the last value wins.
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Name")
            entry.name = unescapeString(value);
        else if (key == "Icon")
            entry.icon = unescapeString(value);
        else if (key == "Exec")
            entry.program = firstExecArgument(unescapeString(value)).value_or("");
        else if (key == "Hidden")
            entry.hidden = parseBoolean(value, false);
        else if (key == "X-GNOME-Autostart-enabled")
            entry.gnomeAutostartEnabled = parseBoolean(value, true);
    }
    return entry;
}

}  // namespace zelmor
