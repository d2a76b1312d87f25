/*
 * Builds the typed readers and writers on the three virtual members, so a backend implements
 * storage once. Every typed read goes through value() and keeps only the matching variant
 * alternative. Every typed write wraps its argument into the variant and hands it to setValue().
 */
#include "platform/settings/UserDefaults.h"

namespace zelmor {

namespace {

// Gives none both for an absent key and for a key stored under another alternative, so a string
// stored under "x" reads as no integer.
template <typename T>
std::optional<T> valueOfKind(const UserDefaults& defaults, std::string_view key)
{
    const auto stored = defaults.value(key);
    if (!stored)
        return std::nullopt;
    if (const T* typed = std::get_if<T>(&*stored))
        return *typed;
    return std::nullopt;
}

}  // namespace

bool UserDefaults::hasValue(std::string_view key) const
{
    return value(key).has_value();
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const
{
    return valueOfKind<std::string>(*this, key);
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const
{
    return valueOfKind<std::int64_t>(*this, key);
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const
{
    return valueOfKind<bool>(*this, key);
}

// The fallback also applies when the key holds a value of another kind.
bool UserDefaults::boolValue(std::string_view key, bool fallback) const
{
    return boolValue(key).value_or(fallback);
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const
{
    // An integer is tried first, so setInteger(k, 3) reads back here as 3.0; a stored date is not
    // a double and gives none.
    if (const auto integer = integerValue(key))
        return static_cast<double>(*integer);
    return valueOfKind<double>(*this, key);
}

std::optional<double> UserDefaults::dateValue(std::string_view key) const
{
    if (const auto date = valueOfKind<UserDefaultsDate>(*this, key))
        return date->secondsSince1970;
    return std::nullopt;
}

std::optional<UserDefaultsData> UserDefaults::dataValue(std::string_view key) const
{
    return valueOfKind<UserDefaultsData>(*this, key);
}

void UserDefaults::setString(std::string_view key, std::string value)
{
    setValue(key, std::move(value));
}

void UserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    setValue(key, value);
}

void UserDefaults::setBool(std::string_view key, bool value)
{
    setValue(key, value);
}

void UserDefaults::setDouble(std::string_view key, double value)
{
    setValue(key, value);
}

void UserDefaults::setDate(std::string_view key, double secondsSince1970)
{
    setValue(key, UserDefaultsDate{secondsSince1970});
}

void UserDefaults::setData(std::string_view key, UserDefaultsData value)
{
    setValue(key, std::move(value));
}

}  // namespace zelmor
