/*
 * Holds values in a map ordered by key, whose transparent comparator lets a string_view key be
 * looked up without building a std::string.
 */
#include "platform/settings/InMemoryUserDefaults.h"

namespace zelmor {

std::optional<UserDefaultsValue> InMemoryUserDefaults::value(std::string_view key) const
{
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

void InMemoryUserDefaults::setValue(std::string_view key, UserDefaultsValue value)
{
    values_.insert_or_assign(std::string(key), std::move(value));
}

// Removing an absent key does nothing.
void InMemoryUserDefaults::removeValue(std::string_view key)
{
    const auto found = values_.find(key);
    if (found != values_.end())
        values_.erase(found);
}

}  // namespace zelmor
