#pragma once

#include <QObject>

#include <functional>
#include <set>

namespace zelmor {

// Tells when a key of the application's windows goes up, or repeats, that went down while the
// keyboard was elsewhere: the keyboard was taken from the application and given back without a
// word of it. Under XWayland a desktop's pop-up does that (GNOME Shell's calendar opened from its
// bar holds the keyboard while the X focus stays ours; closed with Escape, only the release
// reaches us). Watches every window of the application while it lives. Main thread only.
class KeyboardReturnWatch final : public QObject {
public:
    // `returned` is called from the event's delivery, once per key.
    explicit KeyboardReturnWatch(std::function<void()> returned);
    ~KeyboardReturnWatch() override;
    KeyboardReturnWatch(const KeyboardReturnWatch&) = delete;
    KeyboardReturnWatch& operator=(const KeyboardReturnWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> returned_;
    std::set<quint32> down_;  // native scan codes the application saw go down
};

}  // namespace zelmor
