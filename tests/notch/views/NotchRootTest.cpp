/*
 * Tests the pure logic behind the notch's root view and its first expanded page, with no widgets
 * involved. NotchRootLayout supplies sizes, corner radii and tap behaviour for each state.
 * NotchRootReveal decides when expanded content is shown, and it is driven by a ManualExecutor, so
 * time moves only when advance is called. State3ExpandedPage supplies the counters that start the
 * artwork, plus its subtitle text and layout. Most tests loop over tables of cases under
 * SCOPED_TRACE, so a failure names its case. FakeTextMeasurer supplies the text widths, so the
 * expected pill widths are sums of fixed numbers.
 */
#include "FakeTextMeasurer.h"
#include "async/ManualExecutor.h"
#include "notch/NotchLayout.h"
#include "notch/views/NotchRootLayout.h"
#include "notch/views/NotchRootReveal.h"
#include "notch/views/State3ExpandedPage.h"
#include "notch/views/State3PageLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;
using viewtest::FakeTextMeasurer;
using Kind = PrayerInfo::Kind;

namespace {

// Every NotchState value, so the loops below can check each state, and each pair of states,
// against the rule they expect.
constexpr NotchState allStates[] = {NotchState::idle,     NotchState::hover,          NotchState::announcing,
                                    NotchState::stickyReminder, NotchState::expanded, NotchState::expandedDetail,
                                    NotchState::onboarding};

}  // namespace

TEST(NotchRootLayout, SizesRadiiAndTapsPerState)
{
    // One expected row per state: whether it is drawn as the panel, its corner radius, and whether
    // a tap expands it.
    struct Case {
        NotchState state;
        bool panel;
        double radius;  // bottom corners; the top ones too without a physical notch
        bool tapExpands;
    };
    // The four pill states share radius 10 and expand on tap. Expanded and expandedDetail are the
    // panel with radius 16. Onboarding is a panel that keeps radius 10 and ignores taps.
    const Case cases[] = {
        {NotchState::idle, false, 10, true},           {NotchState::hover, false, 10, true},
        {NotchState::announcing, false, 10, true},     {NotchState::stickyReminder, false, 10, true},
        {NotchState::expanded, true, 16, false},       {NotchState::expandedDetail, true, 16, false},
        {NotchState::onboarding, true, 10, false},
    };
    const FakeTextMeasurer measurer;
    // The third argument to shapeSize is given as 0 and as 1, and the results are named idle and
    // hover.
    const Size notch{200, 32};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        const Size idle = NotchRootLayout::shapeSize(c.state, notch, 0, measurer);
        const Size hover = NotchRootLayout::shapeSize(c.state, notch, 1, measurer);
        // A panel keeps one size, 375 by 352, whatever that third argument is.
        if (c.panel) {
            EXPECT_EQ(idle, (Size{375, 352}));
            EXPECT_EQ(hover, idle);
        } else {
            // Traced: 200 + 19 + 8 + 6 + 45.5 + 37 = 315.5 wide when the argument is 0.
            EXPECT_NEAR(idle.width, 200 + 19 + 8 + 6 + 45.5 + 37, 1e-9) << "the pill's own width";
            EXPECT_EQ(idle.height, 32);
            // Passing 1 instead adds 11 to the width and raises the height from 32 to 66.
            EXPECT_NEAR(hover.width - idle.width, 11, 1e-9);
            EXPECT_EQ(hover.height, 66);
        }
        EXPECT_EQ(NotchRootLayout::cornerRadii(c.state, false), CornerRadii::all(c.radius));
        EXPECT_EQ(NotchRootLayout::cornerRadii(c.state, true), (CornerRadii{0, 0, c.radius, c.radius}));
        EXPECT_EQ(NotchRootLayout::tapExpands(c.state), c.tapExpands);
        // showsPill holds in exactly the states where a tap expands, so both follow one table
        // column.
        EXPECT_EQ(NotchRootLayout::showsPill(c.state), c.tapExpands);
        // Panel states take the expand animation and pill states the collapse animation.
        EXPECT_EQ(NotchRootLayout::shapeAnimation(c.state), c.panel ? NotchAnimation::expand : NotchAnimation::collapse);
    }
}

namespace {

// Records each visibility change the reveal reports, together with its curve and the executor's
// monotonic time at that moment, so tests can check both order and timing.
struct RevealHarness {
    ManualExecutor executor;
    struct Change {
        bool visible;
        std::optional<EaseCurve> curve;
        double at;
    };
    std::vector<Change> changes;
    // The lambda keeps this harness's address, so every change lands in this object's changes
    // vector.
    NotchRootReveal reveal{executor, [this](bool visible, std::optional<EaseCurve> curve) {
                               changes.push_back({visible, curve, executor.monotonicNow()});
                           }};
};

}  // namespace

TEST(NotchRootReveal, OpeningFromThePillRevealsAfterATenthOfASecond)
{
    RevealHarness h;
    h.reveal.appear(NotchState::idle);
    // The move from idle to expanded schedules the reveal rather than showing the content at once.
    h.reveal.update(NotchState::idle, NotchState::expanded);
    EXPECT_FALSE(h.reveal.expandedContentVisible());
    // Nothing has fired at 0.099 s. The extra 0.001 reaches exactly 0.1 s, where the reveal fires.
    h.executor.advance(0.099);
    EXPECT_TRUE(h.changes.empty());
    h.executor.advance(0.001);
    ASSERT_EQ(h.changes.size(), 1u);
    EXPECT_TRUE(h.changes[0].visible);
    EXPECT_EQ(h.changes[0].curve, NotchRootReveal::revealAnimation);
    // Once the reveal has fired, its timer is spent and no other timer is left waiting.
    EXPECT_EQ(h.executor.pendingTimerCount(), 0u);
}

// Each case calls appear with its first state, then updates through the states in then, advancing
// 0.05 s after each one (half the 0.1 s delay). A final 1 s lets any pending reveal finish.
TEST(NotchRootReveal, SequencesTable)
{
    struct Case {
        const char* name;
        NotchState first;
        std::vector<NotchState> then;
        bool visibleAfter;
        std::size_t changes;
    };
    // Traced for "closed again within the delay": idle to expanded schedules the reveal, and 0.05
    // s later expanded to idle cancels it. After the last second nothing was ever shown, so the
    // count of changes is 0.
    const Case cases[] = {
        {"between the pages the content stays", NotchState::expanded,
         {NotchState::expandedDetail, NotchState::expanded}, true, 1},
        {"from onboarding at once", NotchState::onboarding, {NotchState::expanded}, true, 1},
        {"closed again within the delay: never shown", NotchState::idle, {NotchState::expanded, NotchState::idle}, false, 0},
        {"collapse removes it", NotchState::expanded, {NotchState::idle}, false, 2},
        {"onboarding hides it", NotchState::expanded, {NotchState::onboarding}, false, 2},
        {"hover is no reveal", NotchState::idle, {NotchState::hover, NotchState::announcing}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RevealHarness h;
        h.reveal.appear(c.first);
        NotchState state = c.first;
        for (NotchState next : c.then) {
            // std::exchange passes the old state as from and stores next, so each update sees the
            // pair (previous, next).
            h.reveal.update(std::exchange(state, next), next);
            h.executor.advance(0.05);
        }
        h.executor.advance(1);
        EXPECT_EQ(h.reveal.expandedContentVisible(), c.visibleAfter);
        EXPECT_EQ(h.changes.size(), c.changes);
        // revealGeneration grows by one per update call, whether or not that update showed
        // anything, so it equals the number of steps.
        EXPECT_EQ(h.reveal.revealGeneration(), static_cast<std::int64_t>(c.then.size()));
    }
}

TEST(NotchRootReveal, RemovalFadesQuicklyAndOnboardingRevealIsImmediate)
{
    RevealHarness h;
    h.reveal.appear(NotchState::onboarding);
    h.reveal.update(NotchState::onboarding, NotchState::expanded);
    ASSERT_EQ(h.changes.size(), 1u);
    // Coming from onboarding, the content is shown at time 0, with no advance at all.
    EXPECT_EQ(h.changes[0].at, 0);
    // Leaving expanded for stickyReminder hides the content at once, with no wait, using the
    // removal curve.
    h.reveal.update(NotchState::expanded, NotchState::stickyReminder);
    ASSERT_EQ(h.changes.size(), 2u);
    EXPECT_FALSE(h.changes[1].visible);
    EXPECT_EQ(h.changes[1].curve, NotchRootReveal::removalAnimation);
}

TEST(State3ExpandedPage, PredecessorsAreCyclicWithSunrise)
{
    // The six kinds form one cycle that includes sunrise, so fajr's predecessor wraps round to
    // isha.
    const std::pair<Kind, Kind> cases[] = {{Kind::fajr, Kind::isha},   {Kind::sunrise, Kind::fajr},
                                           {Kind::dhuhr, Kind::sunrise}, {Kind::asr, Kind::dhuhr},
                                           {Kind::maghrib, Kind::asr},   {Kind::isha, Kind::maghrib}};
    for (const auto& [kind, before] : cases)
        EXPECT_EQ(State3ExpandedPage::predecessor(kind), before) << rawValue(kind);
}

TEST(State3ExpandedPage, WhenTheArtworkPlays)
{
    // Appearing: plays only in the expanded state with a kind; the transition kind follows.
    for (NotchState state : allStates) {
        // Each state is tried both with no kind and with asr.
        for (std::optional<Kind> kind : {std::optional<Kind>(), std::optional<Kind>(Kind::asr)}) {
            State3ExpandedPage page;
            page.appear(state, kind);
            // imageTrigger counts plays: 1 only for expanded with a kind, 0 otherwise.
            EXPECT_EQ(page.imageTrigger(), state == NotchState::expanded && kind ? 1 : 0);
            // With no kind, the transition kind falls back to fajr.
            EXPECT_EQ(page.transitionKind(), kind.value_or(Kind::fajr));
        }
    }
    // State changes into expanded play from the pill's idle or hover and from onboarding only.
    for (NotchState from : allStates) {
        for (NotchState to : allStates) {
            State3ExpandedPage page;
            // maghrib is always passed here, so only the pair of states decides whether the
            // artwork plays.
            page.stateChanged(from, to, Kind::maghrib);
            const bool plays = to == NotchState::expanded
                && (from == NotchState::idle || from == NotchState::hover || from == NotchState::onboarding);
            EXPECT_EQ(page.imageTrigger(), plays ? 1 : 0) << int(from) << " -> " << int(to);
        }
        // The same move into expanded from each state, now with no kind, never plays.
        State3ExpandedPage page;
        page.stateChanged(from, NotchState::expanded, std::nullopt);
        EXPECT_EQ(page.imageTrigger(), 0) << "no schedule, nothing to play";
    }
    // A prayer change plays while this page is up, not on the detail page or when closed.
    for (NotchState state : allStates) {
        State3ExpandedPage page;
        // In expanded, the first call raises the trigger to 1. The following call with no kind
        // leaves it at 1 rather than 2.
        page.displayKindChanged(Kind::isha, state);
        EXPECT_EQ(page.imageTrigger(), state == NotchState::expanded ? 1 : 0);
        page.displayKindChanged(std::nullopt, state);
        EXPECT_EQ(page.imageTrigger(), state == NotchState::expanded ? 1 : 0);
    }
}

TEST(State3ExpandedPage, ClicksReplayAndMoveTheTransitionKind)
{
    State3ExpandedPage page;
    page.appear(NotchState::expanded, Kind::dhuhr);
    // Each replay raises bounceTrigger by one and leaves imageTrigger at the 1 set by appear. The
    // transition kind becomes the clicked kind.
    page.replayTransition(Kind::asr);
    page.replayTransition(Kind::asr);
    EXPECT_EQ(page.bounceTrigger(), 2);
    EXPECT_EQ(page.imageTrigger(), 1);
    EXPECT_EQ(page.transitionKind(), Kind::asr);
}

TEST(State3ExpandedPage, SubtitleTable)
{
    // A fixed instant in seconds; only the differences from it reach the text.
    const double now = 1'741'000'000;
    PrayerTimelineValues withNext;
    withNext.now = now;
    // 7500 s is 2 h and 300 s, which is shown as "Asr in 2h 5m".
    withNext.nextPrayer = PrayerInfo{Kind::asr, now + 7500};
    struct Case {
        const char* name;
        PrayerTimelineValues timeline;
        std::optional<Kind> sticky;
        std::optional<double> target;
        const char* subtitle;
    };
    // Sticky cases count down to their target: 299 s is 4m 59s, 42 s shows seconds alone, and 0 s
    // gives "now". A sticky kind without a target falls back to the next prayer's text.
    const Case cases[] = {
        {"next prayer", withNext, std::nullopt, std::nullopt, "Asr in 2h 5m"},
        {"no schedule", PrayerTimelineValues{}, std::nullopt, std::nullopt, ""},
        {"sticky countdown", withNext, Kind::maghrib, now + 299, "Maghrib in 4m 59s"},
        {"sticky seconds", withNext, Kind::maghrib, now + 42, "Maghrib in 42s"},
        {"sticky target reached", withNext, Kind::maghrib, now, "Maghrib in now"},
        {"sticky prayer without target", withNext, Kind::maghrib, std::nullopt, "Asr in 2h 5m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(subtitleText(c.timeline, c.sticky, c.target), c.subtitle) << c.name;
}

TEST(State3ExpandedPage, LayoutTable)
{
    const FakeTextMeasurer measurer;
    struct Case {
        const char* name;
        State3PageInput input;
        const char* headline;
        std::optional<std::string> button;
        std::optional<Kind> still;
    };
    // The still is the predecessor of the input's first kind: isha gives maghrib and asr gives
    // dhuhr. With no kind there is no artwork. The button appears when the third field is set and
    // names that kind.
    const Case cases[] = {
        {"no schedule: empty texts and a clear square", {std::nullopt, "", std::nullopt, Kind::fajr, 1}, "", std::nullopt,
         std::nullopt},
        {"Isha shows Maghrib's still", {Kind::isha, "Fajr in 8h", std::nullopt, Kind::isha, 1}, "Isha", std::nullopt,
         Kind::maghrib},
        {"sticky with its accountability prayer", {Kind::asr, "Maghrib in 4m 59s", Kind::asr, Kind::asr, 1}, "Asr",
         "I prayed Asr", Kind::dhuhr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is laid out 327 wide.
        const State3PageLayout layout = layoutState3Page(c.input, 327, measurer);
        EXPECT_EQ(layout.headline.text, c.headline);
        EXPECT_EQ(layout.headline.frame.y, 12);
        EXPECT_EQ(layout.headline.style, State3Measures::headlineStyle);
        EXPECT_EQ(layout.subtitle.color, Color::white(0.4));
        // The artwork is a 150 square against the right edge (327 - 150 = 177), 12 down like the
        // headline.
        EXPECT_EQ(layout.artworkSlot, (Rect{177, 12, 150, 150}));
        EXPECT_EQ(layout.artwork ? layout.artwork->kind : std::nullopt, c.still);
        if (layout.artwork) {
            EXPECT_EQ(layout.artwork->zoom, 1.3);
            EXPECT_EQ(layout.artwork->cornerRadius, 14);
            EXPECT_EQ(layout.artwork->transitionKind, c.input.transitionKind);
        }
        EXPECT_EQ(layout.prayedButton.has_value(), c.button.has_value());
        if (c.button) {
            EXPECT_EQ(layout.prayedLabel.text, *c.button);
            // The button sits 4 below the subtitle and adds 24 of width and 14 of height around
            // its label.
            EXPECT_EQ(layout.prayedButton->y, layout.subtitle.frame.maxY() + 4);
            EXPECT_EQ(layout.prayedButton->height, layout.prayedLabel.frame.height + 14);
            EXPECT_EQ(layout.prayedButton->width, layout.prayedLabel.frame.width + 24);
        }
        // 162 is the artwork's top of 12 plus its 150 height.
        EXPECT_EQ(layout.height, 162) << "the artwork is the taller column";
    }
}
