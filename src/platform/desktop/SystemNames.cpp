#include "platform/desktop/SystemNames.h"

#include "platform/files/RegularFile.h"

#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace zelmor {

namespace {

std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    const bool doubleQuoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (doubleQuoted)
        value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        text += value[i];
    }
    return text;
}

std::string hostName()
{
    char name[256] = {};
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
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    std::string gecos = entry.pw_gecos ? entry.pw_gecos : "";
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
        stream.str(readRegularFile(file, largestFile));
    } catch (const std::runtime_error&) {
        return {};
    }
    std::string line;
    while (std::getline(stream, line)) {
        std::string_view text = line;
        if (text.starts_with(key) && text.size() > key.size() && text[key.size()] == '=')
            return unquoted(text.substr(key.size() + 1));
    }
    return {};
}

std::string osVersionText(std::string_view prettyName, std::string_view kernelRelease)
{
    std::string text(prettyName);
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
            std::move(user.name), osVersionText(prettyName, kernelRelease())};
}

}  // namespace zelmor
