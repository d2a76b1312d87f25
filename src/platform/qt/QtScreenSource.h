#pragma once

#include "async/Executor.h"
#include "async/Listeners.h"
#include "async/OncePerTurn.h"
#include "platform/desktop/ScreenSource.h"

#include <QObject>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

class QScreen;

namespace zelmor {

class X11BarWatch;

// The screens of QGuiApplication, each with its work area: on X11 the one the desktop publishes for
// that monitor, else what its bars leave of it, else the one published over all monitors within it
// (x11MonitorWorkArea); elsewhere Qt's available geometry. Linux screens have no camera housing: no
// inset, no areas.
// A change (a screen added or removed, the primary one changed, a geometry or a work area
// changed, a bar come, gone or reserving other edges) reaches every listener one turn later; news
// that leaves every screen as it was described (a switch of workspace, a work area published
// anew alike) reaches none.
class QtScreenSource final : public ScreenSource {
public:
    explicit QtScreenSource(Executor& executor);
    ~QtScreenSource() override;

    std::vector<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;
    [[nodiscard]] Subscription observeChanges(std::function<void()> changed) override;

    static ScreenDescription describe(const QScreen& screen);
    // Where windows of their own go on `screen`, in Qt's logical pixels: what Qt's available
    // geometry should be, and is not wherever there are two monitors.
    static QRect workArea(const QScreen& screen);

private:
    // What listeners were last told of: the screens and which one is primary.
    struct Described {
        std::vector<ScreenDescription> screens;
        std::string primary;
        bool operator==(const Described&) const = default;
    };

    void watch(QScreen* screen);
    Described described() const;
    void announceIfChanged();

    QObject context_;  // owns the signal connections
    Listeners<> listeners_;
    OncePerTurn announcement_;  // the changes of a turn are one report
    std::unique_ptr<X11BarWatch> bars_;  // what describe() reads, with no round trip
    Described announced_;
};

}  // namespace zelmor
