// The taskbar and pager marks on a real X server: what a window manager reads when it takes a
// window on. No window manager runs, so the property is exactly what the application wrote.
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11TaskbarSkip.h"
#include "platform/qt/X11Windows.h"
#include "support/ProcessEventsUntil.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace zelmor {
namespace {

using testing::processEventsUntil;

xcb_connection_t* connection()
{
    return applicationX11Connection();
}

xcb_atom_t atom(std::string_view name)
{
    return internAtom(connection(), name);
}

// The window's _NET_WM_STATE atoms as the X server holds them; the re-show test needs an absent
// property to give an empty list.
std::vector<xcb_atom_t> states(const QWidget& window)
{
    return propertyValues(connection(), xcb_window_t(window.winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
}

bool has(const std::vector<xcb_atom_t>& states, std::string_view name)
{
    return std::ranges::find(states, atom(name)) != states.end();
}

bool isMapped(const QWidget& window)
{
    // xcb replies are freed with std::free; a failed request yields a null reply, which counts as
    // not mapped.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(
            connection(), xcb_get_window_attributes(connection(), xcb_window_t(window.winId())), nullptr),
        &std::free);
    // Only XCB_MAP_STATE_VIEWABLE counts as shown.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void showAndWait(QWidget& window)
{
    window.show();
    // show() maps the window asynchronously, so events are processed until the server reports it
    // viewable.
    ASSERT_TRUE(processEventsUntil([&] { return isMapped(window); }));
}

TEST(X11TaskbarSkip, EveryKindOfWindowIsMarkedBeforeItIsMappedAndKeepsQtsOwnStates)
{
    // The marking object is made before any window and lasts the whole test.
    X11TaskbarSkip skip;
    QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QMessageBox box(QMessageBox::Information, "Title", "Text");
    // A frameless tool, an ordinary decorated window and a message box must each get both marks.
    for (QWidget* shown : {&tool, &window, static_cast<QWidget*>(&box)}) {
        SCOPED_TRACE(shown->metaObject()->className());
        shown->resize(120, 80);
        showAndWait(*shown);
        const auto marks = states(*shown);
        EXPECT_TRUE(has(marks, "_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(has(marks, "_NET_WM_STATE_SKIP_PAGER"));
    }
    // The tool's stay-on-top hint gives Qt's own _NET_WM_STATE_ABOVE, which the marks must not
    // replace.
    EXPECT_TRUE(has(states(tool), "_NET_WM_STATE_ABOVE"));
}

// A window manager may drop the state of a withdrawn window.
TEST(X11TaskbarSkip, AWindowShownAgainIsMarkedAgain)
{
    X11TaskbarSkip skip;
    QWidget window(nullptr, Qt::Tool);
    window.resize(120, 80);
    showAndWait(window);
    window.hide();
    ASSERT_TRUE(processEventsUntil([&] { return !isMapped(window); }));
    // While the window is withdrawn the test deletes its state, as a window manager may; the next
    // show must write both marks again.
    xcb_delete_property(connection(), xcb_window_t(window.winId()), atom("_NET_WM_STATE"));
    ASSERT_TRUE(states(window).empty());
    showAndWait(window);
    EXPECT_TRUE(has(states(window), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(has(states(window), "_NET_WM_STATE_SKIP_PAGER"));
}

}  // namespace
}  // namespace zelmor
