#pragma once

#include "AnimatedValue.h"
#include "async/Executor.h"
#include "async/ScopedTimer.h"

#include <functional>

namespace zelmor {

// Moves a view's animated values and asks it to draw a frame every 16 ms, only while one of
// them moves: once all have settled it draws the last frame and arms no timer.
class Animator {
public:
    Animator(Executor& executor, std::function<void()> onFrame);
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    void animate(AnimatedValue& value, double target, const AnimationCurve& curve);
    double now() const { return executor_.monotonicNow(); }
    bool isRunning() const { return frameTimer_.isArmed(); }

private:
    void scheduleFrame();
    void frame();

    static constexpr double frameInterval = 0.016;

    Executor& executor_;
    std::function<void()> onFrame_;
    ScopedTimer frameTimer_;
    double runUntil_ = 0;
};

}  // namespace zelmor
