/*
 * Checks the text, category channel and level of each AppLog message by installing a capturing
 * sink for the length of every test. Each message helper must emit exactly one entry under the
 * fixed subsystem, with its arguments placed literally into fixed text. Most helpers log at error;
 * the notch placement messages log at info and the scheduled-count message at debug.
 */
#include "core/AppLog.h"

#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zelmor {
namespace {

class AppLogTest : public ::testing::Test {
protected:
    // The sink is static in AppLog, so it is installed before each test and removed after, keeping
    // entries from leaking between tests.
    void SetUp() override { AppLog::setSink(sink); }
    void TearDown() override { AppLog::setSink(nullptr); }

    std::shared_ptr<CapturingLogSink> sink = std::make_shared<CapturingLogSink>();
};

struct MessageCase {
    const char* name;
    std::function<void()> write;
    LogEntry expected;
};

// Builds the expected entry with the subsystem fixed, so each case states only its category, level
// and text.
LogEntry entry(const char* category, LogLevel level, const char* message)
{
    return LogEntry{.subsystem = "com.zelmor.prayer", .category = category, .level = level, .message = message};
}

TEST_F(AppLogTest, EachMessageHasItsTextChannelAndLevel)
{
    // Coordinates in the prayer-times message are expected cut to one decimal and then printed
    // with six digits: 89.5 gives 89.500000 and -0.1275 gives -0.100000.
    const std::vector<MessageCase> cases = {
        {"login register", [] { AppLog::loginItemRegisterFailed("Operation not permitted"); },
         entry("app", LogLevel::error, "Login item register failed: Operation not permitted")},
        {"login unregister", [] { AppLog::loginItemUnregisterFailed("No such file"); },
         entry("app", LogLevel::error, "Login item unregister failed: No such file")},
        {"address override", [] { AppLog::addressOverrideIgnored("ZELMOR_GEOCODER_BASE_URL"); },
         entry("app", LogLevel::error,
               "ZELMOR_GEOCODER_BASE_URL is ignored: it is not an http or https URL; the built-in address is used")},
        {"notch placed",
         [] { AppLog::notchPlaced("(860.0, 1048.0, 200.0, 32.0)", "(560.0, 780.0, 800.0, 300.0)", false); },
         entry("notch", LogLevel::info,
               "notchRect=(860.0, 1048.0, 200.0, 32.0) panelRect=(560.0, 780.0, 800.0, 300.0) hasNotch=false")},
        {"notch repositioned", [] { AppLog::notchRepositioned("(0.0, 0.0, 185.0, 32.0)", true); },
         entry("notch", LogLevel::info, "reposition notchRect=(0.0, 0.0, 185.0, 32.0) hasNotch=true")},
        {"notch effect", [] { AppLog::notchEffectFailed("gone"); },
         entry("notch", LogLevel::error, "Effect failed: gone")},
        {"prayer times", [] { AppLog::prayerTimesInitFailed(89.5, -0.1275); },
         entry("prayer", LogLevel::error, "PrayerTimes init failed for 89.500000,-0.100000")},
        {"location unavailable", [] { AppLog::locationUnavailable("denied"); },
         entry("prayer", LogLevel::error, "Location unavailable: denied")},
        {"place lookup", [] { AppLog::placeLookupFailed("offline"); },
         entry("prayer", LogLevel::error, "Place lookup failed: offline")},
        {"copy refresh", [] { AppLog::notificationCopyRefreshFailed("timed out"); },
         entry("prayer", LogLevel::error, "Failed to refresh prayer notification copy: timed out")},
        {"authorization", [] { AppLog::notificationAuthorizationFailed("no service"); },
         entry("prayer", LogLevel::error, "Notification authorization failed: no service")},
        {"schedule", [] { AppLog::notificationScheduleFailed("com.zelmor.prayer.2024-03-01.fajr.start", "full"); },
         entry("prayer", LogLevel::error, "Failed to schedule notification com.zelmor.prayer.2024-03-01.fajr.start: full")},
        {"scheduled count", [] { AppLog::notificationsScheduled(0); },
         entry("prayer", LogLevel::debug, "Scheduled 0 prayer notifications")},
        {"location update", [] { AppLog::locationUpdateFailed("unknown"); },
         entry("location", LogLevel::error, "Location update failed: unknown")},
        {"city search", [] { AppLog::citySearchFailed("bad answer"); },
         entry("location", LogLevel::error, "Nominatim search failed: bad answer")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The sink is cleared per case, since all cases share one fixture and one sink.
        sink->clear();
        testCase.write();
        // ASSERT ends the case before front() is read when no entry was written, and it also fails
        // when a helper writes more than one entry.
        ASSERT_EQ(sink->entries().size(), 1u);
        EXPECT_EQ(sink->entries().front(), testCase.expected);
    }
}

TEST_F(AppLogTest, ArgumentsAreNeverReadAsFormats)
{
    // Percent sequences in arguments such as %s, %d, %n and %@ must appear verbatim, not be taken
    // as format directives.
    AppLog::locationUnavailable("50%s done %d");
    AppLog::notificationScheduleFailed("id%n", "%@");
    EXPECT_EQ(sink->messages(), (std::vector<std::string>{
                                    "Location unavailable: 50%s done %d",
                                    "Failed to schedule notification id%n: %@",
                                }));
}

}  // namespace
}  // namespace zelmor
