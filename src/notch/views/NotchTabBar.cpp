/*
 * Lays out the two page labels side by side from measured text and uses that one layout both to
 * paint them and to decide which label a click belongs to. The layout is rebuilt on every paint
 * and click rather than stored, so a change of selection only needs a repaint.
 */
#include "NotchTabBar.h"

#include "TextPainting.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zelmor {

NotchTabBarLayout layoutNotchTabBar(bool isNowSelected, const TextMeasurer& measurer)
{
    using namespace NotchTabBarMeasures;
    // Both labels share the font's full line height, so they line up top and bottom whatever their
    // glyphs.
    const double height = measurer.metrics(labelStyle).height();
    const double nowWidth = measurer.width("Now", labelStyle);
    const double allWidth = measurer.width("All Prayers", labelStyle);
    NotchTabBarLayout layout;
    layout.now = {"Now", labelStyle, Color::white(isNowSelected ? 1 : 0.4), {0, 0, nowWidth, height}};
    // With "Now" measuring 30 wide, "All Prayers" starts at 30 + 16 = 46, and the bar is 46 plus
    // its width.
    layout.allPrayers = {"All Prayers", labelStyle, Color::white(isNowSelected ? 0.4 : 1),
                         {nowWidth + spacing, 0, allWidth, height}};
    layout.size = {nowWidth + spacing + allWidth, height};
    return layout;
}

NotchTabBar::NotchTabBar(const QtTextMeasurer& measurer, std::function<void()> onNow,
                         std::function<void()> onAllPrayers, QWidget* parent)
    : QWidget(parent), measurer_(measurer), onNow_(std::move(onNow)), onAllPrayers_(std::move(onAllPrayers))
{
    // The bar is sized once; selection only changes colours, never widths, so the size fits either
    // state.
    const Size size = layoutNotchTabBar(true, measurer_).size;
    resize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
}

void NotchTabBar::setNowSelected(bool isNowSelected)
{
    if (isNowSelected == isNowSelected_)
        return;
    isNowSelected_ = isNowSelected;
    update();
}

void NotchTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const NotchTabBarLayout layout = layoutNotchTabBar(isNowSelected_, measurer_);
    paintText(painter, layout.now, measurer_);
    paintText(painter, layout.allPrayers, measurer_);
}

// Each label takes the clicks up to the middle of the gap beside it.
void NotchTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the bar, such as after dragging off it, selects nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const NotchTabBarLayout layout = layoutNotchTabBar(isNowSelected_, measurer_);
    // With "Now" 30 wide the split falls at 30 + 8 = 38.
    const double split = layout.now.frame.maxX() + NotchTabBarMeasures::spacing / 2;
    const auto& callback = event->position().x() < split ? onNow_ : onAllPrayers_;
    // An empty callback is allowed and the click is then dropped.
    if (callback)
        callback();
}

}  // namespace zelmor
