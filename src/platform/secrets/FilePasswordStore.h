#pragma once

#include "platform/files/FileLock.h"
#include "platform/logging/LogSink.h"
#include "platform/secrets/GenericPasswordStore.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace zelmor {

// Password items as files, one per item, readable by the user alone (0600) in a folder only the
// user may open (0700). An item is added by writing a temporary file, syncing it and linking it
// under the item's name, so a reader never sees half an item and an existing item is never
// replaced. The calls do their file work at once; `other` carries the errno.
//
// Only what this store could have written is taken as an item: a regular file of the user's,
// at most `maxItemSize` bytes, that `ItemCheck` accepts. Anything else at an item's name (a FIFO,
// a folder, a link, a huge or malformed file) is renamed "<name>.bad-<n>", logged, and the item
// reads as not found, so that a new one can be made. A folder the user owns with access for
// others is tightened to 0700 (logged); one owned by someone else is refused with EPERM.
class FilePasswordStore final : public GenericPasswordStore {
public:
    // Whether the bytes of an item are well formed.
    using ItemCheck = std::function<bool(std::span<const std::uint8_t>)>;

    static constexpr std::size_t maxItemSize = 4096;

    // `folder` and its parent are created on the first add. No `check` accepts any item that fits.
    FilePasswordStore(std::filesystem::path folder, LogSink& log, ItemCheck check = {});

    // $XDG_STATE_HOME/zelmor-prayer/keyring (machine-local state that is not synced), or
    // ~/.local/state/zelmor-prayer/keyring when the variable is unset or relative.
    static std::filesystem::path defaultFolder();

    Task<PasswordStoreReadResult> read(std::string service, std::string account) override;
    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override;

    // The item's file: service and account joined by "@", every byte outside [A-Za-z0-9._-]
    // written as "%XX", so that no name can leave the folder.
    std::filesystem::path itemPath(std::string_view service, std::string_view account) const;

    // The folder's lock (the file ".lock" in it, the folder made first), if no other holder has
    // it now. Processes that make an item hold it from their look for an existing item until
    // their add, so that only one of them makes it.
    struct FolderLock {
        std::unique_ptr<FileLock> lock;  // null when taken by another holder or on failure
        int failure = 0;                 // the errno when the folder cannot be made or locked
    };
    FolderLock tryLockFolder() const;

private:
    PasswordStoreReadResult readNow(const std::filesystem::path& path) const;
    PasswordStoreStatus addNow(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) const;
    // 0 when the folder may hold items (tightened if need be), else the errno to report.
    int checkFolder() const;
    int makeFolder() const;
    // Renames an unusable item out of the way; itemNotFound once it is gone.
    PasswordStoreReadResult setAside(const std::filesystem::path& path, std::string_view reason) const;
    void logError(std::string message) const;

    std::filesystem::path folder_;
    LogSink& log_;
    ItemCheck check_;
};

}  // namespace zelmor
