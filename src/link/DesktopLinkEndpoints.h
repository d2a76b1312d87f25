#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// The value of an environment variable, none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> processEnvironment(std::string_view name);

inline constexpr std::string_view desktopLinkAPIBaseURLVariable = "ZELMOR_DESKTOP_API_BASE_URL";
inline constexpr std::string_view desktopLinkRealtimeBaseURLVariable = "ZELMOR_DESKTOP_SUPABASE_URL";

// The desktop-link API's base URL: ZELMOR_DESKTOP_API_BASE_URL when it holds an http or https
// URL (overriddenHttpUrl), else the built-in one.
std::string desktopLinkAPIBaseURL(const EnvironmentLookup& environment = processEnvironment);

// The realtime backend's base URL, by the same rule: ZELMOR_DESKTOP_SUPABASE_URL when it holds an
// http or https URL (the realtime client makes it ws or wss), else the built-in one.
std::string desktopLinkRealtimeBaseURL(const EnvironmentLookup& environment = processEnvironment);

// Whether the realtime channel can be followed: neither the API (which registers this computer)
// nor the realtime backend is left at a placeholder host (isPlaceholderURL). When not, no
// realtime loop runs at all: it could only fail, and wake, every 30 seconds for good.
bool desktopLinkRealtimeIsConfigured(const EnvironmentLookup& environment = processEnvironment);

// The realtime backend's publishable key: ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY whenever it is
// set, whatever its value, else the built-in one (empty unless configured).
std::string desktopLinkRealtimePublishableKey(const EnvironmentLookup& environment = processEnvironment);

}  // namespace zelmor
