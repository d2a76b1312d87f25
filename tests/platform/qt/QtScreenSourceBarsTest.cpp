// The screens' work areas on a private Xvfb: under bars that reserve an edge where the window
// manager publishes no work area (as i3, awesome and herbstluftwm do), on two monitors as desktops
// tell of them, and what other windows cost the application meanwhile. A window manager of the
// test's own, bars and other applications' windows on connections of their own.
#include "async/ManualExecutor.h"
#include "platform/desktop/TrayCorner.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11Windows.h"
#include "support/ProcessEventsUntil.h"
#include "support/RandrMonitors.h"
#include "support/X11EventsSeen.h"
#include "support/X11TestClients.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

using namespace zelmor;
using zelmor::testing::FramingWindowManager;
using zelmor::testing::OtherClient;
using zelmor::testing::processEventsUntil;
using zelmor::testing::X11EventsSeen;
using zelmor::testing::RandrMonitors;

namespace {

xcb_window_t rootOf(const OtherClient& client)
{
    return xcb_setup_roots_iterator(xcb_get_setup(client.connection())).data->root;
}

// Writes a property of 32-bit values on the root window, as the window manager `client` does.
void writeRoot(const OtherClient& client, const char* name, xcb_atom_t type, const std::vector<std::uint32_t>& values)
{
    xcb_change_property(client.connection(), XCB_PROP_MODE_REPLACE, rootOf(client), client.atom(name), type, 32,
                        std::uint32_t(values.size()), values.data());
    xcb_flush(client.connection());
}

void deleteRoot(const OtherClient& client, const char* name)
{
    xcb_delete_property(client.connection(), rootOf(client), client.atom(name));
    xcb_flush(client.connection());
}

std::vector<std::uint32_t> valuesOf(const std::vector<QRect>& areas)
{
    std::vector<std::uint32_t> values;
    for (const QRect& area : areas)
        values.insert(values.end(), {std::uint32_t(area.x()), std::uint32_t(area.y()), std::uint32_t(area.width()),
                                     std::uint32_t(area.height())});
    return values;
}

// What the window manager says it keeps (_NET_SUPPORTED).
void supports(const OtherClient& windowManager, std::initializer_list<const char*> hints)
{
    std::vector<std::uint32_t> atoms;
    for (const char* hint : hints)
        atoms.push_back(windowManager.atom(hint));
    writeRoot(windowManager, "_NET_SUPPORTED", XCB_ATOM_ATOM, atoms);
}

// A dock across the top of the screen reserving its top edge, as i3bar and tint2 are: it quits
// when it goes.
class Bar : public OtherClient {
public:
    // Over [from, to] of the screen's width, from `at` down to `reserved`, which it reserves of the
    // screen's top.
    Bar(int reserved, bool bypassesWindowManager, int from = 0, int to = 1279, int at = 0) : from_(from), to_(to)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const std::uint32_t bypasses = bypassesWindowManager;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, std::int16_t(from), std::int16_t(at),
                          std::uint16_t(to - from + 1), std::uint16_t(reserved - at), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, &bypasses);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                            1, &dock);
        reserveTop(reserved);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }

    void reserveTop(int height)
    {
        write("_NET_WM_STRUT_PARTIAL",
              {0, 0, std::uint32_t(height), 0, 0, 0, 0, 0, std::uint32_t(from_), std::uint32_t(to_), 0, 0});
    }
    void showOnEveryDesktop() { write("_NET_WM_DESKTOP", {0xffffffff}); }
    bool isShown() const { return isViewable(connection_, window_); }
    xcb_window_t window() const { return window_; }

private:
    void write(const char* property, const std::vector<std::uint32_t>& values)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom(property), XCB_ATOM_CARDINAL, 32,
                            std::uint32_t(values.size()), values.data());
        xcb_flush(connection_);
    }

    int from_, to_;
    xcb_window_t window_ = xcb_generate_id(connection_);
};

// Another application's window: it comes, moves and goes.
class PassingWindow : public OtherClient {
public:
    PassingWindow()
    {
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }

    bool isShown() const { return isViewable(connection_, window_); }
    void moveAndClose()
    {
        move(window_, QPoint(100, 100));
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }

private:
    xcb_window_t window_ = xcb_generate_id(connection_);
};

// Another application's window that bypasses the window manager (a menu, a tooltip, or a managed
// window's frame as the root window sees it): it shows, moves and hides.
class MovingWindow : public OtherClient {
public:
    MovingWindow()
    {
        const std::uint32_t bypasses = 1;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &bypasses);
        show(true);
    }

    void moveTo(QPoint place) { move(window_, place); }
    void show(bool shown)
    {
        if (shown)
            xcb_map_window(connection_, window_);
        else
            xcb_unmap_window(connection_, window_);
        xcb_flush(connection_);
    }

private:
    xcb_window_t window_ = xcb_generate_id(connection_);
};

class QtScreenSourceBarsTest : public ::testing::Test {
protected:
    // The X server outlives the case: what it published goes with it.
    void TearDown() override
    {
        publishWorkArea(std::nullopt);
        for (const char* name : {"_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST"})
            deleteRoot(windowManager, name);
    }

    // The screen source, made now, noting the work area's top each time it announces a change.
    void makeSource()
    {
        source.emplace(executor);
        subscription = source->observeChanges([this] { announcedTops.push_back(workAreaTop()); });
    }
    int workAreaTop() const { return int(source->mainScreen()->workArea.value().y); }
    bool announces(size_t count)
    {
        return processEventsUntil([&] {
            executor.runUntilIdle();
            return announcedTops.size() >= count;
        });
    }
    bool shown(const Bar& bar)
    {
        return processEventsUntil([&] { return bar.isShown(); });
    }
    // The work area of each desktop, as a window manager that keeps one publishes it; none withdraws it.
    void publishWorkArea(std::optional<QRect> area) { publishWorkAreas(area ? std::vector{*area} : std::vector<QRect>{}); }
    void publishWorkAreas(const std::vector<QRect>& areas)
    {
        if (areas.empty()) {
            deleteRoot(windowManager, "_NET_SUPPORTED");
            deleteRoot(windowManager, "_NET_WORKAREA");
            return;
        }
        supports(windowManager, {"_NET_WORKAREA"});
        writeRoot(windowManager, "_NET_WORKAREA", XCB_ATOM_CARDINAL, valuesOf(areas));
    }
    // The requests the application has sent its X server so far (each look costs one).
    static unsigned requestsSent()
    {
        xcb_connection_t* connection = applicationX11Connection();
        const unsigned sequence = xcb_get_input_focus(connection).sequence;
        xcb_discard_reply(connection, sequence);
        return sequence;
    }

    int argc = 0;
    QGuiApplication app{argc, nullptr};
    FramingWindowManager windowManager;
    ManualExecutor executor;
    std::optional<QtScreenSource> source;
    Subscription subscription;
    std::vector<int> announcedTops;
};

TEST_F(QtScreenSourceBarsTest, ABarInAFrameOfTheWindowManagersHoldsTheWorkAreaBelowIt)
{
    Bar bar(32, false);
    ASSERT_TRUE(shown(bar));
    makeSource();
    EXPECT_EQ(source->mainScreen()->workArea, (Rect{0, 32, 1280, 768}));
}

TEST_F(QtScreenSourceBarsTest, AWorkAreaPublishedLaterTakesOverFromTheBarsAndGivesBackWhenWithdrawn)
{
    Bar bar(32, false);
    ASSERT_TRUE(shown(bar));
    makeSource();
    publishWorkArea(QRect(0, 40, 1280, 760));
    ASSERT_TRUE(announces(1));
    publishWorkArea(std::nullopt);
    ASSERT_TRUE(announces(2));
    EXPECT_EQ(announcedTops, (std::vector<int>{40, 32}));
}

// Where the window manager publishes a work area, it publishes a new one as a bar comes: the
// application hears nothing of other windows, and asks the server nothing as they move or show.
TEST_F(QtScreenSourceBarsTest, WhileAWorkAreaIsPublishedOtherWindowsReachNothingOfTheApplication)
{
    publishWorkArea(QRect(0, 0, 1280, 800));
    makeSource();
    X11EventsSeen seen;
    MovingWindow other;
    ASSERT_TRUE(seen.after(other));
    const int eventsBefore = seen.others();
    const unsigned requestsBefore = requestsSent();
    for (int i = 1; i <= 200; ++i) {
        other.moveTo(QPoint(i, i));
        if (i % 20 == 0) {
            other.show(false);
            other.show(true);
        }
    }
    ASSERT_TRUE(seen.after(other));
    executor.runUntilIdle();
    EXPECT_EQ(seen.others() - eventsBefore, 0);
    EXPECT_EQ(requestsSent() - requestsBefore, 1u) << "the look itself alone";
    EXPECT_TRUE(announcedTops.empty());

    // Once withdrawn, the root window's children are heard of again: a bar that comes is found.
    publishWorkArea(std::nullopt);
    ASSERT_TRUE(seen.after(windowManager));
    Bar bar(32, true);
    ASSERT_TRUE(announces(1));
    EXPECT_EQ(announcedTops, (std::vector<int>{32}));
    // And published again, a bar's strut is read as the window manager makes room for it.
    publishWorkArea(QRect(0, 32, 1280, 768));
    ASSERT_TRUE(seen.after(other));
    executor.runUntilIdle();
    EXPECT_EQ(source->mainScreen()->workArea, (Rect{0, 32, 1280, 768}));
}

class LateBarTest : public QtScreenSourceBarsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LateBarTest, TheWorkAreaFollowsABarThatComesReservesMoreAndQuitsAndNothingElse)
{
    makeSource();
    X11EventsSeen seen;
    PassingWindow other;
    ASSERT_TRUE(processEventsUntil([&] { return other.isShown(); }));
    other.moveAndClose();
    ASSERT_TRUE(seen.after(other));
    executor.runUntilIdle();
    EXPECT_TRUE(announcedTops.empty());

    auto bar = std::make_unique<Bar>(32, GetParam());
    ASSERT_TRUE(announces(1));
    bar->reserveTop(48);
    ASSERT_TRUE(announces(2));
    bar->showOnEveryDesktop();
    bar->reserveTop(48);
    bar.reset();
    ASSERT_TRUE(announces(3));
    ASSERT_TRUE(seen.after(other));
    executor.runUntilIdle();
    EXPECT_EQ(announcedTops, (std::vector<int>{32, 48, 0})) << "one report per change";
}

INSTANTIATE_TEST_SUITE_P(Bars, LateBarTest, ::testing::Values(false, true), [](const auto& bar) {
    return bar.param ? "BypassingTheWindowManager" : "InAFrameOfTheWindowManagers";
});

// A switch between workspaces whose work areas are alike: the window manager writes the current
// desktop and its work areas anew (openbox, xfwm4), and the application places nothing anew nor
// seeks the bars again.
TEST_F(QtScreenSourceBarsTest, ASwitchOfWorkspaceLeavingTheWorkAreaAsItWasAnnouncesNothing)
{
    const QRect belowBar(0, 32, 1280, 768);
    publishWorkAreas({belowBar, belowBar, QRect(0, 0, 1280, 800)});
    writeRoot(windowManager, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
    makeSource();
    X11EventsSeen seen;
    ASSERT_TRUE(seen.after(windowManager));
    executor.runUntilIdle();
    const unsigned requestsBefore = requestsSent();
    for (const std::uint32_t desktop : {1, 0, 1}) {
        writeRoot(windowManager, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {desktop});
        publishWorkAreas({belowBar, belowBar, QRect(0, 0, 1280, 800)});
    }
    ASSERT_TRUE(seen.after(windowManager));
    executor.runUntilIdle();
    EXPECT_TRUE(announcedTops.empty());
    EXPECT_LE(requestsSent() - requestsBefore, 1u + 3 * 16) << "the published areas read again, no window sought";

    writeRoot(windowManager, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {2});
    ASSERT_TRUE(announces(1));
    EXPECT_EQ(announcedTops, (std::vector<int>{0}));
}

// A window manager publishes the whole screen before a bar that moved onto it tells its new
// edge, and nothing after (xfwm4 as a monitor is turned off and the panel moves to the other).
TEST_F(QtScreenSourceBarsTest, ABarsEdgeCountsWhereThePublishedWorkAreaIsStale)
{
    Bar bar(30, false);
    ASSERT_TRUE(shown(bar));
    publishWorkArea(QRect(0, 0, 1280, 800));
    makeSource();
    EXPECT_EQ(workAreaTop(), 30);
    bar.reserveTop(40);
    ASSERT_TRUE(processEventsUntil([&] { return workAreaTop() == 40; }));
    EXPECT_TRUE(announcedTops.empty()) << "one turn later";
    executor.runUntilIdle();
    EXPECT_EQ(announcedTops, (std::vector<int>{40}));
}

// A work area left on the root window by a window manager that no longer runs (awesome or
// herbstluftwm started after another): it does not say it keeps one, so the bars place the pill
// and a bar that comes later is found.
TEST_F(QtScreenSourceBarsTest, AWorkAreaTheWindowManagerDoesNotKeepIsLeftAlone)
{
    writeRoot(windowManager, "_NET_WORKAREA", XCB_ATOM_CARDINAL, valuesOf({QRect(0, 0, 1280, 800)}));
    makeSource();
    Bar bar(32, true);
    ASSERT_TRUE(announces(1));
    EXPECT_EQ(announcedTops, (std::vector<int>{32}));
}

// Values no X server has, from another program: clamped, not wrapped into a place of their own.
TEST_F(QtScreenSourceBarsTest, AWorkAreaBeyondAnyScreenLeavesTheWholeScreen)
{
    publishWorkArea(QRect(0, 0, 1280, 800));
    const std::uint32_t huge = 0x7fffffff;
    writeRoot(windowManager, "_NET_WORKAREA", XCB_ATOM_CARDINAL, {huge, huge, huge, huge});
    makeSource();
    EXPECT_EQ(source->mainScreen()->workArea, (Rect{0, 0, 1280, 800}));
}

// Two monitors of the server's 1280 x 800, as a desktop tells of them: the rectangles it publishes
// per monitor (where the window manager says it keeps them, or left by another), the one over all,
// a bar reserving the top of [from, to] down to `reserved`.
struct MonitorsCase {
    const char* name;
    std::vector<QRect> monitors;
    std::vector<QRect> perMonitor;
    bool perMonitorKept;
    std::optional<QRect> published;
    struct Strut {
        int reserved, from, to, at;
    };
    std::optional<Strut> bar;
    const char* scale;
    std::vector<Rect> workAreas;  // each monitor's, logical
    friend void PrintTo(const MonitorsCase& c, std::ostream* os) { *os << c.name; }
};

// Qt's scale for the application made while it lives.
class ScaleFactor {
public:
    explicit ScaleFactor(const char* scale) { qputenv("QT_SCALE_FACTOR", scale); }
    ~ScaleFactor() { qunsetenv("QT_SCALE_FACTOR"); }
};

class QtScreenSourceMonitorsTest : public ::testing::TestWithParam<MonitorsCase> {
protected:
    ~QtScreenSourceMonitorsTest() override
    {
        for (const char* name : {"_NET_WORKAREA", "_GTK_WORKAREAS_D0", "_NET_SUPPORTED"})
            deleteRoot(windowManager, name);
    }

    void publish(const char* name, const std::vector<QRect>& areas)
    {
        writeRoot(windowManager, name, XCB_ATOM_CARDINAL, valuesOf(areas));
    }

    RandrMonitors monitors{GetParam().monitors};
    ScaleFactor scale{GetParam().scale};
    int argc = 0;
    QGuiApplication app{argc, nullptr};
    FramingWindowManager windowManager;
    ManualExecutor executor;
};

TEST_P(QtScreenSourceMonitorsTest, EachMonitorHasTheWorkAreaTheDesktopLeavesOnIt)
{
    const MonitorsCase& c = GetParam();
    ASSERT_TRUE(monitors.isSet());
    ASSERT_EQ(QGuiApplication::screens().size(), qsizetype(c.monitors.size()));
    if (!c.perMonitor.empty())
        publish("_GTK_WORKAREAS_D0", c.perMonitor);
    if (c.perMonitorKept)
        supports(windowManager, {"_NET_WORKAREA", "_GTK_WORKAREAS"});
    else
        supports(windowManager, {"_NET_WORKAREA"});
    if (c.published)
        publish("_NET_WORKAREA", {*c.published});
    std::optional<Bar> bar;
    if (c.bar) {
        bar.emplace(c.bar->reserved, true, c.bar->from, c.bar->to, c.bar->at);
        ASSERT_TRUE(processEventsUntil([&] { return bar->isShown(); }));
    }
    QtScreenSource source(executor);
    for (const ScreenDescription& screen : source.screens()) {
        const size_t index = std::stoul(screen.name.substr(1));
        ASSERT_LT(index, c.workAreas.size());
        EXPECT_EQ(screen.workArea, c.workAreas[index]) << screen.name;
        if (screen.name == QGuiApplication::primaryScreen()->name().toStdString())
            EXPECT_EQ(primaryScreenTrayCorner(), trayCorner(screen.frame, c.workAreas[index]))
                << "a tray that tells nothing of its place is looked for on the primary monitor's bar";
    }
}

const QRect leftHalf{0, 0, 640, 800};
const QRect rightHalf{640, 0, 640, 800};
const QRect upperHalf{0, 0, 1280, 400};
const QRect lowerHalf{0, 400, 1280, 400};

INSTANTIATE_TEST_SUITE_P(
    Desktops, QtScreenSourceMonitorsTest,
    ::testing::Values(
        MonitorsCase{"publishedPerMonitor",
                     {leftHalf, rightHalf},
                     {{0, 32, 640, 768}, rightHalf},
                     true,
                     QRect(0, 32, 1280, 768),
                     std::nullopt,
                     "1",
                     {{0, 32, 640, 768}, {640, 0, 640, 800}}},
        MonitorsCase{"publishedPerMonitorAtTwo",
                     {leftHalf, rightHalf},
                     {leftHalf, {640, 32, 640, 768}},
                     true,
                     QRect(0, 32, 1280, 768),
                     std::nullopt,
                     "2",
                     {{0, 0, 320, 400}, {640, 16, 320, 384}}},
        MonitorsCase{"oneOverBothBarOnTheLeft",
                     {leftHalf, rightHalf},
                     {},
                     false,
                     QRect(0, 29, 1280, 771),
                     MonitorsCase::Strut{29, 0, 639, 0},
                     "1",
                     {{0, 29, 640, 771}, {640, 0, 640, 800}}},
        // marco's, left behind as xfwm4 took over.
        MonitorsCase{"perMonitorOfAnotherWindowManager",
                     {leftHalf, rightHalf},
                     {leftHalf, {640, 25, 640, 775}},
                     false,
                     QRect(0, 29, 1280, 771),
                     MonitorsCase::Strut{29, 0, 639, 0},
                     "1",
                     {{0, 29, 640, 771}, {640, 0, 640, 800}}},
        MonitorsCase{"oneOverBothBarOnTheRightOnly",
                     {leftHalf, rightHalf},
                     {},
                     false,
                     QRect(0, 29, 1280, 771),
                     MonitorsCase::Strut{29, 640, 1279, 0},
                     "1",
                     {{0, 0, 640, 800}, {640, 29, 640, 771}}},
        MonitorsCase{"stackedBarAtTheLowersTop",
                     {upperHalf, lowerHalf},
                     {},
                     false,
                     QRect(0, 429, 1280, 371),
                     MonitorsCase::Strut{429, 0, 1279, 400},
                     "1",
                     {{0, 0, 1280, 400}, {0, 429, 1280, 371}}},
        MonitorsCase{"nothingPublishedBarOnTheRight",
                     {leftHalf, rightHalf},
                     {},
                     false,
                     std::nullopt,
                     MonitorsCase::Strut{20, 640, 1279, 0},
                     "1",
                     {{0, 0, 640, 800}, {640, 20, 640, 780}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two monitors side by side, where the window manager publishes one rectangle over both.
class QtScreenSourceTwoMonitorsTest : public ::testing::Test {
protected:
    QtScreenSourceTwoMonitorsTest() { supports(windowManager, {"_NET_WORKAREA"}); }
    ~QtScreenSourceTwoMonitorsTest() override
    {
        for (const char* name : {"_NET_WORKAREA", "_NET_SUPPORTED", "_NET_CLIENT_LIST"})
            deleteRoot(windowManager, name);
    }

    void publish(const QRect& area) { writeRoot(windowManager, "_NET_WORKAREA", XCB_ATOM_CARDINAL, valuesOf({area})); }
    // The source, made now, counting what it announces.
    void makeSource()
    {
        source.emplace(executor);
        subscription = source->observeChanges([this] { ++announced; });
    }
    bool announces()
    {
        return processEventsUntil([&] {
            executor.runUntilIdle();
            return announced > 0;
        });
    }
    std::vector<std::optional<Rect>> workAreas() const
    {
        std::vector<std::optional<Rect>> areas;
        for (const ScreenDescription& screen : source->screens())
            areas.push_back(screen.workArea);
        return areas;
    }

    RandrMonitors monitors{std::vector{leftHalf, rightHalf}};
    int argc = 0;
    QGuiApplication app{argc, nullptr};
    FramingWindowManager windowManager;
    ManualExecutor executor;
    std::optional<QtScreenSource> source;
    Subscription subscription;
    int announced = 0;
};

// A bar that comes once the application runs: the application hears of it as the window manager
// makes room for it, and finds which monitor it is on.
TEST_F(QtScreenSourceTwoMonitorsTest, ABarThatComesLaterIsFoundAsTheWindowManagerMakesRoomForIt)
{
    ASSERT_TRUE(monitors.isSet());
    publish({0, 0, 1280, 800});
    makeSource();

    Bar bar(29, false, 0, 639);
    ASSERT_TRUE(processEventsUntil([&] { return bar.isShown(); }));
    publish({0, 29, 1280, 771});
    ASSERT_TRUE(announces());
    EXPECT_EQ(workAreas(), (std::vector<std::optional<Rect>>{Rect{0, 29, 640, 771}, Rect{640, 0, 640, 800}}))
        << "the bar's monitor below it, the other whole";
}

// A second bar as high as the first, on the other monitor, leaves the one rectangle as it was
// (openbox): the bar is found as the window manager lists it.
TEST_F(QtScreenSourceTwoMonitorsTest, ABarLeavingThePublishedWorkAreaAsItWasIsFoundAsTheWindowManagerListsIt)
{
    ASSERT_TRUE(monitors.isSet());
    publish({0, 29, 1280, 771});
    Bar right(29, false, 640, 1279);
    ASSERT_TRUE(processEventsUntil([&] { return right.isShown(); }));
    writeRoot(windowManager, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {right.window()});
    makeSource();
    ASSERT_EQ(workAreas(), (std::vector<std::optional<Rect>>{Rect{0, 0, 640, 800}, Rect{640, 29, 640, 771}}));

    Bar left(29, false, 0, 639);
    ASSERT_TRUE(processEventsUntil([&] { return left.isShown(); }));
    writeRoot(windowManager, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {right.window(), left.window()});
    ASSERT_TRUE(announces());
    EXPECT_EQ(workAreas(), (std::vector<std::optional<Rect>>{Rect{0, 29, 640, 771}, Rect{640, 29, 640, 771}}));
}

}  // namespace
