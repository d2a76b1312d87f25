/*
 * Widget tests of the notch views under Qt, rendered to images and checked by pixel colour, by
 * alpha or by the areas they repaint. NotchViewsTest builds a model refreshed at 13:00 on the
 * fixture's day. It then builds a NotchRootView over a 200 by 32 notch, with a FakeVideoBackend,
 * the artwork folder, and CountingPanels in place of the panel contents, so tests can count what
 * is made and destroyed. The shared executor drives all timers and animations, and send delivers
 * view-model actions. Text is measured with QtFonts, so widths come from the registered faces.
 */
#include "../NotchModelFixture.h"
#include "FakeVideoBackend.h"
#include "QtViewSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include "notch/views/NotchPillLayout.h"
#include "notch/views/NotchRootView.h"
#include "notch/views/NotchTabBar.h"
#include "notch/views/State3ExpandedView.h"
#include "notch/views/State4DetailView.h"
#include "support/ObservedFieldWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelmor;
using namespace zelmor::notchtest;
using namespace zelmor::viewtest;

namespace {

// Brightest channel value inside a rectangle of an image.
int brightest(const QImage& image, QRect area)
{
    int best = 0;
    // Clipping to the image keeps every pixel() call inside it.
    area = area.intersected(image.rect());
    // QRect's bottom and right are the last row and column, hence the inclusive bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max({best, qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y))});
    return best;
}

// Stand-ins for the panels' views: count what is made and what is still alive.
struct CountingPanels final : PanelContentFactory {
    // Each view raises the counter it was given and lowers it when destroyed, so a destroyed view
    // shows in the counter after its pointer is gone. snapshots counts setTimeline calls.
    struct View final : PanelContentView {
        View(int& alive) : alive(alive) { ++alive; }
        ~View() override { --alive; }
        void setTimeline(const PrayerTimelineValues&) override { ++snapshots; }
        int& alive;
        int snapshots = 0;
    };
    // Each content made is counted, and the top padding it was given is recorded.
    std::unique_ptr<PanelContentView> makeExpandedContent(double topPadding) override
    {
        ++contentsMade;
        lastTopPadding = topPadding;
        return std::make_unique<View>(contentsAlive);
    }
    std::unique_ptr<PanelContentView> makeOnboardingView(double topPadding) override
    {
        onboardingTopPadding = topPadding;
        return std::make_unique<View>(onboardingAlive);
    }
    int contentsMade = 0;
    int contentsAlive = 0;
    int onboardingAlive = 0;
    double lastTopPadding = 0;
    double onboardingTopPadding = 0;
};

class NotchViewsTest : public NotchModelTest {
protected:
    NotchViewsTest() : NotchModelTest(march7(13, 0)) { makeRefreshedModel(); }

    std::unique_ptr<NotchRootView> makeRoot(bool physicalNotch)
    {
        // 87.5 + 200 / 2 = 187.5, the middle of a 375-wide panel, so the tests sample x 187 as the
        // notch's centre.
        const NotchGeometry geometry({87.5, 0, 200, 32}, physicalNotch);
        return std::make_unique<NotchRootView>(*model, geometry,
                                               NotchRootView::Services{executor, executor, fonts.measurer, artwork, panels});
    }

    // Members are built in declaration order: videos needs the base's executor, and artwork needs
    // videos, so this order must hold.
    QtFonts fonts;
    FakeVideoBackend videos{executor};
    PrayerArtwork artwork{artworkFolder, videos, executor};
    CountingPanels panels;
};

}  // namespace

TEST(FontRegistry, SubstitutesAndTheCountdownTemplate)
{
    QtFonts fonts;
    // Font names resolve to faces the tests have installed.
    EXPECT_EQ(fonts.registry.font(FontName::favoritBook, 13).family(), "Inter");
    EXPECT_EQ(fonts.registry.font(FontName::favoritRegular, 14).weight(), QFont::Medium);
    EXPECT_EQ(fonts.registry.font(FontName::favoritMonoBook, 10).family(), "DejaVu Sans Mono");
    // Measured with Inter's own digits ("1" is narrower than "4").
    EXPECT_NEAR(NotchPillMeasures::countdownTemplateWidth(fonts.measurer), 52.5, 0.5);
    EXPECT_NEAR(NotchPillMeasures::pillWidth(200, 1, fonts.measurer), 333.5, 0.5);
}

TEST(FontRegistry, AnUnknownNameIsLoggedOnceAndDrawnInTheDefaultFace)
{
    struct CountingSink final : LogSink {
        void write(const LogEntry&) override { ++writes; }
        int writes = 0;
    } sink;
    FontRegistry registry(sink);
    const QFont first = registry.font("NoSuchFont-Book", 12);
    registry.font("NoSuchFont-Book", 14);
    // A second lookup of the same unknown name writes nothing more.
    EXPECT_EQ(sink.writes, 1);
    // The fallback face still takes the requested pixel size.
    EXPECT_EQ(first.pixelSize(), 12);
}

TEST_F(NotchViewsTest, PillIsBlackWithAWhiteCountdownAndABlueDot)
{
    // An available update is what shows the blue dot.
    send(VM::SetUpdateAvailable{true});
    const auto root = makeRoot(false);
    const Rect shape = root->shapeRect();
    // 333.5 less the 11 that the second argument 1 adds gives this 322.5.
    EXPECT_NEAR(shape.width, 322.5, 0.5);
    EXPECT_EQ(shape.height, 32);
    const QImage image = render(*root);
    // (187, 16) is the centre of the 200 by 32 notch.
    EXPECT_EQ(image.pixel(187, 16), qRgba(0, 0, 0, 255)) << "black over the notch";
    EXPECT_EQ(qAlpha(image.pixel(187, 60)), 0) << "the rest of the panel stays clear";
    const int right = static_cast<int>(shape.maxX());
    EXPECT_GT(brightest(image, QRect(right - 60, 8, 50, 18)), 200) << "white countdown";
    // The dot is sampled 7 pixels in from the pill's right edge and 7 pixels down.
    const QRgb dot = image.pixel(right - 7, 7);
    EXPECT_GT(qBlue(dot), 200);
    EXPECT_LT(qRed(dot), 100);
}

TEST_F(NotchViewsTest, ExpandedCornersAreClearOrSquareUnderAPhysicalNotch)
{
    for (bool physicalNotch : {false, true}) {
        SCOPED_TRACE(physicalNotch);
        const auto root = makeRoot(physicalNotch);
        send(VM::ToggleExpanded{});
        executor.advance(2);
        // Once grown, the shape fills the whole 375 by 352 panel.
        EXPECT_EQ(root->shapeRect(), (Rect{0, 0, 375, 352}));
        const QImage image = render(*root);
        // The top-left pixel is opaque with a physical notch, where the top corners are square,
        // and clear without one.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), physicalNotch ? 255 : 0);
        EXPECT_EQ(qAlpha(image.pixel(0, 351)), 0) << "bottom corners round in both";
        EXPECT_EQ(qAlpha(image.pixel(187, 176)), 255);
        // The model outlives each root, so collapsing and waiting lets the next pass start from
        // the pill.
        send(VM::Collapse{});
        executor.advance(2);
    }
}

TEST_F(NotchViewsTest, TapExpandsTheCollapsedShapeAndRevealsFreshContent)
{
    const auto root = makeRoot(false);
    // A release event, despite its name, at the notch's centre; the view acts on the release.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(187, 16), QPointF(187, 16), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(root.get(), &press);
    executor.runUntilIdle();
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    // The content is only made once the 0.1 s reveal delay has passed.
    EXPECT_EQ(panels.contentsMade, 0) << "the shape grows first";
    executor.advance(0.1);
    EXPECT_EQ(panels.contentsMade, 1);
    EXPECT_EQ(panels.lastTopPadding, 47);
    ASSERT_NE(root->expandedContent(), nullptr);
    EXPECT_EQ(root->expandedContent()->width(), 375);

    // The same release, now over the panel, leaves the model's state alone.
    QApplication::sendEvent(root.get(), &press);
    executor.runUntilIdle();
    EXPECT_EQ(model->state.get(), NotchState::expanded) << "taps in the panel belong to the content";

    send(VM::Collapse{});
    // 0.02 s into the removal the content still exists; by 0.12 s it has been destroyed.
    executor.advance(0.02);
    EXPECT_EQ(panels.contentsAlive, 1) << "still fading out";
    executor.advance(0.1);
    EXPECT_EQ(panels.contentsAlive, 0) << "destroyed when its removal ends";
    send(VM::ToggleExpanded{});
    // 0.2 s is past the 0.1 s delay, so a second content is made.
    executor.advance(0.2);
    EXPECT_EQ(panels.contentsMade, 2) << "a new content on every reveal";
    send(VM::Collapse{});
    executor.advance(3);
    // After 3 s only one timer is pending, so no reveal or animation timer is left waiting.
    EXPECT_EQ(executor.pendingTimerCount(), 1u) << "only the timeline's next entry waits";
}

TEST_F(NotchViewsTest, HighlightedRowIsBrighter)
{
    State4DetailView detail(*model, fonts.measurer, executor);
    detail.resize(327, 300);
    // At 13:00 the highlighted kind is dhuhr.
    const PrayerTimelineValues values(model->schedule.get(), model->nextSchedule.get(), march7(13, 0));
    detail.setTimeline(values);
    ASSERT_EQ(values.highlightedKind(), PrayerInfo::Kind::dhuhr);
    // The page's own layout function gives each row's position. The sampled area keeps 2 pixels
    // clear of each row's top and bottom.
    const auto rows = layoutDetailPage(detailRows(values, berlin, false, false), 327, fonts.measurer);
    const QImage image = render(detail);
    const auto rowArea = [&](std::size_t i) {
        return QRect(0, static_cast<int>(rows[i].y + 2), 327, static_cast<int>(rows[i].layout.height - 4));
    };
    // Rows run fajr, sunrise, dhuhr, so index 2 is the highlighted row.
    EXPECT_GT(brightest(image, rowArea(2)), 230) << "Dhuhr at full white";
    EXPECT_LT(brightest(image, rowArea(0)), 130) << "Fajr at 40 %";
}

TEST_F(NotchViewsTest, EverySeparatorIsDrawnAtEveryScale)
{
    QWidget window;
    window.resize(327, 301);
    State4DetailView detail(*model, fonts.measurer, executor, &window);
    // An odd offset puts the page's origin on a half device pixel at 1.5x.
    detail.setGeometry(0, 1, 327, 300);
    const PrayerTimelineValues values(model->schedule.get(), model->nextSchedule.get(), march7(13, 0));
    detail.setTimeline(values);
    const auto rows = layoutDetailPage(detailRows(values, berlin, false, false), 327, fonts.measurer);
    ASSERT_EQ(rows.size(), 6u);
    for (double scale : {1.0, 1.5, 2.0}) {
        // The image's pixel size is scaled, and its device pixel ratio makes the window draw in
        // logical coordinates.
        QImage image(QSize(327, 301) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Between the name and the time, where only the hairline draws.
            const double top = (1 + rows[i].y) * scale;
            int strongest = 0;
            // This scans from one row above the floor to the ceiling of one point lower, at the
            // middle column, keeping the strongest alpha. An antialiased hairline split over two
            // rows must still reach 25, about 10 % of 255, in one of them.
            for (int y = int(std::floor(top)) - 1; y <= int(std::ceil(top + scale)); ++y)
                strongest = std::max(strongest, qAlpha(image.pixel(image.width() / 2, y)));
            EXPECT_GE(strongest, 25) << "separator " << i << " at " << scale << "x: a full pixel at 10 % white";
        }
    }
}

TEST_F(NotchViewsTest, FirstPageOpenedPlaysTheCurrentTransitionOverThePreviousStill)
{
    // The model is expanded first, so the page plays on construction.
    send(VM::ToggleExpanded{});
    const PrayerTimelineValues values(model->schedule.get(), model->nextSchedule.get(), march7(13, 0));
    State3ExpandedView page(*model, values, fonts.measurer, artwork, haptics, executor);
    page.resize(327, 200);
    const State3PageLayout layout = page.currentLayout();
    ASSERT_TRUE(layout.artwork);
    // sunrise is dhuhr's predecessor in the cycle.
    EXPECT_EQ(layout.artwork->kind, PrayerInfo::Kind::sunrise) << "the still of the prayer before Dhuhr";
    EXPECT_EQ(layout.artwork->transitionKind, PrayerInfo::Kind::dhuhr);
    EXPECT_EQ(layout.headline.text, "Dhuhr");
    // One load was requested, for the file of the sunrise-to-dhuhr transition.
    ASSERT_EQ(videos.pending.size(), 1u);
    EXPECT_EQ(videos.pending[0].file.filename(), "02 - Sunrise-Dhuhr.mp4");
    // The slot is 150 square against the right edge, 12 down.
    EXPECT_EQ(layout.artworkSlot, (Rect{327 - 150, 12, 150, 150}));
    render(page);  // a hidden widget hears of its new size when it is drawn
    EXPECT_EQ(page.artwork().geometry(), QRect(327 - 150, 12, 150, 150)) << "follows the page's width";
}

TEST_F(NotchViewsTest, HoveringTheArtworkTicksEachWayAndGrowsTwoPercent)
{
    send(VM::ToggleExpanded{});
    const PrayerTimelineValues values(model->schedule.get(), model->nextSchedule.get(), march7(13, 0));
    State3ExpandedView page(*model, values, fonts.measurer, artwork, haptics, executor);
    page.resize(327, 200);
    // The count before any move, so each tick is measured from it.
    const int ticks = haptics.count;
    const auto move = [&](QPointF point) {
        QMouseEvent event(QEvent::MouseMove, point, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&page, &event);
    };
    // (252, 87) lies inside the slot, which spans x 177 to 327 and y 12 to 162.
    move({327 - 75, 87});
    EXPECT_EQ(haptics.count, ticks + 1);
    executor.advance(1);
    // 150 × 1.02 = 153 once the growth has run its second.
    EXPECT_NEAR(page.currentLayout().artworkDrawn.width, 153, 1e-9);
    // A point outside the slot gives a second tick and shrinks the drawing back to 150.
    move({20, 20});
    EXPECT_EQ(haptics.count, ticks + 2);
    executor.advance(1);
    EXPECT_NEAR(page.currentLayout().artworkDrawn.width, 150, 1e-9);
}

TEST(NotchTabBar, AClickOnALabelCallsItsCallback)
{
    QtFonts fonts;
    std::vector<std::string> calls;
    NotchTabBar bar(fonts.measurer, [&] { calls.push_back("now"); }, [&] { calls.push_back("all"); });
    const NotchTabBarLayout layout = layoutNotchTabBar(true, fonts.measurer);
    // A release at the middle of each label, in order, at y 5.
    for (double x : {layout.now.frame.midX(), layout.allPrayers.frame.midX()}) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 5), QPointF(x, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&bar, &release);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"now", "all"}));
}

TEST_F(NotchViewsTest, TheOutlineTellsEachMoveAndItsRestAndOnboardingLivesOnlyWhileItShows)
{
    const auto root = makeRoot(false);
    int outlineReports = 0;
    const Subscription watch = root->observeOutline([&] { ++outlineReports; });
    EXPECT_FALSE(root->isOutlineMoving());
    // Two minutes pass. Onboarding does not show, and the outline reports nothing while the shape
    // is still.
    executor.advance(120);  // two minute ticks of the timeline
    EXPECT_EQ(panels.onboardingAlive, 0) << "onboarding is over";
    EXPECT_EQ(outlineReports, 0);

    send(VM::ToggleExpanded{});
    EXPECT_TRUE(root->isOutlineMoving());
    executor.advance(2);
    // The outline reported on several frames of the growth, then came to rest on the panel's
    // bounds.
    EXPECT_GT(outlineReports, 1) << "every frame of the growth";
    EXPECT_FALSE(root->isOutlineMoving()) << "and its rest";
    EXPECT_EQ(root->outline().boundingRect(), QRectF(0, 0, 375, 352));

    send(VM::ShowOnboarding{});
    ASSERT_EQ(panels.onboardingAlive, 1);
    // Onboarding is given 57 of top padding, where the expanded content was given 47.
    EXPECT_EQ(panels.onboardingTopPadding, 57);
    // The cast holds because CountingPanels made this view.
    EXPECT_EQ(static_cast<const CountingPanels::View&>(*root->onboardingView()).snapshots, 1)
        << "the latest timeline once it shows";

    executor.advance(2);
    // With a location set, completing onboarding moves the model to expanded.
    settings.setManualLocation(52.52, 13.405, "Berlin");
    send(VM::CompleteOnboarding{});
    ASSERT_EQ(model->state.get(), NotchState::expanded);
    executor.advance(0.1);
    // Deferred deletions are run here, so a view already scheduled for deletion would be gone.
    // Still one is alive while it fades.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panels.onboardingAlive, 1) << "while it fades";
    executor.advance(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panels.onboardingAlive, 0) << "once it has faded";
}

TEST_F(NotchViewsTest, IPrayedEndsTheStickyReminderAndClosesThePanel)
{
    send(VM::ToggleExpanded{});
    // ObservedFieldWriter sets the model's fields directly, as if the sticky reminder had begun.
    ObservedFieldWriter<NotchViewModel>::set(model->stickyReminderPrayer, PrayerInfo::Kind::asr);
    ObservedFieldWriter<NotchViewModel>::set(model->stickyReminderTargetDate, march7(15, 30));
    ObservedFieldWriter<NotchViewModel>::set(model->stickyReminderAccountabilityPrayer, PrayerInfo::Kind::dhuhr);
    executor.runUntilIdle();
    // At 15:25:01 the 15:30 target is 299 s away, giving "Asr in 4m 59s".
    const PrayerTimelineValues values(model->schedule.get(), model->nextSchedule.get(), march7(15, 25, 1));
    State3ExpandedView page(*model, values, fonts.measurer, artwork, haptics, executor);
    page.resize(327, 200);
    const State3PageLayout layout = page.currentLayout();
    EXPECT_EQ(layout.subtitle.text, "Asr in 4m 59s");
    ASSERT_TRUE(layout.prayedButton);
    // The button names the accountability prayer, dhuhr, not the sticky one, asr.
    EXPECT_EQ(layout.prayedLabel.text, "I prayed Dhuhr");
    const QPointF centre(layout.prayedButton->midX(), layout.prayedButton->midY());
    QMouseEvent release(QEvent::MouseButtonRelease, centre, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &release);
    executor.runUntilIdle();
    EXPECT_EQ(model->state.get(), NotchState::idle);
    EXPECT_FALSE(model->stickyReminderPrayer.get());
    EXPECT_FALSE(page.currentLayout().prayedButton) << "the button goes with the sticky fields";
}

namespace {

// The areas a widget was asked to repaint.
struct PaintRecorder final : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        // Returning false lets each paint event go on to the widget.
        return false;
    }
    std::vector<QRect> rects;
};

}  // namespace

TEST_F(NotchViewsTest, DuringAStickyReminderEachSecondRepaintsTheSecondLineAlone)
{
    const auto root = makeRoot(false);
    root->show();
    // Advancing the executor alone would leave the repaints queued, so step also runs Qt's posted
    // and pending events.
    const auto step = [&](double seconds) {
        executor.advance(seconds);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    };
    // Into the reminder before Asr, its growth settled, to just before a second's change.
    settings.setStickyReminderEnabled(true);
    // The clock stops 200.2 s before Asr, 0.2 s short of a whole second. The 100 steps of 0.016 s
    // that follow carry it 1.6 s on, while the growth settles.
    step(asr() - 200.2 - executor.now());
    send(VM::PrayerAnnounceRequested{PrayerInfo::Kind::asr, PrayerAnnouncementFlavor::stickyReminder()});
    for (int i = 0; i < 100; ++i)
        step(0.016);
    ASSERT_EQ(model->state.get(), NotchState::stickyReminder);
    PaintRecorder recorder;
    root->installEventFilter(&recorder);
    // What the window holds, the sum of its repaints (the offscreen screen grabs it), against a
    // whole new rendering, inside the shape (outside it the test's window is opaque).
    const Rect shape = root->shapeRect();
    const QRect inside = QRectF(shape.x, shape.y, shape.width, shape.height).toAlignedRect().adjusted(16, 0, -16, -16);
    const auto shownMatchesAWholeRendering = [&] {
        // The filter is removed while rendering, so the reference rendering's paint events are not
        // counted as repaints.
        root->removeEventFilter(&recorder);
        const QImage shown = root->screen()->grabWindow(root->winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const double difference = meanDifference(shown.copy(inside), render(*root).copy(inside));
        root->installEventFilter(&recorder);
        // A mean difference under 0.01 counts as the same picture.
        return difference < 0.01;
    };
    for (int frame = 0; frame < 80; ++frame) {
        const std::size_t painted = recorder.rects.size();
        step(0.016);
        if (recorder.rects.size() > painted)
            EXPECT_TRUE(shownMatchesAWholeRendering()) << "after the repaint at frame " << frame;
    }
    // 80 steps of 0.016 s cover about 1.3 s, in which at least six repaints must come.
    ASSERT_GE(recorder.rects.size(), 6u) << "the cross-fade's frames";
    for (const QRect& rect : recorder.rects) {
        // Every repaint stays narrower than half the shape, under 30 tall and below y 32.
        EXPECT_LT(rect.width(), shape.width / 2) << "the line, not the pill";
        EXPECT_LT(rect.height(), 30);
        EXPECT_GT(rect.top(), 32) << "under the countdown";
    }
}

// A still is 640 kB: those the panel read go with it, and the pill reads its own again.
TEST_F(NotchViewsTest, ThePanelsArtworkGoesWithItsContent)
{
    const auto root = makeRoot(false);
    send(VM::ToggleExpanded{});
    executor.advance(2);
    ASSERT_EQ(panels.contentsAlive, 1);
    // cacheKey names the image data, so an equal key means the same read was kept.
    const qint64 read = artwork.still(PrayerInfo::Kind::asr).cacheKey();
    EXPECT_EQ(artwork.still(PrayerInfo::Kind::asr).cacheKey(), read) << "kept while the panel shows";

    send(VM::ToggleExpanded{});
    executor.advance(2);
    EXPECT_EQ(panels.contentsAlive, 0);
    // With the panel gone 2 s, the still is read afresh, at its full 400 by 400.
    EXPECT_NE(artwork.still(PrayerInfo::Kind::asr).cacheKey(), read) << "read again";
    EXPECT_EQ(artwork.still(PrayerInfo::Kind::asr).size(), QSize(400, 400));
}
