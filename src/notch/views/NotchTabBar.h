#pragma once

#include "PlacedText.h"
#include "QtTextMeasurer.h"

#include <QWidget>

#include <functional>

namespace zelmor {

// The two page buttons: "Now" and "All Prayers", the selected one white, the other at 40 %.
struct NotchTabBarLayout {
    PlacedText now;
    PlacedText allPrayers;
    Size size;
};

namespace NotchTabBarMeasures {
inline constexpr TextStyle labelStyle{FontName::favoritBook, 12};
inline constexpr double spacing = 16;
}  // namespace NotchTabBarMeasures

NotchTabBarLayout layoutNotchTabBar(bool isNowSelected, const TextMeasurer& measurer);

// The page switcher of the expanded panel. A click on a label calls its callback.
class NotchTabBar final : public QWidget {
public:
    NotchTabBar(const QtTextMeasurer& measurer, std::function<void()> onNow, std::function<void()> onAllPrayers,
                QWidget* parent = nullptr);

    void setNowSelected(bool isNowSelected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QtTextMeasurer& measurer_;
    std::function<void()> onNow_;
    std::function<void()> onAllPrayers_;
    bool isNowSelected_ = true;
};

}  // namespace zelmor
