#pragma once

#include <cstdint>
#include <stdexcept>

namespace zelmor {

// Why the install token could not be had. It carries no text for the user.
class DesktopCredentialError : public std::runtime_error {
public:
    enum class Kind { keychainReadFailed, keychainWriteFailed, randomBytesFailed, invalidStoredToken };

    // `status`: the password store's code for the failed read or add.
    static DesktopCredentialError keychainReadFailed(std::int32_t status);
    static DesktopCredentialError keychainWriteFailed(std::int32_t status);
    static DesktopCredentialError randomBytesFailed();
    // An item exists but holds no data, data that is not UTF-8, or the empty string.
    static DesktopCredentialError invalidStoredToken();

    Kind kind;
    std::int32_t status = 0;  // the two keychain cases only

    friend bool operator==(const DesktopCredentialError& a, const DesktopCredentialError& b)
    {
        return a.kind == b.kind && a.status == b.status;
    }

private:
    DesktopCredentialError(Kind kind, std::int32_t status, const char* message);
};

}  // namespace zelmor
