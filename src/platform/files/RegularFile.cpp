/*
 * Opens a path without blocking, keeps the descriptor only for a regular file, and reads the file
 * whole up to a size cap. readRegularFile makes a temporary RegularFile, so the descriptor closes
 * when the read returns or throws.
 */
#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmor {

namespace {

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
{
    if (fd_ < 0)
        throw std::runtime_error(systemError("open"));
    struct stat info {};
    std::string failure;
    if (::fstat(fd_, &info) != 0)
        failure = systemError("stat");
    else if (!S_ISREG(info.st_mode))
        failure = "not a regular file";
    // The descriptor is closed here because a constructor that throws runs no destructor.
    if (!failure.empty()) {
        ::close(fd_);
        throw std::runtime_error(failure);
    }
    size_ = std::uintmax_t(info.st_size);
}

RegularFile::~RegularFile()
{
    ::close(fd_);
}

std::string RegularFile::readAll(std::uintmax_t largest) const
{
    const auto tooLarge = [largest] { return std::runtime_error("larger than " + std::to_string(largest) + " bytes"); };
    if (size_ > largest)
        throw tooLarge();
    // Room for one byte more than the file held when opened: reading it tells a file that grew since.
    std::string text(std::size_t(size_) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        if (length == text.size()) {
            if (length > largest)
                throw tooLarge();
            // For example, a file of 10 bytes at open gives 11 bytes of room. If all 11 fill, the
            // room grows to min(largest, 21) + 1 = 22. With largest = 15 it becomes 16, and
            // filling that makes length 16 exceed 15, so the throw above fires.
            text.resize(std::size_t(std::min<std::uintmax_t>(largest, 2 * std::uintmax_t(length) - 1) + 1));
        }
        const auto count = ::read(fd_, text.data() + length, text.size() - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw std::runtime_error(systemError("read"));
        // Zero bytes read is the end of the file, also for a file that shrank since it was opened.
        if (count == 0)
            break;
        length += std::size_t(count);
    }
    text.resize(length);
    return text;
}

std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t largest)
{
    return RegularFile(path).readAll(largest);
}

}  // namespace zelmor
