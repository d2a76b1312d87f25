/*
 * Raises each quit signal in-process. QtQuitSignals must then run its callback once, later on the
 * event loop rather than inside the handler, so quit() from it ends exec() with code 0.
 */
#include "platform/qt/QtQuitSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace zelmor;

TEST(QtQuitSignals, EachQuitSignalLeadsToOneOrderlyQuitOnTheLoop)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        int argc = 0;
        // A new QCoreApplication for each signal, so each exec() starts fresh.
        QCoreApplication app(argc, nullptr);
        int quits = 0;
        QtQuitSignals quitSignals([&] {
            ++quits;
            QCoreApplication::quit();
        });
        std::raise(signal);
        EXPECT_EQ(quits, 0) << "not inside the handler";
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // safety net only
        EXPECT_EQ(app.exec(), 0);
        EXPECT_EQ(quits, 1);
    }
}
