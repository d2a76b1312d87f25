/*
 * Stacks two child widgets at the same place in one fixed-size black widget and drives two
 * animated values. onboardingProgress_ cross-fades between the children as the model's state
 * enters or leaves onboarding. appearProgress_ fades both children in and slides them down 8 px
 * into place. Observers on the state and on the appeared flag start these animations. On each tick
 * the animator calls frame(), which reads both values at the animator's current time and applies
 * geometry and opacity to both children.
 */
#include "MenuBarExpandedView.h"

#include "notch/NotchLayout.h"
#include "notch/views/FadeOpacity.h"

#include <algorithm>
#include <cmath>

namespace zelmor {

namespace {

constexpr EaseCurve crossFade{EaseCurve::Kind::out, 0.2, 0};
constexpr double appearSlide = -8;

}  // namespace

MenuBarExpandedView::MenuBarExpandedView(NotchViewModel& viewModel, MenuBarAnimationState& animState,
                                         Executor& executor, QWidget* panel, QWidget* onboarding, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      animState_(animState),
      animator_(executor, [this] { frame(); }),
      onboardingProgress_(viewModel.state.get() == NotchState::onboarding ? 1 : 0),
      appearProgress_(animState.appeared.get() ? 1 : 0),
      panel_(panel),
      onboarding_(onboarding)
{
    setFixedSize(int(NotchLayout::panelWidth), int(NotchLayout::popoverHeight));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    panel_->setParent(this);
    onboarding_->setParent(this);
    subscriptions_.push_back(viewModel.state.observe([this](NotchState) { stateChanged(); }));
    subscriptions_.push_back(animState.appeared.observe([this](bool appeared) { appearedChanged(appeared); }));
    // Run once at construction so the children's mouse transparency matches the current state
    // before any change arrives.
    stateChanged();
    frame();
}

double MenuBarExpandedView::panelOpacity() const
{
    // Each progress is clamped to 0..1 before multiplying; e.g. an onboarding progress of 0.25 and
    // an appear progress of 0.5 give (1 - 0.25) × 0.5 = 0.375.
    return std::clamp(1 - onboardingProgress_.valueAt(animator_.now()), 0.0, 1.0)
           * std::clamp(appearProgress_.valueAt(animator_.now()), 0.0, 1.0);
}

double MenuBarExpandedView::onboardingOpacity() const
{
    return std::clamp(onboardingProgress_.valueAt(animator_.now()), 0.0, 1.0)
           * std::clamp(appearProgress_.valueAt(animator_.now()), 0.0, 1.0);
}

double MenuBarExpandedView::appearOffset() const
{
    // An appear progress of 0 gives -8 (8 px up), 0.5 gives -4, and 1 gives 0.
    return appearSlide * (1 - appearProgress_.valueAt(animator_.now()));
}

void MenuBarExpandedView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frame();
}

void MenuBarExpandedView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Jumping rather than animating means the next appearance starts fully faded and shifted up.
    appearProgress_.jump(0);
    frame();
}

void MenuBarExpandedView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (animState_.appeared.get())
        appearedChanged(true);
}

void MenuBarExpandedView::stateChanged()
{
    const bool onboarding = viewModel_.state.get() == NotchState::onboarding;
    // Clicks follow the state at once; only the look is animated.
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents, onboarding);
    onboarding_->setAttribute(Qt::WA_TransparentForMouseEvents, !onboarding);
    // An animation starts only when the target changes, so a repeated notice of the same state
    // does not restart the fade.
    if (onboardingProgress_.target() != (onboarding ? 1 : 0))
        animator_.animate(onboardingProgress_, onboarding ? 1 : 0, crossFade);
}

void MenuBarExpandedView::appearedChanged(bool appeared)
{
    if (appeared)
        animator_.animate(appearProgress_, 1, NotchAnimation::expand);
    else
        appearProgress_.jump(0);
    frame();
}

void MenuBarExpandedView::frame()
{
    // Rounded because setGeometry takes whole pixels; e.g. -3.6 becomes -4.
    const int offset = int(std::lround(appearOffset()));
    panel_->setGeometry(0, offset, width(), height());
    onboarding_->setGeometry(0, offset, width(), height());
    setFadeOpacity(*panel_, panelOpacity());
    setFadeOpacity(*onboarding_, onboardingOpacity());
}

}  // namespace zelmor
