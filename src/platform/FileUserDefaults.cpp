#include "platform/FileUserDefaults.h"

#include "platform/AppLogSubsystem.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/UserDefaultsFileCodec.h"
#include "platform/XdgFolders.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace zelmor {

namespace {

// The store's failures are the application's own, so they go to its "app" channel.
constexpr std::string_view logCategory = "app";

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

FileUserDefaults::FileUserDefaults(std::filesystem::path folder, LogSink& log)
    : folder_(std::move(folder)), log_(log)
{
    load();
}

std::filesystem::path FileUserDefaults::defaultFolder()
{
    return xdgConfigHome() / "zelmor-prayer";
}

std::optional<UserDefaultsValue> FileUserDefaults::value(std::string_view key) const
{
    return memory_.value(key);
}

void FileUserDefaults::setValue(std::string_view key, UserDefaultsValue value)
{
    update([&](InMemoryUserDefaults& values) {
        values.setValue(key, std::move(value));
        return true;
    });
}

void FileUserDefaults::removeValue(std::string_view key)
{
    // Without a file no other process holds the key either.
    std::error_code error;
    if (!memory_.hasValue(key) && !std::filesystem::exists(filePath(), error) && !error)
        return;
    update([&](InMemoryUserDefaults& values) {
        if (!values.hasValue(key))
            return false;
        values.removeValue(key);
        return true;
    });
}

void FileUserDefaults::load()
{
    std::error_code error;
    if (!std::filesystem::exists(filePath(), error) && !error)
        return;
    // Reading alone is safe without the lock, as every write replaces the file whole; the lock
    // keeps two starting processes from setting the same file aside.
    std::optional<FileLock> lock;
    try {
        lock.emplace(lockPath());
    } catch (const std::exception&) {
    }
    reload();
}

// Another process may have written since this one last did: the file, not memory, is the latest
// state. Without a file, memory is kept.
void FileUserDefaults::reload()
{
    const auto path = filePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error)
        return;
    std::string text;
    DecodedUserDefaultsFile decoded;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error(systemError("open"));
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad())
            throw std::runtime_error("the file cannot be read");
        decoded = decodeUserDefaultsFile(text);
    } catch (const std::exception& failure) {
        logError("User defaults file " + path.string() + " is unusable (" + failure.what() + ")");
        writable_ = moveAside();
        return;
    }
    memory_ = InMemoryUserDefaults(std::move(decoded.values));
    if (decoded.dropped.empty())
        return;
    writable_ = keepCopyBeforeDropping(text, decoded.dropped);
    // Rewritten at once, so that the next start does not find and copy the same entries again.
    if (writable_)
        save();
}

// The first "user-defaults.json.corrupt-N" that does not exist yet.
std::optional<std::filesystem::path> FileUserDefaults::freeAsidePath() const
{
    for (int number = 1; number < 1000; ++number) {
        const std::filesystem::path aside = filePath().string() + ".corrupt-" + std::to_string(number);
        std::error_code error;
        if (!std::filesystem::exists(aside, error) && !error)
            return aside;
    }
    return std::nullopt;
}

// Moves the unusable file out of the way, so that nothing we write replaces it.
bool FileUserDefaults::moveAside()
{
    const auto path = filePath();
    if (const auto aside = freeAsidePath()) {
        std::error_code error;
        std::filesystem::rename(path, *aside, error);
        if (!error) {
            logError("Set it aside as " + aside->string());
            return true;
        }
    }
    logError("Could not set aside " + path.string() + "; user defaults will not be saved this run");
    return false;
}

// Keeps the file as it was, unreadable entries and all, before a write leaves those out.
bool FileUserDefaults::keepCopyBeforeDropping(const std::string& text,
                                              const std::vector<DroppedUserDefaultsEntry>& dropped)
{
    std::string names;
    for (const auto& entry : dropped)
        names += (names.empty() ? "\"" : ", \"") + entry.key + "\" (" + entry.reason + ")";
    const auto path = filePath();
    logError("User defaults file " + path.string() + " has unreadable entries, dropped: " + names);
    if (const auto aside = freeAsidePath()) {
        try {
            replaceFileAtomically(*aside, text);
            logError("Kept a copy of the file as " + aside->string());
            return true;
        } catch (const std::exception& failure) {
            logError(std::string("Could not copy it: ") + failure.what());
        }
    }
    logError("Could not keep a copy of " + path.string() + "; user defaults will not be saved this run");
    return false;
}

// Reload, change, write, all under the lock, so that no process loses another's writes. When the
// file cannot be written the change is still kept in memory for this run.
void FileUserDefaults::update(const std::function<bool(InMemoryUserDefaults&)>& change)
{
    if (!writable_) {
        change(memory_);
        return;
    }
    std::optional<FileLock> lock;
    try {
        createFolder();
        lock.emplace(lockPath());
    } catch (const std::exception& failure) {
        change(memory_);
        logError(std::string("Could not save user defaults: ") + failure.what());
        return;
    }
    reload();
    if (change(memory_) && writable_)
        save();
}

void FileUserDefaults::save()
{
    try {
        replaceFileAtomically(filePath(), encodeUserDefaultsFile(memory_.values()));
    } catch (const std::exception& failure) {
        logError(std::string("Could not save user defaults: ") + failure.what());
    }
}

void FileUserDefaults::createFolder() const
{
    std::error_code error;
    std::filesystem::create_directories(folder_.parent_path(), error);
    // Only the user may look into the folder: it holds an e-mail address.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(systemError("create " + folder_.string()));
}

void FileUserDefaults::logError(std::string message)
{
    log_.write({std::string(appLogSubsystem), std::string(logCategory), LogLevel::error, std::move(message)});
}

}  // namespace zelmor
