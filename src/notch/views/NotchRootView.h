#pragma once

#include "CornerRadii.h"
#include "CrossFadingText.h"
#include "NotchPillPresentationState.h"
#include "NotchRootReveal.h"
#include "PanelContentFactory.h"
#include "PrayerArtwork.h"
#include "QtTextMeasurer.h"
#include "ShapedView.h"
#include "async/Listeners.h"
#include "notch/Animator.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchViewModel.h"
#include "notch/PrayerTimelineReader.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace zelmor {

// The notch panel's one view: a black shape hanging from the top centre of the transparent
// 375 x 352 panel that morphs between the pill around the notch and the expanded panel. Its
// size follows the model's state under the expand or collapse spring, its corner radii switch at
// once; inside it the pill, the expanded content (made anew on every reveal) and the onboarding
// view (made when onboarding starts, gone once it has faded out) fade in and out. A tap on the
// collapsed shape expands it. It draws nothing outside the shape, which its window takes as its
// own outline. A frame that only cross-fades the pill's second line repaints that line alone.
// Views that are hidden get no timeline. Main thread only; a new one is built after every display
// change.
class NotchRootView final : public QWidget, public ShapedView {
public:
    struct Services {
        Executor& executor;
        const WallClock& wallClock;
        const QtTextMeasurer& measurer;
        const PrayerArtwork& artwork;
        PanelContentFactory& panels;
    };

    NotchRootView(NotchViewModel& model, const NotchGeometry& geometry, const Services& services,
                  QWidget* parent = nullptr);
    ~NotchRootView() override;

    // The shape's frame in the view at this moment.
    Rect shapeRect() const;
    QPainterPath outline() const override;
    bool isOutlineMoving() const override;
    [[nodiscard]] Subscription observeOutline(std::function<void()> changed) override;
    PanelContentView* expandedContent() const { return content_.get(); }
    // Null unless onboarding shows or fades out.
    PanelContentView* onboardingView() const { return onboarding_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What the shape looks like at one moment, and whether it is still on its way.
    struct OutlineState {
        Rect rect;
        CornerRadii radii;
        bool moving = false;
        friend bool operator==(const OutlineState&, const OutlineState&) = default;
    };

    OutlineState outlineState() const;
    void noteOutline();
    bool childrenAtRest(double now) const;
    QRect hoverTextArea() const;
    bool isOnboardingShown() const;
    void makeOnboarding();
    void removeHiddenOnboarding();
    void stateChanged(NotchState newState);
    void timelineChanged(const PrayerTimelineValues& values);
    void contentVisibilityChanged(bool visible, std::optional<EaseCurve> curve);
    void removeLeavingContent();
    void frame();
    void placeChildren();
    bool refreshHoverText();

    NotchViewModel& model_;
    Size notchSize_;
    bool hasPhysicalNotch_;
    Services services_;
    Animator animator_;
    NotchPillPresentationState pill_;
    NotchRootReveal reveal_;
    NotchState state_;
    AnimatedValue expansion_;          // 0 the pill's size, 1 the panel's
    AnimatedValue onboardingOpacity_;
    AnimatedValue contentOpacity_;
    AnimatedValue leavingOpacity_;
    AnimatedValue leavingOffset_;
    PrayerTimelineValues values_;
    CrossFadingText hoverText_;
    // Holds the views below and clips them to the shape. The views carry no mask of their own: Qt
    // draws a faded widget's mask at the origin of its bounds, so a fading view would slide by
    // the shape's inset as the shape grows.
    QWidget* clip_;
    std::unique_ptr<PanelContentView> onboarding_;  // while onboarding shows or fades
    std::unique_ptr<PanelContentView> content_;
    std::unique_ptr<PanelContentView> leaving_;  // the content on its way out
    Subscription stateWatch_;
    Subscription updateWatch_;
    std::unique_ptr<PrayerTimelineReader> reader_;
    Listeners<> outlineListeners_;
    OutlineState notedOutline_;
    // What the last full frame drew: a frame that would draw the same shape, pill and children
    // again only repaints the second line.
    NotchPillProgress drawnPillProgress_;
    bool childrenPlacedAtRest_ = false;
    std::optional<QRect> band_;  // where the second line's cross-fade repaints, while the rest stands
    std::optional<Rect> placedShape_;  // the shape the holder's mask was cut to
    CornerRadii placedRadii_;
};

}  // namespace zelmor
