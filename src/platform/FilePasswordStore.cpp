/*
 * Keeps each item as one file in a folder, named by escaping service and account; add builds the
 * folders, writes a temporary file and links it under the item's name, and read copies the file
 * whole. ENOENT maps to itemNotFound, EEXIST on link to duplicateItem, any other errno to other.
 */
#include "platform/FilePasswordStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmor {

namespace {

// Closes a descriptor on every way out.
class FileDescriptor {
public:
    // A negative value stands for a failed open and is never closed.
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

std::filesystem::path homeFolder()
{
    // A set, non-empty HOME wins; then the user's password-database entry; "/" is the last resort.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()))
        return entry->pw_dir;
    return "/";
}

void appendEscaped(std::string& name, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // Bytes are judged as unsigned, so bytes above 127 are escaped too: a space becomes "%20", "/"
    // becomes "%2F" and "@" becomes "%40".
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

PasswordStoreStatus lastError()
{
    // Reads errno as it stands, so it must come straight after the failing call.
    return PasswordStoreStatus::other(errno);
}

bool makeFolder(const std::filesystem::path& folder)
{
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        // A short write advances `written` and loops for the rest; EINTR retries the same write.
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

FilePasswordStore::FilePasswordStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FilePasswordStore::defaultFolder()
{
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // Only an absolute XDG_STATE_HOME counts: with XDG_STATE_HOME=/s the folder is
    // /s/zelmor-prayer/keyring.
    const auto base = stateHome && std::filesystem::path(stateHome).is_absolute()
                          ? std::filesystem::path(stateHome)
                          : homeFolder() / ".local" / "state";
    return base / "zelmor-prayer" / "keyring";
}

std::filesystem::path FilePasswordStore::itemPath(std::string_view service, std::string_view account) const
{
    std::string name;
    appendEscaped(name, service);
    name += '@';
    appendEscaped(name, account);
    // For service "a b" and account "me" the file is folder_/a%20b@me; every name holds "@", so it
    // is never "." or "..".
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

PasswordStoreReadResult FilePasswordStore::readNow(const std::filesystem::path& path) const
{
    // O_NOFOLLOW makes a symbolic link in the item's place fail with other, not itemNotFound.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return {errno == ENOENT ? PasswordStoreStatus::itemNotFound() : lastError(), std::nullopt};
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {lastError(), std::nullopt};
        // End of file: the bytes gathered so far, possibly none, are the item.
        if (n == 0)
            return {PasswordStoreStatus::ok(), std::move(data)};
        data.insert(data.end(), buffer, buffer + n);
    }
}

PasswordStoreStatus FilePasswordStore::addNow(const std::filesystem::path& path,
                                              const std::vector<std::uint8_t>& data) const
{
    std::error_code error;
    // With the default folder this creates the state home; the two levels below it are made with
    // mkdir at 0700.
    std::filesystem::create_directories(folder_.parent_path().parent_path(), error);
    if (error)
        return PasswordStoreStatus::other(error.value());
    if (!makeFolder(folder_.parent_path()) || !makeFolder(folder_))
        return lastError();

    // mkstemp creates the file readable and writable by the user alone.
    std::string temporary = (folder_ / ".item-XXXXXX").string();
    // mkostemp replaces the XXXXXX in place, so `temporary` then names the created file.
    const FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return lastError();
    PasswordStoreStatus status = PasswordStoreStatus::ok();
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

}  // namespace zelmor
