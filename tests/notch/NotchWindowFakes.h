/*
 * Test doubles for the notch panel's model, screens, pointer, menus and window; each keeps what it
 * was told in public fields that a test can read or set. Every event source keeps its callbacks in
 * a Listeners. The helpers change, moveTo, press, openMenu and closeMenu update state at once and
 * post the notification on the shared Executor, so callbacks run only when the test runs that
 * executor. FakePanelModel instead changes its Observed state inside send. FakePanelWindow only
 * stores arguments and counts some calls, and nothing in it fires its own listeners.
 */
#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "notch/NotchPanelModel.h"
#include "notch/NotchPanelWindow.h"
#include "platform/desktop/MenuTracker.h"
#include "platform/desktop/PointerMonitor.h"
#include "platform/desktop/ScreenSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zelmor::paneltest {

// Callbacks registered through RAII subscriptions.
template <class... Args>
class Listeners {
public:
    // Ids come from an ever-growing counter, so an id is never reused after a removal. The
    // returned Subscription erases its id through a weak pointer, so one that outlives this
    // Listeners does nothing.
    Subscription add(std::function<void(Args...)> listener)
    {
        const auto id = next_++;
        map_->emplace(id, std::move(listener));
        return Subscription([weak = std::weak_ptr(map_), id] {
            if (auto map = weak.lock())
                map->erase(id);
        });
    }
    // Calls every listener now.
    void call(Args... args) const
    {
        // Iterating a copy lets a listener subscribe or unsubscribe mid-call. The contains check
        // skips any listener removed earlier in the same round, and one added during the round
        // first runs on the next call.
        const auto copy = *map_;
        for (const auto& [id, listener] : copy)
            if (map_->contains(id))
                listener(args...);
    }
    // Calls every listener on a later turn, as the platform's sources do.
    void post(Executor& executor, Args... args) const
    {
        // The map is captured weakly, so a Listeners destroyed before the executor runs the task
        // calls nothing. Which listeners run is decided when the task runs, not when it is posted.
        executor.post([weak = std::weak_ptr(map_), args...] {
            if (const auto map = weak.lock()) {
                const auto copy = *map;
                for (const auto& [id, listener] : copy)
                    if (map->contains(id))
                        listener(args...);
            }
        });
    }
    // Count of live subscriptions, which tests use to check that a monitor subscribed once or let
    // go.
    std::size_t size() const { return map_->size(); }

private:
    using Map = std::map<std::uint64_t, std::function<void(Args...)>>;
    std::shared_ptr<Map> map_ = std::make_shared<Map>();
    std::uint64_t next_ = 0;
};

// The model's state, and the events sent to it with the state changes the reducer makes for them.
class FakePanelModel final : public NotchPanelModel {
public:
    explicit FakePanelModel(Executor& executor, NotchState initial = NotchState::idle) : state(executor, initial) {}

    const Observed<NotchState>& panelState() const override { return state; }
    // Every event is recorded, even one that changes nothing; pairs of state and event not matched
    // below leave the state alone. For example, toggleDetail from expanded gives expandedDetail, a
    // second one returns to expanded, and from idle it does nothing.
    void send(NotchPanelEvent event) override
    {
        events.push_back(event);
        const NotchState now = state.get();
        switch (event) {
        case NotchPanelEvent::enterHover:
            if (now == NotchState::idle || now == NotchState::announcing || now == NotchState::stickyReminder)
                state.set(NotchState::hover);
            break;
        case NotchPanelEvent::exitHover:
            if (now == NotchState::hover)
                state.set(NotchState::idle);
            break;
        case NotchPanelEvent::collapse:
            state.set(NotchState::idle);
            break;
        case NotchPanelEvent::toggleDetail:
            if (now == NotchState::expanded)
                state.set(NotchState::expandedDetail);
            else if (now == NotchState::expandedDetail)
                state.set(NotchState::expanded);
            break;
        }
    }

    Observed<NotchState> state;
    std::vector<NotchPanelEvent> events;
};

class FakeScreenSource final : public ScreenSource {
public:
    explicit FakeScreenSource(Executor& executor) : executor_(executor) {}

    std::vector<ScreenDescription> screens() const override { return list; }
    std::optional<ScreenDescription> mainScreen() const override
    {
        if (list.empty())
            return std::nullopt;
        // at throws std::out_of_range when mainIndex is past the end of list.
        return list.at(mainIndex);
    }
    Subscription observeChanges(std::function<void()> changed) override { return listeners.add(std::move(changed)); }

    // Replaces the screens and announces the change on a later turn.
    void change(std::vector<ScreenDescription> screens)
    {
        // The list is replaced first, so screens() already returns the new one before the posted
        // notification runs.
        list = std::move(screens);
        listeners.post(executor_);
    }

    std::vector<ScreenDescription> list;
    std::size_t mainIndex = 0;
    Listeners<> listeners;

private:
    Executor& executor_;
};

class FakePointerMonitor final : public PointerMonitor {
public:
    explicit FakePointerMonitor(Executor& executor) : executor_(executor) {}

    Point position() const override { return at; }
    Subscription observeMoves(std::function<void()> moved) override { return moves.add(std::move(moved)); }
    Subscription observePresses(std::function<void()> pressed) override { return presses.add(std::move(pressed)); }
    std::uint32_t lastPressTime() const override { return pressTime; }

    void moveTo(Point point)
    {
        at = point;
        moves.post(executor_);
    }
    void press()
    {
        // Each press gets a distinct, increasing time: 1 for the first, then 2, and so on.
        ++pressTime;
        presses.post(executor_);
    }

    Point at{0, 600};
    std::uint32_t pressTime = 0;
    Listeners<> moves;
    Listeners<> presses;

private:
    Executor& executor_;
};

class FakeMenuTracker final : public MenuTracker {
public:
    explicit FakeMenuTracker(Executor& executor) : executor_(executor) {}

    int depth() const override { return open; }
    Subscription observeDepth(std::function<void()> changed) override { return listeners.add(std::move(changed)); }

    void openMenu() { setOpen(open + 1); }
    void closeMenu() { setOpen(open - 1); }

    int open = 0;
    Listeners<> listeners;

private:
    void setOpen(int count)
    {
        open = count;
        listeners.post(executor_);
    }

    Executor& executor_;
};

// A window that keeps what it was told.
class FakePanelWindow final : public NotchPanelWindow {
public:
    FakePanelWindow(const Rect& frame, const NotchGeometry& geometry) : frame(frame), geometry(geometry) {}

    void setFrame(const Rect& rect) override { frame = rect; }
    void setActiveArea(const Rect& area) override { activeArea = area; }
    void setGeometry(const NotchGeometry& value) override { geometry = value; }
    bool ignoresMouseEvents() const override { return ignoresMouse; }
    void setIgnoresMouseEvents(bool ignores) override
    {
        ignoresMouse = ignores;
        // Counted apart from the value, so a test can tell a repeated write of the same flag from
        // no write at all.
        ++ignoreWrites;
    }
    void setAsksForTyping(bool asks) override { asksForTyping = asks; }
    // keyboardHeld latches: once input has been accepted it stays true, even after accepts goes
    // back to false.
    void setAcceptsKeyboardInput(bool accepts) override
    {
        acceptsKeyboard = accepts;
        if (accepts)
            keyboardHeld = true;
    }
    bool holdsKeyboard() const override { return keyboardHeld; }
    void clearKeyboardFocus() override { ++focusClears; }
    void pressedElsewhere(std::uint32_t time) override { pressesElsewhere.push_back(time); }
    void showInFront() override { shown = true; }
    // Writes through the shared flag, so a test holding a copy of closed sees the close even after
    // the window is destroyed.
    void close() override { *closed = true; }
    void setLevel(WindowLevel value) override { level = value; }
    Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) override
    {
        return scrolls.add(std::move(scrolled));
    }
    // A window on XWayland reports that it does not see presses outside itself.
    bool seesOutsidePresses() const override { return !xwayland; }
    Subscription observeFocusLoss(std::function<void()> lost) override { return focusLosses.add(std::move(lost)); }
    Subscription observeEscape(std::function<void()> pressed) override { return escapes.add(std::move(pressed)); }
    Subscription observePointerCrossings(std::function<void(bool)> crossed) override
    {
        return crossings.add(std::move(crossed));
    }
    Point displacement() const override { return displaced; }

    Rect frame;
    Rect activeArea;
    NotchGeometry geometry;
    bool ignoresMouse = false;
    int ignoreWrites = 0;
    bool acceptsKeyboard = false;
    bool asksForTyping = false;
    bool keyboardHeld = false;
    int focusClears = 0;
    std::vector<std::uint32_t> pressesElsewhere;  // their times
    bool shown = false;
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);  // outlives the window
    WindowLevel level = WindowLevel::status;
    Listeners<const ScrollEvent&> scrolls;
    bool xwayland = false;  // presses elsewhere never reach the pointer monitor
    Listeners<> focusLosses;
    Listeners<> escapes;
    Listeners<bool> crossings;
    Point displaced;  // where a window manager put it, from where it asked
};

}  // namespace zelmor::paneltest
