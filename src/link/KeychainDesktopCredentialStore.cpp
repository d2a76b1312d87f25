#include "link/KeychainDesktopCredentialStore.h"

#include "async/TaskHandle.h"
#include "link/DesktopCredentialError.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <cstdint>
#include <utility>

namespace zelmor {

struct KeychainDesktopCredentialStore::State {
    std::shared_ptr<GenericPasswordStore> passwords;
    std::shared_ptr<SecureRandom> random;
    std::string service;
    std::string account;
    std::optional<std::string> cachedToken;
    std::optional<TaskHandle<std::string>> attempt;  // the read-or-make in flight, if any
};

namespace {

constexpr char urlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool isValidUTF8(const std::vector<std::uint8_t>& bytes)
{
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes.data(), i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

// The stored token, none when there is no item.
Task<std::optional<std::string>> readToken(std::shared_ptr<KeychainDesktopCredentialStore::State> state)
{
    const PasswordStoreReadResult result = co_await state->passwords->read(state->service, state->account);
    if (result.status.kind == PasswordStoreStatus::Kind::itemNotFound)
        co_return std::nullopt;
    if (result.status.kind != PasswordStoreStatus::Kind::ok)
        throw DesktopCredentialError::keychainReadFailed(result.status.code);
    // Nothing else is checked: whatever non-empty text was stored is this installation's token.
    if (!result.data || result.data->empty() || !isValidUTF8(*result.data))
        throw DesktopCredentialError::invalidStoredToken();
    co_return std::string(result.data->begin(), result.data->end());
}

// Whether the token was stored; false when another process stored one between our read and add.
Task<bool> writeToken(std::shared_ptr<KeychainDesktopCredentialStore::State> state, std::string token)
{
    const PasswordStoreStatus status =
        co_await state->passwords->add(state->service, state->account, {token.begin(), token.end()});
    if (status.kind != PasswordStoreStatus::Kind::ok && status.kind != PasswordStoreStatus::Kind::duplicateItem)
        throw DesktopCredentialError::keychainWriteFailed(status.code);
    co_return status.kind == PasswordStoreStatus::Kind::ok;
}

// Holds the store weakly: the store keeps the finished attempt's handle, which keeps this frame.
Task<std::string> readOrMake(std::weak_ptr<KeychainDesktopCredentialStore::State> weakState)
{
    auto state = weakState.lock();
    if (!state)
        throw CancellationError();
    std::optional<std::string> token = co_await readToken(state);
    if (!token) {
        token = makeInstallToken(*state->random);
        // Another process made a token at the same time and stored it first: that one is this
        // installation's token, for both of us. Only when it cannot be found is ours kept.
        if (!co_await writeToken(state, *token))
            token = (co_await readToken(state)).value_or(*token);
    }
    state->cachedToken = token;
    co_return *token;
}

}  // namespace

bool isWellFormedInstallToken(std::span<const std::uint8_t> bytes)
{
    constexpr std::string_view alphabet(urlSafeAlphabet, sizeof urlSafeAlphabet - 1);
    return bytes.size() == installTokenLength &&
           std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t c) { return alphabet.find(char(c)) != alphabet.npos; });
}

std::string makeInstallToken(SecureRandom& random)
{
    std::array<std::uint8_t, 32> bytes{};
    if (!random.fill(bytes))
        throw DesktopCredentialError::randomBytesFailed();
    std::string token;
    std::uint32_t bits = 0;
    int pending = 0;
    for (std::uint8_t byte : bytes) {
        bits = (bits << 8) | byte;
        pending += 8;
        for (; pending >= 6; pending -= 6)
            token += urlSafeAlphabet[(bits >> (pending - 6)) & 0x3F];
    }
    if (pending > 0)
        token += urlSafeAlphabet[(bits << (6 - pending)) & 0x3F];
    return token;
}

KeychainDesktopCredentialStore::KeychainDesktopCredentialStore(Executor& executor,
                                                               std::shared_ptr<GenericPasswordStore> passwords,
                                                               std::shared_ptr<SecureRandom> random,
                                                               std::string service, std::string account)
    : executor_(executor),
      state_(std::make_shared<State>(State{std::move(passwords), std::move(random), std::move(service),
                                           std::move(account), std::nullopt, std::nullopt}))
{
}

Task<std::string> KeychainDesktopCredentialStore::installToken()
{
    auto state = state_;
    // A finished attempt either left the token or failed; a failed one is not repeated to later callers.
    if (state->attempt && state->attempt->isDone())
        state->attempt.reset();
    if (state->cachedToken)
        co_return *state->cachedToken;
    if (!state->attempt)
        state->attempt = spawn(executor_, readOrMake(state));
    const TaskHandle<std::string> attempt = *state->attempt;
    co_return co_await attempt;
}

const std::string& KeychainDesktopCredentialStore::service() const
{
    return state_->service;
}

const std::string& KeychainDesktopCredentialStore::account() const
{
    return state_->account;
}

}  // namespace zelmor
