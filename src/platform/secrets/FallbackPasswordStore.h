#pragma once

#include "platform/secrets/FilePasswordStore.h"
#include "platform/secrets/GenericPasswordStore.h"

#include <memory>

namespace zelmor {

// The preferred store (the Secret Service) when it can keep an item without asking the user,
// else the private files. An item found in either is the one: a read looks in the files first
// (no keyring is touched, and none asks to be unlocked, for an item filed there) and then in the
// preferred store, also when the files cannot be read: their failure is the answer only when the
// preferred store has no item. An item is never moved or copied from one to the other.
//
// An add looks for an existing item in both and adds to the preferred store, or to the files when
// that store is away or cannot keep it now (a locked or missing default collection); the look
// and the add happen under the files' folder lock, so that processes adding at once agree on one
// item: all but the first get duplicateItem. The lock is waited for a few seconds at most.
class FallbackPasswordStore final : public GenericPasswordStore {
public:
    // Throws std::invalid_argument when either store is null.
    FallbackPasswordStore(std::shared_ptr<GenericPasswordStore> preferred, std::shared_ptr<FilePasswordStore> files);

    Task<PasswordStoreReadResult> read(std::string service, std::string account) override;
    // ok, duplicateItem, or other (EAGAIN when the folder lock stayed taken, else the files' errno).
    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override;

private:
    std::shared_ptr<GenericPasswordStore> preferred_;
    std::shared_ptr<FilePasswordStore> files_;
};

}  // namespace zelmor
