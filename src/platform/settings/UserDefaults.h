#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelmor {

// A point in time kept as a date, not as a plain number: seconds since the Unix epoch.
struct UserDefaultsDate {
    double secondsSince1970 = 0;
    friend bool operator==(const UserDefaultsDate&, const UserDefaultsDate&) = default;
};

using UserDefaultsData = std::vector<std::uint8_t>;

// A stored value keeps the kind it was written with.
using UserDefaultsValue =
    std::variant<std::string, std::int64_t, bool, double, UserDefaultsDate, UserDefaultsData>;

// The application's key-value settings. Reading a key as another kind than the one it was
// written with gives no value, except that an integer also reads as a double (both are numbers).
// Writes never fail visibly; a backend that cannot persist logs it and keeps the value in memory.
// Used from the main thread only.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<UserDefaultsValue> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, UserDefaultsValue value) = 0;
    virtual void removeValue(std::string_view key) = 0;

    bool hasValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    // The stored Boolean, or `fallback` when there is none.
    bool boolValue(std::string_view key, bool fallback) const;
    std::optional<double> doubleValue(std::string_view key) const;
    // Seconds since the Unix epoch.
    std::optional<double> dateValue(std::string_view key) const;
    std::optional<UserDefaultsData> dataValue(std::string_view key) const;

    void setString(std::string_view key, std::string value);
    void setInteger(std::string_view key, std::int64_t value);
    void setBool(std::string_view key, bool value);
    void setDouble(std::string_view key, double value);
    void setDate(std::string_view key, double secondsSince1970);
    void setData(std::string_view key, UserDefaultsData value);
};

}  // namespace zelmor
