/*
 * Checks the Qt screen source and the app host against a real QGuiApplication. The source must
 * list as many screens as Qt does. Its main screen must carry the primary screen's geometry, with
 * no top inset and no auxiliary areas. Re-emitting the primary screen's unchanged geometry signals
 * must not trigger the change callback once the manual executor is drained. A last test checks
 * that a terminate issued before exec still makes exec return 0.
 */
#include "async/ManualExecutor.h"
#include "platform/qt/QtAppHost.h"
#include "platform/qt/QtScreenSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zelmor;

TEST(QtScreenSource, DescribesTheScreensWithoutAHousingAndAnnouncesNoNewsThatChangesNone)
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

    int announced = 0;
    auto subscription = source.observeChanges([&] { ++announced; });
    emit QGuiApplication::primaryScreen()->geometryChanged(primary);
    emit QGuiApplication::primaryScreen()->availableGeometryChanged(primary);
    // Draining the executor runs anything the source scheduled in answer to the signals, so a
    // wrongly queued announcement would be counted before the check.
    executor.runUntilIdle();
    EXPECT_EQ(announced, 0) << "every screen is as it was described";
}

TEST(QtAppHost, TerminateLeavesTheEventLoopOnALaterTurn)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    QtAppHost host;
    host.terminate();  // before the loop runs: a direct quit would be lost
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // safety net only
    // If terminate's quit never reached the loop, the timer ends it with 1 instead.
    EXPECT_EQ(app.exec(), 0);
}
