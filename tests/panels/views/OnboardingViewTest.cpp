/*
 * Tests the onboarding view through clicks, typed keys and rendered pixels. The fixture builds a
 * refreshed notch model already showing onboarding and hands it to an OnboardingView sized 375 by
 * 352. Time moves only when a test asks the manual executor to run or advance. Every test takes
 * its targets from layoutOnboardingHitAreas with that same size and 57, so the clicks match what
 * the view lays out. Pixel checks render onto black and read brightness inside those areas, so
 * they test what actually shows, not only widget state.
 */
#include "panels/views/OnboardingView.h"

#include "notch/NotchModelFixture.h"
#include "panels/ScriptedPanelAccount.h"
#include "platform/qt/FontRegistry.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zelmor {
namespace {

using notchtest::NotchModelTest;

class OnboardingViewTest : public NotchModelTest {
protected:
    // Order matters here: the location fix is cached before the model refreshes, and
    // ShowOnboarding is sent before the view exists, so the view starts from a model already at
    // onboarding step 1, as the first test expects.
    OnboardingViewTest()
    {
        location.cached = notchtest::berlinFix;
        makeRefreshedModel();
        send(NotchViewModel::ShowOnboarding{});
        // The 57 here must equal the one every test passes to layoutOnboardingHitAreas, or the
        // computed hit areas stop matching the view's own layout.
        view = std::make_unique<OnboardingView>(
            OnboardingView::Services{*model, &panelAccount, analytics, executor, measurer, QImage(), QImage()}, 57);
        // This size matches the one passed to layoutOnboardingHitAreas and the size of every
        // rendered frame.
        view->resize(375, 352);
    }

    void click(const Rect& area)
    {
        // Clicks the centre of the area; an area at y 200 with height 40 is clicked at y 220.
        // Running the executor until idle lets the work the click queued, such as account calls,
        // finish before the test checks.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(int(area.midX()), int(area.y + area.height / 2)));
        executor.runUntilIdle();
    }

    // Members initialize in declaration order, and each of these three is built from the one
    // before it, so their order cannot change.
    CapturingLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
    ScriptedPanelAccount panelAccount{executor};
    std::unique_ptr<OnboardingView> view;
};

TEST_F(OnboardingViewTest, AllowMovesToTheLinkStepWhoseFieldSubmits)
{
    const auto areas = layoutOnboardingHitAreas({375, 352}, 57, measurer);
    panelAccount.setStatus(ScriptedPanelAccount::of(PanelAccountStatus::Case::offline));
    executor.runUntilIdle();
    // At step 1, with the account offline, the retry area must start no pairing and leave the
    // field disabled.
    click(areas.retry);  // the link step takes no clicks at step 1
    EXPECT_EQ(panelAccount.calls, std::vector<std::string>{});
    EXPECT_EQ(model->onboardingStep.get(), 1);
    EXPECT_FALSE(view->emailField().isEnabled());

    click(areas.allow);
    EXPECT_EQ(model->onboardingStep.get(), 2);
    EXPECT_EQ(panelAccount.calls, std::vector<std::string>{"startPairing"});
    EXPECT_TRUE(view->emailField().isEnabled());

    // A mixed-case address followed by Return must submit and hide the field, and the notch ends
    // up expanded.
    QTest::keyClicks(&view->emailField(), "Amina@Example.com");
    QTest::keyClick(&view->emailField(), Qt::Key_Return);
    executor.runUntilIdle();
    EXPECT_EQ(view->linkContent().submitState(), OnboardingLinkContent::EmailSubmitState::submitted);
    EXPECT_FALSE(view->emailField().isVisible());
    EXPECT_EQ(model->state.get(), NotchState::expanded);
}

TEST_F(OnboardingViewTest, DontAllowAndRetry)
{
    const auto areas = layoutOnboardingHitAreas({375, 352}, 57, measurer);
    // Don't Allow advances to step 2 just as Allow does.
    click(areas.dontAllow);
    EXPECT_EQ(model->onboardingStep.get(), 2);
    auto offline = ScriptedPanelAccount::of(PanelAccountStatus::Case::offline);
    panelAccount.setStatus(offline);
    executor.runUntilIdle();
    // Clearing the calls first means the check below counts only what the retry click started.
    panelAccount.calls.clear();
    click(areas.retry);
    EXPECT_EQ(panelAccount.calls, std::vector<std::string>{"startPairing"});
}

TEST_F(OnboardingViewTest, OutsideOnboardingItTakesNoClicksAndHidesItsField)
{
    const auto areas = layoutOnboardingHitAreas({375, 352}, 57, measurer);
    click(areas.allow);
    ASSERT_TRUE(view->emailField().isVisibleTo(view.get()));
    // After Collapse the model has left onboarding, so the field must hide and the retry area must
    // take no clicks.
    send(NotchViewModel::Collapse{});
    ASSERT_NE(model->state.get(), NotchState::onboarding);
    EXPECT_FALSE(view->emailField().isVisibleTo(view.get()));
    panelAccount.setStatus(ScriptedPanelAccount::of(PanelAccountStatus::Case::offline));
    executor.runUntilIdle();
    panelAccount.calls.clear();
    click(areas.retry);
    EXPECT_TRUE(panelAccount.calls.empty());
}

// Between the steps only step 1's message row slides; its buttons fade where they stand.
TEST_F(OnboardingViewTest, TheLocationButtonsFadeInPlaceWhileTheMessageSlides)
{
    const auto allow = layoutOnboardingHitAreas({375, 352}, 57, measurer).allow;
    click(allow);
    // 0.08 s is partway through the transition, long enough to catch a capsule that slid instead
    // of fading.
    executor.advance(0.08);  // part of the way: the row has slid, the capsule has not gone
    QImage frame(375, 352, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    // DrawChildren without DrawWindowBackground keeps the black fill wherever the view paints
    // nothing.
    view->render(&frame, {}, {}, QWidget::DrawChildren);
    const int middle = int(allow.y + allow.height / 2);
    // This samples 3 px inside the capsule's right end and 3 px outside its left edge, at mid
    // height.
    EXPECT_GT(frame.pixelColor(int(allow.maxX()) - 3, middle).lightness(), 60) << "the capsule's right end stays";
    EXPECT_LT(frame.pixelColor(int(allow.x) - 3, middle).lightness(), 10) << "nothing of it left of its place";
}

// Text left in the field (after "Show Onboarding" brought step 1 back) fades with the link step.
TEST_F(OnboardingViewTest, TheFieldsTextFadesWithTheLinkStep)
{
    const auto areas = layoutOnboardingHitAreas({375, 352}, 57, measurer);
    click(areas.allow);
    executor.advance(2);
    // Wide letters fill the strip that the scan below reads.
    QTest::keyClicks(&view->emailField(), "WWWWWWWWWW");
    const auto brightestInField = [&] {
        QImage frame(375, 352, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        view->render(&frame, {}, {}, QWidget::DrawChildren);
        int brightest = 0;
        // The scan covers the field's rows but only the columns between the two capsules, so
        // button paint never counts as field text.
        for (int y = int(areas.emailField.y); y < int(areas.emailField.maxY()); ++y)
            for (int x = int(areas.allow.maxX()) + 2; x < int(areas.dontAllow.x); ++x)  // between the buttons
                brightest = std::max(brightest, qGray(frame.pixel(x, y)));
        return brightest;
    };
    EXPECT_GT(brightestInField(), 200);
    send(NotchViewModel::ShowOnboarding{});
    ASSERT_EQ(model->onboardingStep.get(), 1);
    executor.advance(2);
    EXPECT_LT(brightestInField(), 10);
}

// The tile waits for its code with a spinner that turns, and only while it is drawn.
TEST_F(OnboardingViewTest, TheTilesSpinnerTurnsWhileACodeIsMade)
{
    // The spinner turns only while it is drawn, so the view must be shown and painted before the
    // first check.
    view->show();
    executor.runUntilIdle();
    QApplication::processEvents();
    EXPECT_FALSE(view->isSpinnerTurning()) << "step 1: the link step is not drawn";
    click(layoutOnboardingHitAreas({375, 352}, 57, measurer).allow);
    executor.advance(2);
    // Repainting draws the link step, which is what starts or stops the spinner's turning.
    view->repaint();
    EXPECT_TRUE(view->isSpinnerTurning());
    panelAccount.setStatus(ScriptedPanelAccount::pairing());
    executor.runUntilIdle();
    view->repaint();
    EXPECT_FALSE(view->isSpinnerTurning()) << "the code is shown";
}

TEST_F(OnboardingViewTest, PaintsBothStepsWithoutFailing)
{
    QImage frame(375, 352, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    view->render(&frame);
    // The "Allow" capsule is white.
    const auto allow = layoutOnboardingHitAreas({375, 352}, 57, measurer).allow;
    // The sample sits 4 px inside the capsule's left edge, at mid height, and must be exact white.
    EXPECT_EQ(frame.pixelColor(int(allow.x + 4), int(allow.y + allow.height / 2)), QColor(Qt::white));
}

TEST_F(OnboardingViewTest, SubmitArrowBrightensOnlyForAValidAddress)
{
    const auto areas = layoutOnboardingHitAreas({375, 352}, 57, measurer);
    click(areas.allow);
    executor.advance(2);  // the first step has slid away
    const auto arrowBrightness = [&] {
        QImage frame(375, 352, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        view->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);  // on the panel's black
        int brightest = 0;
        for (int y = int(areas.submit.y); y < int(areas.submit.maxY()); ++y)
            for (int x = int(areas.submit.x); x < int(areas.submit.maxX()); ++x)
                brightest = std::max(brightest, qGray(frame.pixel(x, y)));
        return brightest;
    };
    // This address must keep the arrow below 80; the same address with ".com" appended must lift
    // it above 200.
    QTest::keyClicks(&view->emailField(), "amina@example");
    EXPECT_LT(arrowBrightness(), 80) << "disabled while the address fails the rule";
    QTest::keyClicks(&view->emailField(), ".com");
    EXPECT_GT(arrowBrightness(), 200);
}

TEST_F(OnboardingViewTest, APairingURLThatMakesNoCodeLeavesTheEmptyTile)
{
    const auto tile = layoutOnboardingHitAreas({375, 352}, 57, measurer).qrTile;
    click(layoutOnboardingHitAreas({375, 352}, 57, measurer).allow);
    executor.advance(2);  // the steps' spring settles
    const auto brightestInTile = [&] {
        QImage frame(375, 352, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        view->render(&frame, {}, {}, QWidget::DrawChildren);
        int brightest = 0;
        for (int y = int(tile.y); y < int(tile.maxY()); ++y)
            for (int x = int(tile.x); x < int(tile.maxX()); ++x)
                brightest = std::max(brightest, qGray(frame.pixel(x, y)));
        return brightest;
    };
    // A 3000-character URL makes no code, so the tile must stay dim rather than show partial
    // modules.
    panelAccount.setStatus(ScriptedPanelAccount::pairing(std::string(3000, 'x')));  // too long for any code
    executor.runUntilIdle();
    EXPECT_LT(brightestInTile(), 40) << "the dim tile, no code";
    panelAccount.setStatus(ScriptedPanelAccount::pairing());
    executor.runUntilIdle();
    EXPECT_GT(brightestInTile(), 200) << "the code's light modules";
}

TEST_F(OnboardingViewTest, ALinkTitleOnTwoLinesPushesWhatStandsUnderItDown)
{
    // In the panel the link step's title takes two lines of the substitute font; "Allow Location" one.
    const double overflow = onboardingTitleOverflow("Do you have the Zelmor iOS app?", 233, measurer);
    EXPECT_GT(overflow, 20);
    EXPECT_EQ(onboardingTitleOverflow("Do you have the Zelmor iOS app?", 600, measurer), 0);
    EXPECT_EQ(onboardingTitleOverflow("Allow Location", 207, measurer), 0);
    // Widening the view to 700 removes the overflow, so the retry row must sit lower by exactly
    // that overflow at 375.
    EXPECT_EQ(layoutOnboardingHitAreas({375, 352}, 57, measurer).retry.y,
              layoutOnboardingHitAreas({700, 352}, 57, measurer).retry.y + overflow);

    click(layoutOnboardingHitAreas({375, 352}, 57, measurer).allow);
    executor.advance(2);  // the steps' spring settles
    QImage frame(375, 352, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);  // the panel's ground
    view->render(&frame, {}, {}, QWidget::DrawChildren);
    // The title's two lines start at 89; the prompt stands 10 below them, so the rows between are dark.
    const int titleBottom = int(std::ceil(89 + 2 * overflow));
    // The checked rows lie in the gap above the prompt, across the title's 233 px width starting
    // at x 24, and any light there means the prompt was not pushed down.
    for (int y = titleBottom + 1; y < titleBottom + 9; ++y)
        for (int x = 24; x < 24 + 233; ++x)
            ASSERT_LT(frame.pixelColor(x, y).lightness(), 40) << x << "," << y;
}

}  // namespace
}  // namespace zelmor
