#include "platform/qt/QtLocationConsentPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zelmor {
namespace {

// Widgets need one QApplication for the whole program.
class WidgetsEnvironment final : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, nullptr); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 0;
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const environment = testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

QMessageBox* openQuestion()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

QAbstractButton* button(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* candidate : box.buttons())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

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
        QMessageBox* box = openQuestion();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Allow \u201CZelmor Prayer\u201D to use your location?"));
        EXPECT_FALSE(answer);

        ASSERT_NE(button(*box, c.press), nullptr);
        button(*box, c.press)->click();
        EXPECT_EQ(answer, c.allowed);
        deleteClosedWindows();
        EXPECT_EQ(openQuestion(), nullptr);
    }
}

TEST(QtLocationConsentPromptTest, ClosingTheQuestionWithoutAChoiceIsDontAllow)
{
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    std::optional<bool> answer;
    const Subscription question = prompt.ask([&](bool allowed) { answer = allowed; });
    ASSERT_NE(openQuestion(), nullptr);
    openQuestion()->close();
    EXPECT_EQ(answer, false);
    deleteClosedWindows();
}

TEST(QtLocationConsentPromptTest, ASubscriptionDroppedClosesTheQuestionUnanswered)
{
    QtLocationConsentPrompt prompt(QStringLiteral("Zelmor Prayer"));
    int answers = 0;
    {
        const Subscription question = prompt.ask([&](bool) { ++answers; });
        ASSERT_NE(openQuestion(), nullptr);
    }
    EXPECT_EQ(openQuestion(), nullptr);
    deleteClosedWindows();
    EXPECT_EQ(answers, 0);

    // Dropped after the answer: nothing more happens.
    {
        const Subscription question = prompt.ask([&](bool) { ++answers; });
        button(*openQuestion(), QStringLiteral("Allow"))->click();
        deleteClosedWindows();
    }
    EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace zelmor
