/*
 * Computes where every text, picture and control of the two onboarding steps goes, from a size, a
 * top padding and the model's values, and which control a click hits. layoutOnboarding first
 * derives the hit areas, then builds the header, the location step, the link step and the e-mail
 * row from them. This way the drawn buttons and the clickable rectangles come from one source.
 * Titles are wrapped with the given measurer, and a title that needs two lines pushes what lies
 * under it down by one title line height. Nothing is kept between calls.
 */
#include "OnboardingLayout.h"

#include "panels/OnboardingSteps.h"
#include "panels/accessory/views/AccessoryText.h"

#include <algorithm>

namespace zelmor {

namespace {

using S = OnboardingStyle;
using Alignment = OnboardingText::Alignment;
using Shown = OnboardingLinkContent::Presentation::Case;

// The width of a step's text column beside its picture or its QR tile.
double locationTextWidth(double width)
{
    // The row loses both side paddings, the picture and the gap; e.g. a 375-wide view gives 375 -
    // 48 - 88 - 32 = 207.
    return width - 2 * S::sidePadding - S::pictureSide - S::columnSpacing;
}

double linkTextWidth(double width)
{
    // Same as above with the 62-wide tile: 375 - 48 - 62 - 32 = 233.
    return width - 2 * S::sidePadding - S::qrTileSide - S::columnSpacing;
}

// A step's title in at most two lines from `top`, one line height apart: the lines
// onboardingTitleOverflow counts. Each line is drawn as it stands.
std::vector<OnboardingText> titleLines(std::string_view title, double top, double width,
                                       const TextMeasurer& measurer)
{
    const double lineHeight = measurer.metrics(S::titleFont).height();
    std::vector<OnboardingText> lines;
    double y = top;
    for (std::string& line : wrapText(measurer, title, S::titleFont, width, S::titleMaxLines)) {
        // wraps is false because wrapText has already broken the title into lines.
        lines.push_back({std::move(line), S::titleFont, Color::white(), {S::sidePadding, y, width, lineHeight},
                         Alignment::topLeading, false});
        y += lineHeight;
    }
    return lines;
}

OnboardingLocationStepLayout locationStep(const OnboardingLayoutInput& input, const OnboardingHitAreas& areas,
                                          const TextMeasurer& measurer)
{
    const OnboardingStepPlacement placement = OnboardingSteps::location(input.step, input.stepProgress);
    // The location step starts at the QR tile's top, so both steps share one top line below the
    // header.
    const double top = areas.qrTile.y;
    const double textWidth = locationTextWidth(input.size.width);
    // The prompt moves down by the title's second line when there is one.
    const double promptTop = top + S::promptTop + onboardingTitleOverflow(S::locationTitle, textWidth, measurer);
    OnboardingLocationStepLayout step;
    step.opacity = placement.opacity;
    step.messageOffsetX = placement.offsetX;
    step.title = titleLines(S::locationTitle, top, textWidth, measurer);
    step.prompt = {"We need your location to provide you with accurate prayer times.", S::promptFont,
                   Color::white(S::secondaryOpacity), {S::sidePadding, promptTop, textWidth, S::promptHeight}};
    // Without a picture the field stays empty and only the text column is laid out.
    if (input.hasLocationPicture)
        step.picture = Rect{input.size.width - S::sidePadding - S::pictureSide, top, S::pictureSide, S::pictureSide};
    step.pictureOpacity = S::pictureOpacity;
    // The capsule and both button labels use the hit areas as they are, so what is drawn matches
    // what is clicked.
    step.allowCapsule = areas.allow;
    step.allow = {"Allow", S::allowFont, Color::black(), areas.allow, Alignment::centre};
    step.dontAllow = {"Don't Allow", S::promptFont, Color::white(S::tertiaryOpacity), areas.dontAllow,
                      Alignment::trailing};
    return step;
}

OnboardingLinkStepLayout linkStep(const OnboardingLayoutInput& input, const OnboardingHitAreas& areas,
                                  const TextMeasurer& measurer)
{
    const OnboardingStepPlacement placement = OnboardingSteps::link(input.step, input.stepProgress);
    const double textWidth = linkTextWidth(input.size.width);
    // This shifted top is used for everything under the title; the title itself starts at the
    // tile's own top.
    const double top = areas.qrTile.y + onboardingTitleOverflow(S::linkTitle, textWidth, measurer);
    OnboardingLinkStepLayout step;
    step.opacity = placement.opacity;
    step.offsetX = placement.offsetX;
    step.title = titleLines(S::linkTitle, areas.qrTile.y, textWidth, measurer);
    step.prompt = {"Scan to sync your prayer settings.", S::promptFont, Color::white(S::secondaryOpacity),
                   {S::sidePadding, top + S::scanPromptTop, textWidth, S::scanPromptHeight}};
    step.note = {"Make sure your app is up to date.", S::noteFont, Color::white(S::tertiaryOpacity),
                 {S::sidePadding, top + S::noteTop, textWidth, S::noteHeight}};
    step.qrTile = areas.qrTile;
    step.showsQRCode = input.hasQRCode;
    step.tileFill = Color::white(S::qrTileFillOpacity);
    step.spinnerColor = Color::white(S::secondaryOpacity);
    // The spinner shows only while a code is being generated and no image is at hand. It is
    // centred on the tile; e.g. a tile centre x of 320 gives a 14-wide spinner at x 313.
    if (!input.hasQRCode && input.linkCase == Shown::generating) {
        step.spinner = Rect{areas.qrTile.midX() - S::spinnerSide / 2, areas.qrTile.midY() - S::spinnerSide / 2,
                            S::spinnerSide, S::spinnerSide};
    }
    // The failure text depends on whether retrying is possible, and Retry is set only when it is;
    // a linked state shows a green confirmation; every other case leaves status empty.
    if (input.linkCase == Shown::failed) {
        const std::string text = input.isRetryable ? "Couldn't generate a code. Check your connection."
                                                   : "Couldn't set up linking on this computer.";
        step.status = OnboardingText{text, S::statusFont, Color::white(S::tertiaryOpacity),
                                     {S::sidePadding, top + S::statusTop, textWidth, S::failureHeight}};
        if (input.isRetryable)
            step.retry = OnboardingText{"Retry", S::statusFont, Color::white(S::retryOpacity), areas.retry};
    } else if (input.linkCase == Shown::linked) {
        step.status = OnboardingText{"Synced ✓", S::statusFont, S::green,
                                     {S::sidePadding, top + S::statusTop, textWidth, S::syncedHeight}};
    }
    return step;
}

OnboardingEmailRowLayout emailRow(const OnboardingLayoutInput& input, const OnboardingHitAreas& areas)
{
    // The row is measured up from the bottom padding; while finishing, the whole row dims to the
    // 0.2 opacity.
    const double rowBottom = input.size.height - S::bottomPadding;
    const Color rowColor = Color::white(input.isFinishing ? S::dimmedOpacity : S::tertiaryOpacity);
    OnboardingEmailRowLayout row;
    row.invitation = {"New to Zelmor?", S::noteFont, rowColor,
                      {S::sidePadding, rowBottom - S::invitationTop, S::invitationSize.width,
                       S::invitationSize.height}};
    // Submitted text wins over the placeholder; a non-empty field that has not been submitted gets
    // no overlay text.
    if (input.isSubmitted)
        row.fieldText = OnboardingText{"Check your email", S::statusFont, S::green, areas.emailField};
    else if (input.isEmailEmpty)
        row.fieldText = OnboardingText{"Enter your email for the download link", S::statusFont, rowColor,
                                       areas.emailField, Alignment::leading};
    // Once submitted, the icon becomes a green check; before that its opacity comes from the
    // input.
    row.submit = {input.isSubmitted ? "✓" : "→", S::submitIconFont,
                  input.isSubmitted ? S::green : Color::white(input.submitIconOpacity), areas.submit,
                  Alignment::centre};
    row.underline = {S::sidePadding, rowBottom - S::underlineHeight, input.size.width - 2 * S::sidePadding,
                     S::underlineHeight};
    row.underlineColor = rowColor;
    return row;
}

}  // namespace

double onboardingTitleOverflow(std::string_view title, double width, const TextMeasurer& measurer)
{
    // wrapText returns at most titleMaxLines lines, so the overflow is either 0 or exactly one
    // title line height.
    return wrapText(measurer, title, S::titleFont, width, S::titleMaxLines).size() > 1
               ? measurer.metrics(S::titleFont).height()
               : 0;
}

OnboardingHitAreas layoutOnboardingHitAreas(Size size, double topPadding, const TextMeasurer& measurer)
{
    const double left = S::sidePadding;
    const double right = size.width - S::sidePadding;
    // The steps' top; e.g. a top padding of 26 gives 26 + 12 + 20 = 58, the tile's y.
    const double top = topPadding + S::headerHeight + S::headerSpacing;
    const double bottom = size.height - S::bottomPadding;
    // This keeps Retry just under the failure text, which starts at statusTop (70) with the same
    // shift and is 30 high, ending at 100.
    const double retryTop =
        top + S::retryTop + onboardingTitleOverflow(S::linkTitle, linkTextWidth(size.width), measurer);
    return {
        .allow = {left, bottom - S::allowSize.height, S::allowSize.width, S::allowSize.height},
        .dontAllow = {right - S::dontAllowWidth, bottom - S::allowSize.height, S::dontAllowWidth, S::allowSize.height},
        .retry = {left, retryTop, S::retrySize.width, S::retrySize.height},
        .submit = {right - S::submitSide, bottom - S::submitTop, S::submitSide, S::submitSide},
        .emailField = {left, bottom - S::fieldTop, right - left - S::fieldTrailingRoom, S::fieldHeight},
        .qrTile = {right - S::qrTileSide, top, S::qrTileSide, S::qrTileSide},
    };
}

OnboardingLayout layoutOnboarding(const OnboardingLayoutInput& input, const TextMeasurer& measurer)
{
    OnboardingLayout layout;
    layout.hitAreas = layoutOnboardingHitAreas(input.size, input.topPadding, measurer);
    if (input.logoSize) {
        // Keeps the image's aspect ratio at a 10 px height, e.g. 40 × 20 gives 20; the max with 1
        // guards against a zero height.
        const double logoWidth = S::logoHeight * input.logoSize->width / std::max(1.0, input.logoSize->height);
        layout.logo = Rect{S::sidePadding, input.topPadding + S::logoTop, logoWidth, S::logoHeight};
    }
    layout.counter = {OnboardingSteps::counterText(input.step), S::counterFont, Color::white(S::secondaryOpacity),
                      {0, input.topPadding, input.size.width - S::sidePadding, S::headerHeight},
                      Alignment::trailing};
    // Both steps are always laid out; the opacities and offsets from their placements decide which
    // one is seen.
    layout.location = locationStep(input, layout.hitAreas, measurer);
    layout.link = linkStep(input, layout.hitAreas, measurer);
    layout.emailRow = emailRow(input, layout.hitAreas);
    return layout;
}

std::optional<OnboardingControl> onboardingControlAt(const OnboardingLayoutInput& input,
                                                     const OnboardingHitAreas& areas, Point point)
{
    // Clicks follow the model's step at once, not the animation.
    if (OnboardingSteps::location(input.step, 1).takesClicks) {
        if (contains(areas.allow, point))
            return OnboardingControl::allow;
        if (contains(areas.dontAllow, point))
            return OnboardingControl::dontAllow;
        return std::nullopt;
    }
    if (input.linkCase == Shown::failed && input.isRetryable && contains(areas.retry, point))
        return OnboardingControl::retry;
    // Retry is tested first, so it wins when both areas contain the point.
    if (contains(areas.submit, point) && !input.isFinishing)
        return OnboardingControl::submit;
    return std::nullopt;
}

}  // namespace zelmor
