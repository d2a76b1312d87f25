#pragma once

#include "async/Executor.h"
#include "async/OncePerTurn.h"
#include "platform/MenuTracker.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QMenu;

namespace zelmor {

// The application's shown QMenus, from an application-wide event filter. A menu destroyed while
// shown stops counting, so it can never hold the depth up. The changes of a turn are one report.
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
    void callListeners();

    std::vector<QPointer<QMenu>> shown_;
    // Shared with the subscriptions, which may outlive the tracker.
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> listeners_;
    std::uint64_t nextListener_ = 0;
    OncePerTurn announcement_;
};

}  // namespace zelmor
