/*
 * Writes the text into a uniquely named temporary file beside the target, syncs it, then renames
 * it over the target, so readers see either the old file or the new one, whole. A failure before
 * or at the rename removes the temporary file. The folder sync after it is best effort, and its
 * failures are ignored.
 */
#include "platform/files/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace zelmor {

namespace {

std::string systemError(const std::string& what)
{
    // Reads errno, so it must run right after the failing call and before anything else that may
    // change errno.
    return what + ": " + std::strerror(errno);
}

void writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        // A write interrupted by a signal before any byte went out is retried; a short write loops
        // for the rest.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw std::runtime_error(systemError("write"));
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

void replaceFileAtomically(const std::filesystem::path& path, const std::string& text)
{
    // A name of its own for every writer: two processes replacing the file together never write
    // into, or rename away, each other's temporary file.
    std::string temporary = path.string() + ".tmp-XXXXXX";
    // mkostemp replaces the trailing XXXXXX in place, which is why the name is kept in a mutable
    // string.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(systemError("create a temporary file beside " + path.string()));
    try {
        writeAll(fd, text);
        if (::fsync(fd) != 0)
            throw std::runtime_error(systemError("fsync"));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // The message is built before unlink, which could change errno.
        const auto message = systemError("replace " + path.string());
        ::unlink(temporary.c_str());
        throw std::runtime_error(message);
    }
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace zelmor
