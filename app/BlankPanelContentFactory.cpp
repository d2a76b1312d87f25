/*
 * Both factory methods return a new empty view whose setTimeline ignores the values it gets. The
 * top padding goes unused.
 */
#include "BlankPanelContentFactory.h"

namespace zelmor {

namespace {

class BlankPanelContent final : public PanelContentView {
public:
    void setTimeline(const PrayerTimelineValues&) override {}
};

}  // namespace

std::unique_ptr<PanelContentView> BlankPanelContentFactory::makeExpandedContent(double)
{
    return std::make_unique<BlankPanelContent>();
}

std::unique_ptr<PanelContentView> BlankPanelContentFactory::makeOnboardingView(double)
{
    return std::make_unique<BlankPanelContent>();
}

}  // namespace zelmor
