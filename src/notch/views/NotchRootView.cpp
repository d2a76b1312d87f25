#include "NotchRootView.h"

#include "FadeOpacity.h"
#include "NotchPillView.h"
#include "NotchRootLayout.h"
#include "RoundedPath.h"
#include "notch/NotchLayout.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace zelmor {

namespace {

constexpr double removalRise = -12;
constexpr EaseCurve hoverTextChange{EaseCurve::Kind::inOut, 0.25, 0};

bool fillsPanel(NotchState state)
{
    return isExpanded(state) || state == NotchState::onboarding;
}

// Draws a hosted view at `opacity`, clipped to the shape, hidden (and so inert) when invisible.
void present(QWidget& view, double y, double opacity, const QPainterPath& shape)
{
    view.setGeometry(0, static_cast<int>(std::lround(y)), static_cast<int>(NotchLayout::panelWidth),
                     static_cast<int>(NotchLayout::panelHeight));
    setFadeOpacity(view, opacity);
    view.setMask(QRegion(shape.translated(0, -view.y()).toFillPolygon().toPolygon()));
    view.setVisible(opacity > 0);
}

}  // namespace

NotchRootView::NotchRootView(NotchViewModel& model, const NotchGeometry& geometry, const Services& services,
                             QWidget* parent)
    : QWidget(parent),
      model_(model),
      notchSize_(geometry.notchRect.size()),
      hasPhysicalNotch_(geometry.hasPhysicalNotch),
      services_(services),
      animator_(services.executor, [this] { frame(); }),
      pill_(animator_),
      reveal_(services.executor, [this](bool visible, std::optional<EaseCurve> curve) {
          contentVisibilityChanged(visible, curve);
      }),
      state_(model.state.get())
{
    setFixedSize(static_cast<int>(NotchLayout::panelWidth), static_cast<int>(NotchLayout::panelHeight));
    onboarding_ = services_.panels.makeOnboardingView(NotchLayout::notchContentTopPadding + 10);
    onboarding_->setParent(this);
    pill_.apply(state_, false);
    expansion_.jump(fillsPanel(state_) ? 1 : 0);
    onboardingOpacity_.jump(state_ == NotchState::onboarding ? 1 : 0);
    reader_ = std::make_unique<PrayerTimelineReader>(model_, services_.executor, services_.wallClock,
                                                     [this](const PrayerTimelineValues& values) { timelineChanged(values); });
    reveal_.appear(state_);
    stateWatch_ = model_.state.observe([this](NotchState state) { stateChanged(state); });
    updateWatch_ = model_.updateAvailable.observe([this](bool) { update(); });
    placeChildren();
}

NotchRootView::~NotchRootView() = default;

Rect NotchRootView::shapeRect() const
{
    const Size pill = NotchRootLayout::shapeSize(NotchState::idle, notchSize_, pill_.progress().hover, services_.measurer);
    const double expansion = expansion_.valueAt(animator_.now());
    const double width = pill.width + (NotchLayout::panelWidth - pill.width) * expansion;
    const double height = pill.height + (NotchLayout::panelHeight - pill.height) * expansion;
    return {(NotchLayout::panelWidth - width) / 2, 0, width, height};
}

void NotchRootView::stateChanged(NotchState newState)
{
    if (newState == state_)
        return;
    const NotchState oldState = std::exchange(state_, newState);
    pill_.apply(newState, true);
    reveal_.update(oldState, newState);
    refreshHoverText();
    const SpringCurve spring = NotchRootLayout::shapeAnimation(newState);
    animator_.animate(expansion_, fillsPanel(newState) ? 1 : 0, spring);
    animator_.animate(onboardingOpacity_, newState == NotchState::onboarding ? 1 : 0, spring);
    placeChildren();
    update();
}

void NotchRootView::timelineChanged(const PrayerTimelineValues& values)
{
    values_ = values;
    refreshHoverText();
    for (PanelContentView* view : {content_.get(), leaving_.get(), onboarding_.get()}) {
        if (view)
            view->setTimeline(values_);
    }
    update();
}

// A new content per reveal, so its first page and video start fresh; a removed one fades and
// rises for the length of its curve and is then destroyed.
void NotchRootView::contentVisibilityChanged(bool visible, std::optional<EaseCurve> curve)
{
    if (visible) {
        content_ = services_.panels.makeExpandedContent(NotchLayout::notchContentTopPadding);
        content_->setParent(this);
        content_->setTimeline(values_);
        contentOpacity_.jump(curve ? 0 : 1);
        if (curve)
            animator_.animate(contentOpacity_, 1, *curve);
    } else if (content_) {
        leaving_ = std::move(content_);
        leavingOpacity_.jump(contentOpacity_.valueAt(animator_.now()));
        leavingOffset_.jump(0);
        if (curve) {
            animator_.animate(leavingOpacity_, 0, *curve);
            animator_.animate(leavingOffset_, removalRise, *curve);
        } else {
            leaving_.reset();
        }
    }
    placeChildren();
}

// The pill's second line cross-fades when it changes (every second during a sticky reminder).
void NotchRootView::refreshHoverText()
{
    // The reader's first snapshot comes while it is being made: the first text stands at once.
    const bool shown = reader_ != nullptr;
    hoverText_.set(model_.hoverText(values_), animator_, shown ? std::optional<AnimationCurve>(hoverTextChange) : std::nullopt);
}

void NotchRootView::frame()
{
    if (leaving_ && animator_.now() >= leavingOpacity_.settleTime())
        leaving_.reset();
    placeChildren();
    update();
}

void NotchRootView::placeChildren()
{
    const double now = animator_.now();
    const QPainterPath shape = roundedPath(shapeRect(), NotchRootLayout::cornerRadii(state_, hasPhysicalNotch_));
    present(*onboarding_, 0, onboardingOpacity_.valueAt(now), shape);
    onboarding_->setAttribute(Qt::WA_TransparentForMouseEvents, state_ != NotchState::onboarding);
    if (content_)
        present(*content_, 0, contentOpacity_.valueAt(now), shape);
    if (leaving_)
        present(*leaving_, leavingOffset_.valueAt(now), leavingOpacity_.valueAt(now), shape);
}

void NotchRootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Rect shape = shapeRect();
    const QPainterPath path = roundedPath(shape, NotchRootLayout::cornerRadii(state_, hasPhysicalNotch_));
    painter.fillPath(path, Qt::black);
    if (!NotchRootLayout::showsPill(state_))
        return;
    painter.setClipPath(path);
    const NotchPillConfiguration configuration{pill_.visualState(), notchSize_, values_.countdownText(),
                                               hoverText_.text(), pill_.hoverDetailsVisible(),
                                               model_.updateAvailable.get()};
    const NotchPillProgress progress = pill_.progress();
    const double pillWidth = NotchPillMeasures::pillWidth(notchSize_.width, progress.hover, services_.measurer);
    NotchPillView{configuration, pillArtwork(values_, 0, 0), hoverText_.previous(),
                  hoverText_.progress(animator_.now())}
        .paint(
        painter, QPointF((NotchLayout::panelWidth - pillWidth) / 2, 0), progress, services_.measurer,
        services_.artwork);
}

void NotchRootView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPainterPath path = roundedPath(shapeRect(), NotchRootLayout::cornerRadii(state_, hasPhysicalNotch_));
    if (path.contains(event->position()) && NotchRootLayout::tapExpands(state_))
        model_.send(NotchViewModel::ToggleExpanded{});
}

}  // namespace zelmor
