#pragma once

#include "ExpandedPanelContent.h"
#include "OnboardingView.h"
#include "notch/views/PanelContentFactory.h"

#include <memory>

namespace zelmor {

// The panels' views for the notch window and the tray popover: each expanded panel content made
// fresh, and the onboarding view with its pictures, read only when it is made. Main thread only;
// everything given outlives it.
class PanelContents final : public PanelContentFactory {
public:
    struct Services {
        ExpandedPanelContent::Services panel;
        AnalyticsCapturing& analytics;
    };

    explicit PanelContents(Services services) : services_(std::move(services)) {}

    std::unique_ptr<PanelContentView> makeExpandedContent(double topPadding) override;
    std::unique_ptr<PanelContentView> makeOnboardingView(double topPadding) override;

private:
    Services services_;
};

}  // namespace zelmor
