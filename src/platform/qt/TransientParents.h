#pragma once

#include <QObject>

class QWindow;

namespace zelmor {

// Names, for each dialog and pop-up of the application as it shows, a transient parent its window
// manager can use (a shown window of ours that it manages), or none. A dialog is transient for the
// window it names when that one is usable, else for our shown dock (the notch window, above which
// window managers keep its transients), else for none: Qt would name its unmapped group leader,
// which marco logs as invalid, so such a dialog shows as an ordinary window of the dialog's type
// for Qt, which names none. A pop-up is transient for the nearest window in its chain of parents
// that the window manager manages: Qt names a submenu's menu, which muffin logs as bypassing it.
// Main thread only; from construction on, for the windows shown while it lives.
class TransientParents final : public QObject {
public:
    TransientParents();
    ~TransientParents() override;
    TransientParents(const TransientParents&) = delete;
    TransientParents& operator=(const TransientParents&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zelmor
