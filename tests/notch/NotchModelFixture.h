#pragma once

#include "async/ManualExecutor.h"
#include "core/AppLog.h"
#include "notch/NotchViewModel.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CapturingLogSink.h"
#include "support/CountingHaptics.h"
#include "support/FixedPrayerTimes.h"
#include "support/PendingLocationProvider.h"
#include "support/RecordingAnalytics.h"
#include "support/RecordingAppHost.h"
#include "support/RecordingDesktopAccount.h"
#include "support/RecordingNotchNavigation.h"
#include "support/RecordingNotificationScheduler.h"

#include "NotchTestDays.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zelmor::notchtest {

using VM = NotchViewModel;

const TimeZone berlin = TimeZone::named("Europe/Berlin").value();
const Coordinates berlinFix{52.52, 13.405};
const PendingLocationProvider::Place berlinPlace{"Berlin", "DE", berlin};

// Friday 7 March 2025 in Berlin; the fixed prayer times put Asr at 15:30.
inline double march7(int hour, int minute, double second = 0)
{
    return at(berlin, 7, hour, minute, second);
}

// A view model over fakes that answer at once: a fix in Berlin, the place named, permission given.
// Real settings in memory, a real clock on the manual executor.
class NotchModelTest : public testing::Test {
protected:
    explicit NotchModelTest(double start = march7(15, 0)) : executor(start), clock(executor, executor, true)
    {
        location.autoFix = berlinFix;
        location.autoPlace = berlinPlace;
        notifications.autoGrant = true;
        AppLog::setSink(log);
    }
    ~NotchModelTest() override
    {
        model.reset();
        AppLog::setSink(nullptr);
    }

    void makeModel(bool withAccount = true)
    {
        model = VM::create({location, prayers, settings, notifications, withAccount ? &account : nullptr, clock,
                            analytics, haptics, host, executor});
    }

    // Onboarded, built and refreshed: today's and tomorrow's schedules in Berlin.
    void makeRefreshedModel(bool withAccount = true)
    {
        settings.markOnboardingComplete();
        makeModel(withAccount);
        send(VM::RefreshPrayerTimes{});
    }

    // Attaches the recording navigation; until then the model has none and skips its steps.
    void attachNavigation() { model->setNavigation(navigation); }

    // Sends and runs everything that follows at once.
    void send(const VM::Event& event)
    {
        model->send(event);
        executor.runUntilIdle();
    }

    double asr() const { return march7(15, 30); }

    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    AppClock clock;
    PendingLocationProvider location;
    FixedPrayerTimes prayers;
    RecordingNotificationScheduler notifications;
    RecordingDesktopAccount account;
    RecordingAnalytics analytics;
    CountingHaptics haptics;
    RecordingAppHost host;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::shared_ptr<RecordingNotchNavigation> navigation = std::make_shared<RecordingNotchNavigation>();
    std::shared_ptr<VM> model;
};

}  // namespace zelmor::notchtest
