/*
 * Holds an exclusive flock on a file, created at mode 0600 if absent, for the object's lifetime;
 * the public constructor waits for the lock, tryLock does not.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace zelmor {

FileLock::FileLock(const std::filesystem::path& path) : FileLock(path, true) {}

std::unique_ptr<FileLock> FileLock::tryLock(const std::filesystem::path& path)
{
    std::unique_ptr<FileLock> lock(new FileLock(path, false));
    // A lock held elsewhere leaves fd_ at -1; any other failure has already thrown.
    if (lock->fd_ < 0)
        return nullptr;
    return lock;
}

FileLock::FileLock(const std::filesystem::path& path, bool wait)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (fd_ < 0)
        throw std::runtime_error("open " + path.string() + ": " + std::strerror(errno));
    int result = 0;
    // A signal interrupting flock (EINTR) retries it, so only a real refusal ends the loop.
    do {
        result = ::flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EWOULDBLOCK && !wait) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (result != 0) {
        const std::string message = "lock " + path.string() + ": " + std::strerror(errno);
        ::close(fd_);
        throw std::runtime_error(message);
    }
}

// Closing the only descriptor of the open file releases the lock.
FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace zelmor
