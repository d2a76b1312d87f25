// The tray presentation end to end: the real binary on the test's X display, for a user who chose
// the menu bar, with and without a tray host on its session bus, and with one that comes and goes.
#include "AppProcess.h"
#include "FakeStatusNotifierWatcher.h"
#include "ScreenText.h"
#include "StoredSettings.h"

#include "async/Executor.h"
#include "notch/NotchLayout.h"
#include "panels/PopoverWindow.h"
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11Windows.h"
#include "support/LoopbackHttpServer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zelmor::e2e {
namespace {

constexpr double londonLatitude = 51.5074;
constexpr double londonLongitude = -0.1278;

// A user who finished onboarding, chose London and the menu bar.
void storeMenuBarUser(const AppHome& home)
{
    storeReturningUser(home, londonLatitude, londonLongitude, "London");
    StoredSettings(home)->setDesktopPresentationOverride(DesktopPresentationOverride::menuBar);
}

DesktopPresentationOverride storedOverride(const AppHome& home)
{
    return StoredSettings(home)->desktopPresentationOverride();
}

// The countdowns the tray may show between `from` and `to` for London in UTC.
std::set<std::string> countdownTexts(const AppHome& home, double from, double to)
{
    const auto prayers = prayersAround(home, from, londonLatitude, londonLongitude, TimeZone::utc());
    return e2e::countdownTexts(prayers, from, to, false);
}

// The environment for the binary, with the reverse geocoder answering "London".
struct TrayApp {
    AppHome home;
    testing::LoopbackHttpServer geocoder;

    TrayApp()
    {
        storeMenuBarUser(home);
        testing::LoopbackHttpServer::Response place;
        place.body = R"({"address": {"city": "London", "country_code": "gb"}})";
        geocoder.script("GET", "/reverse", place);
    }

    QString busAddress() const { return home.environment().value("DBUS_SESSION_BUS_ADDRESS"); }

    QProcessEnvironment environment() const
    {
        auto environment = home.environment();
        environment.insert("ZELMOR_GEOCODER_BASE_URL", QString::fromStdString(geocoder.baseUrl()));
        return environment;
    }
};

// The screen as it looks once the test's backdrop has repainted what a window left uncovered.
QImage screen()
{
    QGuiApplication::processEvents();
    return grabScreen(QGuiApplication::primaryScreen()->geometry());
}

// The dark area around (x, y): its extent along the row and down the column through that point.
QRect darkArea(const QImage& image, int x, int y)
{
    const QRect row = darkRun(image, x, y);
    if (row.isEmpty())
        return {};
    auto dark = [&](int at) { return at >= 0 && at < image.height() && image.pixelColor(x, at).lightness() < 40; };
    int top = y;
    int bottom = y;
    while (dark(top - 1))
        --top;
    while (dark(bottom + 1))
        ++bottom;
    return QRect(row.left(), top, row.width(), bottom - top + 1);
}

// The dark row through the top centre, where the pill hangs from the virtual notch: wider than the
// notch, narrower than the panel, centred.
QRect pillRow()
{
    return darkRun(screen(), 640, 5);
}

bool isPill(const QRect& row)
{
    return row.width() > 200 && row.width() < int(NotchLayout::panelWidth) && std::abs(row.center().x() - 640) <= 2;
}

// Where the popover opens for a click at (x, y) on the test's screen.
QRect popoverFrame(int x, int y)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const Rect frame = PopoverPlacement::frame({double(x), double(y), 0, 0},
                                               {double(area.x()), double(area.y()), double(area.width()),
                                                double(area.height())},
                                               NotchLayout::panelWidth, NotchLayout::popoverHeight);
    return QRect(int(frame.x), int(frame.y), int(frame.width), int(frame.height));
}

// Whether the top-level window mapped exactly at `frame` asks window managers to keep it out of
// taskbars and pagers. No window manager runs: the window is a child of the root, placed as asked.
bool isOffTaskbarsAt(const QRect& frame)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr), &std::free);
        if (!geometry || QRect(geometry->x, geometry->y, geometry->width, geometry->height) != frame)
            continue;
        const auto values =
            propertyValues(connection, children[i], internAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM);
        const std::set<xcb_atom_t> states(values.begin(), values.end());
        return states.contains(internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"))
               && states.contains(internAtom(connection, "_NET_WM_STATE_SKIP_PAGER"));
    }
    return false;
}

TEST(TrayTest, WithATrayHostTheItemCountsDownInItsToolTipAndAClickOpensThePopover)
{
    const auto backdrop = showBackdrop();
    TrayApp setup;
    FakeStatusNotifierWatcher watcher(setup.busAddress());
    ASSERT_TRUE(watcher.isServing());
    AppProcess app(setup.environment());

    ASSERT_TRUE(pollUntil([&] { return !watcher.registeredItems().empty(); })) << "no item registered";
    const auto item = watcher.registeredItems().front();
    std::optional<StatusNotifierToolTip> toolTip;
    std::set<std::string> acceptable;
    EXPECT_TRUE(pollUntil([&] {
        const double before = SystemWallClock().now();
        toolTip = watcher.toolTip(item);
        acceptable = countdownTexts(setup.home, before, SystemWallClock().now());
        return toolTip && toolTip->title == "Zelmor Prayer" && acceptable.contains(toolTip->text.toStdString());
    })) << "tooltip \"" << (toolTip ? toolTip->title.toStdString() : "(none)") << "\", \""
        << (toolTip ? toolTip->text.toStdString() : "") << "\"";
    EXPECT_TRUE(darkRun(screen(), 640, 5).isEmpty()) << "no pill beside the tray";

    // A host passes the click's point, the pointer on the icon; the popover hangs below that point.
    // Its left edge is clear of the panel's texts.
    const int x = 1000;
    const int y = 30;
    const QRect expected = popoverFrame(x, y);
    const QPoint probe = expected.topLeft() + QPoint(2, 2);
    ASSERT_TRUE(darkArea(screen(), probe.x(), probe.y()).isEmpty()) << "nothing there before the click";
    ASSERT_TRUE(warpPointer(x + 10, 10));
    ASSERT_TRUE(watcher.activate(item, x, y));
    QRect popover;
    EXPECT_TRUE(pollUntil([&] {
        popover = darkArea(screen(), probe.x(), probe.y());
        return popover == expected;
    })) << "popover at " << popover.x() << "," << popover.y() << " " << popover.width() << "x" << popover.height();
    EXPECT_TRUE(isOffTaskbarsAt(expected)) << "a window manager would list the popover in its taskbar";
    ASSERT_TRUE(watcher.activate(item, x, y));
    EXPECT_TRUE(pollUntil([&] { return darkArea(screen(), probe.x(), probe.y()).isEmpty(); }))
        << "a second click closes it";

    // MATE's panel tells x 0 and its height wherever its icon is: the popover hangs below the
    // pointer, which is on the icon.
    const QRect belowPointer = popoverFrame(900, 10);
    const QPoint belowPointerProbe = belowPointer.topLeft() + QPoint(2, 2);
    ASSERT_TRUE(warpPointer(900, 10));
    ASSERT_TRUE(watcher.activate(item, 0, 27));
    EXPECT_TRUE(pollUntil([&] {
        popover = darkArea(screen(), belowPointerProbe.x(), belowPointerProbe.y());
        return popover == belowPointer;
    })) << "popover at " << popover.x() << "," << popover.y() << " " << popover.width() << "x" << popover.height();
    ASSERT_TRUE(watcher.activate(item, 0, 27));
    EXPECT_TRUE(pollUntil([&] { return darkArea(screen(), belowPointerProbe.x(), belowPointerProbe.y()).isEmpty(); }))
        << "a second click closes it";

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
    EXPECT_EQ(storedOverride(setup.home), DesktopPresentationOverride::menuBar);
}

TEST(TrayTest, WithoutATrayHostThePillShowsAtTheTopCentreAndTheChoiceIsKept)
{
    const auto backdrop = showBackdrop();
    for (const bool watcherWithoutHost : {false, true}) {
        SCOPED_TRACE(watcherWithoutHost ? "a watcher without a host" : "no watcher");
        TrayApp setup;
        std::optional<FakeStatusNotifierWatcher> watcher;
        if (watcherWithoutHost)
            watcher.emplace(setup.busAddress(), false);
        AppProcess app(setup.environment());
        QRect row;
        EXPECT_TRUE(pollUntil([&] { return isPill(row = pillRow()); }))
            << row.width() << " wide, centred at " << row.center().x();

        app.terminate();
        ASSERT_TRUE(app.waitForExit());
        EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
        EXPECT_EQ(storedOverride(setup.home), DesktopPresentationOverride::menuBar);
        if (watcher)
            EXPECT_TRUE(watcher->registeredItems().empty());
        // The next start draws on a clear screen.
        EXPECT_TRUE(pollUntil([&] { return darkRun(screen(), 640, 5).isEmpty(); }));
    }
}

// A panel started beside the application at log-in comes up after it, and may quit again.
TEST(TrayTest, ATrayHostThatAppearsLaterTakesThePillsPlaceUntilItGoes)
{
    const auto backdrop = showBackdrop();
    TrayApp setup;
    AppProcess app(setup.environment());
    QRect row;
    ASSERT_TRUE(pollUntil([&] { return isPill(row = pillRow()); }))
        << "first the pill: " << row.width() << " wide, centred at " << row.center().x();

    std::optional<FakeStatusNotifierWatcher> watcher;
    watcher.emplace(setup.busAddress());
    ASSERT_TRUE(watcher->isServing());
    EXPECT_TRUE(pollUntil([&] { return !watcher->registeredItems().empty(); })) << "no item registered";
    EXPECT_TRUE(pollUntil([&] { return pillRow().isEmpty(); })) << "the pill gives way to the tray item";

    watcher.reset();
    EXPECT_TRUE(pollUntil([&] { return isPill(row = pillRow()); }))
        << "the pill comes back: " << row.width() << " wide, centred at " << row.center().x();

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
    EXPECT_EQ(storedOverride(setup.home), DesktopPresentationOverride::menuBar);
    EXPECT_TRUE(pollUntil([&] { return pillRow().isEmpty(); }));
}

}  // namespace
}  // namespace zelmor::e2e
