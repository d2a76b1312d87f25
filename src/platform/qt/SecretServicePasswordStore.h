#pragma once

#include "platform/secrets/GenericPasswordStore.h"

#include <memory>

namespace zelmor {

// Password items in the Secret Service of the session bus (GNOME Keyring, KWallet, ...), through
// libsecret, under the attributes "service" and "account". Its asynchronous calls complete on the
// GLib main context, which Qt's event loop runs on Linux: nothing here blocks the main thread.
//
// The user is asked at most once in the store's life (one run): only a read of an item that sits
// in a locked collection asks the service to unlock it, and only the first such read does; a
// refused, dismissed or failed unlock is remembered, and later reads of a still locked item end
// with `other` (lockedStatus) at once. An add never asks: it stores only into a default collection
// that exists and is unlocked now, and otherwise ends with `other` so that the caller keeps the
// item elsewhere.
//
// When no Secret Service answers, read and add throw PasswordStoreUnavailableError; the first
// calls share one connection attempt, and a failed attempt is made again by the next call. `other`
// carries the GLib error code. Main thread only.
class SecretServicePasswordStore final : public GenericPasswordStore {
public:
    // The status code of an item or collection that stays locked.
    static const std::int32_t lockedStatus;
    // The status code of an add when there is no default collection to store into.
    static const std::int32_t noCollectionStatus;

    SecretServicePasswordStore();
    ~SecretServicePasswordStore() override;
    SecretServicePasswordStore(const SecretServicePasswordStore&) = delete;
    SecretServicePasswordStore& operator=(const SecretServicePasswordStore&) = delete;

    // ok with the bytes of an unlocked item (unlocked first, once per store, when need be),
    // itemNotFound, or other.
    Task<PasswordStoreReadResult> read(std::string service, std::string account) override;
    // duplicateItem when an item exists, locked or not (it is left as it is); ok once stored.
    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override;

    struct Connection;

private:
    std::shared_ptr<Connection> connection_;
};

}  // namespace zelmor
