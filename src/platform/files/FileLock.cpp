#include "platform/files/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <thread>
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
    if (lock->fd_ < 0)
        return nullptr;
    return lock;
}

std::unique_ptr<FileLock> FileLock::lockWithin(const std::filesystem::path& path, std::chrono::milliseconds timeout)
{
    // flock has no time-out of its own: ask again, more and more seldom, until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (auto lock = tryLock(path))
            return lock;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return nullptr;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

FileLock::FileLock(const std::filesystem::path& path, bool wait)
    // Never through a link: one planted at the lock's name could make us create or hold another file.
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
{
    if (fd_ < 0)
        throw std::runtime_error("open " + path.string() + ": " + std::strerror(errno));
    int result = 0;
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
