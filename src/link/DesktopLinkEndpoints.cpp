/*
 * Works out the desktop link's API URL, realtime URL and publishable key. Each comes from an
 * overriding environment variable, read through an injectable EnvironmentLookup, and otherwise
 * from a built-in value; processEnvironment is the default lookup over the process environment.
 */
#include "link/DesktopLinkEndpoints.h"

#include "platform/http/URLText.h"

#include <cstdlib>

namespace zelmor {

std::optional<std::string> processEnvironment(std::string_view name)
{
    // std::getenv needs a null-terminated name, so the string_view is copied into a std::string
    // first; an unset variable gives null, hence none.
    if (const char* value = std::getenv(std::string(name).c_str()))
        return value;
    return std::nullopt;
}

std::string desktopLinkAPIBaseURL(const EnvironmentLookup& environment)
{
    return overriddenHttpUrl(environment(desktopLinkAPIBaseURLVariable), ZELMOR_DESKTOP_API_URL);
}

std::string desktopLinkRealtimeBaseURL(const EnvironmentLookup& environment)
{
    return overriddenHttpUrl(environment(desktopLinkRealtimeBaseURLVariable), ZELMOR_DESKTOP_REALTIME_URL);
}

bool desktopLinkRealtimeIsConfigured(const EnvironmentLookup& environment)
{
    return !isPlaceholderURL(desktopLinkAPIBaseURL(environment)) && !isPlaceholderURL(desktopLinkRealtimeBaseURL(environment));
}

std::string desktopLinkRealtimePublishableKey(const EnvironmentLookup& environment)
{
    return environment("ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY").value_or(ZELMOR_DESKTOP_REALTIME_KEY);
}

}  // namespace zelmor
