#pragma once

#include "notch/PrayerTimelineValues.h"

#include <QWidget>

#include <memory>

namespace zelmor {

// A view the notch root view hosts inside its shape; it takes each fresh timeline snapshot.
class PanelContentView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setTimeline(const PrayerTimelineValues& timeline) = 0;
};

// Makes the views of the panels that the root view shows (the panels implement it; the
// composition root hands it over). Main thread only.
class PanelContentFactory {
public:
    virtual ~PanelContentFactory() = default;

    // A new expanded panel content for one reveal: 375 wide, its content `topPadding` below its
    // top, its hover flag off. The root view destroys it when its removal ends.
    virtual std::unique_ptr<PanelContentView> makeExpandedContent(double topPadding) = 0;
    // A new onboarding view for one run of onboarding, its content `topPadding` below its top.
    // The root view destroys it once it has faded out.
    virtual std::unique_ptr<PanelContentView> makeOnboardingView(double topPadding) = 0;
};

}  // namespace zelmor
