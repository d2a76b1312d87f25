#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zelmor {

// A file we read, open read-only for the life of the object. It is opened without blocking and
// used only when it is a regular file: a FIFO (or a device) at a data file's name would otherwise
// hold the main thread for good, at the open or at the first read.
class RegularFile {
public:
    // Throws std::runtime_error saying why ("open: <reason>", "not a regular file"); the caller
    // names the path.
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    int descriptor() const { return fd_; }
    std::uintmax_t size() const { return size_; }  // when it was opened
    // The whole file. Throws std::runtime_error when it is larger than `largest` bytes or cannot be read.
    std::string readAll(std::uintmax_t largest) const;

private:
    int fd_;
    std::uintmax_t size_ = 0;
};

// The whole of the regular file at `path`, at most `largest` bytes. Throws as RegularFile does.
std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t largest);

}  // namespace zelmor
