/*
 * Tests the accessory-look message in three ways. First comes the pure layout of a message,
 * measured with a fake text measurer. Then, through a fixture with real fonts, come the location
 * consent prompt and the update-error window, both of which present such messages in an
 * AccessoryMessageWindow. The fixture finds the shown window among Qt's top-level widgets, drives
 * it with synthetic clicks and key presses, and flushes deferred deletes so a closed window is
 * gone before the next check. Each prompt test asks, acts once on the window, and checks that
 * exactly one answer, or none, reached the callback.
 */
#include "panels/accessory/views/AccessoryMessageLayout.h"
#include "panels/accessory/views/AccessoryMessageWindow.h"
#include "panels/accessory/views/AccessoryPanel.h"
#include "panels/accessory/views/AccessoryPanelStyle.h"
#include "panels/accessory/views/AccessoryText.h"

#include "AccessoryTestSupport.h"

#include "async/TaskHandle.h"
#include "notch/views/FakeTextMeasurer.h"
#include "platform/qt/FontRegistry.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtLocationConsentPrompt.h"
#include "platform/qt/QtUpdateWindow.h"
#include "support/CapturingLogSink.h"
#include "support/ProcessEventsUntil.h"

#include <QKeyEvent>

#include <gmock/gmock.h>

#include <optional>

namespace zelmor {
namespace {

using namespace accessorytest;
using ::testing::ElementsAre;

// Fixed widths from the fake measurer keep the pure layout test independent of installed fonts;
// the fixture below measures with real fonts instead.
const viewtest::FakeTextMeasurer fakeMeasurer;

// Every text of a drawing in order, its wrapped lines joined again by spaces.
std::string joinedText(const AccessoryDrawing& drawing)
{
    std::string joined;
    for (const std::string& text : textStrings(drawing))
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

// The question, its informative text and two buttons; the first button becomes the primary pill
// and the control with index 0.
const AccessoryMessage consent{"Allow \u201CZelmor Prayer\u201D to use your location?",
                               "Prayer times are calculated for where you are.", {"Allow", "Don't Allow"}};

TEST(AccessoryMessageLayout, HeaderThenFullWidthPillsTheFirstPrimary)
{
    // Worked layout at width 360: 20-point side insets give 320-wide pills, each 42 tall with 10
    // between them. The title starts at y 30 and the last pill ends 20 above the bottom. Button
    // labels are drawn upper-cased.
    const AccessoryDrawing drawing = layoutAccessoryMessage({"Short", "Details", {"Allow", "Don't Allow"}}, std::nullopt,
                                                            fakeMeasurer);
    EXPECT_EQ(drawing.size.width, 360);
    EXPECT_THAT(textStrings(drawing), ElementsAre("Short", "Details", "ALLOW", "DON'T ALLOW"));
    const AccessoryControl* allow = control(drawing, {"button", 0});
    const AccessoryControl* dontAllow = control(drawing, {"button", 1});
    ASSERT_TRUE(allow && dontAllow);
    EXPECT_EQ(allow->frame, (Rect{20, dontAllow->frame.y - 42 - 10, 320, 42}));
    EXPECT_EQ(dontAllow->frame.maxY(), drawing.size.height - 20) << "20 below, natural height";
    const auto title = texts(drawing).front();
    EXPECT_EQ(title.frame.y, 30) << "30 above";
    EXPECT_EQ(title.style, AccessoryHeader::titleStyle);
    // The primary pill is white with dark text, the secondary a faint white.
    const auto shapes = [&] {
        // Only capsules are kept, in drawing order, so index 0 is the primary pill and index 1 the
        // secondary.
        std::vector<AccessoryShape> found;
        for (const AccessoryItem& item : drawing.items)
            if (const auto* shape = std::get_if<AccessoryShape>(&item); shape && shape->kind == AccessoryShape::Kind::capsule)
                found.push_back(*shape);
        return found;
    }();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].fill, Color::white());
    EXPECT_EQ(shapes[1].fill, Color::white(0.1));
    // Text index 2 is the first pill's label; drawing it in the panel background colour gives the
    // dark text on the white pill.
    EXPECT_EQ(texts(drawing)[2].color, AccessoryPanelStyle::background);
}

// Members are built in declaration order, and fonts, measurer and prompt each take a reference to
// a member declared before them, so reordering them would hand over unconstructed objects.
class AccessoryMessageTest : public ::testing::Test {
protected:
    // Returns the first visible message window among the top-level widgets, or nullptr; hidden
    // windows still awaiting deletion are skipped.
    AccessoryMessageWindow* shownWindow() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<AccessoryMessageWindow*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }

    // Runs pending deleteLater requests so that closed windows are destroyed before the next case
    // looks for one.
    static void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // sendEvent delivers synchronously, so the window has handled the key when this returns.
    static void press(QWidget& window, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }

    QtExecutor executor;
    CapturingLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
    QtLocationConsentPrompt prompt{QStringLiteral("Zelmor Prayer"), accessoryMessagePresenter(measurer, executor)};
};

TEST_F(AccessoryMessageTest, TheConsentQuestionIsShownWholeInTheSubstituteFont)
{
    // With real fonts the long question may widen the panel, so the width is only bounded, between
    // 360 and 480.
    const AccessoryDrawing drawing = layoutAccessoryMessage(consent, std::nullopt, measurer);
    // 40 is the two 20-point side insets; the title is wrapped again at that inner width to check
    // that its last line fits whole.
    const double inner = drawing.size.width - 40;
    const auto lines = wrapText(measurer, consent.text, AccessoryHeader::titleStyle, inner, 2);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(measurer.width(lines.back(), AccessoryHeader::titleStyle), inner) << "no line cut";
    EXPECT_GE(drawing.size.width, 360);
    EXPECT_LE(drawing.size.width, 480);
}

TEST_F(AccessoryMessageTest, TheConsentPromptAnswersByPillKeyOrClose)
{
    const struct {
        const char* name;
        std::function<void(AccessoryMessageWindow&)> act;
        bool allowed;
    } cases[] = {
        {"Allow", [](AccessoryMessageWindow& w) { click(w.canvas(), control(w.canvas().drawing(), {"button", 0})->frame); },
         true},
        {"Don't Allow",
         [](AccessoryMessageWindow& w) { click(w.canvas(), control(w.canvas().drawing(), {"button", 1})->frame); }, false},
        {"Return", [](AccessoryMessageWindow& w) { press(w, Qt::Key_Return); }, true},
        {"Escape", [](AccessoryMessageWindow& w) { press(w, Qt::Key_Escape); }, false},
        {"Closed", [](AccessoryMessageWindow& w) { w.close(); }, false},
    };
    // Each case asks afresh with the same prompt, so the prompt must show a new window after the
    // last one was answered and deleted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> answers;
        // The subscription lives only through this iteration of the loop.
        const Subscription question = prompt.ask([&](bool allowed) { answers.push_back(allowed); });
        AccessoryMessageWindow* window = shownWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Zelmor Prayer");
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(joinedText(window->canvas().drawing()),
                  consent.text + " " + *consent.informativeText + " ALLOW DON'T ALLOW");
        EXPECT_TRUE(answers.empty());
        // Return answers as the primary Allow does; Escape and closing the window answer as Don't
        // Allow.
        c.act(*window);
        // A second delivery of the same answer would also fail this check.
        EXPECT_EQ(answers, std::vector<bool>{c.allowed}) << "answered once";
        deleteClosedWindows();
        EXPECT_EQ(shownWindow(), nullptr);
    }
}

TEST_F(AccessoryMessageTest, ADroppedQuestionClosesUnansweredAndLosingTheFocusKeepsIt)
{
    int answers = 0;
    {
        // Dropping this subscription at the end of the block is what closes the window.
        const Subscription question = prompt.ask([&](bool) { ++answers; });
        ASSERT_NE(shownWindow(), nullptr);
        // The window losing activation, processed through the event loop, must not close a
        // question that still waits.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(shownWindow(), &deactivate);
        QCoreApplication::processEvents();
        EXPECT_NE(shownWindow(), nullptr) << "a question waits for its answer";
    }
    deleteClosedWindows();
    EXPECT_EQ(shownWindow(), nullptr);
    // Dropping the question never calls the callback, unlike the Closed case above, which answers
    // false.
    EXPECT_EQ(answers, 0);
}

TEST_F(AccessoryMessageTest, TheUpdateErrorInTheAccessoryLookEndsWithItsButtonOrCancel)
{
    // The update driver uses the same presenter, so its error appears as an accessory message
    // window.
    QtUpdateWindow driver(QStringLiteral("Zelmor Prayer"), accessoryMessagePresenter(measurer, executor));
    auto task = spawn(executor, driver.showUpdaterError(UpdaterError(UpdaterError::feedFailed, "The feed could not be read.")));
    // showUpdaterError runs as a task on the executor, so the window appears only once the event
    // loop has run it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return shownWindow() != nullptr; }, 10'000));
    AccessoryMessageWindow* window = shownWindow();
    // The header, the error's own text and the single OK pill, in drawing order.
    EXPECT_EQ(joinedText(window->canvas().drawing()), "The update check failed. The feed could not be read. OK");
    EXPECT_TRUE(window->property(QtUpdateWindow::updateWindowProperty).toBool()) << "one of the update windows";
    // The task stays pending until the window is answered.
    EXPECT_FALSE(task.isDone());
    click(window->canvas(), control(window->canvas().drawing(), {"button", 0})->frame);
    ASSERT_TRUE(testing::processEventsUntil([&] { return task.isDone(); }, 10'000));
    EXPECT_NO_THROW(task.result());
    deleteClosedWindows();

    auto cancelled = spawn(executor, driver.showUpdaterError(UpdaterError(UpdaterError::feedFailed, "The feed could not be read.")));
    ASSERT_TRUE(testing::processEventsUntil([&] { return shownWindow() != nullptr; }, 10'000));
    // Cancelling the task while its window is shown ends it with CancellationError and takes the
    // window away.
    cancelled.cancel();
    ASSERT_TRUE(testing::processEventsUntil([&] { return cancelled.isDone(); }, 10'000));
    EXPECT_THROW(cancelled.result(), CancellationError);
    deleteClosedWindows();
    EXPECT_EQ(shownWindow(), nullptr);
}

}  // namespace
}  // namespace zelmor
