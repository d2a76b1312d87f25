// The tray's popover on a real X server (Xvfb). No window manager runs: where one is needed, the
// test plays its part on a connection of its own, writing what it supports on the root window,
// reading the requests sent there and handing the focus as it decides.
#include "panels/views/QtPopoverWindow.h"

#include "async/ManualExecutor.h"
#include "support/ProcessEventsUntil.h"
#include "support/X11TestClients.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace zelmor {
namespace {

using testing::ActivatingWindowManager;
using testing::FocusGuardingWindowManager;
using testing::ForeignWindow;
using testing::OtherClient;
using testing::processEventsUntil;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Qt caches the session's kind nowhere, the popover when it is made.
class XWaylandSession {
public:
    XWaylandSession() { qputenv("XDG_SESSION_TYPE", "wayland"); }
    ~XWaylandSession() { qunsetenv("XDG_SESSION_TYPE"); }
};

Rect topRightAnchor()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {double(area.right() - 40), double(area.top()), 24, 24};
}

bool isApplicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Under XWayland a click on a Wayland window reaches no X client: the popover's only news of it is
// the keyboard going elsewhere, so it must hold the keyboard. It shows in answer to a click that the
// tray host received, and KWin refuses an application's own request with its stale time.
TEST(QtPopoverWindowXvfbTest, UnderXWaylandItAsksToBeActivatedForTheUserAndReportsTheKeyboardGoingElsewhere)
{
    ActivatingWindowManager windowManager;
    ForeignWindow other;
    const XWaylandSession session;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    int losses = 0;
    popover.onFocusLost = [&] { ++losses; };

    popover.show(topRightAnchor());
    const auto request = windowManager.nextRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->window, xcb_window_t(popover.winId()));
    EXPECT_EQ(request->source, 2u);

    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    windowManager.focus(request->window);
    ASSERT_TRUE(processEventsUntil(isApplicationActive));
    EXPECT_EQ(losses, 0);
    other.takeKeyboard();
    EXPECT_TRUE(processEventsUntil([&] { return losses == 1; }));
}

// The click that opens the popover reached the tray host, not the application: its time of last
// input is older than that click, so a window manager that prevents focus stealing (marco, muffin,
// openbox) focuses no window of it as it maps it. The popover takes the keyboard all the same,
// for Escape.
TEST(QtPopoverWindowXvfbTest, ItTakesTheKeyboardAsItShowsFromAWindowManagerThatPreventsFocusStealing)
{
    ForeignWindow other;
    ASSERT_TRUE(other.serverTime());  // mapped
    FocusGuardingWindowManager windowManager;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    int escapes = 0;
    popover.onEscape = [&] { ++escapes; };
    windowManager.clickOn(other.window());
    ASSERT_TRUE(processEventsUntil([&] { return other.hasKeyboard(); }));

    popover.show(topRightAnchor());
    EXPECT_TRUE(processEventsUntil([&] { return other.inputFocus() == xcb_window_t(popover.winId()); }));
    other.type(0xff1b);  // Escape
    EXPECT_TRUE(processEventsUntil([&] { return escapes == 1; }));
    popover.close();
}

// i3 raises whichever window was focused last, the popover as it opens again over a window the
// user opened from it: that window opens clear of the popover.
TEST(QtPopoverWindowXvfbTest, AWindowOfOursShownOverItOpensClearOfIt)
{
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    QWidget about(nullptr, Qt::Dialog);
    about.setFixedSize(340, 273);
    about.move(popover.pos() + QPoint(37, 75));

    about.show();
    ASSERT_TRUE(processEventsUntil([&] { return about.windowHandle()->isExposed(); }));
    EXPECT_FALSE(about.frameGeometry().intersects(popover.frameGeometry()))
        << about.x() << "," << about.y() << " beside the popover at " << popover.x() << "," << popover.y();
    popover.close();
}

// A request without the server's time is a buggy client's for mutter, marco and muffin, which log
// it at each; a stale one may be older than a focus change since, and the window manager's own
// request for the focus then refused.
TEST(QtPopoverWindowXvfbTest, ItsActivationRequestCarriesTheServersTimeOfItsShowing)
{
    ActivatingWindowManager windowManager;
    const XWaylandSession session;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    const auto before = windowManager.serverTime();
    ASSERT_TRUE(before);

    popover.show(topRightAnchor());
    const auto request = windowManager.nextRequest();
    ASSERT_TRUE(request);
    EXPECT_NE(request->time, xcb_timestamp_t(XCB_CURRENT_TIME));
    EXPECT_GE(request->time, *before);
    const auto after = windowManager.serverTime();
    ASSERT_TRUE(after);
    EXPECT_LE(request->time, *after);
}

// GNOME Shell logs a window transient for one it does not manage (Qt's unmapped group leader) as
// invalid, at every show.
TEST(QtPopoverWindowXvfbTest, ItIsAUtilityWindowTransientForNone)
{
    const OtherClient reader;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    const auto window = xcb_window_t(popover.winId());
    EXPECT_EQ(reader.property(window, XCB_ATOM_WM_TRANSIENT_FOR), std::vector<std::uint32_t>{});
    const auto types = reader.property(window, reader.atom("_NET_WM_WINDOW_TYPE"));
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), reader.atom("_NET_WM_WINDOW_TYPE_UTILITY"));
}

// Onboarding's field wants the keyboard wherever the popover shows; a bare X server has no window
// manager to ask.
TEST(QtPopoverWindowXvfbTest, WithoutAWindowManagerActivatingItSetsTheKeyboardFocusOnIt)
{
    const OtherClient reader;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    popover.activate();
    EXPECT_TRUE(processEventsUntil([&] { return reader.inputFocus() == xcb_window_t(popover.winId()); }));
    popover.close();
}

// Escape typed in the popover holding the keyboard: its owner closes it.
TEST(QtPopoverWindowXvfbTest, EscapeTypedWhileItHoldsTheKeyboardIsReported)
{
    OtherClient hands;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    int escapes = 0;
    popover.onEscape = [&] { ++escapes; };
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    popover.activate();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == popover.windowHandle(); }));

    hands.type(0x61);    // a
    hands.type(0xff1b);  // Escape
    EXPECT_TRUE(processEventsUntil([&] { return escapes == 1; }));
    popover.close();
}

// A window manager may place the window by rules of its own as it maps it (awesome puts it at the
// work area's corner when its frame would overlap its bar), and honours a move asked of it then.
TEST(QtPopoverWindowXvfbTest, PlacedElsewhereAsItShowsItAsksForItsPlaceAgain)
{
    OtherClient windowManager;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    const auto placeOnServer = [&] {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(windowManager.connection(), xcb_get_geometry(windowManager.connection(), popover.winId()),
                                   nullptr),
            &std::free);
        return geometry ? QPoint(geometry->x, geometry->y) : QPoint(-1, -1);
    };
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    const QPoint asked = popover.pos();
    ASSERT_EQ(placeOnServer(), asked);

    windowManager.move(xcb_window_t(popover.winId()), QPoint(1, 22));
    EXPECT_TRUE(processEventsUntil([&] { return placeOnServer() == asked && popover.pos() == asked; }))
        << placeOnServer().x() << "," << placeOnServer().y();
    popover.close();
}

// Under XWayland a compositor that places the window elsewhere refuses every place (sway centres
// each window it manages, again at each move asked, and says nothing of it): the window bypasses
// it, at its place, the same popover to its owner, and a utility still (sway gives no keyboard to
// one: the keyboard stays where the user types).
TEST(QtPopoverWindowXvfbTest, UnderXWaylandACompositorThatPlacesItElsewhereIsBypassed)
{
    OtherClient compositor;
    const XWaylandSession session;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    int shows = 0;
    int closes = 0;
    popover.onDidShow = [&] { ++shows; };
    popover.onDidClose = [&] { ++closes; };
    const auto attributes = [&] {
        return Reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(compositor.connection(),
                                            xcb_get_window_attributes(compositor.connection(), popover.winId()), nullptr),
            &std::free);
    };
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    const QPoint asked = popover.pos();
    const xcb_window_t managed = xcb_window_t(popover.winId());

    compositor.move(managed, QPoint(452, 251));
    ASSERT_TRUE(processEventsUntil([&] {
        const auto bypassing = attributes();
        return popover.winId() != managed && bypassing && bypassing->override_redirect
               && bypassing->map_state == XCB_MAP_STATE_VIEWABLE;
    }));
    EXPECT_EQ(popover.pos(), asked);
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(compositor.property(xcb_window_t(popover.winId()), compositor.atom("_NET_WM_WINDOW_TYPE")).front(),
              compositor.atom("_NET_WM_WINDOW_TYPE_UTILITY"));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 0);
    popover.close();
    EXPECT_EQ(closes, 1);
}

// Bypassing sway, the window says it wants the keyboard while its field asks for it and the pointer
// is on it (sway gives it the keyboard on the click then), and a press has the keys follow the
// pointer (sway's window manager takes the X input focus back from a window that bypasses it). Once
// the field asks no longer, it is a utility again and the keyboard goes back.
TEST(QtPopoverWindowXvfbTest, UnderXWaylandItsFieldIsTypedInWhereItBypassesTheCompositor)
{
    ForeignWindow other;
    OtherClient compositor;
    const XWaylandSession session;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    auto* field = new QLineEdit;
    popover.setContent(field);
    field->setGeometry(20, 20, 200, 30);
    compositor.moveTo(QPoint(100, 650));
    popover.setAsksForTyping(true);
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    const xcb_window_t managed = xcb_window_t(popover.winId());
    compositor.move(managed, QPoint(452, 251));
    const auto bypassing = [&] {
        return popover.winId() != managed && popover.windowHandle()->isExposed();
    };
    ASSERT_TRUE(processEventsUntil(bypassing));
    other.takeKeyboard();  // where the user types
    const auto isUtility = [&] {
        const auto types = compositor.property(xcb_window_t(popover.winId()), compositor.atom("_NET_WM_WINDOW_TYPE"));
        return !types.empty() && types.front() == compositor.atom("_NET_WM_WINDOW_TYPE_UTILITY");
    };
    EXPECT_TRUE(isUtility()) << "while the pointer is elsewhere";

    const QPoint onField = field->mapToGlobal(QPoint(20, 15));
    compositor.moveTo(onField);
    EXPECT_TRUE(processEventsUntil([&] { return !isUtility(); }));
    compositor.click(onField);
    ASSERT_TRUE(processEventsUntil([&] { return !other.hasKeyboard(); }));
    compositor.type(0x61);  // a
    EXPECT_TRUE(processEventsUntil([&] { return field->text() == "a"; }));

    popover.setAsksForTyping(false);
    EXPECT_TRUE(processEventsUntil([&] { return isUtility() && other.hasKeyboard(); })) << "the keyboard went back";
    EXPECT_TRUE(popover.isShown());
    popover.close();
}

}  // namespace
}  // namespace zelmor
