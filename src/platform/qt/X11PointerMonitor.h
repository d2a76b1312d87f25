#pragma once

#include "async/Executor.h"
#include "async/Listeners.h"
#include "async/OncePerTurn.h"
#include "platform/desktop/PointerMonitor.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

// The pointer over the whole X11 desktop, from XInput 2 raw motion and raw button events selected
// on the root window over Qt's own connection. Raw events only observe: every move and click
// still reaches its window, and nothing runs while the mouse rests (no polling). Each kind is
// selected only while someone observes it, so that moves and clicks elsewhere on the desktop do
// not wake the application for nothing. The position is Qt's cursor position, read at most once
// per turn. A press is a left or right button going down.
class X11PointerMonitor final : public PointerMonitor, private QAbstractNativeEventFilter {
public:
    // Null when the application does not run on X11 or the server lacks XInput 2.2.
    static std::unique_ptr<X11PointerMonitor> create(Executor& executor);
    ~X11PointerMonitor() override;
    X11PointerMonitor(const X11PointerMonitor&) = delete;
    X11PointerMonitor& operator=(const X11PointerMonitor&) = delete;

    Point position() const override;
    [[nodiscard]] Subscription observeMoves(std::function<void()> moved) override;
    [[nodiscard]] Subscription observePresses(std::function<void()> pressed) override;
    std::uint32_t lastPressTime() const override { return pressTime_; }

private:
    struct Connection;

    struct PointerListeners {
        Listeners<> moves;
        Listeners<> presses;
        std::function<void()> changed;  // empty once the monitor is gone
    };

    X11PointerMonitor(Executor& executor, std::unique_ptr<Connection> connection);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    Subscription observe(Listeners<> PointerListeners::*kind, std::function<void()> listener);
    void selectObservedEvents();
    void report();

    std::unique_ptr<Connection> connection_;
    // A report under way holds them: a listener may end the monitor itself. Subscriptions, which
    // may outlive the monitor, hold them weakly.
    std::shared_ptr<PointerListeners> listeners_ = std::make_shared<PointerListeners>();
    std::uint32_t selectedEvents_ = 0;  // the raw event mask the server has for us now
    bool moved_ = false;
    bool pressed_ = false;
    std::uint32_t pressTime_ = 0;
    // Every raw event of a turn is one report on the next, so a fast mouse costs one reading a turn.
    OncePerTurn report_;
    mutable std::optional<Point> position_;  // this turn's reading
    mutable OncePerTurn forgetPosition_;
};

}  // namespace zelmor
