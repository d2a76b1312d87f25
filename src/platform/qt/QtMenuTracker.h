#pragma once

#include "async/Executor.h"
#include "async/Listeners.h"
#include "async/OncePerTurn.h"
#include "platform/desktop/MenuTracker.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QMenu;

namespace zelmor {

// The application's shown QMenus, from an application-wide event filter. A menu destroyed while
// shown stops counting, so it can never hold the depth up. The changes of a turn are one report.
// Each menu's X window is marked a pop-up menu as it shows, which Qt leaves undone.
class QtMenuTracker final : public QObject, public MenuTracker {
public:
    explicit QtMenuTracker(Executor& executor);
    ~QtMenuTracker() override;

    int depth() const override;
    [[nodiscard]] Subscription observeDepth(std::function<void()> changed) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void announceChange() { announcement_.request(); }

    std::vector<QPointer<QMenu>> shown_;
    Listeners<> listeners_;
    OncePerTurn announcement_;
};

}  // namespace zelmor
