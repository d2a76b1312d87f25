/*
 * Builds the detail page's rows from the timeline and stacks them from the page's top padding.
 * State4DetailView keeps rows_ and one CrossFadingText per prayer kind for the time column.
 * refresh rebuilds both whenever the timeline, the zone or the resolving flag changes. It fades
 * the times only when the resolving flag has really flipped. Each paint lays the rows out again at
 * the current width, then draws per row a device-aligned separator, the name, and the old and new
 * time texts at opposite opacities.
 */
#include "State4DetailView.h"

#include "QtPainting.h"
#include "TextPainting.h"
#include "notch/NotchLayout.h"

#include <QPainter>

namespace zelmor {

namespace {

// The separator in the painter's coordinates, covering whole device pixels wherever the page
// sits in its window and whatever the screen's scale.
QRectF hairlineRect(const QPainter& painter, const Rect& line)
{
    // The device transform already includes the row's translation, so the alignment sees the
    // separator's true position in the window.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF device = toDevice.mapRect(toQt(line));
    const Rect aligned = deviceAlignedHairline({device.x(), device.y(), device.width(), device.height()});
    return toDevice.inverted().mapRect(toQt(aligned));
}

}  // namespace

std::vector<PrayerRow> detailRows(const PrayerTimelineValues& timeline, const TimeZone& timeZone,
                                  bool isResolvingTimeZone, bool use24HourClock)
{
    const auto highlighted = timeline.highlightedKind();
    std::vector<PrayerRow> rows;
    for (const PrayerInfo& prayer : timeline.prayers)
        rows.push_back({prayer, highlighted == prayer.id, false, timeZone, isResolvingTimeZone, use24HourClock});
    return rows;
}

std::vector<PlacedPrayerRow> layoutDetailPage(const std::vector<PrayerRow>& rows, double width,
                                              const TextMeasurer& measurer)
{
    std::vector<PlacedPrayerRow> placed;
    double y = NotchLayout::detailPageTopPadding;
    for (const PrayerRow& row : rows) {
        placed.push_back({y, layoutPrayerRow(row, width, measurer)});
        // Each row starts where the one above ends: a padding of 10 and rows 30 high place them at
        // y 10, 40 and 70.
        y += placed.back().layout.height;
    }
    return placed;
}

State4DetailView::State4DetailView(NotchViewModel& model, const QtTextMeasurer& measurer, Executor& executor,
                                   QWidget* parent)
    : QWidget(parent), model_(model), measurer_(measurer), animator_(executor, [this] { update(); })
{
    // Seeded before subscribing, so the first resolving notification is compared with the real
    // starting value.
    wasResolving_ = model_.isResolvingTimeZone.get();
    subscriptions_.push_back(model_.timeZone.observe([this](const TimeZone&) { refresh(false); }));
    // Only the resolving flag's notification may fade; zone changes and setTimeline swap the times
    // at once.
    subscriptions_.push_back(model_.isResolvingTimeZone.observe([this](bool) { refresh(true); }));
    refresh(false);
}

void State4DetailView::setTimeline(const PrayerTimelineValues& timeline)
{
    timeline_ = timeline;
    refresh(false);
}

void State4DetailView::refresh(bool resolvingChanged)
{
    const bool resolving = model_.isResolvingTimeZone.get();
    // A notification that repeats the same value does not fade.
    const bool fade = resolvingChanged && resolving != wasResolving_;
    wasResolving_ = resolving;
    rows_ = detailRows(timeline_, model_.timeZone.get(), resolving, model_.settingsStore().use24HourClock());
    for (const PrayerRow& row : rows_) {
        // Each prayer's text is kept at the slot indexed by its id, so its fade state survives
        // rows_ being rebuilt.
        times_[static_cast<std::size_t>(row.prayer.id)].set(
            row.timeText(), animator_, fade ? std::optional<AnimationCurve>(EaseCurve{EaseCurve::Kind::inOut, 0.25, 0})
                                            : std::nullopt);
    }
    update();
}

void State4DetailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double now = animator_.now();
    // Laid out from rows_, so placed[i] and rows_[i] refer to the same prayer.
    const auto placed = layoutDetailPage(rows_, width(), measurer_);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const PrayerRowLayout& layout = placed[i].layout;
        painter.save();
        painter.translate(0, placed[i].y);
        painter.fillRect(hairlineRect(painter, layout.separator), toQt(layout.separatorColor));
        paintText(painter, layout.name, measurer_);
        // The time column, the old text fading out under the new one.
        const CrossFadingText& time = times_[static_cast<std::size_t>(rows_[i].prayer.id)];
        const double progress = time.progress(now);
        PlacedText previous = layout.time;
        previous.text = time.previous();
        previous.frame.width = measurer_.width(previous.text, previous.style);
        // The previous text is right-aligned by its own width: in a view 300 wide, a previous text
        // 48 wide starts at 252.
        previous.frame.x = width() - previous.frame.width;
        paintText(painter, previous, measurer_, 1 - progress);
        // The two opacities add up to 1, so the column never dims as a whole mid-fade.
        paintText(painter, layout.time, measurer_, progress);
        painter.restore();
    }
}

}  // namespace zelmor
