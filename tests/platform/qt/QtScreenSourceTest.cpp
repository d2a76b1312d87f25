#include "async/ManualExecutor.h"
#include "platform/qt/QtAppHost.h"
#include "platform/qt/QtScreenSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zelmor;

TEST(QtScreenSource, DescribesTheScreensWithoutAHousingAndAnnouncesChangesOnALaterTurn)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    ManualExecutor executor;
    QtScreenSource source(executor);

    const auto screens = source.screens();
    ASSERT_EQ(screens.size(), size_t(QGuiApplication::screens().size()));
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const ScreenDescription main = source.mainScreen().value();
    EXPECT_EQ(main.frame, (Rect{double(primary.x()), double(primary.y()), double(primary.width()), double(primary.height())}));
    EXPECT_EQ(main.topInset, 0);
    EXPECT_FALSE(main.auxiliaryTopLeftArea || main.auxiliaryTopRightArea);

    int first = 0, second = 0;
    auto firstSubscription = source.observeChanges([&] { ++first; });
    auto secondSubscription = source.observeChanges([&] { ++second; });
    emit QGuiApplication::primaryScreen()->geometryChanged(QRect(0, 0, 1280, 800));
    EXPECT_EQ(first, 0) << "one turn later";
    executor.runUntilIdle();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    secondSubscription.reset();
    emit QGuiApplication::primaryScreen()->geometryChanged(QRect(0, 0, 1280, 800));
    executor.runUntilIdle();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

TEST(QtAppHost, TerminateLeavesTheEventLoopOnALaterTurn)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    QtAppHost host;
    host.terminate();  // before the loop runs: a direct quit would be lost
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // safety net only
    EXPECT_EQ(app.exec(), 0);
}
