#pragma once

#include "async/Task.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor {

// How a password-store call ended. `code` says more only for `other`: the backend's own number
// (an errno, a GLib error code), kept as a signed 32-bit value.
struct PasswordStoreStatus {
    enum class Kind { ok, itemNotFound, duplicateItem, other };

    Kind kind = Kind::ok;
    std::int32_t code = 0;

    static PasswordStoreStatus ok() { return {Kind::ok, 0}; }
    static PasswordStoreStatus itemNotFound() { return {Kind::itemNotFound, 0}; }
    static PasswordStoreStatus duplicateItem() { return {Kind::duplicateItem, 0}; }
    static PasswordStoreStatus other(std::int32_t code) { return {Kind::other, code}; }

    friend bool operator==(const PasswordStoreStatus&, const PasswordStoreStatus&) = default;
};

// One item found by a read: its bytes, or none when the item holds no data at all.
struct PasswordStoreReadResult {
    PasswordStoreStatus status;
    std::optional<std::vector<std::uint8_t>> data;  // only with ok

    friend bool operator==(const PasswordStoreReadResult&, const PasswordStoreReadResult&) = default;
};

// Thrown by a backend that cannot be reached at all (no Secret Service on the session bus), so
// that a caller with another backend can use that one instead. Every other failure is a status.
struct PasswordStoreUnavailableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Generic-password items, each named by a service and an account. Items are only ever added
// and read: an add never replaces an existing item, it reports duplicateItem. Calls are
// asynchronous so that a backend may wait for its service (a keyring prompt) without blocking
// the main thread. Main thread only.
class GenericPasswordStore {
public:
    virtual ~GenericPasswordStore() = default;

    // ok with the item's bytes, itemNotFound, or other.
    virtual Task<PasswordStoreReadResult> read(std::string service, std::string account) = 0;
    // ok, duplicateItem (something is stored already and stays as it is), or other.
    virtual Task<PasswordStoreStatus> add(std::string service, std::string account,
                                          std::vector<std::uint8_t> data) = 0;
};

}  // namespace zelmor
