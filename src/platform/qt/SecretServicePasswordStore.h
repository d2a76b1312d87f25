#pragma once

#include "platform/GenericPasswordStore.h"

#include <memory>

namespace zelmor {

// Password items in the Secret Service of the session bus (GNOME Keyring, KWallet, ...), through
// libsecret, under the attributes "service" and "account". Its asynchronous calls complete on the
// GLib main context, which Qt's event loop runs on Linux: a keyring prompt never blocks the main
// thread. When no Secret Service answers, read and add throw PasswordStoreUnavailableError; the
// first calls share one connection attempt, and a failed attempt is made again by the next call.
// `other` carries the GLib error code. Main thread only.
class SecretServicePasswordStore final : public GenericPasswordStore {
public:
    SecretServicePasswordStore();
    ~SecretServicePasswordStore() override;
    SecretServicePasswordStore(const SecretServicePasswordStore&) = delete;
    SecretServicePasswordStore& operator=(const SecretServicePasswordStore&) = delete;

    Task<PasswordStoreReadResult> read(std::string service, std::string account) override;
    // Looks the item up first: an existing one is reported as duplicateItem and left as it is.
    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override;

    struct Connection;

private:
    std::shared_ptr<Connection> connection_;
};

}  // namespace zelmor
