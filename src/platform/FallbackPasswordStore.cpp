/*
 * Puts a preferred store ahead of a fallback: reads and adds go to the preferred store, and turn
 * to the fallback only when it throws PasswordStoreUnavailableError or, for a read, answers
 * itemNotFound.
 */
#include "platform/FallbackPasswordStore.h"

namespace zelmor {

FallbackPasswordStore::FallbackPasswordStore(std::shared_ptr<GenericPasswordStore> preferred,
                                             std::shared_ptr<GenericPasswordStore> fallback)
    : preferred_(std::move(preferred)), fallback_(std::move(fallback))
{
    if (!preferred_ || !fallback_)
        throw std::invalid_argument("a fallback password store needs both stores");
}

Task<PasswordStoreReadResult> FallbackPasswordStore::read(std::string service, std::string account)
{
    // Copies held in the coroutine frame keep both stores alive until the task ends.
    auto preferred = preferred_;
    auto fallback = fallback_;
    bool reachable = true;
    PasswordStoreReadResult result;
    try {
        // Service and account are passed as copies here, as the fallback may still need them.
        result = co_await preferred->read(service, account);
    } catch (const PasswordStoreUnavailableError&) {
        reachable = false;
    }
    // Any other status, an error or a found item, is the answer; other exceptions pass through.
    if (reachable && result.status.kind != PasswordStoreStatus::Kind::itemNotFound)
        co_return result;
    co_return co_await fallback->read(std::move(service), std::move(account));
}

Task<PasswordStoreStatus> FallbackPasswordStore::add(std::string service, std::string account,
                                                     std::vector<std::uint8_t> data)
{
    auto preferred = preferred_;
    auto fallback = fallback_;
    try {
        co_return co_await preferred->add(service, account, data);
    } catch (const PasswordStoreUnavailableError&) {
    }
    co_return co_await fallback->add(std::move(service), std::move(account), std::move(data));
}

}  // namespace zelmor
