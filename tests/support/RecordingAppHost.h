#pragma once

#include "platform/desktop/AppHost.h"

#include <optional>

namespace zelmor {

// Counts what the application object was asked to do.
class RecordingAppHost final : public AppHost {
public:
    void activate() override { ++activations; }
    void setActivationPolicy(ActivationPolicy policy) override { this->policy = policy; }
    void terminate() override { ++terminations; }

    int activations = 0;
    int terminations = 0;
    std::optional<ActivationPolicy> policy;
};

}  // namespace zelmor
