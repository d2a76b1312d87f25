#pragma once

#include "platform/GenericPasswordStore.h"

#include <memory>

namespace zelmor {

// The preferred store (the Secret Service) while it can be reached, the fallback (files) when it
// cannot. A read that the preferred store answers with itemNotFound also looks in the fallback,
// so an item added there while the service was away is still found: an installation never ends
// up with two different items.
class FallbackPasswordStore final : public GenericPasswordStore {
public:
    // Throws std::invalid_argument when either store is null.
    FallbackPasswordStore(std::shared_ptr<GenericPasswordStore> preferred, std::shared_ptr<GenericPasswordStore> fallback);

    Task<PasswordStoreReadResult> read(std::string service, std::string account) override;
    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override;

private:
    std::shared_ptr<GenericPasswordStore> preferred_;
    std::shared_ptr<GenericPasswordStore> fallback_;
};

}  // namespace zelmor
