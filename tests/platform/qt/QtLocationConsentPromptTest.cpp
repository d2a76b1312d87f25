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
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        std::optional<bool> answer;
        const Subscription question = prompt.ask([&](bool allowed) { answer = allowed; });
        QMessageBox* box = testing::visibleMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Allow \u201CZelmor Prayer\u201D to use your location?"));
        EXPECT_FALSE(answer);

        ASSERT_NE(testing::messageBoxButton(*box, c.press), nullptr);
        testing::messageBoxButton(*box, c.press)->click();
        EXPECT_EQ(answer, c.allowed);
        deleteClosedWindows();
        EXPECT_EQ(testing::visibleMessageBox(), nullptr);
    }
}

TEST(QtLocationConsentPromptTest, ClosingTheQuestionWithoutAChoiceIsDontAllow)
{
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    std::optional<bool> answer;
    const Subscription question = prompt.ask([&](bool allowed) { answer = allowed; });
    ASSERT_NE(testing::visibleMessageBox(), nullptr);
    testing::visibleMessageBox()->close();
    EXPECT_EQ(answer, false);
    deleteClosedWindows();
}

TEST(QtLocationConsentPromptTest, ASubscriptionDroppedClosesTheQuestionUnanswered)
{
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    int answers = 0;
    {
        const Subscription question = prompt.ask([&](bool) { ++answers; });
        ASSERT_NE(testing::visibleMessageBox(), nullptr);
    }
    EXPECT_EQ(testing::visibleMessageBox(), nullptr);
    deleteClosedWindows();
    EXPECT_EQ(answers, 0);

    // Dropped after the answer: nothing more happens.
    {
        const Subscription question = prompt.ask([&](bool) { ++answers; });
        testing::messageBoxButton(*testing::visibleMessageBox(), QStringLiteral("Allow"))->click();
        deleteClosedWindows();
    }
    EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace zelmor
