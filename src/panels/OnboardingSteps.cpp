/*
 * Computes the two onboarding steps' cross-fade and slide as the step progress runs from 0 to 1,
 * and builds the step counter's text.
 */
#include "OnboardingSteps.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr double stepSlide = 40;

}  // namespace

OnboardingStepPlacement OnboardingSteps::location(int step, double progress)
{
    // Progress 0.25 gives opacity 0.75 and offset -10. Only the opacity is clamped, so progress
    // past 1 slides the step further.
    return {std::clamp(1 - progress, 0.0, 1.0), -stepSlide * progress, step == 1};
}

OnboardingStepPlacement OnboardingSteps::link(int step, double progress)
{
    return {std::clamp(progress, 0.0, 1.0), stepSlide * (1 - progress), step != 1};
}

std::string OnboardingSteps::counterText(int step)
{
    return std::to_string(step) + "/2";
}

}  // namespace zelmor
