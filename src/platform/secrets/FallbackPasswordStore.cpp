#include "platform/secrets/FallbackPasswordStore.h"

#include "async/Sleep.h"

#include <cerrno>

namespace zelmor {

namespace {

// Another process holds the lock only while it looks for and adds one item.
constexpr double lockRetrySeconds = 0.05;
constexpr int lockAttempts = 100;

using Kind = PasswordStoreStatus::Kind;

// The lock, or its failure (EAGAIN when another holder kept it throughout).
Task<FilePasswordStore::FolderLock> lockFolder(std::shared_ptr<FilePasswordStore> files)
{
    for (int attempt = 1;; ++attempt) {
        auto folder = files->tryLockFolder();
        if (folder.lock || folder.failure != 0)
            co_return folder;
        if (attempt == lockAttempts)
            co_return FilePasswordStore::FolderLock{nullptr, EAGAIN};
        co_await sleepFor(lockRetrySeconds);
    }
}

// The preferred store's answer; an unreachable store has nothing.
Task<PasswordStoreReadResult> readPreferred(std::shared_ptr<GenericPasswordStore> preferred, std::string service,
                                            std::string account)
{
    try {
        co_return co_await preferred->read(std::move(service), std::move(account));
    } catch (const PasswordStoreUnavailableError&) {
    }
    co_return PasswordStoreReadResult{PasswordStoreStatus::itemNotFound(), std::nullopt};
}

}  // namespace

FallbackPasswordStore::FallbackPasswordStore(std::shared_ptr<GenericPasswordStore> preferred,
                                             std::shared_ptr<FilePasswordStore> files)
    : preferred_(std::move(preferred)), files_(std::move(files))
{
    if (!preferred_ || !files_)
        throw std::invalid_argument("a fallback password store needs both stores");
}

Task<PasswordStoreReadResult> FallbackPasswordStore::read(std::string service, std::string account)
{
    auto preferred = preferred_;
    auto files = files_;
    PasswordStoreReadResult filed = co_await files->read(service, account);
    if (filed.status.kind == Kind::ok)
        co_return filed;
    // Files that cannot be read (a folder of another user) hide no item kept in the preferred store;
    // their failure stands only when that store has none either, so that no second token is made.
    PasswordStoreReadResult kept = co_await readPreferred(preferred, std::move(service), std::move(account));
    if (filed.status.kind == Kind::itemNotFound || kept.status.kind == Kind::ok)
        co_return kept;
    co_return filed;
}

Task<PasswordStoreStatus> FallbackPasswordStore::add(std::string service, std::string account,
                                                     std::vector<std::uint8_t> data)
{
    auto preferred = preferred_;
    auto files = files_;
    const FilePasswordStore::FolderLock folder = co_await lockFolder(files);
    if (!folder.lock)
        co_return PasswordStoreStatus::other(folder.failure);
    const PasswordStoreReadResult filed = co_await files->read(service, account);
    if (filed.status.kind == Kind::ok)
        co_return PasswordStoreStatus::duplicateItem();
    if (filed.status.kind != Kind::itemNotFound)
        co_return filed.status;
    try {
        const PasswordStoreStatus kept = co_await preferred->add(service, account, data);
        if (kept.kind == Kind::ok || kept.kind == Kind::duplicateItem)
            co_return kept;
    } catch (const PasswordStoreUnavailableError&) {
    }
    co_return co_await files->add(std::move(service), std::move(account), std::move(data));
}

}  // namespace zelmor
