#pragma once

#include "CrossFadingText.h"
#include "PlacedText.h"
#include "PrayerImage.h"
#include "QtTextMeasurer.h"
#include "State3ExpandedPage.h"
#include "State3PageLayout.h"
#include "notch/Animator.h"
#include "notch/NotchViewModel.h"
#include "platform/desktop/Haptics.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace zelmor {

// The expanded panel's first page: the current prayer, the countdown line, "I prayed" during a
// sticky reminder, and the artwork that plays its transition on opening, on a prayer change and
// when clicked. Its state lives as long as the widget.
class State3ExpandedView final : public QWidget {
public:
    State3ExpandedView(NotchViewModel& model, const PrayerTimelineValues& timeline, const QtTextMeasurer& measurer,
                       const PrayerArtwork& artwork, Haptics& haptics, Executor& executor, QWidget* parent = nullptr);

    void setTimeline(const PrayerTimelineValues& timeline);
    const State3ExpandedPage& page() const { return page_; }
    PrayerImage& artwork() { return *image_; }
    State3PageLayout currentLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    State3PageInput input() const;
    void stateChanged(NotchState newState);
    void modelChanged(bool resolvingChanged);
    void handleImageHover(bool hovering);
    void sync();

    NotchViewModel& model_;
    const QtTextMeasurer& measurer_;
    Haptics& haptics_;
    Animator animator_;
    PrayerTimelineValues timeline_;
    State3ExpandedPage page_;
    NotchState lastState_;
    AnimatedValue imageScale_{1};
    CrossFadingText subtitle_;
    PrayerImage* image_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace zelmor
