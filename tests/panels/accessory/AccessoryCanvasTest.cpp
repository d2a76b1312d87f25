/*
 * Drives an AccessoryCanvas with real Qt mouse events and reads back its pixels. The fixture lays
 * out three pill buttons on a panel through setLayout; its callback receives the current press and
 * turns it into each pill's press progress. The fixture also records every action the canvas
 * reports. The ManualExecutor is advanced by hand, so the press animation has run before any pixel
 * is read. The tests cover the canvas size, the fill of each variant pressed and released, the
 * label colour, releasing outside a pill, presses the canvas leaves to its window, and a spinner
 * that turns only while the canvas is shown.
 */
#include "panels/accessory/views/AccessoryCanvas.h"
#include "panels/accessory/views/AccessoryPanel.h"
#include "panels/accessory/views/AccessoryPillButton.h"

#include "async/ManualExecutor.h"
#include "support/CapturingLogSink.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using Variant = AccessoryPillButton::Variant;

// Three pills (primary, secondary, ghost), 42 high, one below the other from y = 20 on a panel.
class AccessoryCanvasTest : public testing::Test {
protected:
    AccessoryCanvasTest()
    {
        // The layout is rebuilt with the current press, so a pressed pill draws its pressed fill.
        // Each pill is offered 260, the panel's 300 less 20 on each side.
        canvas.setLayout([this](const std::optional<AccessoryPress>& press) {
            std::vector<AccessoryPanel::Child> children;
            for (const AccessoryPillButton& pill : pills)
                children.push_back({pill.layout(260, AccessoryDrawing::pressProgress(press, pill.action), measurer), {}});
            return AccessoryPanel{300, std::nullopt, 20}.layout(children);
        });
        canvas.setOnAction([this](const AccessoryAction& action) { clicked.push_back(action.name); });
    }

    // Middle of the pill's leading end, clear of its label and outline.
    static QPoint fillSpot(int index) { return {20 + 9, 20 + index * (42 + 18) + 21}; }

    void mouse(QEvent::Type type, QPoint point)
    {
        // Qt reports no buttons still held on a release, while a press keeps the left button down.
        QMouseEvent event(type, QPointF(point), canvas.mapToGlobal(QPointF(point)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }

    int grayAt(QPoint point) { return qGray(canvas.grab().toImage().pixel(point)); }

    std::vector<AccessoryPillButton> pills{{"Primary", Variant::primary, false, 42, {"primary"}},
                                           {"Secondary", Variant::secondary, false, 42, {"secondary"}},
                                           {"Ghost", Variant::ghost, false, 42, {"ghost"}}};
    ManualExecutor executor;
    CapturingLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
    AccessoryCanvas canvas{measurer, executor};
    std::vector<std::string> clicked;
};

TEST_F(AccessoryCanvasTest, KeepsTheDrawingsSize)
{
    // 20 above, three 42-high pills with two 18 gaps between them, and 20 below, giving 300 by
    // 202.
    EXPECT_EQ(canvas.size(), QSize(300, 20 + 3 * 42 + 2 * 18 + 20));
}

TEST_F(AccessoryCanvasTest, FillsByVariantPressedAndNot)
{
    // White at the given opacity over the panel's near-black (10).
    const auto over = [](double opacity) { return static_cast<int>(10 + opacity * 245 + 0.5); };
    // Released, primary is solid white, secondary is white at 0.10 (35) and ghost is clear over
    // the panel (10). Pressed, the three use 0.82, 0.16 and 0.10.
    const int up[] = {255, over(0.10), 10};
    const int down[] = {over(0.82), over(0.16), over(0.10)};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_NEAR(grayAt(fillSpot(index)), up[index], 2);
        mouse(QEvent::MouseButtonPress, fillSpot(index));
        // Advancing by 0.2 lets the press animation reach the fill checked below.
        executor.advance(0.2);
        EXPECT_NEAR(grayAt(fillSpot(index)), down[index], 2);
        mouse(QEvent::MouseButtonRelease, fillSpot(index));
        executor.advance(0.2);
        EXPECT_NEAR(grayAt(fillSpot(index)), up[index], 2);
    }
    EXPECT_EQ(clicked, (std::vector<std::string>{"primary", "secondary", "ghost"}));
}

TEST_F(AccessoryCanvasTest, TheLabelIsDrawnInTheVariantsColour)
{
    // Somewhere in the primary pill's label there is dark text on white.
    const QImage image = canvas.grab().toImage();
    int darkest = 255;
    // Scans the primary pill's middle row from 18 in, where the label may begin, for any dark
    // pixel.
    for (int x = 20 + 18; x < 20 + 60; ++x)
        darkest = std::min(darkest, qGray(image.pixel(x, 20 + 21)));
    EXPECT_LT(darkest, 100);
}

TEST_F(AccessoryCanvasTest, ReleasingOutsideClicksNothing)
{
    mouse(QEvent::MouseButtonPress, fillSpot(1));
    // Releasing over the background instead of the pill fires no action, and the pill returns to
    // its released secondary fill of 35.
    mouse(QEvent::MouseButtonRelease, {150, 5});
    executor.advance(0.2);
    EXPECT_TRUE(clicked.empty());
    EXPECT_NEAR(grayAt(fillSpot(1)), 35, 2);
}

TEST_F(AccessoryCanvasTest, ABackgroundPressIsLeftToTheWindow)
{
    const QPointF background(150, 5);
    QMouseEvent press(QEvent::MouseButtonPress, background, canvas.mapToGlobal(background), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &press);
    EXPECT_FALSE(press.isAccepted());  // it goes on to the window, which moves

    QMouseEvent onPill(QEvent::MouseButtonPress, QPointF(fillSpot(0)), canvas.mapToGlobal(QPointF(fillSpot(0))),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &onPill);
    EXPECT_TRUE(onPill.isAccepted());
}

// A closed window keeps its canvas: a spinner it still draws must not wake the application.
TEST(AccessoryCanvasSpinner, TurnsOnlyWhileShown)
{
    ManualExecutor executor;
    CapturingLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
    AccessoryCanvas canvas{measurer, executor};
    // The layout reads this flag, so the test can drop the spinner and call refresh.
    bool spinning = true;
    canvas.setLayout([&](const std::optional<AccessoryPress>&) {
        AccessoryDrawing drawing;
        drawing.size = {40, 40};
        if (spinning)
            drawing.items.push_back(AccessorySpinner{{12, 12, 16, 16}});
        return drawing;
    });
    EXPECT_FALSE(canvas.isSpinnerTurning()) << "not shown yet";
    canvas.show();
    EXPECT_TRUE(canvas.isSpinnerTurning());
    canvas.hide();
    EXPECT_FALSE(canvas.isSpinnerTurning());
    // A refresh while hidden must not start the spinner again.
    canvas.refresh();
    EXPECT_FALSE(canvas.isSpinnerTurning()) << "a new layout while hidden";
    canvas.show();
    spinning = false;
    canvas.refresh();
    EXPECT_FALSE(canvas.isSpinnerTurning()) << "no spinner drawn";
}

}  // namespace
}  // namespace zelmor
