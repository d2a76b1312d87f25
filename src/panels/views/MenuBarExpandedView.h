#pragma once

#include "notch/Animator.h"
#include "notch/NotchViewModel.h"
#include "panels/MenuBarAnimationState.h"

#include <QWidget>

#include <vector>

namespace zelmor {

// The popover's content, 375 x 321 on black: the expanded panel and the onboarding layered, only
// the one that fits the state visible and clickable (cross-faded over 0.2 s), the pair sliding
// 8 px down into place and fading in at every opening. Main thread only; the model, the state
// and the executor outlive it.
class MenuBarExpandedView final : public QWidget {
public:
    // Takes both views; `panel` is the expanded panel content (top padding 16), `onboarding`
    // the onboarding view (top padding 26).
    MenuBarExpandedView(NotchViewModel& viewModel, MenuBarAnimationState& animState, Executor& executor,
                        QWidget* panel, QWidget* onboarding, QWidget* parent = nullptr);

    // The layers' opacities and the slide now (for tests and the benchmark).
    double panelOpacity() const;
    double onboardingOpacity() const;
    double appearOffset() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The popover hid: the next opening slides in from the start again, even when its
    // "not appeared" and "appeared" fall within one turn.
    void hideEvent(QHideEvent* event) override;
    // Shown again once it has appeared (the popover's window made anew to bypass the window
    // manager hides and shows it): it appears again rather than staying faded out.
    void showEvent(QShowEvent* event) override;

private:
    void stateChanged();
    void appearedChanged(bool appeared);
    void frame();

    NotchViewModel& viewModel_;
    const MenuBarAnimationState& animState_;
    Animator animator_;
    AnimatedValue onboardingProgress_;
    AnimatedValue appearProgress_;
    QWidget* panel_;
    QWidget* onboarding_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace zelmor
