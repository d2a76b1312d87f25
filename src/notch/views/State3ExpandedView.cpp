/*
 * A widget for the expanded panel's first page. It lays the page out from the timeline snapshot
 * and the model's sticky-reminder fields, paints the headline, a cross-fading subtitle and the
 * prayed button, and drives a child PrayerImage. Model and timeline changes update the page state.
 * sync then pushes configuration, geometry and triggers to the artwork and schedules a repaint;
 * the animator calls sync as it runs. Hovering the artwork scales it to 1.02, a click on it
 * replays its transition, and a click on the button tells the model the sticky prayer was prayed.
 */
#include "State3ExpandedView.h"

#include "QtPainting.h"
#include "RoundedPath.h"
#include "TextPainting.h"
#include "notch/NotchLayout.h"
#include "notch/NotchTexts.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelmor {

namespace {

// Curves for the artwork's hover scale, in and out, and for a subtitle change caused by time-zone
// resolution; other subtitle changes pass no curve.
constexpr SpringCurve hoverInSpring{0.25, 0.7};
constexpr EaseCurve hoverOutEase{EaseCurve::Kind::out, 0.12, 0};
constexpr EaseCurve resolvingFade{EaseCurve::Kind::inOut, 0.25, 0};


}  // namespace

State3ExpandedView::State3ExpandedView(NotchViewModel& model, const PrayerTimelineValues& timeline,
                                       const QtTextMeasurer& measurer, const PrayerArtwork& artwork, Haptics& haptics,
                                       Executor& executor, QWidget* parent)
    : QWidget(parent),
      model_(model),
      measurer_(measurer),
      haptics_(haptics),
      animator_(executor, [this] { sync(); }),
      timeline_(timeline),
      lastState_(model.state.get()),
      image_(new PrayerImage(artwork, this))
{
    // Without tracking, mouseMoveEvent fires only while a button is held, and hover detection
    // would miss plain moves.
    setMouseTracking(true);
    image_->setAccessibleName(QStringLiteral("Replay prayer animation"));
    subtitle_.set(input().subtitle, animator_, std::nullopt);
    // The page learns the starting state before any observer runs, so a panel that is already open
    // plays at once.
    page_.appear(lastState_, timeline_.displayCurrentKind);
    subscriptions_.push_back(model_.state.observe([this](NotchState state) { stateChanged(state); }));
    subscriptions_.push_back(model_.isResolvingTimeZone.observe([this](bool) { modelChanged(true); }));
    subscriptions_.push_back(model_.stickyReminderPrayer.observe([this](const auto&) { modelChanged(false); }));
    subscriptions_.push_back(model_.stickyReminderTargetDate.observe([this](const auto&) { modelChanged(false); }));
    subscriptions_.push_back(
        model_.stickyReminderAccountabilityPrayer.observe([this](const auto&) { modelChanged(false); }));
    // The first sync gives the artwork its configuration, geometry and triggers; otherwise it
    // would wait for the first model change.
    sync();
}

void State3ExpandedView::setTimeline(const PrayerTimelineValues& timeline)
{
    // Compared before the assignment overwrites the old snapshot.
    const bool kindChanged = timeline.displayCurrentKind != timeline_.displayCurrentKind;
    timeline_ = timeline;
    if (kindChanged)
        page_.displayKindChanged(timeline_.displayCurrentKind, model_.state.get());
    // Every timeline refresh rebuilds the subtitle, since the countdown and the headline both
    // depend on the timeline.
    modelChanged(false);
}

State3PageInput State3ExpandedView::input() const
{
    const auto& prayer = model_.stickyReminderPrayer.get();
    const auto& target = model_.stickyReminderTargetDate.get();
    const auto& accountability = model_.stickyReminderAccountabilityPrayer.get();
    // The accountability prayer passes only while both sticky fields are set; the image scale is
    // sampled at the animator's current time.
    return {timeline_.displayCurrentKind, subtitleText(timeline_, prayer, target),
            prayer && target ? accountability : std::nullopt, page_.transitionKind(),
            imageScale_.valueAt(animator_.now())};
}

State3PageLayout State3ExpandedView::currentLayout() const
{
    return layoutState3Page(input(), width(), measurer_);
}

void State3ExpandedView::stateChanged(NotchState newState)
{
    if (newState == lastState_)
        return;
    // std::exchange hands the page the previous state while recording the new one; the early
    // return above keeps repeated notifications from counting as changes.
    page_.stateChanged(std::exchange(lastState_, newState), newState, timeline_.displayCurrentKind);
    sync();
}

void State3ExpandedView::modelChanged(bool resolvingChanged)
{
    subtitle_.set(input().subtitle, animator_, resolvingChanged ? std::optional<AnimationCurve>(resolvingFade) : std::nullopt);
    sync();
}

void State3ExpandedView::handleImageHover(bool hovering)
{
    // Repeated moves inside or outside the artwork do nothing, so the haptic and the scale
    // animation fire once per crossing.
    if (hovering == page_.isHoveringImage)
        return;
    haptics_.performGenericFeedback();
    page_.isHoveringImage = hovering;
    animator_.animate(imageScale_, hovering ? 1.02 : 1,
                      hovering ? AnimationCurve(hoverInSpring) : AnimationCurve(hoverOutEase));
}

// Hands the artwork its configuration, triggers and frame, and redraws.
void State3ExpandedView::sync()
{
    const State3PageLayout layout = currentLayout();
    image_->setVisible(layout.artwork.has_value());
    if (layout.artwork) {
        image_->setConfiguration(*layout.artwork);
        // toAlignedRect rounds outward to whole pixels, so the widget covers the whole drawn
        // rectangle, zoom overhang included.
        image_->setGeometry(toQt(layout.artworkDrawn).toAlignedRect());
        image_->setPlayTrigger(page_.imageTrigger());
        image_->setBounceTrigger(page_.bounceTrigger());
    }
    // Rounded up so a fractional layout height is never cut off.
    setMinimumHeight(static_cast<int>(std::ceil(layout.height)));
    update();
}

void State3ExpandedView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const State3PageLayout layout = currentLayout();
    paintText(painter, layout.headline, measurer_);
    // The subtitle cross-fades in one place: the previous text at 1 - progress, the current one at
    // progress.
    const double progress = subtitle_.progress(animator_.now());
    PlacedText previous = layout.subtitle;
    previous.text = subtitle_.previous();
    paintText(painter, previous, measurer_, 1 - progress);
    PlacedText current = layout.subtitle;
    current.text = subtitle_.text();
    paintText(painter, current, measurer_, progress);
    if (layout.prayedButton) {
        const Rect& capsule = *layout.prayedButton;
        const double radius = capsule.height / 2;
        painter.fillPath(roundedPath(capsule, CornerRadii::all(radius)), Qt::white);
        // Inset by 1 with the radius reduced by 1, the black fill leaves an even one-point white
        // ring; a 28-point capsule has radii 14 and 13.
        const Rect inner{capsule.x + 1, capsule.y + 1, capsule.width - 2, capsule.height - 2};
        painter.fillPath(roundedPath(inner, CornerRadii::all(radius - 1)), Qt::black);
        paintText(painter, layout.prayedLabel, measurer_);
    }
}

// The artwork sits at the trailing edge.
void State3ExpandedView::resizeEvent(QResizeEvent*)
{
    sync();
}

void State3ExpandedView::mouseMoveEvent(QMouseEvent* event)
{
    const State3PageLayout layout = currentLayout();
    // Tested against the slot's rounded outline, so points in its corners outside the curve do not
    // count as hovering.
    const bool over = layout.artwork
        && roundedPath(layout.artworkSlot, CornerRadii::all(State3Measures::artworkCornerRadius))
               .contains(event->position());
    handleImageHover(over);
}

void State3ExpandedView::leaveEvent(QEvent*)
{
    // Leaving the page ends any hover, even when the last move was inside the artwork.
    handleImageHover(false);
}

void State3ExpandedView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const State3PageLayout layout = currentLayout();
    const QPointF point = event->position();
    // A replay needs a current kind; without one the click falls through to the prayed-button
    // test.
    if (layout.artwork && timeline_.displayCurrentKind
        && roundedPath(layout.artworkSlot, CornerRadii::all(State3Measures::artworkCornerRadius)).contains(point)) {
        page_.replayTransition(*timeline_.displayCurrentKind);
        // sync hands the raised bounce trigger to the artwork.
        sync();
        return;
    }
    // The reducer ends the sticky reminder and collapses; the root view picks the collapse spring.
    if (layout.prayedButton
        && roundedPath(*layout.prayedButton, CornerRadii::all(layout.prayedButton->height / 2)).contains(point))
        model_.send(NotchViewModel::MarkStickyPrayerPrayed{});
}

}  // namespace zelmor
