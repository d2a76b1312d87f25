#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace zelmor {

// A value of the application's information table: text, a number or a Boolean.
using AppInfoValue = std::variant<std::string, std::int64_t, double, bool>;
using AppInfoDictionary = std::map<std::string, AppInfoValue, std::less<>>;

// The information compiled into this build, under the keys "ZelmorTestBuild",
// "ZelmorTestBuildLabel", "CFBundleDisplayName", "CFBundleIdentifier",
// "CFBundleShortVersionString" and "CFBundleVersion". A key left empty at configure time is absent.
const AppInfoDictionary& applicationInfo();

// True for a non-zero number or Boolean, and for text that upper-cases to "1", "TRUE" or "YES"
// (not trimmed); false for anything else, including no value.
bool isTruthyPlistValue(const std::optional<AppInfoValue>& value);

// Who this build is: decided once from the information table and fixed for the run.
struct AppBuildIdentity {
    bool isTestBuild = false;
    std::optional<std::string> testBuildLabel;  // only in a test build
    std::string displayName;
    std::string keychainService;

    static AppBuildIdentity fromInfo(const AppInfoDictionary& info);
    // This build's identity, built from applicationInfo() on first use.
    static const AppBuildIdentity& shared();

    friend bool operator==(const AppBuildIdentity&, const AppBuildIdentity&) = default;
};

}  // namespace zelmor
