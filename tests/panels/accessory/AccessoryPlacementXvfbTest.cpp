// Where the accessory look's messages go on a private Xvfb split in two monitors, each under a top
// panel the desktop tells of per monitor: Qt's available geometry is each whole monitor there.

#include "panels/accessory/views/AccessoryMessageWindow.h"

#include "notch/views/QtTextMeasurer.h"
#include "platform/qt/FontRegistry.h"
#include "platform/qt/QtExecutor.h"
#include "support/CapturingLogSink.h"
#include "support/RandrMonitors.h"
#include "support/X11TestClients.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// Two 640 by 800 monitors side by side, split on the Xvfb screen by RandrMonitors.
const std::vector<QRect> monitors{{0, 0, 640, 800}, {640, 0, 640, 800}};
// Each work area is its monitor minus a 32-pixel top panel: y starts at 32 and the height is 800 -
// 32 = 768.
const std::vector<QRect> workAreas{{0, 32, 640, 768}, {640, 32, 640, 768}};

TEST(AccessoryPlacementXvfbTest, AMessageIsCentredInItsMonitorsWorkAreaBelowThePanel)
{
    // The split must be in place before the QApplication starts, so that Qt sees two screens.
    zelmor::testing::RandrMonitors split(monitors);
    ASSERT_TRUE(split.isSet());
    int argc = 0;
    QApplication app(argc, nullptr);
    ASSERT_EQ(QGuiApplication::screens().size(), qsizetype(monitors.size()));

    // A window manager that keeps the per-monitor work areas, as mutter and marco do.
    testing::OtherClient desktop;
    // Four 32-bit values per work area (x, y, width, height) give eight values for the two
    // monitors.
    std::vector<std::uint32_t> values;
    for (const QRect& area : workAreas)
        values.insert(values.end(), {std::uint32_t(area.x()), std::uint32_t(area.y()), std::uint32_t(area.width()),
                                     std::uint32_t(area.height())});
    const xcb_atom_t kept = desktop.atom("_GTK_WORKAREAS");
    // The per-monitor work areas of desktop 0 go on the root window. _NET_SUPPORTED names
    // _GTK_WORKAREAS so the property counts as supported.
    xcb_change_property(desktop.connection(), XCB_PROP_MODE_REPLACE, desktop.rootWindow(),
                        desktop.atom("_GTK_WORKAREAS_D0"), XCB_ATOM_CARDINAL, 32, std::uint32_t(values.size()),
                        values.data());
    xcb_change_property(desktop.connection(), XCB_PROP_MODE_REPLACE, desktop.rootWindow(),
                        desktop.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &kept);
    // Reading the property back confirms the server stored it before Qt is asked about it.
    ASSERT_EQ(desktop.property(desktop.rootWindow(), desktop.atom("_GTK_WORKAREAS_D0")), values);

    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    // The primary screen's name with its first character dropped is read as its index into
    // workAreas; std::stoul throws if the rest is not a number.
    const QRect expected = workAreas.at(std::stoul(primary->name().mid(1).toStdString()));
    // Qt's available geometry ignores the per-monitor work areas, so the window must read them
    // itself for the centring below to hold.
    ASSERT_EQ(primary->availableGeometry(), primary->geometry()) << "Qt's is the whole monitor";

    QtExecutor executor;
    CapturingLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
    auto* window = new AccessoryMessageWindow({QMessageBox::NoIcon, QStringLiteral("Zelmor Prayer"),
                                               QStringLiteral("A notice"), {}, {QStringLiteral("OK")}},
                                              [](int) {}, measurer, executor);
    window->present();
    const QRect frame(window->pos(), window->size());
    // Worked: for the first work area QRect::center is (319, 415), while the whole monitor's is
    // (319, 399), so a window centred on the monitor misses by 16.
    EXPECT_EQ(frame.center(), expected.center()) << "centred below the panel, not on the whole monitor";
    EXPECT_TRUE(expected.contains(frame));
    window->dismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Removing both properties leaves the root window as it was for later tests on the same
    // display.
    xcb_delete_property(desktop.connection(), desktop.rootWindow(), desktop.atom("_GTK_WORKAREAS_D0"));
    xcb_delete_property(desktop.connection(), desktop.rootWindow(), desktop.atom("_NET_SUPPORTED"));
}

}  // namespace
}  // namespace zelmor
