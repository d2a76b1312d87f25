#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

namespace zelmor {

// An exclusive advisory lock (flock) on a lock file, held for the life of the object. It excludes
// other processes and other FileLock objects of this process on the same file; it blocks until
// the lock is free. The lock file is created, readable by the user alone, and left in place; a
// link at its name is not followed (opening it fails).
class FileLock {
public:
    // Throws std::runtime_error when the file cannot be opened or locked.
    explicit FileLock(const std::filesystem::path& path);
    // The lock if it is free now, else null (another holder has it). Throws as the constructor does.
    static std::unique_ptr<FileLock> tryLock(const std::filesystem::path& path);
    // The lock once it is free, waiting at most `timeout`; null when another holder kept it that
    // long. Throws as the constructor does.
    static std::unique_ptr<FileLock> lockWithin(const std::filesystem::path& path, std::chrono::milliseconds timeout);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock(const std::filesystem::path& path, bool wait);

    int fd_;
};

}  // namespace zelmor
