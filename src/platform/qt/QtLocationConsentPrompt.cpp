#include "platform/qt/QtLocationConsentPrompt.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace zelmor {

QtLocationConsentPrompt::QtLocationConsentPrompt(QString applicationName)
    : applicationName_(std::move(applicationName))
{
}

Subscription QtLocationConsentPrompt::ask(std::function<void(bool allowed)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, applicationName_,
                                QStringLiteral("Allow \u201C%1\u201D to use your location?").arg(applicationName_));
    box->setInformativeText(QStringLiteral("Prayer times are calculated for where you are."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole));
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, allow, answer = std::move(answer)] { answer(box->clickedButton() == allow); });
    box->open();
    return Subscription([open = QPointer<QMessageBox>(box)] {
        if (!open)
            return;
        // Disconnected first, so that closing it is not taken for an answer.
        QObject::disconnect(open, &QMessageBox::finished, nullptr, nullptr);
        open->close();
    });
}

}  // namespace zelmor
