/*
 * Keeps password items as private files in one folder. read and add turn service and account into
 * a file name with itemPath. readNow and addNow then check the folder with checkFolder (addNow
 * makes it first with makeFolder) before they touch the item. A read opens the item without
 * following links, judges the opened descriptor and reads a bounded amount; anything unfit goes to
 * setAside. An add writes a temporary file, syncs it, hard-links it under the item's name and
 * syncs the folder; the lock from tryLockFolder is taken by callers, never by these calls.
 */
#include "platform/secrets/FilePasswordStore.h"

#include "platform/logging/AppLogSubsystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmor {

namespace {

// Closes a descriptor on every way out.
class FileDescriptor {
public:
    // A negative descriptor from a failed open is held but never closed, so callers test it with
    // operator bool and still read the failed call's errno.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Takes HOME when set and non-empty, else the password entry of the real user id, else "/".
std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()))
        return entry->pw_dir;
    return "/";
}

void appendEscaped(std::string& name, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // Each byte is taken unsigned, so c >> 4 is 0 to 15; a space (0x20) becomes "%20" and "/"
    // becomes "%2F".
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (plain) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 0xF];
        }
    }
}

// Reads errno at the call, so it must follow the failing call before anything else can set errno.
PasswordStoreStatus lastError()
{
    return PasswordStoreStatus::other(errno);
}

constexpr std::string_view logCategory = "app";

// Success also when the folder exists already; an existing folder keeps its mode, and checkFolder
// tightens only the keyring folder itself.
bool makePrivateFolder(const std::filesystem::path& folder)
{
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The whole file, or false when it holds more than `limit` bytes or cannot be read.
bool readAtMost(int fd, std::size_t limit, std::vector<std::uint8_t>& data, int& failure)
{
    std::uint8_t buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = errno;
            return false;
        }
        if (n == 0)
            return true;
        data.insert(data.end(), buffer, buffer + n);
        // With a limit of 4096, a file of exactly 4096 bytes is read whole; a longer one stops
        // after the chunk that crosses the limit, with failure left 0, which readNow reports as
        // too large.
        if (data.size() > limit)
            return false;
    }
}

bool writeAll(int fd, const std::vector<std::uint8_t>& data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FilePasswordStore::FilePasswordStore(std::filesystem::path folder, LogSink& log, ItemCheck check)
    : folder_(std::move(folder)), log_(log), check_(std::move(check))
{
}

std::filesystem::path FilePasswordStore::defaultFolder()
{
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const auto base = stateHome && std::filesystem::path(stateHome).is_absolute()
                          ? std::filesystem::path(stateHome)
                          : homeFolder() / ".local" / "state";
    return base / "zelmor-prayer" / "keyring";
}

std::filesystem::path FilePasswordStore::itemPath(std::string_view service, std::string_view account) const
{
    std::string name;
    appendEscaped(name, service);
    // An "@" inside service or account becomes "%40", so "x@y" with "z" gives "x%40y@z" and "x"
    // with "y@z" gives "x@y%40z"; every name holds an "@", so none is "." or "..".
    name += '@';
    appendEscaped(name, account);
    return folder_ / name;
}

Task<PasswordStoreReadResult> FilePasswordStore::read(std::string service, std::string account)
{
    co_return readNow(itemPath(service, account));
}

Task<PasswordStoreStatus> FilePasswordStore::add(std::string service, std::string account,
                                                 std::vector<std::uint8_t> data)
{
    co_return addNow(itemPath(service, account), data);
}

FilePasswordStore::FolderLock FilePasswordStore::tryLockFolder() const
{
    // The lock file is created only after the folder has been made and found to be the user's own,
    // with mode 0700.
    if (const int failure = makeFolder(); failure != 0)
        return {nullptr, failure};
    if (const int failure = checkFolder(); failure != 0)
        return {nullptr, failure};
    try {
        return {FileLock::tryLock(folder_ / ".lock"), 0};
    } catch (const std::runtime_error& failure) {
        logError(std::string("Cannot lock the keyring folder: ") + failure.what());
        return {nullptr, EIO};
    }
}

int FilePasswordStore::checkFolder() const
{
    struct stat info {};
    // lstat does not follow a link, so a link in the folder's place fails S_ISDIR with ENOTDIR; a
    // missing folder gives ENOENT, which readNow turns into itemNotFound.
    if (::lstat(folder_.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode)) {
        logError("Keyring folder " + folder_.string() + " is not a folder; nothing is kept there");
        return ENOTDIR;
    }
    // Ownership is checked before the mode, so chmod is tried only on the user's own folder; mode
    // 0755, for example, leaves 0055 under the mask and becomes 0700.
    if (info.st_uid != ::geteuid()) {
        logError("Keyring folder " + folder_.string() + " belongs to another user; nothing is kept there");
        return EPERM;
    }
    if ((info.st_mode & 077) != 0) {
        if (::chmod(folder_.c_str(), 0700) != 0)
            return errno;
        logError("Keyring folder " + folder_.string() + " could be opened by others; it is now the user's alone");
    }
    return 0;
}

int FilePasswordStore::makeFolder() const
{
    std::error_code error;
    // For the default folder this makes ~/.local/state with default modes; makePrivateFolder then
    // makes the two folders below it with 0700.
    std::filesystem::create_directories(folder_.parent_path().parent_path(), error);
    if (error)
        return error.value();
    if (!makePrivateFolder(folder_.parent_path()) || !makePrivateFolder(folder_))
        return errno;
    return 0;
}

PasswordStoreReadResult FilePasswordStore::readNow(const std::filesystem::path& path) const
{
    if (const int failure = checkFolder(); failure != 0)
        return {failure == ENOENT ? PasswordStoreStatus::itemNotFound() : PasswordStoreStatus::other(failure),
                std::nullopt};
    // Non-blocking: a FIFO at the item's name must not stall the caller.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd && errno == ENOENT)
        return {PasswordStoreStatus::itemNotFound(), std::nullopt};
    // O_NOFOLLOW fails with ELOOP when the item's name is a symbolic link; rename in setAside then
    // moves the link itself, not its target.
    if (!fd && errno == ELOOP)
        return setAside(path, "a symbolic link");
    if (!fd)
        return {lastError(), std::nullopt};
    struct stat info {};
    // Checks on the open descriptor judge the very file that will be read, whatever is renamed
    // into the path meanwhile.
    if (::fstat(fd.get(), &info) != 0)
        return {lastError(), std::nullopt};
    if (!S_ISREG(info.st_mode))
        return setAside(path, "not a regular file");
    if (info.st_uid != ::geteuid())
        return setAside(path, "owned by another user");
    std::vector<std::uint8_t> data;
    int failure = 0;
    if (!readAtMost(fd.get(), maxItemSize, data, failure)) {
        if (failure != 0)
            return {PasswordStoreStatus::other(failure), std::nullopt};
        return setAside(path, "too large");
    }
    // Without a check any file up to maxItemSize is accepted, even an empty one, which reads as ok
    // with an empty vector.
    if (check_ && !check_(data))
        return setAside(path, "malformed");
    return {PasswordStoreStatus::ok(), std::move(data)};
}

PasswordStoreReadResult FilePasswordStore::setAside(const std::filesystem::path& path, std::string_view reason) const
{
    // Tries "<name>.bad-1" up to ".bad-999" and skips any name that exists, even a dangling link;
    // a failed rename ends the search and its errno is reported.
    for (int number = 1; number < 1000; ++number) {
        const std::filesystem::path aside = path.string() + ".bad-" + std::to_string(number);
        struct stat existing {};
        if (::lstat(aside.c_str(), &existing) == 0)
            continue;
        if (::rename(path.c_str(), aside.c_str()) != 0)
            break;
        logError("Keyring item " + path.string() + " is unusable (" + std::string(reason) + "); set aside as " +
                 aside.string());
        return {PasswordStoreStatus::itemNotFound(), std::nullopt};
    }
    const int failure = errno;
    logError("Keyring item " + path.string() + " is unusable (" + std::string(reason) +
             ") and could not be set aside: " + std::strerror(failure));
    return {PasswordStoreStatus::other(failure), std::nullopt};
}

PasswordStoreStatus FilePasswordStore::addNow(const std::filesystem::path& path,
                                              const std::vector<std::uint8_t>& data) const
{
    if (const int failure = makeFolder(); failure != 0)
        return PasswordStoreStatus::other(failure);
    if (const int failure = checkFolder(); failure != 0)
        return PasswordStoreStatus::other(failure);

    // mkstemp creates the file readable and writable by the user alone.
    std::string temporary = (folder_ / ".item-XXXXXX").string();
    // The template lies in the item's own folder, so link can give the file the item's name.
    const FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return lastError();
    PasswordStoreStatus status = PasswordStoreStatus::ok();
    // Syncing before the link keeps the item's name from ever pointing at data not yet on disk.
    // Unlike rename, link fails with EEXIST on an existing name, which becomes duplicateItem. The
    // status is taken before unlink runs, so unlink cannot change its errno, and the temporary
    // name goes on every path.
    if (!writeAll(fd.get(), data) || ::fsync(fd.get()) != 0)
        status = lastError();
    else if (::link(temporary.c_str(), path.c_str()) != 0)
        status = errno == EEXIST ? PasswordStoreStatus::duplicateItem() : lastError();
    ::unlink(temporary.c_str());
    if (status.kind == PasswordStoreStatus::Kind::ok) {
        // The new name survives a crash only once the folder itself is on disk.
        const FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder || ::fsync(folder.get()) != 0)
            return lastError();
    }
    return status;
}

void FilePasswordStore::logError(std::string message) const
{
    log_.write({std::string(appLogSubsystem), std::string(logCategory), LogLevel::error, std::move(message)});
}

}  // namespace zelmor
