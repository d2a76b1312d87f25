#include "NotchRootView.h"

#include "FadeOpacity.h"
#include "IdleMemory.h"
#include "NotchPillLayout.h"
#include "NotchPillView.h"
#include "NotchRootLayout.h"
#include "QtPainting.h"
#include "RoundedPath.h"
#include "notch/NotchLayout.h"

#include <QMouseEvent>
#include <QPaintEvent>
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

QRect panelFrame(double y = 0)
{
    return {0, static_cast<int>(std::lround(y)), static_cast<int>(NotchLayout::panelWidth),
            static_cast<int>(NotchLayout::panelHeight)};
}

// Draws a hosted view `y` below its place at `opacity`, hidden (and so inert) when invisible.
void present(QWidget& view, double y, double opacity)
{
    view.setGeometry(panelFrame(y));
    setFadeOpacity(view, opacity);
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
    clip_ = new QWidget(this);
    clip_->setGeometry(panelFrame());
    if (state_ == NotchState::onboarding)
        makeOnboarding();
    pill_.apply(state_, false);
    expansion_.jump(fillsPanel(state_) ? 1 : 0);
    onboardingOpacity_.jump(state_ == NotchState::onboarding ? 1 : 0);
    reader_ = std::make_unique<PrayerTimelineReader>(model_, services_.executor, services_.wallClock,
                                                     [this](const PrayerTimelineValues& values) { timelineChanged(values); });
    reveal_.appear(state_);
    stateWatch_ = model_.state.observe([this](NotchState state) { stateChanged(state); });
    updateWatch_ = model_.updateAvailable.observe([this](bool) { update(); });
    placeChildren();
    notedOutline_ = outlineState();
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

QPainterPath NotchRootView::outline() const
{
    return roundedPath(shapeRect(), NotchRootLayout::cornerRadii(state_, hasPhysicalNotch_));
}

bool NotchRootView::isOutlineMoving() const
{
    return outlineState().moving;
}

Subscription NotchRootView::observeOutline(std::function<void()> changed)
{
    return outlineListeners_.add(std::move(changed));
}

NotchRootView::OutlineState NotchRootView::outlineState() const
{
    const double now = animator_.now();
    const bool moving = now < expansion_.settleTime() || now < pill_.sizeSettleTime();
    return {shapeRect(), NotchRootLayout::cornerRadii(state_, hasPhysicalNotch_), moving};
}

// Tells the window when the shape moved or came to rest.
void NotchRootView::noteOutline()
{
    OutlineState outline = outlineState();
    if (outline == notedOutline_)
        return;
    notedOutline_ = std::move(outline);
    outlineListeners_.call();
}

bool NotchRootView::childrenAtRest(double now) const
{
    for (const AnimatedValue* value : {&onboardingOpacity_, &contentOpacity_, &leavingOpacity_, &leavingOffset_})
        if (now < value->settleTime())
            return false;
    return true;
}

// Made when onboarding starts and gone once it has faded out: a returning user never sees it, and
// its text field and tinted logo cost a font and image threads.
void NotchRootView::makeOnboarding()
{
    onboarding_ = services_.panels.makeOnboardingView(NotchLayout::notchContentTopPadding + 10);
    onboarding_->setParent(clip_);
}

// Later, not here: the change that hid it may come from one of its own controls.
void NotchRootView::removeHiddenOnboarding()
{
    onboarding_->hide();
    onboarding_.release()->deleteLater();
}

bool NotchRootView::isOnboardingShown() const
{
    return state_ == NotchState::onboarding || onboardingOpacity_.valueAt(animator_.now()) > 0;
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
    if (newState == NotchState::onboarding) {
        if (!onboarding_)
            makeOnboarding();
        onboarding_->setTimeline(values_);  // it got none while hidden
    }
    placeChildren();
    update();
    noteOutline();
}

void NotchRootView::timelineChanged(const PrayerTimelineValues& values)
{
    // The pill draws the countdown and the current kind's artwork from the values; a new second
    // line repaints itself through its cross-fade's frames.
    const bool pillChanged = values.countdownText() != values_.countdownText()
        || values.displayCurrentKind != values_.displayCurrentKind;
    values_ = values;
    const bool crossFades = refreshHoverText();
    if (content_)
        content_->setTimeline(values_);
    if (onboarding_ && isOnboardingShown())
        onboarding_->setTimeline(values_);
    if (pillChanged || !crossFades)
        update();
}

// A new content per reveal, so its first page and video start fresh; a removed one fades and
// rises for the length of its curve and is then destroyed.
void NotchRootView::contentVisibilityChanged(bool visible, std::optional<EaseCurve> curve)
{
    if (visible) {
        content_ = services_.panels.makeExpandedContent(NotchLayout::notchContentTopPadding);
        content_->setParent(clip_);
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
            removeLeavingContent();
        }
    }
    placeChildren();
}

// The panel's large artwork goes with its content; the pill's own small one is made again.
// What they took goes back to the system, not kept for a panel that may not open again today.
void NotchRootView::removeLeavingContent()
{
    leaving_.reset();
    services_.artwork.forgetImages();
    releaseIdleMemory();
}

// The pill's second line cross-fades when it changes (every second during a sticky reminder),
// unless it is out of sight. Tells whether a cross-fade started.
bool NotchRootView::refreshHoverText()
{
    // The reader's first snapshot comes while it is being made: the first text stands at once.
    const bool lineSeen = pill_.hoverDetailsVisible() || pill_.progress().detailsOpacity > 0;
    const bool fades = reader_ != nullptr && lineSeen;
    const std::string text = model_.hoverText(values_);
    if (text == hoverText_.text())
        return false;
    hoverText_.set(text, animator_, fades ? std::optional<AnimationCurve>(hoverTextChange) : std::nullopt);
    band_.reset();
    return fades;
}

void NotchRootView::frame()
{
    const double now = animator_.now();
    if (leaving_ && now >= leavingOpacity_.settleTime())
        removeLeavingContent();
    // During a sticky reminder only the second line cross-fades, every second: repaint it alone.
    const bool onlyTheLineMoves = outlineState() == notedOutline_ && pill_.progress() == drawnPillProgress_
        && childrenPlacedAtRest_ && childrenAtRest(now);
    if (onlyTheLineMoves) {
        if (!band_)
            band_ = hoverTextArea();
        update(*band_);
        return;
    }
    placeChildren();
    update();
    noteOutline();
}

// Where the pill's second line draws, the old text and the new one, with pixels to spare for
// the glyphs' overhang and antialiasing, inside the shape.
QRect NotchRootView::hoverTextArea() const
{
    NotchPillConfiguration configuration{pill_.visualState(), notchSize_, values_.countdownText(),
                                         hoverText_.text(), pill_.hoverDetailsVisible(),
                                         model_.updateAvailable.get()};
    const double pillX = (NotchLayout::panelWidth
                          - NotchPillMeasures::pillWidth(notchSize_.width, pill_.progress().hover, services_.measurer))
        / 2;
    QRectF area;
    for (const std::string* text : {&hoverText_.text(), &hoverText_.previous()}) {
        configuration.hoverText = *text;
        const Rect line = layoutNotchPill(configuration, pill_.progress(), services_.measurer).hoverText.frame;
        area |= toQt(line).translated(pillX, 0).adjusted(-3, -2, 3, 2);
    }
    const Rect shape = shapeRect();
    return (area & toQt(shape)).toAlignedRect();
}

void NotchRootView::placeChildren()
{
    band_.reset();
    const double now = animator_.now();
    const Rect shapeFrame = shapeRect();
    // The mask is cut from the shape's outline only when it moved: cutting one costs more than
    // anything else in a frame.
    const CornerRadii radii = NotchRootLayout::cornerRadii(state_, hasPhysicalNotch_);
    if (placedShape_ != shapeFrame || placedRadii_ != radii)
        clip_->setMask(QRegion(roundedPath(shapeFrame, radii).toFillPolygon().toPolygon()));
    placedShape_ = shapeFrame;
    placedRadii_ = radii;
    if (onboarding_ && !isOnboardingShown())
        removeHiddenOnboarding();
    if (onboarding_) {
        present(*onboarding_, 0, onboardingOpacity_.valueAt(now));
        onboarding_->setAttribute(Qt::WA_TransparentForMouseEvents, state_ != NotchState::onboarding);
    }
    if (content_)
        present(*content_, 0, contentOpacity_.valueAt(now));
    if (leaving_)
        present(*leaving_, leavingOffset_.valueAt(now), leavingOpacity_.valueAt(now));
    childrenPlacedAtRest_ = childrenAtRest(now);
    drawnPillProgress_ = pill_.progress();
}

void NotchRootView::paintEvent(QPaintEvent* event)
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
        .paint(painter, QPointF((NotchLayout::panelWidth - pillWidth) / 2, 0), progress, services_.measurer,
               services_.artwork, QRectF(event->rect()));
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
