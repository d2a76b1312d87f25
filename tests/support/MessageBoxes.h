#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace zelmor::testing {

// The message box on screen, or null.
inline QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// The box's button labelled `text` (its mnemonic ampersand ignored), or null.
inline QAbstractButton* messageBoxButton(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* candidate : box.buttons())
        if (candidate->text().remove('&') == text)
            return candidate;
    return nullptr;
}

}  // namespace zelmor::testing
