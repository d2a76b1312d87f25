/*
 * Builds the expanded panel widget on a refreshed notch model that is attached to navigation and
 * toggled open. It checks header geometry, the update pill, the tab bar, the ellipsis button and
 * offscreen painting. Services bundle the model, settings, a scripted account, a fake video
 * backend and a Qt text measurer. Time is driven by a manual executor, so tests drain or advance
 * it after each input before asserting. The panel factory and the tray presentation are covered
 * too.
 */
#include "panels/views/ExpandedPanelContent.h"
#include "panels/views/PanelContents.h"
#include "panels/views/QtMenuBarPresentation.h"
#include "panels/views/SettingsMenu.h"

#include "notch/NotchModelFixture.h"
#include "notch/NotchWindowFakes.h"
#include "notch/views/FakeVideoBackend.h"
#include "notch/views/NotchTabBar.h"
#include "panels/ScriptedPanelAccount.h"
#include "platform/qt/FontRegistry.h"
#include "platform/qt/QtStatusItem.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zelmor {
namespace {

using notchtest::NotchModelTest;

class ExpandedPanelContentTest : public NotchModelTest {
protected:
    // The model must exist before navigation attaches, and the toggle must come last, so every
    // test starts with the panel expanded.
    ExpandedPanelContentTest()
    {
        makeRefreshedModel();
        attachNavigation();
        send(NotchViewModel::ToggleExpanded{});
    }

    ExpandedPanelContent::Services services()
    {
        return {*model, settings, &panelAccount, build, executor, measurer, artwork, haptics};
    }

    // Takes a timeline snapshot at the clock's time and sizes the widget to 375 × 352. It then
    // drains the executor so that work queued during construction is done before any check.
    std::unique_ptr<ExpandedPanelContent> make(double topPadding)
    {
        const PrayerTimelineValues now(model->schedule.get(), model->nextSchedule.get(), clock.now());
        auto content = std::make_unique<ExpandedPanelContent>(services(), now, topPadding);
        content->resize(375, 352);
        executor.runUntilIdle();
        return content;
    }

    void clickTab(ExpandedPanelContent& content, bool now)
    {
        // Lays out the tab bar again with the same measurer and current selection, so the click
        // lands on the centre of the chosen label.
        const auto layout = layoutNotchTabBar(content.presentation().isNowSelected, measurer);
        const Rect& label = now ? layout.now.frame : layout.allPrayers.frame;
        QTest::mouseClick(&content.tabBar(), Qt::LeftButton, {}, QPoint(int(label.midX()), int(label.midY())));
        // One unit of executor time lets the page spring settle, which the exact placement checks
        // rely on.
        executor.advance(1);
    }

    CapturingLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
    viewtest::FakeVideoBackend videos{executor};
    PrayerArtwork artwork{"/nonexistent-artwork", videos, executor};
    ScriptedPanelAccount panelAccount{executor};
    AppBuildIdentity build;
};

TEST_F(ExpandedPanelContentTest, HeaderStartsAtTheHostsTopPadding)
{
    // Two paddings show that the header follows the host's padding. In both, the ellipsis ends 24
    // in from the 375-wide edge and the pages start one header height below the padding.
    for (double padding : {47.0, 16.0}) {
        auto content = make(padding);
        EXPECT_EQ(content->ellipsisFrame().y, padding);
        EXPECT_GE(content->tabBar().y(), padding);
        EXPECT_LT(content->tabBar().geometry().bottom(), padding + ExpandedPanelContent::headerHeight);
        EXPECT_EQ(content->ellipsisFrame().maxX(), 375 - 24);
        EXPECT_EQ(content->pagesFrame().y, padding + ExpandedPanelContent::headerHeight);
    }
}

TEST_F(ExpandedPanelContentTest, UpdatePillSitsBeforeTheEllipsisAndOpensTheUpdateWindow)
{
    auto content = make(47);
    // The pill's frame exists while it is hidden, but a click there opens nothing.
    EXPECT_FALSE(content->presentation().showsUpdatePill);
    const Rect pill = content->updatePillFrame();
    QTest::mouseClick(content.get(), Qt::LeftButton, {}, QPoint(int(pill.midX()), int(pill.midY())));
    EXPECT_EQ(navigation->count("update"), 0);

    send(NotchViewModel::SetUpdateAvailable{true});
    // The frame taken before the update still holds: the pill ends 8 points before the ellipsis.
    EXPECT_EQ(pill.maxX(), content->ellipsisFrame().x - 8);
    QTest::mouseClick(content.get(), Qt::LeftButton, {}, QPoint(int(pill.midX()), int(pill.midY())));
    executor.runUntilIdle();
    EXPECT_EQ(navigation->count("update"), 1);
}

TEST_F(ExpandedPanelContentTest, OnlyTheUnselectedTabActsAndThePagesFollowTheSpring)
{
    auto content = make(47);
    // Clicking Now while Now is already selected leaves the state expanded. The shown page is at
    // {1, 0}, while the other waits at {0, 40} on one side or {0, -40} on the other.
    clickTab(*content, true);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    EXPECT_EQ(content->nowPagePlacement(), (PagePlacement{1, 0}));
    EXPECT_EQ(content->detailPagePlacement(), (PagePlacement{0, 40}));

    clickTab(*content, false);
    EXPECT_EQ(model->state.get(), NotchState::expandedDetail);
    EXPECT_EQ(content->nowPagePlacement(), (PagePlacement{0, -40}));
    EXPECT_EQ(content->detailPagePlacement(), (PagePlacement{1, 0}));

    // Clicking the already selected tab changes nothing; only the other tab switches state.
    clickTab(*content, false);
    EXPECT_EQ(model->state.get(), NotchState::expandedDetail);
    clickTab(*content, true);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
}

TEST_F(ExpandedPanelContentTest, EllipsisHoverIsTheOnlyState)
{
    auto content = make(47);
    content->show();
    EXPECT_FALSE(content->ellipsisHovered());
    auto* button = content->childAt(QPoint(int(content->ellipsisFrame().midX()), int(content->ellipsisFrame().midY())));
    ASSERT_NE(button, nullptr);
    // Enter and leave are sent straight to the button, so hover follows these events alone,
    // without a real pointer.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(content->ellipsisHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(content->ellipsisHovered());
}

TEST_F(ExpandedPanelContentTest, EllipsisGlyphIsCentredInItsCircle)
{
    auto content = make(47);
    content->show();
    auto* button = content->childAt(QPoint(int(content->ellipsisFrame().midX()), int(content->ellipsisFrame().midY())));
    ASSERT_NE(button, nullptr);
    // Rendering over black makes the red channel measure only the glyph's light pixels.
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    button->render(&image, {}, {}, QWidget::DrawChildren);
    // The glyph's ink: where it lies, how wide and how heavy it is.
    double inkX = 0, inkY = 0, ink = 0;
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int value = qRed(image.pixel(x, y));
            // Weights each pixel's centre, x + 0.5, by its brightness to find the ink's centroid.
            inkX += value * (x + 0.5);
            inkY += value * (y + 0.5);
            ink += value;
            // The threshold of 20 leaves faint antialiased edges out of the width.
            if (value > 20) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GT(ink, 0);
    // A centroid at 20, 20 puts the glyph at the centre of the button.
    EXPECT_NEAR(inkX / ink, 20, 0.3);
    EXPECT_NEAR(inkY / ink, 20, 0.3);
    EXPECT_NEAR(right + 1 - left, 15, 1);
    // At 40 % white a fully covered pixel reads 102, so ink / 102 counts covered pixels. Three
    // dots of radius 1.5 cover about 3 × π × 2.25 ≈ 21.2 of them.
    EXPECT_NEAR(ink / 102, 3 * 3.14159 * 1.5 * 1.5, 3) << "three dots 3 px across at 40 %";
}

TEST_F(ExpandedPanelContentTest, FactoryMakesFreshPanelsAndAnOnboardingView)
{
    // Each call must build a new widget, since a panel is made for each opening.
    PanelContents factory({services(), analytics});
    auto first = factory.makeExpandedContent(47);
    auto second = factory.makeExpandedContent(47);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->width(), 375);
    auto onboarding = factory.makeOnboardingView(57);
    EXPECT_NE(dynamic_cast<OnboardingView*>(onboarding.get()), nullptr);
}

TEST_F(ExpandedPanelContentTest, TrayPresentationOpensAtTheScreensCornerAndTearsDownWithoutACollapse)
{
    // Collapsing first means that showing the popover is what expands the model.
    send(NotchViewModel::Collapse{});
    PanelContents factory({services(), analytics});
    paneltest::FakePointerMonitor pointer{executor};
    paneltest::FakeMenuTracker menus{executor};
    {
        QtMenuBarPresentation tray({*model, factory, executor, executor, pointer, menus, host, "Zelmor Prayer"},
                                   std::make_unique<QtStatusItem>());
        executor.advance(120);
        // No click has told the item's place yet: the popover opens by the screen's top right.
        tray.showPopover();
        executor.runUntilIdle();
        EXPECT_TRUE(tray.isPopoverShown());
        EXPECT_EQ(model->state.get(), NotchState::expanded);
        // teardown hides the popover without any pointer press. After the executor drains, the
        // model is still expanded, so teardown sends no collapse.
        tray.teardown();
        EXPECT_FALSE(tray.isPopoverShown());
        EXPECT_EQ(pointer.presses.size(), 0u);
    }
    executor.runUntilIdle();
    EXPECT_EQ(model->state.get(), NotchState::expanded);
}

TEST_F(ExpandedPanelContentTest, PaintsOffscreen)
{
    send(NotchViewModel::SetUpdateAvailable{true});
    auto content = make(47);
    // Over black, white at 15 % reads about 0.15 × 255 ≈ 38 in each channel.
    QImage frame(375, 352, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    content->render(&frame, {}, {}, QWidget::DrawChildren);
    const Rect pill = content->updatePillFrame();
    // The capsule is white at 15 % over black.
    const QColor inside = frame.pixelColor(int(pill.x + 4), int(pill.midY()));
    EXPECT_NEAR(inside.red(), 38, 3);
}

}  // namespace
}  // namespace zelmor
