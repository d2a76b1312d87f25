#include "platform/FileUserDefaults.h"

#include "platform/AppLogSubsystem.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaultsFileCodec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmor {

namespace {

// The store's failures are the application's own, so they go to its "app" channel.
constexpr std::string_view logCategory = "app";

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return ".";
}

}  // namespace

FileUserDefaults::FileUserDefaults(std::filesystem::path folder, LogSink& log)
    : folder_(std::move(folder)), log_(log)
{
    load();
}

std::filesystem::path FileUserDefaults::defaultFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && std::filesystem::path(configHome).is_absolute())
        return std::filesystem::path(configHome) / "zelmor-prayer";
    return std::filesystem::path(homeFolder()) / ".config" / "zelmor-prayer";
}

std::optional<UserDefaultsValue> FileUserDefaults::value(std::string_view key) const
{
    return memory_.value(key);
}

void FileUserDefaults::setValue(std::string_view key, UserDefaultsValue value)
{
    memory_.setValue(key, std::move(value));
    save();
}

void FileUserDefaults::removeValue(std::string_view key)
{
    if (!memory_.hasValue(key))
        return;
    memory_.removeValue(key);
    save();
}

void FileUserDefaults::load()
{
    const auto path = filePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error)
        return;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error(systemError("open"));
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (file.bad())
            throw std::runtime_error("the file cannot be read");
        memory_ = InMemoryUserDefaults(decodeUserDefaultsFile(text));
    } catch (const std::exception& failure) {
        logError("User defaults file " + path.string() + " is unusable (" + failure.what() + ")");
        writable_ = setAside();
    }
}

// Moves the unusable file out of the way, so that nothing we write replaces it.
bool FileUserDefaults::setAside()
{
    const auto path = filePath();
    for (int number = 1; number < 1000; ++number) {
        const auto aside = path.string() + ".corrupt-" + std::to_string(number);
        std::error_code error;
        if (std::filesystem::exists(aside, error) || error)
            continue;
        std::filesystem::rename(path, aside, error);
        if (error)
            break;
        logError("Set it aside as " + aside + "; starting with empty user defaults");
        return true;
    }
    logError("Could not set aside " + path.string() + "; user defaults will not be saved this run");
    return false;
}

void FileUserDefaults::save()
{
    if (!writable_)
        return;
    try {
        std::error_code error;
        std::filesystem::create_directories(folder_.parent_path(), error);
        // Only the user may look into the folder: it holds an e-mail address.
        if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error(systemError("create " + folder_.string()));
        replaceFileAtomically(filePath(), encodeUserDefaultsFile(memory_.values()));
    } catch (const std::exception& failure) {
        logError(std::string("Could not save user defaults: ") + failure.what());
    }
}

void FileUserDefaults::logError(std::string message)
{
    log_.write({std::string(appLogSubsystem), std::string(logCategory), LogLevel::error, std::move(message)});
}

}  // namespace zelmor
