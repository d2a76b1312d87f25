#pragma once

namespace zelmor {

// Haptic feedback on a trackpad. Main thread only.
class Haptics {
public:
    virtual ~Haptics() = default;

    // Plays the generic pattern now. Never fails; a machine without haptics does nothing.
    virtual void performGenericFeedback() = 0;
};

// Linux has no haptic trackpads to speak to: the backend plays nothing.
class NoopHaptics final : public Haptics {
public:
    void performGenericFeedback() override {}
};

}  // namespace zelmor
