#pragma once

#include "platform/desktop/Haptics.h"

namespace zelmor {

// Counts the feedback played.
class CountingHaptics final : public Haptics {
public:
    void performGenericFeedback() override { ++count; }

    int count = 0;
};

}  // namespace zelmor
