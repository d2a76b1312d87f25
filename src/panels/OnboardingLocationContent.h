#pragma once

#include "core/AnalyticsCapturing.h"
#include "notch/NotchViewModel.h"

namespace zelmor {

// Onboarding step 1: asks for the location. Each action reports its analytics event before it
// sends its event to the model. Main thread only; both references outlive it.
class OnboardingLocationContent {
public:
    OnboardingLocationContent(NotchViewModel& viewModel, AnalyticsCapturing& analytics)
        : viewModel_(viewModel), analytics_(analytics) {}

    void allow();
    void deny();

private:
    NotchViewModel& viewModel_;
    AnalyticsCapturing& analytics_;
};

}  // namespace zelmor
