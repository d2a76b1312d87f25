/*
 * Drives QtUpdateWindow's message boxes on a live event loop. Each test spawns a driver task on a
 * QtExecutor and waits for the box to appear while the task is still pending. It then answers or
 * cancels the box and checks the task's result and that no box remains. In the update-found box,
 * Download maps to download, while Later or closing the box maps to later. The up-to-date and
 * error alerts end on OK, and a cancelled task closes its box and throws CancellationError. The
 * last test routes https links through a recording handler to see the download page handed to the
 * browser.
 */
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtUpdateWindow.h"
#include "support/MessageBoxes.h"
#include "support/ProcessEventsUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zelmor {

// Receives the pages the driver hands to the browser.
class PageRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the slot name "open" with the QUrl, so the name and signature
    // must match the setUrlHandler call.
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

using Choice = UpdateUserDriver::UpdateChoice;

// Runs the event loop until `done` holds, for ten seconds at most.
bool processUntil(const std::function<bool()>& done)
{
    testing::processEventsUntil(done, 10'000);
    // Objects released with deleteLater are destroyed here, so a closed box no longer counts as
    // visible when done is read again or when the next case looks for a box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Returns done's final value, so a timeout shows up as false for the caller's assertion.
    return done();
}

class QtUpdateWindowTest : public ::testing::Test {
protected:
    template <class T>
    QMessageBox* show(const TaskHandle<T>& task)
    {
        EXPECT_TRUE(processUntil([] { return testing::visibleMessageBox() != nullptr; }));
        // A still-pending task shows the driver is waiting on the box rather than finishing at
        // once.
        EXPECT_FALSE(task.isDone());
        return testing::visibleMessageBox();
    }

    QtExecutor executor;
    // The name given here is the one the box texts below must contain.
    QtUpdateWindow driver{QStringLiteral("Zelmor Prayer")};
};

struct AnswerCase {
    const char* name;
    std::function<void(QMessageBox&)> answer;
    Choice choice;
};

TEST_F(QtUpdateWindowTest, TheUpdateWindowStaysOnTopAndAnswersTheUsersChoice)
{
    const AnswerCase cases[] = {
        {"Download", [](QMessageBox& box) { testing::messageBoxButton(box, "Download")->click(); }, Choice::download},
        {"Later", [](QMessageBox& box) { testing::messageBoxButton(box, "Later")->click(); }, Choice::later},
        {"Closed", [](QMessageBox& box) { box.close(); }, Choice::later},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = spawn(executor, driver.showUpdateFound({"28", "1.5", "https://example.org/get"}));
        QMessageBox* box = show(task);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "A new version of Zelmor Prayer is available.");
        EXPECT_EQ(box->informativeText(), "Version 1.5 (28) is ready to download.");
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::Tool));
        EXPECT_EQ(box->windowModality(), Qt::NonModal);

        // The Closed case closes the window without a button and must still yield later.
        c.answer(*box);
        ASSERT_TRUE(processUntil([&] { return task.isDone(); }));
        EXPECT_EQ(task.result(), c.choice);
        // A box left visible here would be picked up by show in the next case.
        EXPECT_EQ(testing::visibleMessageBox(), nullptr);
    }
}

TEST_F(QtUpdateWindowTest, AlertsSayWhatHappenedAndEndWhenClosed)
{
    const struct {
        const char* name;
        std::function<Task<>()> show;
        QString text;
        QString details;
    } cases[] = {
        {"UpToDate", [this] { return driver.showUpToDate(); }, "Zelmor Prayer is up to date.", ""},
        {"Error",
         [this] { return driver.showUpdaterError(UpdaterError(UpdaterError::feedFailed, "The feed is gone.")); },
         "The update check failed.", "The feed is gone."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = spawn(executor, c.show());
        QMessageBox* box = show(task);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(box->informativeText(), c.details);
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        testing::messageBoxButton(*box, "OK")->click();
        ASSERT_TRUE(processUntil([&] { return task.isDone(); }));
        EXPECT_NO_THROW(task.result());
    }
}

TEST_F(QtUpdateWindowTest, CancellingTheTaskClosesItsWindow)
{
    auto task = spawn(executor, driver.showUpdateFound({"28", "28", "https://example.org/get"}));
    ASSERT_NE(show(task), nullptr);

    task.cancel();
    // Both conditions are awaited, because cancelling must end the task and also take its window
    // away.
    ASSERT_TRUE(processUntil([&] { return task.isDone() && testing::visibleMessageBox() == nullptr; }));
    EXPECT_THROW(task.result(), CancellationError);
}

TEST_F(QtUpdateWindowTest, TheDownloadPageGoesToTheBrowser)
{
    PageRecorder browser;
    // The recorder stands in for the browser until the handler is removed two lines later, so
    // other tests keep the default behaviour.
    QDesktopServices::setUrlHandler("https", &browser, "open");
    EXPECT_TRUE(driver.openDownloadPage("https://example.org/get?v=28"));
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://example.org/get?v=28")});
}

}  // namespace
}  // namespace zelmor

#include "QtUpdateWindowTest.moc"
