#pragma once

#include "async/Executor.h"
#include "platform/ScreenSource.h"

#include <QObject>

#include <cstdint>
#include <map>

class QScreen;

namespace zelmor {

// The screens of QGuiApplication. Linux screens have no camera housing: no inset, no areas.
// A change (a screen added or removed, the primary one changed, a geometry changed) reaches
// every listener one turn later.
class QtScreenSource final : public ScreenSource {
public:
    explicit QtScreenSource(Executor& executor);
    ~QtScreenSource() override;

    std::vector<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;
    [[nodiscard]] Subscription observeChanges(std::function<void()> changed) override;

    static ScreenDescription describe(const QScreen& screen);

private:
    void watch(QScreen* screen);
    void announceChange();

    Executor& executor_;
    QObject context_;  // owns the signal connections
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> listeners_;
    std::uint64_t nextListener_ = 0;
};

}  // namespace zelmor
