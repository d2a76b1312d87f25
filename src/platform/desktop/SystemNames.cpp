/*
 * Gathers the computer's and user's names from os-release, machine-info, the hostname, the
 * password database and uname, and a failure at any step yields an empty string. shellStyleValue
 * reads a small file line by line and hands the first matching KEY= value to shellWord, which
 * removes the shell quoting. readSystemNames tries the fallback os-release only when the first
 * file gives no PRETTY_NAME, and builds the OS version text from that name and the kernel release.
 */
#include "platform/desktop/SystemNames.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace zelmor {

namespace {

// A value as a shell reads it, since shells source these files: quoted pieces joined, single
// quotes taken literally, a backslash in double quotes escaping only $ ` " and \, an unquoted
// backslash escaping any character, and unquoted white space (before a comment, or the CR of a
// CRLF file) ending it. A quote left open runs to the end of the line.
std::string shellWord(std::string_view value)
{
    constexpr std::string_view escapedInDoubleQuotes = "$`\"\\";
    constexpr auto npos = std::string_view::npos;
    enum class Quote { none, single, dbl } quote = Quote::none;
    std::string word;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (quote) {
        case Quote::none:
            // For example, Debian" "12 # note reads as "Debian 12", and 'a'"b" reads as ab.
            if (c == ' ' || c == '\t' || c == '\r')
                return word;
            if (c == '\'')
                quote = Quote::single;
            else if (c == '"')
                quote = Quote::dbl;
            else if (c == '\\' && i + 1 < value.size())
                word += value[++i];
            else if (c != '\\')
                word += c;
            break;
        case Quote::single:
            if (c == '\'')
                quote = Quote::none;
            else
                word += c;
            break;
        case Quote::dbl:
            if (c == '"')
                quote = Quote::none;
            else if (c == '\\' && i + 1 < value.size() && escapedInDoubleQuotes.find(value[i + 1]) != npos)
                word += value[++i];
            else
                word += c;
            break;
        }
    }
    return word;
}

std::string hostName()
{
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps the result terminated even when the name
    // is truncated.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

struct UserEntry {
    std::string fullName;
    std::string name;
};

UserEntry userEntry()
{
    // sysconf gives -1 when there is no fixed size, and then 16384 bytes are used.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    std::string gecos = entry.pw_gecos ? entry.pw_gecos : "";
    // Only the GECOS text before the first comma is kept, so "Full Name,Room 4" gives "Full Name".
    return {gecos.substr(0, gecos.find(',')), entry.pw_name ? entry.pw_name : ""};
}

std::string kernelRelease()
{
    utsname system{};
    if (::uname(&system) != 0)
        return {};
    return system.release;
}

}  // namespace

std::string shellStyleValue(const std::filesystem::path& file, std::string_view key)
{
    // Such files hold a few lines.
    constexpr std::uintmax_t largestFile = 64 << 10;
    std::istringstream stream;
    try {
        // A read that throws runtime_error gives an empty value, as a missing key does.
        stream.str(readRegularFile(file, largestFile));
    } catch (const std::runtime_error&) {
        return {};
    }
    std::string line;
    while (std::getline(stream, line)) {
        std::string_view text = line;
        // Leading blanks are skipped, and the key must be followed directly by '=', so NAME does
        // not match PRETTY_NAME=x; the first matching line wins.
        text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
        if (text.starts_with(key) && text.size() > key.size() && text[key.size()] == '=')
            return shellWord(text.substr(key.size() + 1));
    }
    return {};
}

std::string osVersionText(std::string_view prettyName, std::string_view kernelRelease)
{
    std::string text(prettyName);
    // ("Debian 12", "6.1.0") gives "Debian 12, Linux 6.1.0", ("", "6.1.0") gives "Linux 6.1.0",
    // and an empty release leaves the name alone.
    if (!kernelRelease.empty())
        text += (text.empty() ? "Linux " : ", Linux ") + std::string(kernelRelease);
    return text;
}

SystemNames readSystemNames(const SystemNameFiles& files)
{
    std::string prettyName = shellStyleValue(files.osRelease, "PRETTY_NAME");
    if (prettyName.empty())
        prettyName = shellStyleValue(files.osReleaseFallback, "PRETTY_NAME");
    UserEntry user = userEntry();
    return {shellStyleValue(files.machineInfo, "PRETTY_HOSTNAME"), hostName(), std::move(user.fullName),
            std::move(user.name), osVersionText(prettyName, kernelRelease()), prettyName};
}

}  // namespace zelmor
