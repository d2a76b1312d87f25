#include "platform/desktop/WallClockMonitor.h"
#include "platform/qt/QtClockSetNotifier.h"
#include "platform/qt/QtExecutor.h"
#include "support/CapturingLogSink.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace zelmor;

namespace {

std::size_t openDescriptors()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

}  // namespace

// A set of the system clock cannot be made here without changing the machine's clock: this holds
// the watch to being in place, quiet while the clock stands, and gone with the notifier.
TEST(QtClockSetNotifier, WatchesQuietlyAndClosesItsDescriptor)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtExecutor executor;
    SystemWallClock wallClock;
    SystemEvents events;
    WallClockMonitor monitor{executor, wallClock, events};
    int moves = 0;
    auto counting = events.onClockMove([&] { ++moves; });
    CapturingLogSink log;

    const std::size_t before = openDescriptors();
    std::optional<QtClockSetNotifier> notifier{std::in_place, monitor, log};
    EXPECT_EQ(openDescriptors(), before + 1);
    EXPECT_TRUE(log.messages().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(moves, 0);
    notifier.reset();
    EXPECT_EQ(openDescriptors(), before);
}
