#include "platform/qt/QtStatusItem.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace zelmor {
namespace {

TEST(QtStatusItem, IconIsADarkSquareWithTheBlueDotOnlyWithTheBadge)
{
    for (int size : {16, 22, 24, 32, 48}) {
        const QImage plain = QtStatusItem::renderIcon({"25m", false}, size);
        const QImage badged = QtStatusItem::renderIcon({"25m", true}, size);
        ASSERT_EQ(plain.size(), QSize(size, size));
        // The middle of the top edge is the dark square, on light and dark panels alike.
        EXPECT_LT(plain.pixelColor(size / 2, 1).lightness(), 60) << size;
        // The top right corner holds the dot only with the badge.
        const QPoint dot(size - 2, 2);
        EXPECT_GT(badged.pixelColor(dot).blue(), 200) << size;
        EXPECT_NE(plain.pixelColor(dot), badged.pixelColor(dot)) << size;
    }
}

TEST(QtStatusItem, WithoutATrayItAnchorsAtTheScreensTopRight)
{
    QtStatusItem item;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();  // offscreen: no bar
    EXPECT_EQ(item.anchor(), (Rect{double(area.x() + area.width()), double(area.top()), 0, 0}));
    int activations = 0;
    auto subscription = item.observeActivation([&] { ++activations; });
    item.setIcon({"--", false});
    item.setToolTip("Zelmor Prayer", "--:--");
    item.setVisible(true);
    item.setVisible(false);
    EXPECT_EQ(activations, 0);
}

}  // namespace
}  // namespace zelmor
