#pragma once

#include "platform/settings/UserDefaults.h"

#include <functional>
#include <map>
#include <string>

namespace zelmor {

// Keeps everything in memory; forgotten at exit. For tests and for a store that cannot be persisted.
class InMemoryUserDefaults final : public UserDefaults {
public:
    using Values = std::map<std::string, UserDefaultsValue, std::less<>>;

    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(Values values) : values_(std::move(values)) {}

    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, UserDefaultsValue value) override;
    void removeValue(std::string_view key) override;

    const Values& values() const { return values_; }

private:
    Values values_;
};

}  // namespace zelmor
