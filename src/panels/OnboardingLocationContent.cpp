/*
 * Turns each choice of the location step into an analytics capture, followed by the matching event
 * sent to the notch view model.
 */
#include "OnboardingLocationContent.h"

namespace zelmor {

void OnboardingLocationContent::allow()
{
    analytics_.captureAnalytics(analytics::OnboardingLocationAllowed{});
    viewModel_.send(NotchViewModel::AllowLocation{});
}

void OnboardingLocationContent::deny()
{
    analytics_.captureAnalytics(analytics::OnboardingLocationDenied{});
    viewModel_.send(NotchViewModel::DenyLocation{});
}

}  // namespace zelmor
