#pragma once

#include "async/Executor.h"
#include "notch/ScrollEvent.h"
#include "panels/PopoverWindow.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>

namespace zelmor {

// The tray's popover on X11: a frameless tool window above the others, 375 x 321, black, placed
// by the tray item's anchor on that anchor's screen. Its show and hide are the popover's
// didShow and didClose. It sees the window's wheel events before its content. Main thread only.
class QtPopoverWindow final : public QWidget, public PopoverWindow {
public:
    explicit QtPopoverWindow(Executor& executor);
    ~QtPopoverWindow() override;

    // The content fills the window; the window owns it.
    void setContent(QWidget* content);

    void show(const Rect& anchor) override;
    void close() override;
    bool isShown() const override;
    void activate() override;
    bool contains(Point point) const override;
    [[nodiscard]] Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleWheel(const class QWheelEvent& event);

    Executor& executor_;
    QWidget* content_ = nullptr;
    ScrollGestureStart gestureStart_;
    // Shared with the subscriptions, which may outlive the window.
    std::shared_ptr<std::map<std::uint64_t, std::function<void(const ScrollEvent&)>>> scrollObservers_;
    std::uint64_t nextObserver_ = 0;
};

}  // namespace zelmor
