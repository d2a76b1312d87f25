/*
 * Tests the About and prayer-adjustment panels at two levels. Layout functions run against
 * FakeTextMeasurer and are checked with exact frames. Widgets are built with a Qt text measurer
 * and a ManualExecutor, and are driven by clicks and key events. The About tests cover the name,
 * the version and two pill buttons; they also check that the panel grows when its text needs more
 * than the design height, that each pill opens its page through the view's opener, and that a
 * template logo is painted white. The adjustment tests start from stored offsets, step them with
 * plus and minus, and check that nothing is saved until Return or Done.
 */
#include "panels/accessory/views/AboutViewLayout.h"
#include "panels/accessory/views/AboutViewWidget.h"
#include "panels/accessory/views/ArtworkImage.h"
#include "panels/accessory/views/PrayerAdjustmentsViewLayout.h"
#include "panels/accessory/views/PrayerAdjustmentsViewWidget.h"

#include "AccessoryTestSupport.h"

#include "async/ManualExecutor.h"
#include "notch/views/FakeTextMeasurer.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CapturingLogSink.h"
#include "support/RecordingAnalytics.h"

#include <QKeyEvent>

#include <cmath>

#include <gmock/gmock.h>

namespace zelmor {
namespace {

using namespace accessorytest;
using testing::ElementsAre;

const viewtest::FakeTextMeasurer fakeMeasurer;

// Version 1.4 with build 27 gives the line "Version 1.4 (27)" that the layouts expect.
const AppInfoDictionary info{{"CFBundleShortVersionString", std::string("1.4")},
                             {"CFBundleVersion", std::string("27")}};
const AppBuildIdentity identity = AppBuildIdentity::fromInfo(info);

TEST(AboutLayout, NameVersionAndTwoPillsAcrossTheInnerWidth)
{
    const AboutView view(nullptr, info, identity);
    const AccessoryDrawing drawing = layoutAboutView(view, 2, std::nullopt, fakeMeasurer);
    // These texts need 4 more than the design's 260: the window grows by as much.
    EXPECT_EQ(drawing.size, (Size{340, 264}));
    EXPECT_THAT(textStrings(drawing), ElementsAre(identity.displayName, "Version 1.4 (27)",
                                                  "ZELMOR-PRAYER.INVALID", "PRIVACY POLICY"));
    const AccessoryControl* home = control(drawing, {"home"});
    const AccessoryControl* privacy = control(drawing, {"privacy"});
    ASSERT_TRUE(home && privacy);
    // Home sits 10 above Privacy. Both pills are 300 wide, which is the 340 panel less 20 on each
    // side.
    EXPECT_EQ(home->frame, (Rect{20, privacy->frame.y - 42 - 10, 300, 42}));
    EXPECT_EQ(privacy->frame.width, 300);
    // Pushed to the bottom by the spacer.
    EXPECT_EQ(privacy->frame.maxY(), 264 - 20);
    const auto logo = std::get<AccessoryImage>(drawing.items.at(1));
    EXPECT_EQ(logo.frame, (Rect{20, 30, 40, 20}));
}

class AccessoryWidgetTest : public testing::Test {
protected:
    ManualExecutor executor;
    CapturingLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
};

TEST_F(AccessoryWidgetTest, AboutOpensTheTwoPages)
{
    std::vector<std::string> opened;
    AboutViewWidget widget(AboutView([&](const std::string& url) { opened.push_back(url); }, info, identity),
                           QImage(), measurer, executor);
    // The widget takes the drawing's width of 340.
    EXPECT_EQ(widget.width(), 340);
    click(widget, control(widget.drawing(), {"privacy"})->frame);
    click(widget, control(widget.drawing(), {"home"})->frame);
    EXPECT_THAT(opened, ElementsAre("https://zelmor-prayer.invalid/privacy", "https://zelmor-prayer.invalid"));
}

TEST_F(AccessoryWidgetTest, AboutKeepsItsMarginsWithTheSubstituteFont)
{
    // The empty label leaves the build a release. The long label sets the test-build keys, so the
    // subtitle wraps onto an extra line; the logo and bottom margins must hold in both cases.
    for (const char* label : {"", "a long label that wraps the subtitle onto a third line of its own"}) {
        AppInfoDictionary labelled = info;
        if (*label) {
            labelled.insert_or_assign("ZelmorTestBuild", true);
            labelled.insert_or_assign("ZelmorTestBuildLabel", std::string(label));
        }
        AboutViewWidget widget(AboutView(nullptr, labelled, AppBuildIdentity::fromInfo(labelled)), QImage(40, 20,
                               QImage::Format_ARGB32), measurer, executor);
        const AccessoryDrawing& drawing = widget.drawing();
        const auto logo = std::get<AccessoryImage>(drawing.items.at(1));
        EXPECT_EQ(logo.frame.y, 30) << label;
        EXPECT_EQ(control(drawing, {"privacy"})->frame.maxY(), drawing.size.height - 20) << label;
        EXPECT_GE(drawing.size.height, 260);
        // The widget height is the drawing's height rounded up to whole pixels, so a fractional
        // layout is not cut short.
        EXPECT_EQ(widget.height(), static_cast<int>(std::ceil(drawing.size.height))) << "the window grows with it";
    }
}

TEST_F(AccessoryWidgetTest, AboutTintsTheLogoWhite)
{
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::black);  // a template: only its shape counts
    AboutViewWidget widget(AboutView(nullptr, info, identity), logo, measurer, executor);
    const QImage image = widget.grab().toImage();
    // Point (40, 40) lies inside the logo frame, which spans x 20 to 60 and y 30 to 50, and must
    // come out white even though its source pixels are black. Point (70, 40) lies to its right, on
    // the panel's near-black grey of 10.
    EXPECT_EQ(qGray(image.pixel(40, 40)), 255);
    EXPECT_EQ(qGray(image.pixel(70, 40)), 10);  // the panel beside it
}

TEST(Artwork, TheTwoPicturesAreCompiledIn)
{
    const QImage logo = artworkImage("zelmor-logo");
    ASSERT_FALSE(logo.isNull());
    EXPECT_TRUE(logo.hasAlphaChannel());  // a template: its shape is its alpha
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_FALSE(artworkImage("onboarding-location").isNull());
    // A name with no compiled-in picture gives a null image.
    EXPECT_TRUE(artworkImage("missing").isNull());
}

class AdjustmentsWidgetTest : public AccessoryWidgetTest {
protected:
    // Fajr +2 and Isha -5 are stored before each test, so the view has non-zero offsets to load.
    AdjustmentsWidgetTest() { settings.setPrayerAdjustments({.fajr = 2, .isha = -5}); }

    PrayerAdjustmentsView makeView() { return {settings, analytics, [this] { ++dismissals; }}; }

    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    RecordingAnalytics analytics;
    int dismissals = 0;
};

TEST_F(AdjustmentsWidgetTest, LayoutShowsTheFiveRowsAndTheirButtons)
{
    PrayerAdjustmentsView view = makeView();
    // The layout reads offsets from the view, so they are loaded from the store first.
    view.loadOffsets();
    const AccessoryDrawing drawing = layoutPrayerAdjustmentsView(view, std::nullopt, fakeMeasurer);
    EXPECT_EQ(drawing.size.width, 360);
    EXPECT_THAT(textStrings(drawing),
                ElementsAre("Time Adjustments", "Offset each prayer time by a number of minutes.", "Fajr", "+2 MINS",
                            "Dhuhr", "0 MINS", "Asr", "0 MINS", "Maghrib", "0 MINS", "Isha", "-5 MINS", "RESET", "DONE"));
    for (int row = 0; row < 5; ++row) {
        const AccessoryControl* minus = control(drawing, {"minus", row});
        const AccessoryControl* plus = control(drawing, {"plus", row});
        ASSERT_TRUE(minus && plus);
        EXPECT_TRUE(plus->isCircle);
        EXPECT_EQ(plus->frame.width, 30);
        // Plus sits 6 to the right of minus and ends 12 inside the 20 margin, at x 328 of 360.
        EXPECT_EQ(plus->frame.x - minus->frame.maxX(), 6);
        EXPECT_EQ(plus->frame.maxX(), 360 - 20 - 12);
    }
    // "Reset" at the leading edge, "Done" at the trailing one, below the divider.
    EXPECT_EQ(control(drawing, {"reset"})->frame.x, 20);
    EXPECT_EQ(control(drawing, {"done"})->frame.maxX(), 340);
    EXPECT_EQ(control(drawing, {"done"})->frame.maxY(), drawing.size.height - 20);
}

TEST_F(AdjustmentsWidgetTest, StepsThenReturnSaves)
{
    PrayerAdjustmentsViewWidget widget(makeView(), measurer, executor);
    widget.show();
    EXPECT_EQ(widget.view().fajr, 2);
    // Row 1 is Dhuhr and row 4 is Isha, so one plus and one minus give 1 and -6. The store keeps
    // its old values until Return is pressed.
    click(widget, control(widget.drawing(), {"plus", 1})->frame);
    click(widget, control(widget.drawing(), {"minus", 4})->frame);
    EXPECT_EQ(widget.view().dhuhr, 1);
    EXPECT_EQ(widget.view().isha, -6);
    EXPECT_EQ(settings.prayerAdjustments(), (PrayerAstronomy::PrayerAdjustments{.fajr = 2, .isha = -5}));

    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return saves the edited offsets, records exactly one analytics event and dismisses the panel
    // once.
    QApplication::sendEvent(&widget, &returnKey);
    EXPECT_EQ(settings.prayerAdjustments(), (PrayerAstronomy::PrayerAdjustments{.fajr = 2, .dhuhr = 1, .isha = -6}));
    EXPECT_THAT(analytics.names(), ElementsAre("prayer_adjustments_saved"));
    EXPECT_EQ(dismissals, 1);
}

TEST_F(AdjustmentsWidgetTest, ResetThenDoneStoresZeros)
{
    PrayerAdjustmentsViewWidget widget(makeView(), measurer, executor);
    widget.show();
    // Reset changes only the view: the store keeps Fajr at 2 until Done saves the zeros.
    click(widget, control(widget.drawing(), {"reset"})->frame);
    EXPECT_EQ(settings.prayerAdjustments().fajr, 2);
    click(widget, control(widget.drawing(), {"done"})->frame);
    EXPECT_EQ(settings.prayerAdjustments(), PrayerAstronomy::PrayerAdjustments{});
    EXPECT_EQ(dismissals, 1);
}

}  // namespace
}  // namespace zelmor
