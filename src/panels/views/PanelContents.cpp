/*
 * Makes the panel contents for the hosts. The expanded content is seeded with the model's current
 * and next schedule at the clock's now, then widened to the panel's width. The onboarding view
 * gets the panel's services and the two artwork images.
 */
#include "PanelContents.h"

#include "notch/NotchLayout.h"
#include "panels/accessory/views/ArtworkImage.h"

namespace zelmor {

std::unique_ptr<PanelContentView> PanelContents::makeExpandedContent(double topPadding)
{
    NotchViewModel& model = services_.panel.viewModel;
    const PrayerTimelineValues now(model.schedule.get(), model.nextSchedule.get(), model.clock().now());
    auto content = std::make_unique<ExpandedPanelContent>(services_.panel, now, topPadding);
    // Only the width is set; the height stays as the content gave it.
    content->resize(int(NotchLayout::panelWidth), content->height());
    return content;
}

std::unique_ptr<PanelContentView> PanelContents::makeOnboardingView(double topPadding)
{
    const auto& panel = services_.panel;
    return std::make_unique<OnboardingView>(
        OnboardingView::Services{panel.viewModel, panel.account, services_.analytics, panel.executor, panel.measurer,
                                 artworkImage("zelmor-logo"), artworkImage("onboarding-location")},
        topPadding);
}

}  // namespace zelmor
