#pragma once

#include "CrossFadingText.h"
#include "PrayerRow.h"
#include "QtTextMeasurer.h"
#include "notch/Animator.h"
#include "notch/NotchViewModel.h"
#include "notch/PrayerTimelineValues.h"

#include <QWidget>

#include <array>
#include <vector>

namespace zelmor {

// The rows of the detail page: one per prayer of the snapshot, in its order; the highlighted
// kind's row is current.
std::vector<PrayerRow> detailRows(const PrayerTimelineValues& timeline, const TimeZone& timeZone,
                                  bool isResolvingTimeZone, bool use24HourClock);

struct PlacedPrayerRow {
    double y = 0;
    PrayerRowLayout layout;
};

// The rows stacked under the page's top padding of 10.
std::vector<PlacedPrayerRow> layoutDetailPage(const std::vector<PrayerRow>& rows, double width,
                                              const TextMeasurer& measurer);

// The expanded panel's second page: the day's prayers with the current one highlighted. Reads
// the model's zone, its resolving flag and the stored clock format; sends nothing. The times
// cross-fade over 0.25 s when the zone's resolving ends or starts.
class State4DetailView final : public QWidget {
public:
    State4DetailView(NotchViewModel& model, const QtTextMeasurer& measurer, Executor& executor,
                     QWidget* parent = nullptr);

    void setTimeline(const PrayerTimelineValues& timeline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(bool resolvingChanged);

    NotchViewModel& model_;
    const QtTextMeasurer& measurer_;
    Animator animator_;
    PrayerTimelineValues timeline_;
    std::vector<PrayerRow> rows_;
    std::array<CrossFadingText, allPrayerKinds.size()> times_;
    bool wasResolving_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace zelmor
