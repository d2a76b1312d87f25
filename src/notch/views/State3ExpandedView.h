#pragma once

#include "CrossFadingText.h"
#include "PlacedText.h"
#include "PrayerImage.h"
#include "QtTextMeasurer.h"
#include "State3ExpandedPage.h"
#include "notch/Animator.h"
#include "notch/NotchViewModel.h"
#include "platform/Haptics.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace zelmor {

// What the first page shows, read from the model and the snapshot.
struct State3PageInput {
    std::optional<PrayerInfo::Kind> displayCurrentKind;
    std::string subtitle;
    // Set while a sticky reminder asks "I prayed" for this prayer.
    std::optional<PrayerInfo::Kind> prayedButtonPrayer;
    PrayerInfo::Kind transitionKind = PrayerInfo::Kind::fajr;
    double imageScale = 1;  // 1.02 while the pointer is over the artwork
};

struct State3PageLayout {
    PlacedText headline;
    PlacedText subtitle;
    std::optional<Rect> prayedButton;  // the capsule, white rim, black inside
    PlacedText prayedLabel;
    Rect artworkSlot;                  // the 150 x 150 square at the trailing edge
    Rect artworkDrawn;                 // the slot scaled about its centre
    std::optional<PrayerImageConfiguration> artwork;  // none: a clear square that reacts to nothing
    double height = 0;
};

namespace State3Measures {
inline constexpr TextStyle headlineStyle{FontName::favoritBook, 24, -0.5};
inline constexpr TextStyle subtitleStyle{FontName::favoritBook, 16, -0.5};
inline constexpr TextStyle prayedStyle{FontName::favoritRegular, 11, -0.22};
inline constexpr double artworkCornerRadius = 14;
inline constexpr double artworkZoom = 1.3;
}  // namespace State3Measures

State3PageLayout layoutState3Page(const State3PageInput& input, double width, const TextMeasurer& measurer);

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
