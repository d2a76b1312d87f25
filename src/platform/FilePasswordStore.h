#pragma once

#include "platform/GenericPasswordStore.h"

#include <filesystem>
#include <string_view>

namespace zelmor {

// Password items as files, one per item, readable by the user alone (0600) in a folder only the
// user may open (0700). An item is added by writing a temporary file, syncing it and linking it
// under the item's name, so a reader never sees half an item and an existing item is never
// replaced. The calls do their file work at once; `other` carries the errno.
class FilePasswordStore final : public GenericPasswordStore {
public:
    // `folder` and its parent are created on the first add.
    explicit FilePasswordStore(std::filesystem::path folder);

    // $XDG_STATE_HOME/zelmor-prayer/keyring (machine-local state that is not synced), or
    // ~/.local/state/zelmor-prayer/keyring when the variable is unset or relative.
    static std::filesystem::path defaultFolder();

    Task<PasswordStoreReadResult> read(std::string service, std::string account) override;
    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override;

    // The item's file: service and account joined by "@", every byte outside [A-Za-z0-9._-]
    // written as "%XX", so that no name can leave the folder.
    std::filesystem::path itemPath(std::string_view service, std::string_view account) const;

private:
    PasswordStoreReadResult readNow(const std::filesystem::path& path) const;
    PasswordStoreStatus addNow(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) const;

    std::filesystem::path folder_;
};

}  // namespace zelmor
