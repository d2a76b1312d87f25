/*
 * Tests the D-Bus notification display, the notification center and Qt system events on a private
 * bus, so no service of the machine is reached. A fake notification server answers the display's
 * calls and emits the signals a real server would. DisplayTest pairs such a server with a display
 * and collects each show's outcome. Further tests cover a silent server, a missing server, a
 * reminder from scheduling to click, logind sleep signals and window activation. main picks the
 * offscreen platform when none is set.
 */
#include "PrivateBus.h"

#include "async/ManualExecutor.h"
#include "core/Calendar.h"
#include "platform/notifications/InProcessNotificationCenter.h"
#include "platform/qt/DBusNotificationDisplay.h"
#include "platform/qt/QtSystemEvents.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "reminders/PrayerNotificationScheduler.h"
#include "support/CapturingLogSink.h"

#include <QDBusArgument>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace zelmor {
namespace {

constexpr int bound = 5000;  // milliseconds any awaited event may take

// Notify carries the first string as the application name; the other two are the values checked
// below as icon and desktop entry.
const DBusNotificationDisplay::Identity identity{"Zelmor Prayer", "com.zelmor.prayer", "com.zelmor.prayer"};

using Ids = std::vector<std::string>;

struct DBusTest : testing::Test {
    PrivateBus bus;
    // An assert in SetUp ends the test before its body when the daemon did not start.
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start"; }
};

struct DisplayTest : DBusTest {
    std::unique_ptr<FakeNotificationServer> server = std::make_unique<FakeNotificationServer>(bus.connect());
    // The last argument bounds how long the display waits for the server; ASilentServerTimesOut
    // uses 200 to make a silent server fail.
    DBusNotificationDisplay display{bus.connect(), identity, 2000};
    std::vector<std::optional<std::string>> outcomes;

    void show(const std::string& identifier, const std::string& body = "Time to pray")
    {
        // Each completion appends its error, or nullopt on success, in the order the outcomes
        // arrive.
        display.show({identifier, "Asr is here", body, 0}, [this](auto error) { outcomes.push_back(error); });
    }
    bool waitForOutcomes(std::size_t count)
    {
        return QTest::qWaitFor([&] { return outcomes.size() >= count; }, bound);
    }
};

QVariantMap hintsOf(const QDBusMessage& notify)
{
    QVariantMap hints;
    // The hints map arrives as a QDBusArgument and is read by streaming it into a QVariantMap.
    notify.arguments().at(6).value<QDBusArgument>() >> hints;
    return hints;
}

TEST_F(DisplayTest, NotifyCarriesTheRequestWithItsHintsAndTypes)
{
    struct Case {
        bool markup;
        QString body;
    };
    // Without the body-markup capability the body goes out as typed; with it, the ampersand and
    // angle brackets are sent as entities.
    for (const auto& c : {Case{false, "Tom & Jerry <b>pray</b>"}, Case{true, "Tom &amp; Jerry &lt;b&gt;pray&lt;/b&gt;"}}) {
        SCOPED_TRACE(c.markup);
        server->notifications.clear();
        outcomes.clear();
        server->capabilities = c.markup ? QStringList{"body", "body-markup"} : QStringList{"body"};
        show("com.zelmor.prayer.2025-03-06.asr.start", "Tom & Jerry <b>pray</b>");
        ASSERT_TRUE(waitForOutcomes(1));
        EXPECT_EQ(outcomes[0], std::nullopt);
        ASSERT_EQ(server->notifications.size(), 1u);
        const auto& notify = server->notifications[0];
        // The Notify signature of the notification specification: name, replaces id, icon,
        // summary, body, actions, hints and timeout.
        EXPECT_EQ(notify.signature(), "susssasa{sv}i");
        const auto args = notify.arguments();
        EXPECT_EQ(args[0].toString(), "Zelmor Prayer");
        // A replaces id of 0 asks the server for a new notification.
        EXPECT_EQ(args[1].toUInt(), 0u);
        EXPECT_EQ(args[2].toString(), "com.zelmor.prayer") << "app_icon: the desktop entry's icon";
        EXPECT_EQ(args[3].toString(), "Asr is here");
        EXPECT_EQ(args[4].toString(), c.body);
        // Actions come as key and label pairs: the default action with an empty label.
        EXPECT_EQ(args[5].toStringList(), (QStringList{"default", ""}));
        // A timeout of -1 leaves the expiry to the server.
        EXPECT_EQ(args[7].toInt(), -1);
        const auto hints = hintsOf(notify);
        // Urgency must travel as a byte; 1 is normal urgency.
        EXPECT_EQ(hints.value("urgency").metaType().id(), QMetaType::UChar);
        EXPECT_EQ(hints.value("urgency").toUInt(), 1u);
        EXPECT_EQ(hints.value("sound-name").metaType().id(), QMetaType::QString);
        EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
        EXPECT_EQ(hints.value("desktop-entry").toString(), "com.zelmor.prayer");
    }
}

TEST_F(DisplayTest, OnlyTheDefaultActionOnOurOpenNotificationsIsAClick)
{
    Ids clicked;
    display.setResponseHandler([&](const NotificationResponse& response) {
        // Only a response carrying the default action reaches the handler.
        EXPECT_EQ(response.actionIdentifier, "default");
        clicked.push_back(response.requestIdentifier);
    });
    show("first");   // server id 7
    show("second");  // server id 8
    ASSERT_TRUE(waitForOutcomes(2));

    struct Signal {
        const char* name;
        QList<QVariant> arguments;
    };
    // Order matters: 7 is closed before its default action arrives, so that action must be
    // ignored, and only the last signal counts.
    const Signal signalsInOrder[] = {
        {"NotificationClosed", {7u, 2u}},
        {"ActionInvoked", {7u, "default"}},   // closed: forgotten
        {"ActionInvoked", {8u, "snooze"}},    // another key
        {"ActionInvoked", {99u, "default"}},  // another client's notification
        {"ActionInvoked", {8u, "default"}},   // the one click
    };
    for (const auto& s : signalsInOrder)
        server->emitSignal(s.name, s.arguments);
    // The wait ends at the first click, so any earlier signal wrongly taken would put another
    // identifier first and fail the check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicked.empty(); }, bound));
    EXPECT_EQ(clicked, (Ids{"second"}));
}

TEST_F(DisplayTest, ASilentServerTimesOut)
{
    server->silent = true;
    // With 200 the silent server makes both the check and the show complete with an error.
    DBusNotificationDisplay impatient{bus.connect(), identity, 200};
    // The outer optional tells a completion that has not run apart from one that ran with no
    // error.
    std::optional<std::optional<std::string>> checked;
    std::optional<std::optional<std::string>> shown;
    impatient.checkServer([&](auto error) { checked = error; });
    impatient.show({"x", "t", "b", 0}, [&](auto error) { shown = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked && shown; }, bound));
    EXPECT_TRUE(checked->has_value());
    EXPECT_TRUE(shown->has_value());
}

TEST_F(DBusTest, TheBusStartsNoServiceOfTheMachine)
{
    // The session configuration would list every installed service (a keyring, a notification
    // server) and start one when it is asked for.
    auto listing = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListActivatableNames");
    const QDBusMessage names = bus.connect().call(listing, QDBus::Block, bound);
    ASSERT_EQ(names.type(), QDBusMessage::ReplyMessage) << names.errorMessage().toStdString();
    // Only the bus itself can be activated on this private bus.
    EXPECT_EQ(names.arguments().at(0).toStringList(), QStringList{"org.freedesktop.DBus"});

    auto start = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "StartServiceByName");
    // A service the machine could provide is unknown here, so nothing is started on demand.
    start.setArguments({QStringLiteral("org.freedesktop.secrets"), 0u});
    EXPECT_EQ(bus.connect().call(start, QDBus::Block, bound).errorName(),
              "org.freedesktop.DBus.Error.ServiceUnknown");
}

TEST_F(DBusTest, WithoutAServerNothingIsGrantedOrShown)
{
    DBusNotificationDisplay display{bus.connect(), identity, 2000};
    std::vector<std::optional<std::string>> outcomes;
    display.checkServer([&](auto error) { outcomes.push_back(error); });
    display.show({"x", "t", "b", 0}, [&](auto error) { outcomes.push_back(error); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, bound));
    // With no server on the bus both the check and the show complete with errors.
    EXPECT_TRUE(outcomes[0].has_value());
    EXPECT_TRUE(outcomes[1].has_value());

    // A server that appears later is found by the next check of the same display.
    FakeNotificationServer server{bus.connect()};
    std::optional<std::optional<std::string>> checked;
    display.checkServer([&](auto error) { checked = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked.has_value(); }, bound));
    EXPECT_EQ(*checked, std::nullopt);
}

TEST_F(DBusTest, ADueReminderIsShownAndItsClickOpensThePanel)
{
    const double start = Calendar::gregorian(TimeZone::utc()).date({2025, 3, 10, 9, 0, 0}).value();
    ManualExecutor executor{start};
    InMemoryUserDefaults defaults;
    // Consent is stored beforehand, so no authorization request is needed before showing.
    defaults.setBool(InProcessNotificationCenter::consentKey, true);
    CapturingLogSink log;
    SystemEvents events;
    FakeNotificationServer server{bus.connect()};
    DBusNotificationDisplay display{bus.connect(), identity, 2000};
    InProcessNotificationCenter center{executor, executor, defaults, display, events, log};
    auto scheduler = std::make_shared<PrayerNotificationScheduler>(executor, center, nullptr);
    // The scheduler is the center's delegate and hears the click; this shared pointer keeps it
    // alive.
    center.setDelegate(scheduler);
    int opened = 0;
    scheduler->onOpenPanel = [&] { ++opened; };

    using Kind = PrayerInfo::Kind;
    // Dhuhr falls one hour after the start; the other prayers give the schedule its whole day.
    const double dhuhr = start + 3600;
    DailyPrayerSchedule today{.date = start,
                              .prayers = {{Kind::fajr, start - 14'400}, {Kind::sunrise, start - 9'000},
                                          {Kind::dhuhr, dhuhr}, {Kind::asr, dhuhr + 12'000},
                                          {Kind::maghrib, dhuhr + 20'000}, {Kind::isha, dhuhr + 25'000}},
                              .current = std::nullopt,
                              .next = std::nullopt};
    // Only the start reminder of Dhuhr is enabled.
    scheduler->reschedule({today}, TimeZone::utc(),
                          PrayerNotificationPreferences{.masterEnabled = true, .start = {{Kind::dhuhr, true}}}, true,
                          start);
    executor.runUntilIdle();
    // 3600 − 900 = 2700 seconds brings the clock to 15 minutes before Dhuhr, when the reminder is
    // due.
    executor.advance(3600 - 900);  // Dhuhr's reminder
    QSignalSpy notified(&server, &FakeNotificationServer::notified);
    // The executor is run inside the wait because D-Bus replies come through the Qt event loop
    // while the center's work sits on the manual executor.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        executor.runUntilIdle();
        return server.notifications.size() == 1;
    }, bound));
    EXPECT_EQ(server.notifications[0].arguments().at(3).toString().toStdString(), "Dhuhr is in 15 minutes");

    // 7 is the id the fake server gave the first notification, as in the click test above.
    server.emitSignal("ActionInvoked", {7u, "default"});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        executor.runUntilIdle();
        return opened > 0;
    }, bound));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_TRUE(log.entries().empty());
}

// Listens to the same PrepareForSleep signal, so the test knows the sleep signal was delivered
// before checking that no wake was counted.
struct SleepProbe : QObject {
    Q_OBJECT
public slots:
    void prepareForSleep(bool sleeping) { emit heard(sleeping); }
signals:
    void heard(bool sleeping);
};

TEST_F(DBusTest, OneWakeWhenLogindReportsTheEndOfASleep)
{
    // This connection owns the logind name and sends its signals; the second connection is the
    // system bus given to QtSystemEvents.
    auto logind = bus.connect();
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    auto systemBus = bus.connect();
    SystemEvents events;
    CapturingLogSink log;
    QtSystemEvents systemEvents{events, systemBus, log};
    int wakes = 0;
    auto subscription = events.onWake([&] { ++wakes; });
    SleepProbe probe;
    systemBus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                      "PrepareForSleep", &probe, SLOT(prepareForSleep(bool)));
    QSignalSpy heard(&probe, &SleepProbe::heard);

    auto prepareForSleep = [&](bool sleeping) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                 "PrepareForSleep");
        signal << sleeping;
        logind.send(signal);
    };
    prepareForSleep(true);
    ASSERT_TRUE(heard.wait(bound));
    // Going to sleep is not a wake.
    EXPECT_EQ(wakes, 0);
    prepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wakes > 0; }, bound));
    // The end of one sleep gives exactly one wake.
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DBusTest, WithoutLogindOneLineSaysSo)
{
    SystemEvents events;
    CapturingLogSink log;
    QtSystemEvents onPrivateBus{events, bus.connect(), log};
    // On the private bus, without logind, the line arrives asynchronously, so the test waits for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.entries().empty(); }, bound));
    QtSystemEvents withoutBus{events, QDBusConnection(QStringLiteral("not connected")), log};
    // The unconnected bus logs the same single line during construction, two lines in all.
    EXPECT_EQ(log.messages(), (std::vector<std::string>(
                                  2, "logind is not reachable on the system bus: waking from sleep will not be noticed")));
}

TEST(QtSystemEvents, ActivatingAWindowIsOneActivation)
{
    SystemEvents events;
    CapturingLogSink log;
    QtSystemEvents systemEvents{events, QDBusConnection(QStringLiteral("not connected")), log};
    int activations = 0;
    auto subscription = events.onActivation([&] { ++activations; });
    QWindow window;
    window.resize(40, 40);
    window.show();
    // Needs a platform that activates windows; main picks offscreen when none is set.
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations > 0; }, bound));
    EXPECT_EQ(activations, 1);
}

}  // namespace
}  // namespace zelmor

int main(int argc, char** argv)
{
    // Listing the tests runs this too, without the environment the tests get.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QWindow needs a QGuiApplication, created before the tests run.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "DBusNotificationTest.moc"
