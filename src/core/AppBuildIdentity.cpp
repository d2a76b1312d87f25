/*
 * Builds the application's information table once from configure-time definitions, then derives
 * the build identity from it. Every table value is text, and a value is added only when it is not
 * empty, so a missing setting is an absent key rather than a blank. fromInfo reads the table
 * through valueFor and trimmedText. It falls back to fixed defaults for the display name and for
 * the base of the keychain service. The table and the shared identity are both function-local
 * statics, built on first use.
 */
#include "core/AppBuildIdentity.h"

#include "core/UnicodeText.h"

#include <string_view>

namespace zelmor {

namespace {

std::optional<AppInfoValue> valueFor(const AppInfoDictionary& info, std::string_view key)
{
    // The map's transparent comparator lets a string_view key search without building a string.
    const auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    return found->second;
}

// The text under `key` when it is text and not blank, trimmed.
std::optional<std::string> trimmedText(const AppInfoDictionary& info, std::string_view key)
{
    const auto value = valueFor(info, key);
    // A number or Boolean under the key counts as absent here.
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (!text)
        return std::nullopt;
    auto result = trimmingWhitespace(*text);
    if (result.empty())
        return std::nullopt;
    return std::string(result);
}

void addUnlessEmpty(AppInfoDictionary& info, const char* key, std::string_view value)
{
    if (!value.empty())
        info.emplace(key, std::string(value));
}

}  // namespace

const AppInfoDictionary& applicationInfo()
{
    // The lambda runs only on the first call; later calls return the same table.
    static const AppInfoDictionary info = [] {
        AppInfoDictionary values;
        addUnlessEmpty(values, "ZelmorTestBuild", ZELMOR_TEST_BUILD);
        addUnlessEmpty(values, "ZelmorTestBuildLabel", ZELMOR_TEST_BUILD_LABEL);
        addUnlessEmpty(values, "CFBundleDisplayName", ZELMOR_DISPLAY_NAME);
        addUnlessEmpty(values, "CFBundleIdentifier", ZELMOR_BUNDLE_IDENTIFIER);
        addUnlessEmpty(values, "CFBundleShortVersionString", ZELMOR_SHORT_VERSION);
        addUnlessEmpty(values, "CFBundleVersion", ZELMOR_BUILD_VERSION);
        return values;
    }();
    return info;
}

bool isTruthyPlistValue(const std::optional<AppInfoValue>& value)
{
    if (!value)
        return false;
    if (const auto* flag = std::get_if<bool>(&*value))
        return *flag;
    if (const auto* number = std::get_if<std::int64_t>(&*value))
        return *number != 0;
    if (const auto* number = std::get_if<double>(&*value))
        return *number != 0;
    // Only text remains once the other three alternatives are ruled out. Example: "yes"
    // upper-cases to "YES" and is true, while " 1" with a space is false.
    const auto upper = upperCased(std::get<std::string>(*value));
    return upper == "1" || upper == "TRUE" || upper == "YES";
}

AppBuildIdentity AppBuildIdentity::fromInfo(const AppInfoDictionary& info)
{
    AppBuildIdentity identity;
    identity.isTestBuild = isTruthyPlistValue(valueFor(info, "ZelmorTestBuild"));
    // The label is read only in a test build, so any other build carries none even when one is
    // configured.
    if (identity.isTestBuild)
        identity.testBuildLabel = trimmedText(info, "ZelmorTestBuildLabel");
    identity.displayName = trimmedText(info, "CFBundleDisplayName").value_or("Zelmor Prayer");
    // Example: with no identifier configured, this yields "com.zelmor.prayer.desktop-link".
    identity.keychainService = trimmedText(info, "CFBundleIdentifier").value_or("com.zelmor.prayer") + ".desktop-link";
    return identity;
}

const AppBuildIdentity& AppBuildIdentity::shared()
{
    static const AppBuildIdentity identity = fromInfo(applicationInfo());
    return identity;
}

}  // namespace zelmor
