/*
 * Checks the notch pill in two parts: NotchPillPresentationState turns model states into an
 * animated visual state and progress, and layoutNotchPill turns a configuration and a progress
 * into sizes and frames. Presentation cases run on their own ManualExecutor and read progress at
 * chosen times. Layout cases use FakeTextMeasurer, so every width follows from fixed advances at
 * the countdown's size of 13.
 */
#include "FakeTextMeasurer.h"
#include "async/ManualExecutor.h"
#include "notch/views/NotchPillLayout.h"
#include "notch/views/NotchPillPresentationState.h"

#include <gtest/gtest.h>

using namespace zelmor;
using viewtest::FakeTextMeasurer;

namespace {

const Size virtualNotch{200, 32};
// "12h 59m" with the fake's advances: "1" 5.2, the other digits 7.8, "h" and "m" 6.5, a space 3.9.
constexpr double templateWidth = 45.5;

// Each case builds a fresh executor, animator and presentation, so no animation or timer carries
// over from an earlier case; the animator's callback is empty.
struct PresentationHarness {
    ManualExecutor executor;
    Animator animator{executor, [] {}};
    NotchPillPresentationState presentation{animator};

    NotchPillProgress at(double seconds)
    {
        // Takes an absolute time on the executor's monotonic clock, not a delta. Calling at(0.1)
        // and then at(0.2) runs 0.1 s more, so calls must go forward in time.
        executor.advance(seconds - executor.monotonicNow());
        return presentation.progress();
    }
};

}  // namespace

// What each model state leaves the presentation at once (first show) and after the animations.
TEST(NotchPillPresentationState, ApplyTable)
{
    struct Case {
        NotchState from;
        NotchState to;
        bool animated;
        NotchState visual;
        bool detailsVisible;
    };
    // Announcing and stickyReminder present as hover with details. Expanded, expandedDetail and
    // onboarding present as idle without details, whether or not the change animates.
    const Case cases[] = {
        {NotchState::idle, NotchState::hover, true, NotchState::hover, true},
        {NotchState::idle, NotchState::announcing, false, NotchState::hover, true},
        {NotchState::idle, NotchState::stickyReminder, true, NotchState::hover, true},
        {NotchState::hover, NotchState::idle, true, NotchState::idle, false},
        {NotchState::hover, NotchState::expanded, true, NotchState::idle, false},
        {NotchState::announcing, NotchState::expandedDetail, false, NotchState::idle, false},
        {NotchState::hover, NotchState::onboarding, true, NotchState::idle, false},
        {NotchState::expanded, NotchState::stickyReminder, true, NotchState::hover, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to) << (c.animated ? " animated" : ""));
        PresentationHarness h;
        h.presentation.apply(c.from, false);
        h.presentation.apply(c.to, c.animated);
        EXPECT_EQ(h.presentation.visualState(), c.visual);
        EXPECT_EQ(h.presentation.hoverDetailsVisible(), c.detailsVisible);
        // After 5 s every animation must have reached the settled progress of the visual state and
        // left no timer pending.
        const NotchPillProgress settled = settledProgress({c.visual, virtualNotch, "", "", c.detailsVisible, false});
        EXPECT_EQ(h.at(5), settled);
        EXPECT_EQ(h.executor.pendingTimerCount(), 0u);
    }
}

TEST(NotchPillPresentationState, FirstShowWhileAnnouncingIsHoverAtOnce)
{
    PresentationHarness h;
    h.presentation.apply(NotchState::announcing, false);
    // The fields are hover, details opacity and details offset: fully grown and fully opaque at
    // offset 0, with no animation.
    EXPECT_EQ(h.presentation.progress(), (NotchPillProgress{1, 1, 0}));
    EXPECT_EQ(h.executor.pendingTimerCount(), 0u) << "nothing moves";
}

TEST(NotchPillPresentationState, HoverGrowsFirstThenTheLineFadesIn)
{
    PresentationHarness h;
    h.presentation.apply(NotchState::idle, false);
    h.presentation.apply(NotchState::hover, true);
    const NotchPillProgress early = h.at(0.1);
    EXPECT_GT(early.hover, 0.3) << "the pill grows at once";
    EXPECT_EQ(early.detailsOpacity, 0) << "the line waits 0.12 s";
    EXPECT_EQ(early.detailsOffset, -5);
    const NotchPillProgress fading = h.at(0.2);
    EXPECT_GT(fading.detailsOpacity, 0.3);
    EXPECT_LT(fading.detailsOpacity, 1);
    EXPECT_GT(fading.detailsOffset, -5);
    EXPECT_EQ(h.at(0.28).detailsOpacity, 1);
    EXPECT_GT(h.at(0.3).hover, 1) << "the expand spring overshoots";
}

TEST(NotchPillPresentationState, LeavingHoverFadesTheLineWhileThePillSettles)
{
    PresentationHarness h;
    h.presentation.apply(NotchState::hover, false);
    h.presentation.apply(NotchState::idle, true);
    const NotchPillProgress fading = h.at(0.06);
    EXPECT_GT(fading.detailsOpacity, 0);
    EXPECT_LT(fading.detailsOpacity, 1);
    EXPECT_LT(fading.hover, 1) << "shrinks at the same time";
    // The line is gone by 0.12 s while the pill still shrinks. By 3 s everything rests at idle,
    // with the offset back at -5, ready for the next fade-in.
    const NotchPillProgress gone = h.at(0.12);
    EXPECT_EQ(gone.detailsOpacity, 0);
    EXPECT_GT(gone.hover, 0.05) << "still settling";
    EXPECT_EQ(h.at(3), (NotchPillProgress{0, 0, -5}));
}

TEST(NotchPillLayout, TemplateWidthAndEqualDigits)
{
    const FakeTextMeasurer measurer;
    EXPECT_NEAR(NotchPillMeasures::countdownTemplateWidth(measurer), templateWidth, 1e-9);
    const TextStyle style = NotchPillMeasures::countdownStyle;
    EXPECT_EQ(layoutLine(measurer, "11m", style).width, layoutLine(measurer, "88m", style).width);
    const TextLine line = layoutLine(measurer, "1h 1m", style);
    ASSERT_EQ(line.pieces.size(), 4u);
    // Digits take cells as wide as the widest digit (7.8). The first "1", 5.2 wide, is centred at
    // x 1.3, and the "h " piece starts where that cell ends, at 7.8.
    EXPECT_NEAR(line.pieces[0].x, (7.8 - 5.2) / 2, 1e-9) << "a narrow digit is centred in its cell";
    EXPECT_EQ(line.pieces[1], (TextPiece{"h ", 7.8}));
}

TEST(NotchPillLayout, VisualStateAndUpdateDotTable)
{
    struct Case {
        NotchState state;
        bool detailsVisible;
        bool updateAvailable;
        Size size;
        Rect artwork;
        double radius;
        double countdownY;
        double hoverTextY;
        double hoverTextOpacity;
    };
    // 315.5 = notch 200 + artwork 19 + 8 + 6 + template 45.5 + 37. Hover rows are 11 wider and 66
    // tall instead of 32.
    const double idleWidth = 200 + 19 + 8 + 6 + templateWidth + 37;
    // Text is 13 tall (ascent 10.4, descent 2.6). The idle countdown is at 4 + 19 - 13 = 10, flush
    // with the artwork's bottom, and the hover countdown at 4 + 30 - 5 - 13 = 16. Shown hover text
    // sits 8 above the bottom (66 - 8 - 13 = 45, or 11 when idle); hidden text sits 5 higher (40
    // or 6). The update dot moves none of these.
    const Case cases[] = {
        {NotchState::idle, false, false, {idleWidth, 32}, {10, 4, 19, 19}, 5, 4 + 19 - 13, 32 - 8 - 13 - 5, 0},
        {NotchState::idle, false, true, {idleWidth, 32}, {10, 4, 19, 19}, 5, 10, 6, 0},
        {NotchState::hover, true, false, {idleWidth + 11, 66}, {10, 4, 30, 30}, 7, 4 + 30 - 5 - 13, 66 - 8 - 13, 1},
        {NotchState::hover, true, true, {idleWidth + 11, 66}, {10, 4, 30, 30}, 7, 16, 45, 1},
        {NotchState::hover, false, false, {idleWidth + 11, 66}, {10, 4, 30, 30}, 7, 16, 40, 0},
        {NotchState::idle, true, false, {idleWidth, 32}, {10, 4, 19, 19}, 5, 10, 11, 0},
    };
    const FakeTextMeasurer measurer;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << c.detailsVisible << c.updateAvailable);
        const NotchPillConfiguration configuration{c.state, virtualNotch, "88m", "Asr at 3:45 pm", c.detailsVisible,
                                                   c.updateAvailable};
        const NotchPillLayout layout = layoutNotchPill(configuration, settledProgress(configuration), measurer);
        EXPECT_NEAR(layout.size.width, c.size.width, 1e-9);
        EXPECT_EQ(layout.size.height, c.size.height);
        EXPECT_EQ(layout.artwork, c.artwork);
        EXPECT_EQ(layout.artworkCornerRadius, c.radius);
        EXPECT_NEAR(layout.countdown.frame.y, c.countdownY, 1e-9);
        EXPECT_NEAR(layout.countdown.frame.maxX(), layout.size.width - 10, 1e-9) << "trailing padding 10";
        EXPECT_EQ(layout.countdown.scale, 1);
        EXPECT_NEAR(layout.hoverText.frame.y, c.hoverTextY, 1e-9);
        EXPECT_NEAR(layout.hoverText.frame.midX(), layout.size.width / 2, 1e-9) << "centred";
        EXPECT_EQ(layout.hoverText.color, Color::white(0.6));
        EXPECT_EQ(layout.hoverTextOpacity, c.hoverTextOpacity);
        if (c.updateAvailable)
            EXPECT_EQ(layout.updateDot, (Rect{layout.size.width - 10, 4, 6, 6}));
        else
            EXPECT_FALSE(layout.updateDot);
    }
}

TEST(NotchPillLayout, LongCountdownShrinksToSeventyPercentThenIsCut)
{
    const FakeTextMeasurer measurer;
    const double room = 200 + 19 + 8 + 6 + templateWidth + 37 - 20 - 19 - 6;
    struct Case {
        std::size_t letters;
        double scale;
        double width;
    };
    const double letter = 6.5;
    // Each "x" is 0.5 × 13 = 6.5 wide. Ten letters fit at scale 1 (65). Fifty need 325, so a scale
    // of 270.5 / 325 ≈ 0.83 fills the room. A hundred need 650, and their 0.42 falls below the 0.7
    // floor, so the scale stays at 0.7 and the frame is cut to the room.
    const Case cases[] = {
        {10, 1, 10 * letter},
        {50, room / (50 * letter), room},
        {100, 0.7, room},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        const NotchPillConfiguration configuration{NotchState::idle, virtualNotch, std::string(c.letters, 'x'), "", false, false};
        const NotchPillLayout layout = layoutNotchPill(configuration, settledProgress(configuration), measurer);
        EXPECT_NEAR(layout.countdown.scale, c.scale, 1e-9);
        EXPECT_NEAR(layout.countdown.frame.width, c.width, 1e-9);
    }
}

TEST(NotchPillLayout, ThePillIsAsWideWhateverItCounts)
{
    const FakeTextMeasurer measurer;
    // The width comes from the "12h 59m" template, not from the text, so the placeholder, short
    // and longer countdowns all give 315.5.
    for (const char* countdown : {"--:--", "<1m", "12h 59m", "25h"}) {
        const NotchPillConfiguration configuration{NotchState::idle, virtualNotch, countdown, "", false, false};
        EXPECT_NEAR(layoutNotchPill(configuration, settledProgress(configuration), measurer).size.width,
                    200 + 19 + 8 + 6 + templateWidth + 37, 1e-9) << countdown;
    }
}
