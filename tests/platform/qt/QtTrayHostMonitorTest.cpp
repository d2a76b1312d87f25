// The tray hosts as the monitor sees them come and go: a StatusNotifierWatcher on a private bus,
// and the XEmbed system-tray selection on the test's own X display.
#include "FakeStatusNotifierWatcher.h"
#include "platform/qt/QtTrayHostMonitor.h"
#include "platform/qt/X11Atoms.h"
#include "support/PrivateDBusDaemon.h"
#include "support/ProcessEventsUntil.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QStringList>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace zelmor {
namespace {

using e2e::FakeStatusNotifierWatcher;
using testing::processEventsUntil;

// Another client on the display: it owns the XEmbed tray selection until it disconnects.
class XEmbedTray {
public:
    XEmbedTray() : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window, internAtom(connection_, "_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    ~XEmbedTray() { xcb_disconnect(connection_); }
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;

private:
    xcb_connection_t* connection_;
};

class QtTrayHostMonitorTest : public ::testing::Test {
protected:
    ~QtTrayHostMonitorTest() override
    {
        for (const auto& name : connectionNames)
            QDBusConnection::disconnectFromBus(name);
    }
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    QString address() const { return QString::fromStdString(bus.address()); }
    // A new connection to the test's bus, closed with the fixture.
    QDBusConnection connect()
    {
        connectionNames.push_back(QStringLiteral("tray-host-monitor-test-%1").arg(connectionNames.size()));
        return QDBusConnection::connectToBus(address(), connectionNames.back());
    }

    PrivateDBusDaemon bus;
    QStringList connectionNames;
};

TEST_F(QtTrayHostMonitorTest, AtStartAWatcherCountsOnlyWithAHost)
{
    for (const bool hostRegistered : {false, true}) {
        SCOPED_TRACE(hostRegistered ? "with a host" : "without a host");
        FakeStatusNotifierWatcher watcher(address(), hostRegistered);
        ASSERT_TRUE(watcher.isServing());
        QtTrayHostMonitor monitor(connect());
        EXPECT_EQ(monitor.isAvailable(), hostRegistered);
    }
}

TEST_F(QtTrayHostMonitorTest, AWatcherThatStartsAndQuitsLaterIsFollowed)
{
    QtTrayHostMonitor monitor(connect());
    EXPECT_FALSE(monitor.isAvailable());
    int changes = 0;
    auto observing = monitor.observeChanges([&] { ++changes; });

    std::optional<FakeStatusNotifierWatcher> watcher;
    watcher.emplace(address());
    ASSERT_TRUE(watcher->isServing());
    EXPECT_TRUE(processEventsUntil([&] { return monitor.isAvailable(); }));
    EXPECT_EQ(changes, 1);

    watcher.reset();
    EXPECT_TRUE(processEventsUntil([&] { return !monitor.isAvailable(); }));
    EXPECT_EQ(changes, 2);
}

TEST_F(QtTrayHostMonitorTest, TheXEmbedTraySelectionIsFollowedThroughItsOwner)
{
    QtTrayHostMonitor monitor(connect());
    EXPECT_FALSE(monitor.isAvailable());
    int changes = 0;
    auto observing = monitor.observeChanges([&] { ++changes; });

    auto tray = std::make_unique<XEmbedTray>();
    EXPECT_TRUE(processEventsUntil([&] { return monitor.isAvailable(); }));
    EXPECT_EQ(changes, 1);
    QtTrayHostMonitor later(connect());
    EXPECT_TRUE(later.isAvailable()) << "an owner present at start counts";

    tray.reset();  // the tray's client goes away
    EXPECT_TRUE(processEventsUntil([&] { return !monitor.isAvailable(); }));
    EXPECT_EQ(changes, 2);
}

// Qt keeps the kind of tray its first icon used: a tray of the other kind taking over would get an
// item no one shows, so it does not count.
TEST_F(QtTrayHostMonitorTest, OnceTheTrayKindIsSettledATrayOfTheOtherKindDoesNotCount)
{
    std::optional<FakeStatusNotifierWatcher> watcher;
    watcher.emplace(address());
    QtTrayHostMonitor settled(connect());
    QtTrayHostMonitor unsettled(connect());
    ASSERT_TRUE(settled.isAvailable());
    EXPECT_EQ(settled.settleTrayKind(), QtTrayHostMonitor::TrayKind::statusNotifierItem);
    int changes = 0;
    auto observing = settled.observeChanges([&] { ++changes; });

    XEmbedTray tray;
    watcher.reset();
    EXPECT_TRUE(processEventsUntil([&] { return !settled.isAvailable(); })) << "only an XEmbed tray is left";
    EXPECT_EQ(changes, 1);
    // The tray's selection may reach the monitor after the watcher's end: wait for it.
    EXPECT_TRUE(processEventsUntil([&] { return unsettled.isAvailable(); }));
    EXPECT_FALSE(settled.isAvailable()) << "the settled monitor saw the same selection";
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace zelmor

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
