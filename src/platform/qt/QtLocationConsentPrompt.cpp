/*
 * Puts the location consent question to the user through the injected presenter and turns the
 * chosen button's index into a yes or no.
 */
#include "platform/qt/QtLocationConsentPrompt.h"

namespace zelmor {

QtLocationConsentPrompt::QtLocationConsentPrompt(QString applicationName, QtMessagePresenter present)
    : applicationName_(std::move(applicationName)), present_(std::move(present))
{
}

Subscription QtLocationConsentPrompt::ask(std::function<void(bool allowed)> answer)
{
    // These index the buttons list below: "Allow" is first and so also the default, and Escape
    // answers dontAllow, so only a click on "Allow" gives true.
    constexpr int allow = 0;
    constexpr int dontAllow = 1;
    return present_(
        {
            .icon = QMessageBox::Question,
            .title = applicationName_,
            .text = QStringLiteral("Allow \u201C%1\u201D to use your location?").arg(applicationName_),
            .informativeText = QStringLiteral("Prayer times are calculated for where you are."),
            .buttons = {QStringLiteral("Allow"), QStringLiteral("Don't Allow")},
            .escapeButton = dontAllow,
        },
        [answer = std::move(answer)](int button) { answer(button == allow); });
}

}  // namespace zelmor
