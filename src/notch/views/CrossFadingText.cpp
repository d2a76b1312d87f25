/*
 * Records a text change and drives the cross-fade's progress from 0 to 1.
 */
#include "CrossFadingText.h"

#include <utility>

namespace zelmor {

void CrossFadingText::set(const std::string& text, Animator& animator, const std::optional<AnimationCurve>& curve)
{
    if (text == text_)
        return;
    previous_ = std::exchange(text_, text);
    if (!curve) {
        progress_.jump(1);
        return;
    }
    // Restarts from 0 even mid-fade, so the old text shows fully again at first.
    progress_.jump(0);
    animator.animate(progress_, 1, *curve, FramePace::fade);
}

}  // namespace zelmor
