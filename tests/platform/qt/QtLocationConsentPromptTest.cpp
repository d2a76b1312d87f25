/*
 * Checks QtLocationConsentPrompt through the QMessageBox it shows. The button pressed, or the box
 * closed with no choice, becomes the answer passed to the callback given to ask. The Subscription
 * that ask returns takes the question away. One test gives the prompt its own presenter instead,
 * so the QtMessage it would show can be read and the chosen button index driven directly. Closed
 * boxes are deleted by flushing deferred deletes before the next step looks for a visible box.
 */
#include "platform/qt/QtLocationConsentPrompt.h"
#include "support/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zelmor {
namespace {

// Runs pending deleteLater calls now, so a box closed in one step no longer counts as visible or
// lingers into the next case.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(QtLocationConsentPromptTest, TheUsersChoiceIsTheAnswer)
{
    const struct {
        const char* press;
        bool allowed;
    } cases[] = {{"Allow", true}, {"Don't Allow", false}};
    // One prompt serves both cases, so each ask must leave no box behind for the next.
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        std::optional<bool> answer;
        // question must stay alive until the click: dropping it earlier closes the box unanswered,
        // as the last test shows.
        const Subscription question = prompt.ask([&](bool allowed) { answer = allowed; });
        QMessageBox* box = testing::visibleMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Allow \u201CZelmor Prayer\u201D to use your location?"));
        // Nothing is answered until a button is pressed.
        EXPECT_FALSE(answer);

        ASSERT_NE(testing::messageBoxButton(*box, c.press), nullptr);
        testing::messageBoxButton(*box, c.press)->click();
        EXPECT_EQ(answer, c.allowed);
        deleteClosedWindows();
        EXPECT_EQ(testing::visibleMessageBox(), nullptr);
    }
}

TEST(QtLocationConsentPromptTest, TheGivenPresenterShowsTheQuestionAndItsAnswerIsTheChoice)
{
    std::vector<QtMessage> shown;
    std::function<void(int)> answer;
    int dropped = 0;
    // The presenter keeps each message and the answered callback, which takes a button index. The
    // Subscription it returns counts how often the prompt lets a window go.
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"), [&](const QtMessage& message, auto answered) {
        shown.push_back(message);
        answer = std::move(answered);
        return Subscription([&] { ++dropped; });
    });
    // Index 0 is Allow and 1 is Don't Allow, matching the order of message.buttons checked below.
    for (const auto& [button, allowed] : {std::pair{0, true}, std::pair{1, false}}) {
        std::optional<bool> result;
        const Subscription question = prompt.ask([&](bool choice) { result = choice; });
        ASSERT_FALSE(shown.empty());
        const QtMessage& message = shown.back();
        EXPECT_EQ(message.title, "Zelmor Prayer");
        EXPECT_EQ(message.text, QStringLiteral("Allow \u201CZelmor Prayer\u201D to use your location?"));
        EXPECT_EQ(message.informativeText, "Prayer times are calculated for where you are.");
        EXPECT_EQ(message.buttons, (QStringList{"Allow", "Don't Allow"}));
        EXPECT_EQ(message.escapeButton, 1) << "closing it is Don't Allow";
        answer(button);
        EXPECT_EQ(result, allowed);
    }
    // Each iteration drops its question Subscription after answering, so both answered questions
    // still count once each.
    EXPECT_EQ(dropped, 2) << "the question's window goes with its subscription";
}

TEST(QtLocationConsentPromptTest, ClosingTheQuestionWithoutAChoiceIsDontAllow)
{
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    std::optional<bool> answer;
    const Subscription question = prompt.ask([&](bool allowed) { answer = allowed; });
    ASSERT_NE(testing::visibleMessageBox(), nullptr);
    // No button is pressed here, yet an answer must still come, and it must be false.
    testing::visibleMessageBox()->close();
    EXPECT_EQ(answer, false);
    deleteClosedWindows();
}

TEST(QtLocationConsentPromptTest, ASubscriptionDroppedClosesTheQuestionUnanswered)
{
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    int answers = 0;
    {
        // Leaving this scope drops the Subscription before any button is pressed, so the box must
        // be gone and the callback never called.
        const Subscription question = prompt.ask([&](bool) { ++answers; });
        ASSERT_NE(testing::visibleMessageBox(), nullptr);
    }
    EXPECT_EQ(testing::visibleMessageBox(), nullptr);
    deleteClosedWindows();
    EXPECT_EQ(answers, 0);

    // Dropped after the answer: nothing more happens.
    {
        // The answer comes first and the Subscription drops after, so the count rises by one only.
        const Subscription question = prompt.ask([&](bool) { ++answers; });
        testing::messageBoxButton(*testing::visibleMessageBox(), QStringLiteral("Allow"))->click();
        deleteClosedWindows();
    }
    EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace zelmor
