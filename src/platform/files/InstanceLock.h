#pragma once

#include "platform/files/FileLock.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// What came of taking the lock that lets one instance run per user.
struct InstanceLock {
    std::unique_ptr<FileLock> lock;  // held for the run: this instance is the one
    bool heldByAnother = false;      // another instance runs
    std::string failure;             // when neither: why no folder could hold the lock
};

// Takes the lock file `fileName` in the first of `folders` that can hold it, making the folder when
// it is missing. A folder that cannot be made or written, or a lock file that cannot be opened (a
// folder or a link at its name), sends the search on to the next folder; a lock held by another
// instance ends it. Throws nothing.
InstanceLock takeInstanceLock(const std::vector<std::filesystem::path>& folders, std::string_view fileName);

}  // namespace zelmor
