#pragma once

#include <stdexcept>

namespace zelmor {

// Why the update coordinator refused an update check.
struct UpdateGateError : std::runtime_error {
    enum class Code { onboardingIncomplete };

    explicit UpdateGateError(Code code)
        : std::runtime_error("Update checks wait until onboarding is complete."), code(code)
    {
    }

    Code code;
};

}  // namespace zelmor
