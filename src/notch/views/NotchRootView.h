#pragma once

#include "CrossFadingText.h"
#include "NotchPillPresentationState.h"
#include "NotchRootReveal.h"
#include "PanelContentFactory.h"
#include "PrayerArtwork.h"
#include "QtTextMeasurer.h"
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
// view fade in and out. A tap on the collapsed shape expands it. Main thread only; a new one is
// built after every display change.
class NotchRootView final : public QWidget {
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
    PanelContentView* expandedContent() const { return content_.get(); }
    PanelContentView* onboardingView() const { return onboarding_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void stateChanged(NotchState newState);
    void timelineChanged(const PrayerTimelineValues& values);
    void contentVisibilityChanged(bool visible, std::optional<EaseCurve> curve);
    void frame();
    void placeChildren();
    void refreshHoverText();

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
    std::unique_ptr<PanelContentView> onboarding_;
    std::unique_ptr<PanelContentView> content_;
    std::unique_ptr<PanelContentView> leaving_;  // the content on its way out
    Subscription stateWatch_;
    Subscription updateWatch_;
    std::unique_ptr<PrayerTimelineReader> reader_;
};

}  // namespace zelmor
