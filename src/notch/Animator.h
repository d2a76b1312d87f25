#pragma once

#include "AnimatedValue.h"
#include "async/Executor.h"
#include "async/ScopedTimer.h"

#include <functional>

namespace zelmor {

// How often a moving value needs a frame: motion every 16 ms; an opacity change of a small
// text (a cross-fade) looks the same every 33 ms, for half the frames.
enum class FramePace { motion, fade };

// Moves a view's animated values and asks it to draw a frame at the pace of the fastest of them,
// only while one of them moves: once all have settled it draws the last frame and arms no timer.
class Animator {
public:
    Animator(Executor& executor, std::function<void()> onFrame);
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    void animate(AnimatedValue& value, double target, const AnimationCurve& curve, FramePace pace = FramePace::motion);
    double now() const { return executor_.monotonicNow(); }
    bool isRunning() const { return frameTimer_.isArmed(); }

private:
    double interval() const;
    void scheduleFrame();
    void frame();

    static constexpr double motionInterval = 0.016;
    static constexpr double fadeInterval = 0.033;

    Executor& executor_;
    std::function<void()> onFrame_;
    ScopedTimer frameTimer_;
    double armedInterval_ = 0;
    double runUntil_ = 0;
    double motionUntil_ = 0;
};

}  // namespace zelmor
