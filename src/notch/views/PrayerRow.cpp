/*
 * Formats a prayer row's clock time and lays the row out. The separator hairline comes first, then
 * a content band as tall as the text or the thumbnail, whichever is taller. The name sits at the
 * leading edge and the time is right-aligned. The thumbnail sits left of a time column at least
 * minimumTimeWidth wide. deviceAlignedHairline snaps the separator to whole device pixels when it
 * is drawn.
 */
#include "PrayerRow.h"

#include "notch/NotchLayout.h"
#include "notch/NotchTexts.h"

#include <algorithm>
#include <cmath>

namespace zelmor {

namespace {

constexpr double separatorHeight = 0.5;
constexpr double separatorBottomPadding = 1;
constexpr double contentBottomPadding = 14;
constexpr double thumbnailTrailingPadding = 10;

}  // namespace

std::string PrayerRow::timeText() const
{
    if (isResolvingTimeZone)
        return std::string(emptyClockText);
    // The symbols are set here, so the 12-hour form always ends in "AM" or "PM".
    DateFormatter formatter(use24HourClock ? "HH:mm" : "h:mm a", timeZone);
    formatter.setAmPmSymbols("AM", "PM");
    return formatter.string(prayer.time);
}

TextStyle PrayerRowMeasures::textStyle(bool isCurrent)
{
    return {isCurrent ? FontName::favoritRegular : FontName::favoritBook, static_cast<int>(NotchLayout::bodyFontSize)};
}

PrayerRowLayout layoutPrayerRow(const PrayerRow& row, double width, const TextMeasurer& measurer)
{
    using namespace PrayerRowMeasures;
    PrayerRowLayout layout;
    layout.separator = {0, 0, width, separatorHeight};

    const TextStyle style = textStyle(row.isCurrent);
    const Color color = Color::white(row.isCurrent ? 1 : 0.4);
    const double textHeight = measurer.metrics(style).height();
    const double thumbnailSize = row.isCurrent ? 20 : 16;
    // Example: a current row with 15-point text and a thumbnail gets a 20-point band; the text is
    // centred in it, its top at 1.5 + 2.5 = 4.
    const double contentHeight = row.showThumbnail ? std::max(textHeight, thumbnailSize) : textHeight;
    const double contentTop = separatorHeight + separatorBottomPadding;
    const double textTop = contentTop + (contentHeight - textHeight) / 2;

    const std::string name(displayName(row.prayer.id));
    layout.name = {name, style, color, {0, textTop, measurer.width(name, style), textHeight}};

    const std::string time = row.timeText();
    const double timeWidth = measurer.width(time, style);
    // The thumbnail is placed against this column rather than the time's own width, so it does not
    // shift as the time changes while the time stays within 72.
    const double timeColumn = std::max(minimumTimeWidth, timeWidth);
    layout.time = {time, style, color, {width - timeWidth, textTop, timeWidth, textHeight}};

    if (row.showThumbnail) {
        layout.thumbnail = Rect{width - timeColumn - thumbnailTrailingPadding - thumbnailSize,
                                contentTop + (contentHeight - thumbnailSize) / 2, thumbnailSize, thumbnailSize};
        layout.thumbnailImage = {row.prayer.id, thumbnailSize, std::nullopt, row.isCurrent ? 4.4 : 3.6, std::nullopt, 1};
        layout.thumbnailOpacity = row.isCurrent ? 1 : 0.3;
    }
    // The height is the separator and its padding (1.5), the band, then 14 below; for the 20-point
    // band above, 35.5.
    layout.height = contentTop + contentHeight + contentBottomPadding;
    return layout;
}

Rect deviceAlignedHairline(const Rect& deviceLine)
{
    // The tolerance keeps a top edge that lands a rounding error short of a row on that row.
    constexpr double tolerance = 1e-6;
    // Example: a top at 12.9999999 floors to 13 instead of 12, and one at 13.5 floors to 13; the
    // height rounds but never drops below one pixel row.
    const double top = std::floor(deviceLine.y + tolerance);
    const double left = std::round(deviceLine.x);
    return {left, top, std::round(deviceLine.maxX()) - left, std::max(1.0, std::round(deviceLine.height))};
}

}  // namespace zelmor
