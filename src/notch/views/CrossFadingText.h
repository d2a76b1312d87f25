#pragma once

#include "notch/AnimatedValue.h"
#include "notch/Animator.h"

#include <optional>
#include <string>

namespace zelmor {

// A text that cross-fades when it changes: the old one fades out while the new one fades in, at
// the fade's frame pace. Main thread only.
class CrossFadingText {
public:
    // A change under `curve` cross-fades; without one the new text stands at once.
    void set(const std::string& text, Animator& animator, const std::optional<AnimationCurve>& curve);

    const std::string& text() const { return text_; }
    const std::string& previous() const { return previous_; }
    // How far the new text has come in at `now`, 0...1; the old one shows at 1 minus this.
    double progress(double now) const { return progress_.valueAt(now); }

private:
    std::string text_;
    std::string previous_;
    AnimatedValue progress_{1};
};

}  // namespace zelmor
