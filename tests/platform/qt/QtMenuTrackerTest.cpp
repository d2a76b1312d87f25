/*
 * Checks that QtMenuTracker counts the popup menus shown, as depth. Its observers are called
 * through a real QtExecutor on a later event-loop turn, not during show or hide. The fixture
 * subscribes before each test and counts reports, and processEventsUntil spins the Qt loop until
 * one arrives.
 */
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtMenuTracker.h"
#include "support/ProcessEventsUntil.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zelmor {
namespace {

using zelmor::testing::processEventsUntil;

struct QtMenuTrackerTest : ::testing::Test {
    QtExecutor executor;
    QtMenuTracker tracker{executor};
    int reports = 0;
    // Declared after tracker, so the subscription is made on an existing tracker and dropped
    // before it.
    Subscription observation = tracker.observeDepth([this] { ++reports; });
};

TEST_F(QtMenuTrackerTest, CountsShownMenusAndReportsALaterTurn)
{
    QMenu first, second;
    first.addAction("One");
    second.addAction("Two");
    first.popup({10, 10});
    second.popup({200, 10});
    EXPECT_EQ(tracker.depth(), 2);
    EXPECT_EQ(reports, 0) << "reported on a later turn";
    ASSERT_TRUE(processEventsUntil([&] { return reports > 0; }));

    second.hide();
    EXPECT_EQ(tracker.depth(), 1);
    first.hide();
    EXPECT_EQ(tracker.depth(), 0);
}

TEST_F(QtMenuTrackerTest, AMenuDestroyedWhileShownStopsCounting)
{
    auto menu = std::make_unique<QMenu>();
    menu->addAction("One");
    menu->popup({10, 10});
    ASSERT_EQ(tracker.depth(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return reports > 0; }));
    const int before = reports;

    // The menu is destroyed while shown, never hidden, yet depth must still fall.
    menu.reset();
    EXPECT_EQ(tracker.depth(), 0);
    EXPECT_TRUE(processEventsUntil([&] { return reports > before; })) << "the listeners hear of it";
}

TEST_F(QtMenuTrackerTest, OtherWidgetsDoNotCount)
{
    QWidget plain;
    // A plain widget shown leaves depth at zero.
    plain.show();
    EXPECT_EQ(tracker.depth(), 0);
}

}  // namespace
}  // namespace zelmor
