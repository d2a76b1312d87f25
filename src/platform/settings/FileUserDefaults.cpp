#include "platform/settings/FileUserDefaults.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileLock.h"
#include "platform/files/RegularFile.h"
#include "platform/files/XdgFolders.h"
#include "platform/logging/AppLogSubsystem.h"
#include "platform/settings/UserDefaultsFileCodec.h"

#include <cerrno>
#include <cstring>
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

// "user-defaults.json.tmp-" and the six characters mkostemp chose: the temporary file of a write.
bool isTemporaryFileName(const std::string& name)
{
    const std::string prefix = std::string(FileUserDefaults::fileName) + ".tmp-";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

}  // namespace

FileUserDefaults::FileUserDefaults(std::filesystem::path folder, LogSink& log, std::chrono::milliseconds lockWait,
                                   UserDefaultsEntryCheck check)
    : folder_(std::move(folder)), log_(log), lockWait_(lockWait), check_(std::move(check))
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
    update(std::string(key), std::move(value));
}

void FileUserDefaults::removeValue(std::string_view key)
{
    // Without a file no other process holds the key either.
    std::error_code error;
    if (!memory_.hasValue(key) && !std::filesystem::exists(filePath(), error) && !error)
        return;
    update(std::string(key), std::nullopt);
}

// The file itself or, when it is a symbolic link, the file the link leads to: replacing the link
// by a file of its own would leave its target stale.
std::filesystem::path FileUserDefaults::writtenPath() const
{
    const auto path = filePath();
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    auto target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
}

void FileUserDefaults::load()
{
    std::error_code error;
    const auto leftBehind = leftTemporaryFiles();
    if (!std::filesystem::exists(filePath(), error) && !error && leftBehind.empty())
        return;
    // Reading alone is safe without the lock, as every write replaces the file whole; the lock
    // keeps two starting processes from setting the same file aside, and tells that no live
    // writer owns a temporary file.
    std::unique_ptr<FileLock> lock;
    try {
        lock = FileLock::lockWithin(lockPath(), lockWait_);
    } catch (const std::exception&) {
    }
    if (lock) {
        for (const auto& file : leftBehind) {
            std::error_code ignored;
            if (std::filesystem::remove(file, ignored))
                log(LogLevel::info, "Removed " + file.string() + ", left by a write that never finished");
        }
    }
    reload();
}

std::vector<std::filesystem::path> FileUserDefaults::leftTemporaryFiles() const
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
        if (entry.symlink_status(error).type() == std::filesystem::file_type::regular &&
            isTemporaryFileName(entry.path().filename().string()))
            found.push_back(entry.path());
    return found;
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
        text = readRegularFile(path, largestFileBytes);
        decoded = decodeUserDefaultsFile(text, check_);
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
// file cannot be written the change is still kept in memory, and tried again with the next write.
void FileUserDefaults::update(std::string key, std::optional<UserDefaultsValue> value)
{
    unsaved_.insert_or_assign(std::move(key), std::move(value));
    if (!writable_) {
        applyUnsaved();
        unsaved_.clear();
        return;
    }
    std::unique_ptr<FileLock> lock;
    try {
        createFolder();
        lock = FileLock::lockWithin(lockPath(), lockWait_);
        if (!lock)
            throw std::runtime_error("another process held " + lockPath().string() + " for " +
                                     std::to_string(lockWait_.count()) + " ms; kept for the next write");
    } catch (const std::exception& failure) {
        applyUnsaved();
        logError(std::string("Could not save user defaults: ") + failure.what());
        return;
    }
    reload();
    if (applyUnsaved() && writable_ && !save())
        return;
    unsaved_.clear();
}

// Puts the unsaved changes into memory; whether any changed it.
bool FileUserDefaults::applyUnsaved()
{
    bool changed = false;
    for (const auto& [key, value] : unsaved_) {
        if (value) {
            memory_.setValue(key, *value);
            changed = true;
        } else if (memory_.hasValue(key)) {
            memory_.removeValue(key);
            changed = true;
        }
    }
    return changed;
}

bool FileUserDefaults::save()
{
    try {
        replaceFileAtomically(writtenPath(), encodeUserDefaultsFile(memory_.values()));
        return true;
    } catch (const std::exception& failure) {
        logError(std::string("Could not save user defaults: ") + failure.what());
        return false;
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

void FileUserDefaults::log(LogLevel level, std::string message)
{
    log_.write({std::string(appLogSubsystem), std::string(logCategory), level, std::move(message)});
}

}  // namespace zelmor
