#pragma once

#include "async/Executor.h"
#include "core/AnalyticsCapturing.h"
#include "core/AppBuildIdentity.h"
#include "link/DesktopLinkEndpoints.h"
#include "link/LiveDesktopLinkClient.h"
#include "platform/desktop/AppHost.h"
#include "platform/secrets/GenericPasswordStore.h"
#include "platform/desktop/Haptics.h"
#include "platform/http/HttpTransport.h"
#include "platform/location/LocationManager.h"
#include "platform/login/LoginItemService.h"
#include "platform/location/NominatimClient.h"
#include "platform/location/ReverseGeocoder.h"
#include "platform/desktop/ScreenSource.h"
#include "platform/secrets/SecureRandom.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/settings/UserDefaults.h"
#include "platform/updates/UpdaterWindows.h"
#include "platform/notifications/UserNotificationCenter.h"

#include <functional>
#include <memory>
#include <string>

namespace zelmor {

// Everything of the operating system the application delegate works through. main.cpp fills it
// with the Qt and Linux backends; the tests with recording fakes. The references outlive the
// delegate.
struct AppPlatform {
    Executor& executor;
    const WallClock& wallClock;
    // The build's information table; the build identity and the running version come from it.
    AppInfoDictionary info;
    EnvironmentLookup environment;
    AppHost& appHost;
    // The application's windows, as the update coordinator keeps the update windows in front.
    UpdaterWindows& updateWindows;
    ScreenSource& screens;
    SystemEvents& systemEvents;
    UserDefaults& defaults;
    std::unique_ptr<LocationManager> locationManager;
    std::shared_ptr<ReverseGeocoder> geocoder;
    std::shared_ptr<NominatimClient> citySearch;
    LoginItemService& loginItems;
    UserNotificationCenter& notificationCenter;
    std::shared_ptr<GenericPasswordStore> passwords;
    std::shared_ptr<SecureRandom> random;
    SystemNamesReader readNames;
    std::shared_ptr<HttpTransport> http;
    AnalyticsCapturing& analytics;
    Haptics& haptics;
    // Sets the analytics client up; once, before the first event.
    std::function<void()> configureAnalytics;
    // Starts crash reporting once, towards the built-in destination, sending default personal data.
    std::function<void()> startCrashReporting;
};

}  // namespace zelmor
