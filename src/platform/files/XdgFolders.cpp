/*
 * Resolves the user's home folder and XDG folders from the environment, falling back to the
 * password database and to fixed paths under home.
 */
#include "platform/files/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace zelmor {

namespace {

std::filesystem::path absoluteVariable(const char* name, std::filesystem::path fallback)
{
    const char* value = std::getenv(name);
    // An empty value is a relative path, so it falls back too.
    if (value && std::filesystem::path(value).is_absolute())
        return value;
    return fallback;
}

}  // namespace

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r fills the entry with strings inside `buffer`; `found` stays null when the user
    // has no entry.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    // With neither, paths resolve against the working directory.
    return ".";
}

std::filesystem::path xdgConfigHome()
{
    return absoluteVariable("XDG_CONFIG_HOME", homeFolder() / ".config");
}

std::filesystem::path xdgStateHome()
{
    return absoluteVariable("XDG_STATE_HOME", homeFolder() / ".local" / "state");
}

std::optional<std::filesystem::path> xdgRuntimeDir()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value && std::filesystem::path(value).is_absolute())
        return std::filesystem::path(value);
    return std::nullopt;
}

}  // namespace zelmor
