#pragma once

#include "async/Executor.h"
#include "link/DesktopCredentialStoring.h"
#include "platform/secrets/GenericPasswordStore.h"
#include "platform/secrets/SecureRandom.h"

#include <memory>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zelmor {

inline constexpr std::size_t installTokenLength = 43;

// A new install token: 32 bytes of the secure generator in URL-safe base64 without padding,
// always 43 characters from A-Z, a-z, 0-9, "-" and "_". Throws randomBytesFailed.
std::string makeInstallToken(SecureRandom& random);

// Whether the bytes are a token as makeInstallToken makes them: the private files accept no other.
bool isWellFormedInstallToken(std::span<const std::uint8_t> bytes);

// The install token, kept as one generic-password item (`service`, `account`) and reused for the
// life of the installation. The item is only ever read and added, never replaced or removed. When
// the add finds that another process stored a token first, that token is read and used, so that
// processes starting together end with the same one.
//
// One attempt runs at a time: calls that arrive while the token is being read or made wait for
// that attempt and get its token, or its failure. A token, once had, is cached for the life of the
// store; a failure is not, so the next call starts again at the read. Main thread only.
class KeychainDesktopCredentialStore final : public DesktopCredentialStoring {
public:
    // `executor` runs the shared attempt.
    KeychainDesktopCredentialStore(Executor& executor, std::shared_ptr<GenericPasswordStore> passwords,
                                   std::shared_ptr<SecureRandom> random, std::string service, std::string account);

    Task<std::string> installToken() override;

    const std::string& service() const;
    const std::string& account() const;

    struct State;

private:
    Executor& executor_;
    std::shared_ptr<State> state_;
};

}  // namespace zelmor
