#pragma once

#include "notch/views/PanelContentFactory.h"

#include <memory>

namespace zelmor {

// Stands in for the panels' views while they are not built into the application: the expanded
// panel and the onboarding screen come up empty.
class BlankPanelContentFactory final : public PanelContentFactory {
public:
    std::unique_ptr<PanelContentView> makeExpandedContent(double topPadding) override;
    std::unique_ptr<PanelContentView> makeOnboardingView(double topPadding) override;
};

}  // namespace zelmor
