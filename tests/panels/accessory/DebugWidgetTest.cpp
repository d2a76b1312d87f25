/*
 * Tests the Qt widget around DebugView, using real fonts from a FontRegistry. It checks that each
 * button fits its whole title inside the 460 px window, and that clicks drive the shared clock
 * while the labels follow. It also checks that the timeline runs only while the widget is shown,
 * and that the virtual-now label uses a fixed-pitch font. Buttons and labels are found by walking
 * child widgets, so lookups depend on exact titles and texts.
 */
#include "panels/accessory/views/DebugViewWidget.h"

#include "notch/NotchModelFixture.h"
#include "platform/qt/FontRegistry.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>

#include <gmock/gmock.h>

namespace zelmor {
namespace {

using namespace notchtest;
using testing::Contains;

class DebugWidgetTest : public NotchModelTest {
protected:
    DebugWidgetTest() { makeRefreshedModel(); }

    // Returns the first child button whose text equals the title, or nullptr. Callers dereference
    // the result, so the title must exist.
    QAbstractButton* button(const QString& title, const QWidget& widget)
    {
        for (QAbstractButton* candidate : widget.findChildren<QAbstractButton*>()) {
            if (candidate->text() == title)
                return candidate;
        }
        return nullptr;
    }

    std::vector<std::string> labels(const QWidget& widget)
    {
        std::vector<std::string> result;
        for (const QLabel* label : widget.findChildren<QLabel*>())
            result.push_back(label->text().toStdString());
        return result;
    }

    // Declaration order matters: the registry takes the log sink and the measurer takes the
    // registry, and members are built in this order.
    CapturingLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
};

// Qt's styles give every text button 80 px at least: in the 460 px window the row of day jumps
// then cut "Before next reminder" and "Before sticky reminder" to fit.
TEST_F(DebugWidgetTest, EveryButtonShowsItsWholeTitle)
{
    DebugViewWidget widget(*model, clock, executor, executor, measurer);
    widget.show();
    for (const QAbstractButton* button : widget.findChildren<QAbstractButton*>()) {
        // A button must be at least 8 px wider than its title's advance, and its right edge must
        // stay 24 px inside the window.
        const double title = QFontMetricsF(button->font()).horizontalAdvance(button->text());
        EXPECT_GE(button->width(), title + 8) << button->text().toStdString();
        EXPECT_LE(button->geometry().right(), widget.width() - 24) << button->text().toStdString();
    }
}

TEST_F(DebugWidgetTest, ButtonsDriveTheClockAndTheTextsFollow)
{
    DebugViewWidget widget(*model, clock, executor, executor, measurer);
    widget.show();
    EXPECT_EQ(widget.width(), 460);
    EXPECT_THAT(labels(widget), Contains("Virtual time matches real time"));

    button("+1h", widget)->click();
    EXPECT_THAT(labels(widget), Contains("1h ahead of real time"));
    button("Paused", widget)->click();
    EXPECT_EQ(clock.rate->label, "Paused");
    EXPECT_TRUE(button("Paused", widget)->isChecked());
    EXPECT_THAT(labels(widget), Contains("Current rate: Paused"));

    // Virtual time is paused while two real seconds pass, so the offset drops from 3600 to 3598 s,
    // which shows as 59m.
    executor.advance(2);  // the timeline reads the texts again each second
    EXPECT_THAT(labels(widget), Contains("59m ahead of real time"));

    button("Reset", widget)->click();
    EXPECT_THAT(labels(widget), Contains("Virtual time matches real time"));
    EXPECT_THAT(labels(widget), Contains("Current rate: 1\u00d7"));
}

TEST_F(DebugWidgetTest, TheTimelineRunsOnlyWhileShown)
{
    DebugViewWidget widget(*model, clock, executor, executor, measurer);
    EXPECT_FALSE(widget.view().isTimelineRunning());
    widget.show();
    EXPECT_TRUE(widget.view().isTimelineRunning());
    widget.hide();
    EXPECT_FALSE(widget.view().isTimelineRunning());
}

TEST_F(DebugWidgetTest, VirtualNowDigitsKeepTheirPlaces)
{
    DebugViewWidget widget(*model, clock, executor, executor, measurer);
    widget.show();
    // The label is found by matching the current virtual-now text; if several labels match, the
    // last one wins.
    const QString shown = QString::fromStdString(widget.view().virtualNowText());
    QLabel* line = nullptr;
    for (QLabel* label : widget.findChildren<QLabel*>())
        if (label->text() == shown)
            line = label;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(QFontInfo(line->font()).fixedPitch());
    const QFontMetricsF metrics(line->font());
    // Each digit must have the same advance as "8", so the text does not shift as the seconds
    // change.
    for (const char* digit : {"0", "1", "4", "7"})
        EXPECT_EQ(metrics.horizontalAdvance(QString::fromLatin1(digit)), metrics.horizontalAdvance(QStringLiteral("8")))
            << digit;
}

TEST_F(DebugWidgetTest, BeforeNextReminderJumps)
{
    DebugViewWidget widget(*model, clock, executor, executor, measurer);
    // The widget is never shown here, so the click acts on a clock the test set directly.
    clock.jump(march7(17, 30));
    button("Before next reminder", widget)->click();
    EXPECT_DOUBLE_EQ(clock.now(), march7(17, 34, 59));
}

}  // namespace
}  // namespace zelmor
