#include "platform/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace zelmor {

FileLock::FileLock(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (fd_ < 0)
        throw std::runtime_error("open " + path.string() + ": " + std::strerror(errno));
    int result = 0;
    do {
        result = ::flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const std::string message = "lock " + path.string() + ": " + std::strerror(errno);
        ::close(fd_);
        throw std::runtime_error(message);
    }
}

// Closing the only descriptor of the open file releases the lock.
FileLock::~FileLock()
{
    ::close(fd_);
}

}  // namespace zelmor
