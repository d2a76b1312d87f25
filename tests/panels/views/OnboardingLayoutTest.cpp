/*
 * Checks the pure onboarding layout against a fake text measurer. It covers hit areas, title
 * wrapping, the step cross-fade, image frames, the link step's QR tile and status, the email row
 * and which control a point hits. panel() gives the default 375 × 352 input with 57 of top
 * padding. Each case changes a few inputs and compares frames and colours exactly, so any spacing
 * change shows here. layoutOnboarding must carry the same hit areas that layoutOnboardingHitAreas
 * returns.
 */
#include "panels/views/OnboardingLayout.h"

#include "notch/views/FakeTextMeasurer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using Shown = OnboardingLinkContent::Presentation::Case;
using viewtest::FakeTextMeasurer;

// With the fake measurer a title line is 20 high; "Allow Location" is 136 wide, the link title 286.
const FakeTextMeasurer measurer;

// The defaults are step 1 at progress 0, which is the location step fully shown.
OnboardingLayoutInput panel(int step = 1, double progress = 0)
{
    OnboardingLayoutInput input;
    input.size = {375, 352};
    input.topPadding = 57;
    input.step = step;
    input.stepProgress = progress;
    return input;
}

std::vector<std::string> texts(const std::vector<OnboardingText>& lines)
{
    std::vector<std::string> result;
    for (const OnboardingText& line : lines)
        result.push_back(line.text);
    return result;
}

TEST(OnboardingLayout, HitAreasKeepTheirInsetsAndFollowTheLinkTitle)
{
    struct Case {
        const char* name;
        Size size;
        double topPadding;
        OnboardingHitAreas expected;
    };
    // The bottom controls sit 20 above the bottom edge: 352 − 20 − 41 = 291. They end 24 from the
    // right edge: 375 − 24 − 90 = 261 for Don't Allow and 375 − 24 − 62 = 289 for the tile. The
    // field is 375 − 48 − 24 = 303 wide, leaving room for the submit icon. Retry in the panel sits
    // 77 below the wide case: 57 of padding plus 20 for the title's second line.
    const std::vector<Case> cases{
        {"panel: the link title takes two lines, Retry moves down by one",
         {375, 352},
         57,
         {.allow = {24, 291, 74, 41},
          .dontAllow = {261, 291, 90, 41},
          .retry = {24, 209, 80, 16},
          .submit = {335, 312, 16, 16},
          .emailField = {24, 310, 303, 18},
          .qrTile = {289, 89, 62, 62}}},
        {"wide, no top padding: the header at the very top, the title on one line",
         {700, 420},
         0,
         {.allow = {24, 359, 74, 41},
          .dontAllow = {586, 359, 90, 41},
          .retry = {24, 132, 80, 16},
          .submit = {660, 380, 16, 16},
          .emailField = {24, 378, 628, 18},
          .qrTile = {614, 32, 62, 62}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OnboardingHitAreas areas = layoutOnboardingHitAreas(c.size, c.topPadding, measurer);
        EXPECT_TRUE(areas == c.expected);
        OnboardingLayoutInput input = panel();
        input.size = c.size;
        input.topPadding = c.topPadding;
        EXPECT_TRUE(layoutOnboarding(input, measurer).hitAreas == c.expected) << "the layout carries the same";
    }
}

TEST(OnboardingLayout, TitlesTakeAtMostTwoLinesAndPushWhatStandsUnder)
{
    struct Case {
        const char* name;
        double width;
        std::vector<std::string> locationTitle;
        double locationPromptY;
        std::vector<std::string> linkTitle;
        double linkPromptY;
        double statusY;
    };
    // Each extra title line moves what lies below it down by 20: the location prompt goes from 125
    // to 145. Titles start at 89, which is 57 of padding plus 32. The status sits 36 below the
    // link prompt.
    const std::vector<Case> cases{
        {"panel", 375, {"Allow Location"}, 125, {"Do you have the Zelmor", "iOS app?"}, 143, 179},
        {"wide", 700, {"Allow Location"}, 125, {"Do you have the Zelmor iOS app?"}, 123, 159},
        {"narrow", 300, {"Allow", "Location"}, 145, {"Do you have the", "Zelmor iOS app?"}, 143, 179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingLayoutInput input = panel(2, 1);
        input.size.width = c.width;
        input.linkCase = Shown::linked;
        const OnboardingLayout layout = layoutOnboarding(input, measurer);
        EXPECT_EQ(texts(layout.location.title), c.locationTitle);
        EXPECT_EQ(layout.location.prompt.frame.y, c.locationPromptY);
        EXPECT_EQ(texts(layout.link.title), c.linkTitle);
        EXPECT_EQ(layout.link.prompt.frame.y, c.linkPromptY);
        EXPECT_EQ(layout.link.note.frame.y, c.linkPromptY + 20);
        ASSERT_TRUE(layout.link.status);
        EXPECT_EQ(layout.link.status->frame.y, c.statusY);
        for (const auto* title : {&layout.location.title, &layout.link.title}) {
            for (std::size_t i = 0; i < title->size(); ++i) {
                EXPECT_EQ((*title)[i].frame.y, 89 + 20.0 * double(i)) << "one line height apart from the steps' top";
                EXPECT_FALSE((*title)[i].wraps) << "a title line is drawn as it stands";
            }
        }
    }
    OnboardingLayoutInput tiny = panel();
    // Even when the text would need three lines, the title stops at two, and the second line takes
    // all the remaining words.
    tiny.size.width = 230;  // a link text column of 88: three lines' worth
    EXPECT_EQ(texts(layoutOnboarding(tiny, measurer).link.title),
              (std::vector<std::string>{"Do you", "have the Zelmor iOS app?"}))
        << "the second line holds the rest";
}

TEST(OnboardingLayout, StepsFadeAndSlideWithTheSpringWhileTheHeaderStays)
{
    struct Case {
        int step;
        double progress;
        std::string counter;
        double locationOpacity, locationOffset, linkOpacity, linkOffset;
    };
    // Only progress places the steps. The location step fades out and moves 40 × progress to the
    // left, while the link step comes in from +40. The step number sets only the counter, whose
    // frame ends 24 in from the right edge.
    const std::vector<Case> cases{
        {1, 0, "1/2", 1, 0, 0, 40},
        {2, 0.5, "2/2", 0.5, -20, 0.5, 20},
        {2, 1, "2/2", 0, -40, 1, 0},
        {1, 1, "1/2", 0, -40, 1, 0},  // back to step 1: the counter changes at once, the steps follow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " at " << c.progress);
        const OnboardingLayout layout = layoutOnboarding(panel(c.step, c.progress), measurer);
        EXPECT_EQ(layout.counter.text, c.counter);
        EXPECT_EQ(layout.counter.frame, (Rect{0, 57, 351, 12}));
        EXPECT_EQ(layout.location.opacity, c.locationOpacity);
        EXPECT_EQ(layout.location.messageOffsetX, c.locationOffset);
        EXPECT_EQ(layout.link.opacity, c.linkOpacity);
        EXPECT_EQ(layout.link.offsetX, c.linkOffset);
    }
}

TEST(OnboardingLayout, TheLogoAndThePictureTakeFixedFramesWhenThereAreImages)
{
    OnboardingLayoutInput input = panel();
    const OnboardingLayout bare = layoutOnboarding(input, measurer);
    EXPECT_FALSE(bare.logo);
    EXPECT_FALSE(bare.location.picture);

    input.hasLocationPicture = true;
    input.logoSize = Size{200, 50};
    const OnboardingLayout drawn = layoutOnboarding(input, measurer);
    // A 200 × 50 logo drawn 10 high is 40 wide. The picture is 88 square at 375 − 24 − 88 = 263,
    // level with the steps' top.
    EXPECT_EQ(drawn.logo, (Rect{24, 58, 40, 10})) << "10 high, as wide as its aspect asks";
    EXPECT_EQ(drawn.location.picture, (Rect{263, 89, 88, 88}));
    EXPECT_EQ(drawn.location.pictureOpacity, 0.7);

    input.logoSize = Size{30, 0};
    // A height of 0 is treated as 1, so 10 × 30 / 1 gives 300.
    EXPECT_EQ(layoutOnboarding(input, measurer).logo->width, 300) << "an empty image divides by one, not zero";
}

TEST(OnboardingLayout, TheQRTileShowsTheCodeTheSpinnerOrNothingAndTheStatusFollowsTheLink)
{
    struct Case {
        const char* name;
        Shown linkCase;
        bool retryable;
        bool hasCode;
        bool spinner;
        std::optional<std::string> status;
        std::optional<Color> statusColor;
        bool retry;
    };
    const Color green = OnboardingStyle::green;
    // The spinner is 14 square, centred on the tile: 289 + 31 − 7 = 313 and 89 + 31 − 7 = 113. It
    // shows only while a code is being made and none exists yet. A failure shows one of two
    // messages, and Retry appears only when the failure is retryable. Linked shows a green status.
    const std::vector<Case> cases{
        {"generating", Shown::generating, false, false, true, {}, {}, false},
        {"expired pairing keeps its last code", Shown::generating, false, true, false, {}, {}, false},
        {"ready", Shown::ready, false, true, false, {}, {}, false},
        {"ready, the URL made no code", Shown::ready, false, false, false, {}, {}, false},
        {"offline", Shown::failed, true, false, false, "Couldn't generate a code. Check your connection.",
         Color::white(0.4), true},
        {"no account", Shown::failed, false, false, false, "Couldn't set up linking on this computer.", Color::white(0.4),
         false},
        {"linked", Shown::linked, false, true, false, "Synced ✓", green, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingLayoutInput input = panel(2, 1);
        input.linkCase = c.linkCase;
        input.isRetryable = c.retryable;
        input.hasQRCode = c.hasCode;
        const OnboardingLayout layout = layoutOnboarding(input, measurer);
        // In every case the drawn tile and the clickable tile are the same rect.
        EXPECT_EQ(layout.link.qrTile, layout.hitAreas.qrTile);
        EXPECT_EQ(layout.link.showsQRCode, c.hasCode);
        EXPECT_EQ(layout.link.spinner.has_value(), c.spinner);
        if (layout.link.spinner)
            EXPECT_EQ(*layout.link.spinner, (Rect{313, 113, 14, 14})) << "centred on the tile";
        EXPECT_EQ(layout.link.status ? std::optional(layout.link.status->text) : std::nullopt, c.status);
        if (layout.link.status)
            EXPECT_EQ(layout.link.status->color, *c.statusColor);
        ASSERT_EQ(layout.link.retry.has_value(), c.retry);
        if (c.retry) {
            EXPECT_EQ(layout.link.retry->text, "Retry");
            EXPECT_EQ(layout.link.retry->frame, layout.hitAreas.retry);
            EXPECT_EQ(layout.link.retry->color, Color::white(0.7));
        }
    }
}

TEST(OnboardingLayout, TheEmailRowDimsWhileFinishingAndTurnsGreenOnceSubmitted)
{
    struct Case {
        const char* name;
        bool finishing, submitted, empty;
        double iconOpacity;
        std::optional<std::string> fieldText;
        Color fieldColor;
        std::string icon;
        Color iconColor;
        Color rowColor;
    };
    const Color green = OnboardingStyle::green;
    const std::string placeholder = "Enter your email for the download link";
    // Icon colour is white at the given opacity, except that finishing forces 0.2 and a submitted
    // email turns it green. The placeholder appears only while the field is empty. Finishing also
    // dims the invitation and underline from 0.4 to 0.2.
    const std::vector<Case> cases{
        {"empty", false, false, true, 0.25, placeholder, Color::white(0.4), "→", Color::white(0.25), Color::white(0.4)},
        {"typed", false, false, false, 1, {}, {}, "→", Color::white(1), Color::white(0.4)},
        {"finishing", true, false, true, 0.2, placeholder, Color::white(0.2), "→", Color::white(0.2), Color::white(0.2)},
        {"submitted", false, true, false, 0.25, "Check your email", green, "✓", green, Color::white(0.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingLayoutInput input = panel(2, 1);
        input.isFinishing = c.finishing;
        input.isSubmitted = c.submitted;
        input.isEmailEmpty = c.empty;
        input.submitIconOpacity = c.iconOpacity;
        const OnboardingLayout layout = layoutOnboarding(input, measurer);
        const OnboardingEmailRowLayout& row = layout.emailRow;
        EXPECT_EQ(row.invitation.text, "New to Zelmor?");
        EXPECT_EQ(row.invitation.frame, (Rect{24, 292, 200, 14}));
        EXPECT_EQ(row.invitation.color, c.rowColor);
        EXPECT_EQ(row.fieldText ? std::optional(row.fieldText->text) : std::nullopt, c.fieldText);
        if (row.fieldText) {
            EXPECT_EQ(row.fieldText->frame, layout.hitAreas.emailField) << "over the field's leading edge";
            EXPECT_EQ(row.fieldText->color, c.fieldColor);
        }
        EXPECT_EQ(row.submit.text, c.icon);
        EXPECT_EQ(row.submit.frame, layout.hitAreas.submit);
        EXPECT_EQ(row.submit.color, c.iconColor);
        // The underline is 375 − 48 = 327 wide, level with the 24 insets.
        EXPECT_EQ(row.underline, (Rect{24, 331.5, 327, 0.5})) << "a hairline along the row's bottom";
        EXPECT_EQ(row.underlineColor, c.rowColor);
    }
}

TEST(OnboardingLayout, OnlyTheShownStepsControlsTakeClicks)
{
    // The submit icon lies inside Don't Allow's area, so at step 1 Don't Allow takes clicks there.
    const OnboardingHitAreas areas = layoutOnboardingHitAreas({375, 352}, 57, measurer);
    const auto centre = [](const Rect& rect) { return Point{rect.midX(), rect.midY()}; };
    struct Case {
        const char* name;
        int step;
        Shown linkCase;
        bool retryable;
        bool finishing;
        Point at;
        std::optional<OnboardingControl> expected;
    };
    const std::vector<Case> cases{
        {"allow", 1, Shown::failed, true, false, centre(areas.allow), OnboardingControl::allow},
        {"don't allow", 1, Shown::failed, true, false, centre(areas.dontAllow), OnboardingControl::dontAllow},
        {"the link step is transparent at step 1", 1, Shown::failed, true, false, centre(areas.retry), std::nullopt},
        {"the submit icon lies under Don't Allow, which takes it", 1, Shown::ready, false, false, centre(areas.submit),
         OnboardingControl::dontAllow},
        {"the location step is gone at step 2", 2, Shown::failed, true, false, centre(areas.allow), std::nullopt},
        {"retry", 2, Shown::failed, true, false, centre(areas.retry), OnboardingControl::retry},
        {"no retry without a retryable failure", 2, Shown::failed, false, false, centre(areas.retry), std::nullopt},
        {"no retry while a code is made", 2, Shown::generating, false, false, centre(areas.retry), std::nullopt},
        {"submit", 2, Shown::ready, false, false, centre(areas.submit), OnboardingControl::submit},
        {"no submit while finishing", 2, Shown::linked, false, true, centre(areas.submit), std::nullopt},
        {"just outside the submit icon", 2, Shown::ready, false, false, {areas.submit.maxX(), areas.submit.midY()},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Step 2 is given progress 1, so the step being hit-tested is the one fully shown.
        OnboardingLayoutInput input = panel(c.step, c.step == 1 ? 0 : 1);
        input.linkCase = c.linkCase;
        input.isRetryable = c.retryable;
        input.isFinishing = c.finishing;
        // maxX is the exclusive right edge, so a point on it misses the icon.
        EXPECT_EQ(onboardingControlAt(input, areas, c.at), c.expected);
    }
}

}  // namespace
}  // namespace zelmor
