// The notch panel on a real X server (Xvfb, no window manager, no compositor), driven with XTest.
#include "async/Observed.h"
#include "core/AppClock.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchViewModelPanel.h"
#include "notch/NotchWindowController.h"
#include "notch/NotchWindowFakes.h"
#include "notch/views/NotchRootView.h"
#include "notch/views/PanelContentFactory.h"
#include "notch/views/PrayerArtwork.h"
#include "notch/views/QtTextMeasurer.h"
#include "notch/window/NotchWindow.h"
#include "notch/views/FakeVideoBackend.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "platform/qt/FontRegistry.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtMenuTracker.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/TransientParents.h"
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11PointerMonitor.h"
#include "platform/qt/X11Windows.h"
#include "settings/SettingsStore.h"
#include "support/CountingHaptics.h"
#include "support/FixedPrayerTimes.h"
#include "support/PendingLocationProvider.h"
#include "support/RecordingAnalytics.h"
#include "support/RecordingAppHost.h"
#include "support/RecordingNotificationScheduler.h"
#include "support/ProcessEventsUntil.h"
#include "support/X11EventsSeen.h"
#include "support/X11TestClients.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zelmor;

namespace {

const QColor belowColour{30, 144, 255};

using zelmor::testing::ActivatingWindowManager;
using zelmor::testing::DockPlacingWindowManager;
using zelmor::testing::ForeignWindow;
using zelmor::testing::Frame;
using zelmor::testing::FrameStackingWindowManager;
using zelmor::testing::OtherClient;
using zelmor::testing::processEventsUntil;
using zelmor::testing::X11EventsSeen;
using zelmor::testing::WorkspacesWindowManager;

// The X server as a user's hands: the pointer, its buttons and the keyboard, through XTest.
class XTest {
public:
    XTest()
    {
        connection_ = applicationX11Connection();
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }

    void moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    void click(int x, int y, std::uint8_t button = 1)
    {
        moveTo(x, y);
        press(button);
    }
    // A button down and up; buttons 6 and 7 are a horizontal wheel's notches.
    void press(std::uint8_t button)
    {
        fake(XCB_BUTTON_PRESS, button, 0, 0);
        fake(XCB_BUTTON_RELEASE, button, 0, 0);
    }
    // Types the key that carries `keysym` (0x61 is "a") in the server's keyboard mapping.
    void type(std::uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const auto count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
        auto* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
        std::uint8_t code = 0;
        for (int i = 0; i < length && !code; ++i)
            if (keysyms[i] == keysym)
                code = std::uint8_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        std::free(mapping);
        fake(XCB_KEY_PRESS, code, 0, 0);
        fake(XCB_KEY_RELEASE, code, 0, 0);
    }

    // Where the server has the window, and its size.
    QRect placement(WId window) const
    {
        const auto id = xcb_window_t(window);
        auto* translated = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, id, root_, 0, 0), nullptr);
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr);
        const QRect result(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
        std::free(translated);
        std::free(geometry);
        return result;
    }

    // The window holding the X input focus.
    xcb_window_t inputFocus() const
    {
        auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }
    // Whether the window bypasses the window manager.
    bool isOverrideRedirect(WId window) const
    {
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, xcb_window_t(window)), nullptr);
        const bool bypasses = attributes && attributes->override_redirect;
        std::free(attributes);
        return bypasses;
    }
    // The window's types, most wanted first, by name.
    std::vector<std::string> windowTypes(WId window) const
    {
        std::vector<std::string> names;
        for (const std::uint32_t type : propertyValues(connection_, xcb_window_t(window),
                                                       internAtom(connection_, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM)) {
            auto* name = xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, type), nullptr);
            names.emplace_back(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
            std::free(name);
        }
        return names;
    }
    // The window's WM_TRANSIENT_FOR, none when it has none.
    xcb_window_t transientFor(WId window) const
    {
        const auto owner = propertyValues(connection_, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        return owner.empty() ? XCB_NONE : owner.front();
    }

    // Whether the window is mapped.
    bool isViewable(WId window) const
    {
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, xcb_window_t(window)), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }
    // The bounds of where the window takes pointer input, in its own coordinates.
    QRect inputBounds(WId window) const
    {
        auto* shape = xcb_shape_get_rectangles_reply(
            connection_, xcb_shape_get_rectangles(connection_, xcb_window_t(window), XCB_SHAPE_SK_INPUT), nullptr);
        QRect bounds;
        const xcb_rectangle_t* rectangles = shape ? xcb_shape_get_rectangles_rectangles(shape) : nullptr;
        for (int i = 0; shape && i < xcb_shape_get_rectangles_rectangles_length(shape); ++i)
            bounds |= QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        std::free(shape);
        return bounds;
    }

    // Whether the window's shape (what it shows) holds the point, in the window's coordinates.
    bool shapeHolds(WId window, QPoint point) const
    {
        auto* shape = xcb_shape_get_rectangles_reply(
            connection_, xcb_shape_get_rectangles(connection_, xcb_window_t(window), XCB_SHAPE_SK_BOUNDING), nullptr);
        bool holds = false;
        const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(shape);
        for (int i = 0; shape && i < xcb_shape_get_rectangles_rectangles_length(shape); ++i)
            holds = holds || QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height).contains(point);
        std::free(shape);
        return holds;
    }

    // What a desktop's panels leave to windows, as a window manager that says it keeps it writes
    // it on the root window (_NET_WORKAREA: x, y, width, height); `std::nullopt` removes it.
    void setWorkArea(std::optional<QRect> area)
    {
        const xcb_atom_t workArea = internAtom(connection_, "_NET_WORKAREA");
        const xcb_atom_t supported = internAtom(connection_, "_NET_SUPPORTED");
        if (area) {
            const std::uint32_t values[] = {std::uint32_t(area->x()), std::uint32_t(area->y()),
                                            std::uint32_t(area->width()), std::uint32_t(area->height())};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, supported, XCB_ATOM_ATOM, 32, 1, &workArea);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, workArea, XCB_ATOM_CARDINAL, 32, 4, values);
        } else {
            xcb_delete_property(connection_, root_, workArea);
            xcb_delete_property(connection_, root_, supported);
        }
        xcb_flush(connection_);
    }

    // Marks `window` as a bar reserving the screen's top `height` pixels (_NET_WM_STRUT_PARTIAL),
    // as awesome's bar does.
    void reserveTop(WId window, int height)
    {
        const char name[] = "_NET_WM_STRUT_PARTIAL";
        auto* atom = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        const std::uint32_t values[] = {0, 0, std::uint32_t(height), 0, 0, 0, 0, 0, 0, 1279, 0, 0};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom->atom, XCB_ATOM_CARDINAL, 32,
                            12, values);
        std::free(atom);
        xcb_flush(connection_);
    }

private:
    void fake(std::uint8_t type, std::uint8_t detail, int x, int y)
    {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                            std::int16_t(x), std::int16_t(y), 0);
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// A plain window under the panel, filling the screen with one colour and noting where it is clicked.
class WindowBelow final : public QWidget {
public:
    WindowBelow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(0, 0, 1280, 800);
    }
    std::vector<QPoint> presses;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), belowColour); }
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->globalPosition().toPoint()); }
};

// A desktop's top bar: 32 pixels across the top of the screen, noting where it is clicked.
class TopBar final : public QWidget {
public:
    TopBar() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) { setGeometry(0, 0, 1280, 32); }
    std::vector<QPoint> presses;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::darkGray); }
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->globalPosition().toPoint()); }
};

// Counts the presses that reach a window.
class Presses final : public QObject {
public:
    explicit Presses(QWindow& window) { window.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++count;
        return false;
    }
};

// A page that fades on its own, as the panel's pages do when they cross-fade: white at half opacity.
class FadingPage final : public QWidget {
public:
    explicit FadingPage(QWidget* parent) : QWidget(parent)
    {
        setGeometry(40, 80, 100, 100);
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.5);
        setGraphicsEffect(effect);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// The panels the root view hosts: an expanded content with a fading page, and an onboarding view
// with a line edit.
class TestPanels final : public PanelContentFactory {
public:
    std::unique_ptr<PanelContentView> makeExpandedContent(double) override
    {
        auto view = std::make_unique<View>();
        new FadingPage(view.get());
        return view;
    }
    std::unique_ptr<PanelContentView> makeOnboardingView(double topPadding) override
    {
        auto view = std::make_unique<View>();
        lineEdit = new QLineEdit(view.get());
        lineEdit->setGeometry(40, int(topPadding) + 40, 200, 30);
        return view;
    }
    QLineEdit* lineEdit = nullptr;  // owned by the onboarding view

private:
    struct View final : PanelContentView {
        void setTimeline(const PrayerTimelineValues&) override {}
    };
};

// A notch model on fakes, the real controller over Qt's screens, the XInput pointer and the menu
// tracker, the real root view, and a window below the panel.
class NotchWindowXvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pointer) << "XInput 2.2 on the X server";
        below.show();
        ASSERT_TRUE(processEventsUntil([&] { return below.windowHandle()->isExposed(); }));
        xtest.moveTo(100, 600);
    }

    // Shows the panel through `screenSource` and waits until it is on screen.
    void show(ScreenSource& screenSource)
    {
        controller = std::make_unique<NotchWindowController>(NotchWindowController::Services{
            panelModel, screenSource, *pointer, menus, executor, [this](const Rect& frame, const NotchGeometry& geometry) {
                auto made = std::make_unique<NotchWindow>(executor, frame, geometry, [this](const NotchGeometry& g) {
                    auto view = std::make_unique<NotchRootView>(
                        *model, g, NotchRootView::Services{executor, wallClock, measurer, artwork, panels});
                    rootView = view.get();
                    return view;
                });
                window = made.get();
                return made;
            }});
        controller->show();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return window->widget().windowHandle()->isExposed(); }));
    }
    // Waits until the window made anew to bypass the window manager shows where it asked, and the
    // window knows it: it is made on a turn after the placement that decided it (until then the
    // managed one still shows), and learns its place from the events of its mapping.
    bool bypassingWindowShows()
    {
        return processEventsUntil([&] {
            const WId id = window->widget().winId();
            return window->bypassesWindowManager() && xtest.isOverrideRedirect(id) && xtest.isViewable(id)
                && window->displacement() == Point{};
        });
    }
    bool stateBecomes(NotchState state)
    {
        return processEventsUntil([&] { return model->state.get() == state; });
    }
    // Expands the panel with a click on the pill, and waits until the shape fills the panel.
    void expand()
    {
        xtest.moveTo(640, 16);
        ASSERT_TRUE(stateBecomes(NotchState::hover));
        ASSERT_TRUE(processEventsUntil([&] { return !window->ignoresMouseEvents(); }));
        xtest.click(640, 16);
        ASSERT_TRUE(stateBecomes(NotchState::expanded));
        ASSERT_TRUE(processEventsUntil([&] { return !window->ignoresMouseEvents() && rootView->shapeRect().height == 352; }));
        ASSERT_TRUE(processEventsUntil([&] { return isDark(pixel(640, 300)); })) << "the window's shape followed";
    }
    static bool isDark(const QColor& colour) { return colour.red() < 60 && colour.green() < 60 && colour.blue() < 60; }
    QColor pixel(int x, int y)
    {
        QCoreApplication::processEvents();
        return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixelColor(0, 0);
    }

    QtExecutor executor;
    SystemWallClock wallClock;
    AppClock clock{executor, wallClock, true};
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    PendingLocationProvider location;
    FixedPrayerTimes prayers;
    RecordingNotificationScheduler notifications;
    RecordingAnalytics analytics;
    CountingHaptics haptics;
    RecordingAppHost host;
    StderrLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
    viewtest::FakeVideoBackend videos{executor};
    PrayerArtwork artwork{ZELMOR_ARTWORK_FOLDER, videos, executor};
    TestPanels panels;
    std::shared_ptr<NotchViewModel> model = NotchViewModel::create(
        {location, prayers, settings, notifications, nullptr, clock, analytics, haptics, host, executor});
    NotchViewModelPanel panelModel{*model};
    QtScreenSource screens{executor};
    std::unique_ptr<X11PointerMonitor> pointer = X11PointerMonitor::create(executor);
    QtMenuTracker menus{executor};
    const TransientParents transientParents;
    XTest xtest;
    WindowBelow below;
    std::unique_ptr<NotchWindowController> controller;
    NotchWindow* window = nullptr;
    NotchRootView* rootView = nullptr;
};

TEST_F(NotchWindowXvfbTest, ThePanelHangsFromTheVirtualNotchAndLetsClicksThroughItsEmptyPart)
{
    show(screens);
    EXPECT_EQ(xtest.placement(window->widget().winId()), QRect(470, 0, 340, 44)) << "the idle hover zone";

    xtest.click(460, 300);
    ASSERT_TRUE(processEventsUntil([&] { return !below.presses.empty(); }));
    EXPECT_EQ(below.presses, std::vector<QPoint>{QPoint(460, 300)});
    EXPECT_EQ(model->state.get(), NotchState::idle);
}

TEST_F(NotchWindowXvfbTest, TheHoverZoneSendsHoverInAndOutAndSwitchesClickThroughOnTheShownWindow)
{
    show(screens);
    const WId id = window->widget().winId();
    // Click-through still takes the clicks over the hover zone (all of the idle window), so that
    // a click right after a warp there reaches the pill.
    const QRect idleZone(0, 0, 340, 44);
    EXPECT_EQ(xtest.inputBounds(id), idleZone);

    xtest.moveTo(480, 0);
    EXPECT_TRUE(stateBecomes(NotchState::hover)) << "the top edge beside the notch";
    EXPECT_TRUE(processEventsUntil([&] { return xtest.inputBounds(id).size() == xtest.placement(id).size(); }));

    xtest.moveTo(640, 100);
    EXPECT_TRUE(stateBecomes(NotchState::idle));
    EXPECT_TRUE(processEventsUntil([&] { return xtest.inputBounds(id) == idleZone; }));
    EXPECT_TRUE(xtest.isViewable(id)) << "still shown";
}

TEST_F(NotchWindowXvfbTest, TheWindowIsOnlyAsLargeAsTheZoneOfItsStateAndThePanelWhileOpen)
{
    show(screens);
    const WId id = window->widget().winId();
    EXPECT_EQ(xtest.placement(id), QRect(470, 0, 340, 44)) << "idle";
    xtest.moveTo(640, 16);
    ASSERT_TRUE(stateBecomes(NotchState::hover));
    EXPECT_TRUE(processEventsUntil([&] { return xtest.placement(id) == QRect(470, 0, 340, 74); })) << "hover";
    expand();
    EXPECT_TRUE(processEventsUntil([&] { return xtest.placement(id) == QRect(452, 4, 375, 352); })) << "expanded";
    // Its shape is the panel's rounded outline: nothing of it in the corners cut off below.
    EXPECT_TRUE(xtest.shapeHolds(id, QPoint(187, 351)));
    for (const QPoint corner : {QPoint(374, 351), QPoint(372, 350), QPoint(374, 348), QPoint(0, 351), QPoint(2, 350)}) {
        EXPECT_FALSE(xtest.shapeHolds(id, corner)) << corner.x() << ", " << corner.y();
        EXPECT_EQ(pixel(452 + corner.x(), 4 + corner.y()), belowColour) << corner.x() << ", " << corner.y();
    }

    xtest.click(100, 600);
    ASSERT_TRUE(stateBecomes(NotchState::idle));
    EXPECT_TRUE(processEventsUntil([&] { return xtest.placement(id) == QRect(470, 0, 340, 44); }))
        << "idle again once the shape has shrunk";
    EXPECT_TRUE(processEventsUntil([&] { return pixel(640, 300) == belowColour; }));
    xtest.click(460, 300);
    EXPECT_TRUE(processEventsUntil([&] { return below.presses.size() == 2; })) << "the former panel's place";
}

TEST_F(NotchWindowXvfbTest, AFrameAroundTheWindowTakesInputWhereTheWindowDoesAsItGrowsAndShrinks)
{
    show(screens);
    const Frame frame(xcb_window_t(window->widget().winId()));
    ASSERT_TRUE(processEventsUntil([&] { return frame.holdsClient(); }));
    expand();
    EXPECT_TRUE(processEventsUntil([&] { return frame.inputBounds() == QRect(452, 4, 375, 352); }));
    const Presses presses(*window->widget().windowHandle());
    xtest.click(640, 300);  // below the pill's first 44 px
    EXPECT_TRUE(processEventsUntil([&] { return presses.count == 1; })) << "the panel's lower part takes the click";
    EXPECT_EQ(below.presses, std::vector<QPoint>{});

    xtest.click(100, 600);
    ASSERT_TRUE(stateBecomes(NotchState::idle));
    EXPECT_TRUE(processEventsUntil([&] { return QRect(470, 0, 340, 44).contains(frame.inputBounds()); }));
    xtest.click(460, 300);
    EXPECT_TRUE(processEventsUntil([&] { return below.presses.size() == 2; })) << "the former panel's place lets it through";
}

TEST_F(NotchWindowXvfbTest, AWindowManagerThatPutsTheWindowAtASpotOfItsOwnIsBypassedAndThePillWorksWhereItAsked)
{
    const DockPlacingWindowManager manager;
    show(screens);
    EXPECT_TRUE(processEventsUntil([&] { return window->bypassesWindowManager(); }));
    EXPECT_TRUE(processEventsUntil([&] {
        return xtest.isViewable(window->widget().winId())
            && xtest.placement(window->widget().winId()) == QRect(470, 0, 340, 44);
    })) << "the idle hover zone, where it asked to be";
    EXPECT_TRUE(processEventsUntil([&] { return window->displacement() == Point{}; })) << "as the window learns";

    expand();
    EXPECT_TRUE(processEventsUntil([&] { return xtest.placement(window->widget().winId()) == QRect(452, 4, 375, 352); }));
    xtest.click(100, 600);
    EXPECT_TRUE(stateBecomes(NotchState::idle));
}

// No window manager keeps the windows it manages above one that bypasses it: a dialog that would
// open beside the pointer on the open panel's menu opens clear of the panel, its frame included,
// and names no parent that bypasses the window manager.
TEST_F(NotchWindowXvfbTest, WhereTheWindowManagerIsBypassedADialogFromTheOpenPanelOpensClearOfIt)
{
    const DockPlacingWindowManager manager;
    show(screens);
    ASSERT_TRUE(bypassingWindowShows());
    expand();
    const QRect panel = xtest.placement(window->widget().winId());
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setGeometry(600, 100, 340, 273);
    dialog.show();
    ASSERT_TRUE(processEventsUntil([&] { return xtest.isViewable(dialog.winId()); }));
    const QRect placed = xtest.placement(dialog.winId());
    EXPECT_FALSE(placed.adjusted(-8, -32, 8, 8).intersects(panel)) << placed.x() << ", " << placed.y();
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(placed));
    const xcb_window_t parent = xtest.transientFor(dialog.winId());
    EXPECT_TRUE(parent == XCB_NONE || (xtest.isViewable(parent) && !xtest.isOverrideRedirect(parent))) << parent;
}

// sway centres every window it manages, whatever place it asks for: the notch window, which
// bypasses it and is drawn above every such window, gives way to the window of ours shown over it
// and takes its place again once that one closes.
TEST_F(NotchWindowXvfbTest, WhereTheWindowManagerPutsADialogOverTheBypassingWindowAllTheSameTheWindowGivesWay)
{
    const DockPlacingWindowManager manager(DockPlacingWindowManager::OtherWindows::centred);
    show(screens);
    ASSERT_TRUE(bypassingWindowShows());
    const WId id = window->widget().winId();
    expand();
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setGeometry(600, 100, 340, 300);
    dialog.show();
    ASSERT_TRUE(processEventsUntil([&] { return xtest.isViewable(dialog.winId()); }));
    ASSERT_TRUE(processEventsUntil([&] { return xtest.placement(dialog.winId()) == QRect(470, 250, 340, 300); }));
    EXPECT_TRUE(processEventsUntil([&] { return !xtest.isViewable(window->widget().winId()); }));

    dialog.hide();
    EXPECT_TRUE(processEventsUntil([&] { return xtest.isViewable(window->widget().winId()); }));
    EXPECT_EQ(window->widget().winId(), id);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
}

// openbox and KWin under Wayland honour no sticky state, and xfwm4 takes a _NET_WM_DESKTOP of
// 0xFFFFFFFF set before the map for its last workspace: the window is marked sticky before each
// map, and asks a window manager that lists _NET_WM_DESKTOP for every workspace once it has mapped
// the window.
struct WorkspacesCase {
    const char* name;
    bool listsDesktops;
    std::uint32_t desktop;  // where the window ends after each map
    int requests;           // over its two maps
};

// Every request the application sent so far has reached `manager`, and been served.
void requestsArrive(const XTest& application, OtherClient& manager)
{
    application.inputFocus();
    manager.inputFocus();
    QCoreApplication::processEvents();
}

class TheManagedWindowOnEveryWorkspace : public NotchWindowXvfbTest,
                                         public ::testing::WithParamInterface<WorkspacesCase> {};

TEST_P(TheManagedWindowOnEveryWorkspace, AsksForItEachTimeItIsShown)
{
    WorkspacesWindowManager manager(GetParam().listsDesktops);
    show(screens);
    for (int shown = 1; shown <= 2; ++shown) {
        if (shown > 1) {
            const auto last = xcb_window_t(window->widget().winId());
            window->close();
            ASSERT_TRUE(processEventsUntil([&] { return !manager.desktop(last); })) << "withdrawn";
            window->showInFront();
        }
        const auto id = xcb_window_t(window->widget().winId());  // closing may have let the last one go
        ASSERT_TRUE(processEventsUntil([&] { return manager.desktop(id).has_value(); })) << "mapped " << shown;
        ASSERT_TRUE(processEventsUntil([&] { return window->widget().windowHandle()->isExposed(); }));
        requestsArrive(xtest, manager);
        EXPECT_TRUE(processEventsUntil([&] { return manager.desktop(id) == GetParam().desktop; })) << "mapped " << shown;
    }
    EXPECT_FALSE(window->bypassesWindowManager());
    EXPECT_EQ(manager.requests(), GetParam().requests);
    EXPECT_EQ(manager.requestsForOthers(), 0) << "none before the window manager took the window on";
    for (const auto& taken : manager.taken()) {
        EXPECT_TRUE(taken.sticky);
        EXPECT_FALSE(taken.hasDesktop) << "no workspace of its own before the map";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TheManagedWindowOnEveryWorkspace,
                         ::testing::Values(WorkspacesCase{"ListingDesktops", true, 0xFFFFFFFF, 2},
                                           WorkspacesCase{"ListingNone", false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window manager that starts after the window shows takes it on as it finds it, workspaces aside.
TEST_F(NotchWindowXvfbTest, AWindowManagerThatStartsLaterIsAskedForEveryWorkspace)
{
    show(screens);
    const auto id = xcb_window_t(window->widget().winId());
    const WorkspacesWindowManager manager;
    EXPECT_TRUE(processEventsUntil([&] { return manager.desktop(id) == 0xFFFFFFFF; }));
    EXPECT_FALSE(window->bypassesWindowManager());
}

// A window that bypasses the window manager is on every workspace by itself: no request is sent
// about it.
TEST_F(NotchWindowXvfbTest, AWindowThatBypassesTheWindowManagerAsksForNoWorkspace)
{
    WorkspacesWindowManager manager(true, WorkspacesWindowManager::Docks::atOwnSpot);
    show(screens);
    ASSERT_TRUE(bypassingWindowShows());
    requestsArrive(xtest, manager);
    EXPECT_EQ(manager.requests(), 0);
}

// i3, restarted in place, makes its frames anew above the window that bypasses it, and stacks them
// among themselves only: the window goes back on top as the window manager lists its windows (not
// as the one it replaces lists them while letting them go), and not again while it stays, whatever
// it then stacks above (the desktop's own pop-ups).
enum class Arrival { start, restart, replacement };

class AWindowManagerThatComes : public NotchWindowXvfbTest, public ::testing::WithParamInterface<Arrival> {};

TEST_P(AWindowManagerThatComes, PutsTheWindowThatBypassesItBackOnTopOnce)
{
    const DockPlacingWindowManager placing;
    std::optional<FrameStackingWindowManager> before;
    if (GetParam() != Arrival::start)
        before.emplace();
    show(screens);
    ASSERT_TRUE(bypassingWindowShows());
    const auto id = xcb_window_t(window->widget().winId());
    if (GetParam() == Arrival::restart)
        before.reset();

    OtherClient marker;
    X11EventsSeen seen;
    FrameStackingWindowManager comes([&] {
        if (before)
            before->letWindowsGo();
        EXPECT_TRUE(seen.after(marker)) << "heard of before the window manager goes on";
    });
    EXPECT_TRUE(processEventsUntil([&] { return comes.isAbove(id, comes.frame()); }));
    EXPECT_TRUE(processEventsUntil([&] { return pixel(640, 6) == QColor(Qt::black); })) << "the pill's top";

    const xcb_window_t popUp = comes.frameAnotherWindow();
    ASSERT_TRUE(seen.after(comes));
    EXPECT_TRUE(comes.isAbove(popUp, id));
}

std::string arrivalName(const ::testing::TestParamInfo<Arrival>& info)
{
    constexpr std::array<const char*, 3> names{"Starting", "RestartedInPlace", "ReplacingAnother"};
    return names[std::size_t(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Arrivals, AWindowManagerThatComes,
                         ::testing::Values(Arrival::start, Arrival::restart, Arrival::replacement), arrivalName);

// A compositor of wlroots (sway) gives the keyboard to a window that bypasses it as it maps and on
// a click, unless one of its types says it wants none; it then keeps counting the window the user
// typed in as focused, so a click there no longer brings the keyboard back.
TEST_F(NotchWindowXvfbTest, AWindowThatBypassesTheWindowManagerSaysItWantsNoKeyboardAndTakesNoneOnAClick)
{
    ForeignWindow other;  // mapped before the window manager comes
    other.takeKeyboard();
    const DockPlacingWindowManager manager;
    show(screens);
    const auto types = [&] { return xtest.windowTypes(window->widget().winId()); };
    ASSERT_TRUE(bypassingWindowShows());
    EXPECT_EQ(types().front(), "_NET_WM_WINDOW_TYPE_DOCK") << "a dock to everyone else";
    EXPECT_EQ(std::ranges::count(types(), "_NET_WM_WINDOW_TYPE_NOTIFICATION"), 1);

    expand();
    EXPECT_EQ(std::ranges::count(types(), "_NET_WM_WINDOW_TYPE_NOTIFICATION"), 1) << "kept across the flags' switches";
    EXPECT_TRUE(other.hasKeyboard()) << "the click on the pill left the keyboard where it was";
}

// The compositor's window manager takes the X input focus back from a window that bypasses it: taken
// as the panel opens or on a press, it only cost the application its activation again, and with it
// the menu that a quick click had just opened.
TEST_F(NotchWindowXvfbTest, UnderXWaylandAWindowThatBypassesTheWindowManagerTakesNoXInputFocus)
{
    const DockPlacingWindowManager manager;
    qputenv("XDG_SESSION_TYPE", "wayland");
    show(screens);
    qunsetenv("XDG_SESSION_TYPE");
    ASSERT_TRUE(bypassingWindowShows());
    expand();
    const auto panel = xcb_window_t(window->widget().winId());
    EXPECT_NE(xtest.inputFocus(), panel) << "not as the panel opened";

    const Presses presses(*window->widget().windowHandle());
    xtest.click(640, 300);
    ASSERT_TRUE(processEventsUntil([&] { return presses.count == 1; }));
    EXPECT_NE(xtest.inputFocus(), panel) << "not on a press in the open panel";
    EXPECT_EQ(model->state.get(), NotchState::expanded);
}

// A compositor that tells a dock nothing of a click elsewhere (KWin) still takes the activation
// back from a window it manages and activated: a pixel of ours under the open panel holds it.
TEST_F(NotchWindowXvfbTest, UnderXWaylandAPixelUnderTheOpenPanelHoldsTheActivationAndItsLossCollapses)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    show(screens);
    qunsetenv("XDG_SESSION_TYPE");
    ASSERT_FALSE(window->seesOutsidePresses());
    ForeignWindow other;
    expand();
    const auto panel = xcb_window_t(window->widget().winId());
    ASSERT_TRUE(processEventsUntil([&] {
        const QWindow* active = QGuiApplication::focusWindow();
        return active && active->winId() != panel && xtest.inputFocus() == active->winId();
    })) << "another window of ours holds the X focus";
    const QPointer<QWindow> holder = QGuiApplication::focusWindow();
    const WId id = holder->winId();
    EXPECT_FALSE(xtest.isOverrideRedirect(id)) << "the window manager manages it";
    EXPECT_EQ(xtest.transientFor(id), panel) << "transient for the shown panel, not for Qt's unmapped group leader";
    EXPECT_EQ(xtest.placement(id).size(), QSize(1, 1));
    EXPECT_TRUE(window->widget().geometry().contains(xtest.placement(id))) << "under the panel";

    xtest.moveTo(100, 600);  // no press: XWayland would not see one there
    other.takeKeyboard();
    EXPECT_TRUE(stateBecomes(NotchState::idle));
    EXPECT_TRUE(processEventsUntil([&] { return !window->acceptsKeyboardInput(); }));  // a turn after the state
    EXPECT_TRUE(processEventsUntil([&] { return !holder || !holder->isVisible(); })) << "shown only while it holds";
}

// Under XWayland the open panel holds the keyboard (the pixel holding the activation has the X
// focus): Escape typed there closes it, as it closes a desktop's pop-ups.
TEST_F(NotchWindowXvfbTest, UnderXWaylandEscapeTypedInTheOpenPanelClosesIt)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    show(screens);
    qunsetenv("XDG_SESSION_TYPE");
    expand();
    const auto panel = xcb_window_t(window->widget().winId());
    ASSERT_TRUE(processEventsUntil([&] {
        const QWindow* active = QGuiApplication::focusWindow();
        return active && active->winId() != panel && xtest.inputFocus() == active->winId();
    })) << "the pixel holding the activation has the X focus";

    xtest.type(0xff1b);  // Escape
    // Collapsed at rest first: the hover is judged a turn after the state changes.
    EXPECT_TRUE(stateBecomes(NotchState::hover)) << "under the pointer resting on the pill";
    EXPECT_TRUE(processEventsUntil([&] { return !window->acceptsKeyboardInput(); }));
}

// A window manager under XWayland hands the keyboard by the window it counts as focused, the pixel
// it activated for the open panel: as the panel closes, the window that had the keyboard before it
// gets it back, from the window manager too, unless another took it meanwhile.
class UnderXWaylandTheKeyboardGoesBack : public NotchWindowXvfbTest {
protected:
    // Opens the panel while `other` has the keyboard, and activates the pixel asking for it, as the
    // window manager does.
    void openWhileTypingElsewhere()
    {
        other.takeKeyboard();
        qputenv("XDG_SESSION_TYPE", "wayland");
        show(screens);
        qunsetenv("XDG_SESSION_TYPE");
        expand();
        const auto pixel = manager.nextRequest();
        ASSERT_TRUE(pixel);
        manager.focus(pixel->window);
        ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() != nullptr; }));
    }

    ForeignWindow other;
    ActivatingWindowManager manager;
};

TEST_F(UnderXWaylandTheKeyboardGoesBack, ToTheWindowThatHadItWhenNoOtherTookItMeanwhile)
{
    openWhileTypingElsewhere();
    xtest.type(0xff1b);  // Escape
    ASSERT_TRUE(processEventsUntil([&] { return isCollapsed(model->state.get()); }));

    EXPECT_TRUE(processEventsUntil([&] { return other.hasKeyboard(); }));
    const auto request = manager.nextRequest();
    ASSERT_TRUE(request) << "the window manager is asked to activate it";
    EXPECT_EQ(request->window, other.window());
    EXPECT_EQ(request->source, 2U);
    EXPECT_NE(request->time, XCB_CURRENT_TIME);
}

TEST_F(UnderXWaylandTheKeyboardGoesBack, NotWhenAnotherWindowWasActivatedMeanwhile)
{
    openWhileTypingElsewhere();
    ForeignWindow clicked;
    xtest.moveTo(100, 600);
    clicked.takeKeyboard();
    ASSERT_TRUE(stateBecomes(NotchState::idle));

    EXPECT_TRUE(clicked.hasKeyboard());
    xtest.moveTo(640, 16);
    expand();
    const auto request = manager.nextRequest();
    ASSERT_TRUE(request);
    EXPECT_NE(request->window, other.window()) << "the first request since is the new pixel's";
}

// GNOME Shell's calendar, opened from its bar over the open panel, holds the keyboard while the X
// focus stays ours; closed with Escape, only that key's release reaches the window holding ours.
TEST_F(NotchWindowXvfbTest, UnderXWaylandAKeyLetGoThatWentDownElsewhereIsAClickElsewhereWhenThePointerLeft)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    show(screens);
    qunsetenv("XDG_SESSION_TYPE");
    expand();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() != nullptr; }));
    const auto releaseEscape = [] {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, 9, 0, 0);
        QCoreApplication::sendEvent(QGuiApplication::focusWindow(), &release);
        bool handled = false;  // what the release set off runs before this
        QTimer::singleShot(0, [&] { handled = true; });
        return processEventsUntil([&] { return handled; });
    };

    ASSERT_TRUE(releaseEscape());
    EXPECT_EQ(model->state.get(), NotchState::expanded) << "the pointer rests on the panel";

    xtest.moveTo(100, 600);
    ASSERT_TRUE(processEventsUntil([&] { return QCursor::pos() == QPoint(100, 600); }));
    ASSERT_TRUE(releaseEscape());
    EXPECT_TRUE(stateBecomes(NotchState::idle));
}

TEST_F(NotchWindowXvfbTest, AClickOnThePillExpandsAndAClickBelowCollapsesAndStillArrives)
{
    show(screens);
    expand();
    xtest.click(100, 600);
    EXPECT_TRUE(stateBecomes(NotchState::idle));
    EXPECT_TRUE(processEventsUntil([&] { return below.presses == std::vector<QPoint>{QPoint(100, 600)}; }));
}

// Qt's warnings while the object lives.
class QtWarnings {
public:
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> kept;
        return kept;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            messages().push_back(message.toStdString());
    }
    QtMessageHandler previous_;
};

TEST_F(NotchWindowXvfbTest, APageFadingInsideTheShownContentIsDrawnWithoutAWarning)
{
    QtWarnings::messages().clear();
    const QtWarnings warnings;
    show(screens);
    expand();
    const QPoint page = window->widget().geometry().topLeft() + QPoint(90, 130);
    EXPECT_TRUE(processEventsUntil([&] { return std::abs(pixel(page.x(), page.y()).red() - 128) <= 2; })) << "white at half";
    EXPECT_EQ(QtWarnings::messages(), std::vector<std::string>{});
}

TEST_F(NotchWindowXvfbTest, TwoWheelNotchesShowTheDetailPageOnce)
{
    show(screens);
    expand();
    xtest.moveTo(640, 200);
    xtest.press(7);  // one notch to the right: 120 / 8 = 15 points leftwards
    xtest.press(7);
    xtest.press(7);
    EXPECT_TRUE(stateBecomes(NotchState::expandedDetail));
    EXPECT_TRUE(processEventsUntil([&] { return analytics.names().size() >= 2; }));
    EXPECT_EQ(analytics.names(), (std::vector<std::string>{"prayer_panel_expanded", "prayer_detail_viewed"}));
}

TEST_F(NotchWindowXvfbTest, InOnboardingATypedKeyReachesALineEdit)
{
    show(screens);
    model->send(NotchViewModel::ShowOnboarding{});
    ASSERT_TRUE(stateBecomes(NotchState::onboarding));
    ASSERT_TRUE(processEventsUntil([&] { return panels.lineEdit != nullptr; }));
    const QPointer<QLineEdit> lineEdit = panels.lineEdit;  // goes with onboarding once it has faded
    ASSERT_TRUE(processEventsUntil([&] { return window->acceptsKeyboardInput() && lineEdit->isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] { return window->holdsKeyboard() && rootView->shapeRect().height == 352; }));
    const QPoint field = lineEdit->mapToGlobal(QPoint(20, 15));
    ASSERT_TRUE(processEventsUntil([&] { return isDark(pixel(field.x() - 30, field.y())); })) << "the window's shape followed";
    xtest.click(field.x(), field.y());
    ASSERT_TRUE(processEventsUntil([&] { return lineEdit->hasFocus(); }));
    xtest.type(0x61);  // a
    EXPECT_TRUE(processEventsUntil([&] { return lineEdit->text() == "a"; }));
    xtest.type(0xff1b);  // Escape: onboarding stays
    xtest.type(0x62);    // b
    EXPECT_TRUE(processEventsUntil([&] { return lineEdit->text() == "ab"; }));
    EXPECT_EQ(model->state.get(), NotchState::onboarding);

    model->send(NotchViewModel::Collapse{});
    EXPECT_TRUE(processEventsUntil([&] { return !window->acceptsKeyboardInput() && (!lineEdit || !lineEdit->hasFocus()); }));
}

// As under a window manager, which never hands the keyboard to a window that bypasses it.
TEST_F(NotchWindowXvfbTest, InOnboardingAClickTakesTheKeyboardFromAnotherWindowAndLeavingGivesItBack)
{
    ForeignWindow other;
    other.takeKeyboard();
    show(screens);
    model->send(NotchViewModel::ShowOnboarding{});
    ASSERT_TRUE(stateBecomes(NotchState::onboarding));
    ASSERT_TRUE(processEventsUntil([&] { return panels.lineEdit != nullptr; }));
    const QPointer<QLineEdit> lineEdit = panels.lineEdit;
    ASSERT_TRUE(processEventsUntil([&] { return window->holdsKeyboard() && rootView->shapeRect().height == 352; }));
    other.takeKeyboard();
    ASSERT_TRUE(processEventsUntil([&] { return !window->holdsKeyboard(); }));

    const QPoint field = lineEdit->mapToGlobal(QPoint(20, 15));
    xtest.click(field.x(), field.y());
    ASSERT_TRUE(processEventsUntil([&] { return window->holdsKeyboard() && lineEdit->hasFocus(); }));
    xtest.type(0x61);  // a
    EXPECT_TRUE(processEventsUntil([&] { return lineEdit->text() == "a"; }));

    model->send(NotchViewModel::Collapse{});
    EXPECT_TRUE(processEventsUntil([&] { return other.hasKeyboard(); })) << "the keyboard went back";
}

// Under XWayland a window that bypasses the window manager wants the keyboard while onboarding's field
// may be typed in and the pointer is on the window, and the keys follow the pointer there: sway gives
// such a window the keyboard as it maps and on a click, and its window manager takes the X input
// focus back from any window of ours it does not manage. Once the pointer leaves or onboarding ends,
// the window wants none again, and the keyboard goes back where it was.
TEST_F(NotchWindowXvfbTest, UnderXWaylandOnboardingsFieldIsTypedInWhereTheWindowBypassesTheWindowManager)
{
    ForeignWindow other;  // mapped before the window manager comes
    other.takeKeyboard();
    const DockPlacingWindowManager manager;
    xtest.moveTo(100, 600);
    qputenv("XDG_SESSION_TYPE", "wayland");
    show(screens);
    qunsetenv("XDG_SESSION_TYPE");
    ASSERT_TRUE(bypassingWindowShows());
    const auto saysItWantsNone = [&] {
        return std::ranges::count(xtest.windowTypes(window->widget().winId()), "_NET_WM_WINDOW_TYPE_NOTIFICATION") == 1;
    };
    ASSERT_TRUE(saysItWantsNone());

    model->send(NotchViewModel::ShowOnboarding{});
    ASSERT_TRUE(stateBecomes(NotchState::onboarding));
    ASSERT_TRUE(processEventsUntil([&] { return panels.lineEdit != nullptr; }));
    const QPointer<QLineEdit> lineEdit = panels.lineEdit;
    ASSERT_TRUE(processEventsUntil([&] { return lineEdit->isVisible() && rootView->shapeRect().height == 352; }));
    EXPECT_TRUE(saysItWantsNone()) << "while the pointer is elsewhere";
    const QPoint field = lineEdit->mapToGlobal(QPoint(20, 15));
    xtest.moveTo(field.x(), field.y());
    EXPECT_TRUE(processEventsUntil([&] { return !saysItWantsNone(); }));
    EXPECT_EQ(xtest.windowTypes(window->widget().winId()).front(), "_NET_WM_WINDOW_TYPE_DOCK");
    const Presses presses(*window->widget().windowHandle());
    xtest.click(field.x(), field.y());
    ASSERT_TRUE(processEventsUntil([&] { return presses.count == 1; }));
    xtest.type(0x61);  // a
    EXPECT_TRUE(processEventsUntil([&] { return lineEdit->text() == "a"; }));

    xtest.moveTo(100, 600);
    EXPECT_TRUE(processEventsUntil([&] { return saysItWantsNone() && other.hasKeyboard(); })) << "left for elsewhere";
    ASSERT_TRUE(processEventsUntil([&] { return xtest.isViewable(window->widget().winId()); }));
    xtest.moveTo(field.x(), field.y());
    ASSERT_TRUE(processEventsUntil([&] { return !saysItWantsNone(); }));
    xtest.click(field.x(), field.y());
    ASSERT_TRUE(processEventsUntil([&] { return presses.count == 2; }));
    xtest.type(0x62);  // b
    EXPECT_TRUE(processEventsUntil([&] { return lineEdit->text().endsWith('b'); })) << "typed in again";

    model->send(NotchViewModel::Collapse{});
    EXPECT_TRUE(processEventsUntil([&] { return saysItWantsNone() && xtest.isViewable(window->widget().winId()); }));
    EXPECT_TRUE(processEventsUntil([&] { return other.hasKeyboard(); })) << "the keyboard went back";
}

TEST_F(NotchWindowXvfbTest, AShownMenuStopsTheCollapse)
{
    show(screens);
    expand();
    QMenu menu;
    menu.addAction("Settings");
    menu.popup(QPoint(900, 300));
    ASSERT_TRUE(processEventsUntil([&] { return controller->menuTrackingDepth() == 1; }));

    xtest.click(100, 600);  // closes the menu
    ASSERT_TRUE(processEventsUntil([&] { return controller->menuTrackingDepth() == 0; }));
    EXPECT_EQ(model->state.get(), NotchState::expanded);

    xtest.click(100, 600);
    EXPECT_TRUE(stateBecomes(NotchState::idle));
}

// A compositor of wlroots gives the keyboard to a window that bypasses it unless its type says it
// wants none: a menu and its submenus say they are pop-up menus.
TEST_F(NotchWindowXvfbTest, AShownMenuAndItsSubmenuAreMarkedPopUpMenus)
{
    QMenu menu;
    menu.addAction("Settings");
    QMenu* submenu = menu.addMenu("Display");
    submenu->addAction("Pill");
    menu.popup(QPoint(900, 300));
    submenu->popup(QPoint(1000, 300));
    ASSERT_TRUE(processEventsUntil([&] { return menus.depth() == 2; }));
    for (const QMenu* shown : {&menu, submenu})
        EXPECT_EQ(xtest.windowTypes(shown->winId()).front(), "_NET_WM_WINDOW_TYPE_POPUP_MENU");
}

TEST_F(NotchWindowXvfbTest, AScreenChangeMovesTheWindow)
{
    paneltest::FakeScreenSource fakeScreens{executor};
    fakeScreens.list = {{"fake", {0, 0, 1280, 800}, 0, {}, {}, {}}};
    show(fakeScreens);
    fakeScreens.change({{"fake", {0, 0, 1920, 1080}, 0, {}, {}, {}}});
    EXPECT_TRUE(processEventsUntil([&] { return xtest.placement(window->widget().winId()) == QRect(790, 0, 340, 44); }));
}

TEST_F(NotchWindowXvfbTest, ATopBarHoldsThePillBelowItAndKeepsItsCentreUntilItGoes)
{
    TopBar bar;
    bar.show();
    ASSERT_TRUE(processEventsUntil([&] { return bar.windowHandle()->isExposed(); }));
    xtest.setWorkArea(QRect(0, 32, 1280, 768));
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::primaryScreen()->availableGeometry().y() == 32; }));
    show(screens);
    EXPECT_EQ(controller->geometry(), (NotchGeometry{{540, 36, 200, 32}, false}));
    EXPECT_TRUE(processEventsUntil([&] { return pixel(640, 38) == QColor(Qt::black); })) << "the pill's top";
    EXPECT_EQ(pixel(640, 16), QColor(Qt::darkGray)) << "the bar's centre shows";

    xtest.click(640, 16);
    ASSERT_TRUE(processEventsUntil([&] { return !bar.presses.empty(); }));
    EXPECT_EQ(bar.presses, std::vector<QPoint>{QPoint(640, 16)});
    EXPECT_EQ(model->state.get(), NotchState::idle);

    xtest.moveTo(480, 32);
    EXPECT_TRUE(stateBecomes(NotchState::hover)) << "pushed against the bar";
    xtest.moveTo(100, 600);
    EXPECT_TRUE(stateBecomes(NotchState::idle));

    xtest.setWorkArea(std::nullopt);  // the bar's panel quit
    EXPECT_TRUE(processEventsUntil([&] { return controller->geometry()->notchRect.y == 4; }));
}

// awesome publishes no work area; its bar reserves the top edge.
TEST_F(NotchWindowXvfbTest, WhereNoWorkAreaIsPublishedABarReservingTheTopEdgeHoldsThePillBelowIt)
{
    TopBar bar;
    xtest.reserveTop(bar.winId(), 32);
    bar.show();
    ASSERT_TRUE(processEventsUntil([&] { return bar.windowHandle()->isExposed(); }));
    show(screens);
    EXPECT_EQ(controller->geometry(), (NotchGeometry{{540, 36, 200, 32}, false}));
    EXPECT_TRUE(processEventsUntil([&] { return pixel(640, 38) == QColor(Qt::black); })) << "the pill's top";
    EXPECT_EQ(pixel(640, 16), QColor(Qt::darkGray)) << "the bar's centre shows";
}

TEST_F(NotchWindowXvfbTest, WithoutACompositorTheWindowBelowShowsThroughTheEmptyPart)
{
    show(screens);
    EXPECT_TRUE(processEventsUntil([&] { return pixel(460, 300) == belowColour; }));
    EXPECT_TRUE(processEventsUntil([&] { return pixel(640, 6) == QColor(Qt::black); })) << "the pill's top";
}

TEST_F(NotchWindowXvfbTest, BelowNormalLevelPutsThePanelUnderOtherWindowsUntilStatusAgain)
{
    show(screens);
    ASSERT_TRUE(processEventsUntil([&] { return pixel(640, 6) == QColor(Qt::black); }));
    window->setLevel(WindowLevel::belowNormal);
    EXPECT_TRUE(processEventsUntil([&] { return pixel(640, 6) == belowColour; }));
    window->setLevel(WindowLevel::status);
    EXPECT_TRUE(processEventsUntil([&] { return pixel(640, 6) == QColor(Qt::black); }));
}

}  // namespace

int main(int argc, char** argv)
{
    // Plain X11, whatever session the tests are started from.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
