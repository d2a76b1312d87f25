// The update windows kept in front on a real X server with no window manager, where nothing but
// raising keeps a window above another: the real update windows and the application's windows
// under the coordinator's enforcer.
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtUpdateWindow.h"
#include "platform/qt/X11Connection.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "settings/SettingsStore.h"
#include "support/MessageBoxes.h"
#include "support/ProcessEventsUntil.h"
#include "support/RecordingAnalytics.h"
#include "support/RecordingAppHost.h"
#include "updates/UpdateCoordinator.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zelmor {
namespace {

// The top-level X windows from the bottom of the stack to its top.
std::vector<xcb_window_t> stackingOrder()
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool isAbove(QWidget& upper, QWidget& lower)
{
    const auto order = stackingOrder();
    const auto upperAt = std::ranges::find(order, xcb_window_t(upper.winId()));
    const auto lowerAt = std::ranges::find(order, xcb_window_t(lower.winId()));
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

// Runs the event loop until everything posted so far, and what it posts in turn on this turn, has run.
void settle()
{
    bool reached = false;
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { reached = true; }); });
    ASSERT_TRUE(testing::processEventsUntil([&] { return reached; }));
}

// Another application window comes up over everything.
void showOver(QWidget& window)
{
    window.hide();
    window.show();
    window.raise();
}

class UpdateWindowXvfbTest : public ::testing::Test {
protected:
    QtExecutor executor;
    SystemWallClock wallClock;
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    RecordingAnalytics analytics;
    RecordingAppHost host;
    QtUpdaterWindows windows;
    UpdateCoordinator coordinator{{settings, analytics, host, wallClock, windows}, {}, "27"};
    QtUpdateWindow driver{QStringLiteral("Zelmor Prayer")};
};

TEST_F(UpdateWindowXvfbTest, AnotherWindowShownOverTheUpdateWindowIsCoveredAgainUntilTheSessionEnds)
{
    auto task = spawn(executor, driver.showUpdateFound({"28", "1.5", "https://example.org/get"}));
    ASSERT_TRUE(testing::processEventsUntil([] { return testing::visibleMessageBox() != nullptr; }));
    QMessageBox& box = *testing::visibleMessageBox();
    coordinator.prepareForUpdateUI();
    coordinator.prepareForUpdateUI();  // installing twice keeps one enforcer

    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.setGeometry(box.geometry().adjusted(-20, -20, 20, 20));
    showOver(other);
    EXPECT_TRUE(testing::processEventsUntil([&] { return isAbove(box, other); })) << "the update window on top";
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    showOver(other);
    EXPECT_TRUE(testing::processEventsUntil([&] { return isAbove(box, other); })) << "and again";

    coordinator.willFinishUpdateSession();
    showOver(other);
    settle();
    EXPECT_TRUE(isAbove(other, box)) << "nothing is raised once the session has ended";

    box.close();
    EXPECT_TRUE(testing::processEventsUntil([&] { return task.isDone(); }));
}

}  // namespace
}  // namespace zelmor
