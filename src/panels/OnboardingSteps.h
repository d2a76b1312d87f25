#pragma once

#include <string>

namespace zelmor {

// Where a step of the onboarding sits while the steps switch: its opacity, the sideways offset
// of what slides in it (pixels, left negative) and whether it takes clicks.
struct OnboardingStepPlacement {
    double opacity = 1;
    double offsetX = 0;
    bool takesClicks = true;
    friend bool operator==(const OnboardingStepPlacement&, const OnboardingStepPlacement&) = default;
};

// The two steps at `progress` (0: step 1 shown, 1: step 2 shown), the value the step spring
// moves, for the model's current `step`; clicks follow the step at once, not the animation.
struct OnboardingSteps {
    static OnboardingStepPlacement location(int step, double progress);
    static OnboardingStepPlacement link(int step, double progress);
    // "1/2" or "2/2".
    static std::string counterText(int step);
};

}  // namespace zelmor
