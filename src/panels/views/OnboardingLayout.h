#pragma once

#include "notch/AnimationCurve.h"
#include "notch/views/PlacedText.h"
#include "notch/views/TextMeasurer.h"
#include "panels/OnboardingLinkContent.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The onboarding's measures, fonts and colours (pixels; colours white at the given opacity
// unless named).
struct OnboardingStyle {
    // The frame around both steps.
    static constexpr double sidePadding = 24;
    static constexpr double bottomPadding = 20;
    static constexpr double headerHeight = 12;
    static constexpr double headerSpacing = 20;  // from the header to the steps
    static constexpr double logoHeight = 10;
    static constexpr double logoTop = 1;  // below the top padding: centred on the counter's line
    static constexpr double columnSpacing = 32;  // from a step's text column to its picture or tile
    static constexpr int titleMaxLines = 2;
    static constexpr SpringCurve stepSpring{0.3, 0.8};

    // The location step, from the steps' top.
    static constexpr double pictureSide = 88;
    static constexpr double pictureOpacity = 0.7;  // of the step's
    static constexpr double promptTop = 36;
    static constexpr double promptHeight = 80;
    static constexpr Size allowSize{74, 41};  // the capsule, above the bottom padding
    static constexpr double dontAllowWidth = 90;

    // The link step, from the steps' top (moved down by the title's second line).
    static constexpr double qrTileSide = 62;
    static constexpr double qrTileCornerRadius = 6;
    static constexpr double scanPromptTop = 34;
    static constexpr double scanPromptHeight = 18;
    static constexpr double noteTop = 54;
    static constexpr double noteHeight = 14;
    static constexpr double statusTop = 70;
    static constexpr double failureHeight = 30;
    static constexpr double syncedHeight = 16;
    static constexpr double retryTop = 100;
    static constexpr Size retrySize{80, 16};
    static constexpr double spinnerSide = 14;

    // The e-mail row, from the bottom padding up; it does not slide.
    static constexpr double invitationTop = 40;
    static constexpr Size invitationSize{200, 14};
    static constexpr double fieldTop = 22;
    static constexpr double fieldHeight = 18;
    static constexpr double fieldTrailingRoom = 24;  // left to the submit icon
    static constexpr double submitSide = 16;
    static constexpr double submitTop = 20;
    static constexpr double underlineHeight = 0.5;

    static constexpr TextStyle titleFont{FontName::favoritBook, 20, -0.5};
    static constexpr TextStyle promptFont{FontName::favoritBook, 14, 0};
    static constexpr TextStyle noteFont{FontName::favoritRegular, 11, -0.33};
    static constexpr TextStyle statusFont{FontName::favoritRegular, 11, -0.22};  // also the e-mail field's
    static constexpr TextStyle allowFont{FontName::favoritRegular, 14, 0};
    static constexpr TextStyle counterFont{FontName::favoritMonoBook, 10, 0};
    static constexpr TextStyle submitIconFont{FontName::favoritRegular, 12, 0};

    static constexpr Color green{0.204, 0.78, 0.349, 1};
    static constexpr Color logoTint = Color::white(0.6);
    static constexpr double secondaryOpacity = 0.6;  // the counter, the prompts, the spinner
    static constexpr double tertiaryOpacity = 0.4;   // notes, "Don't Allow", the e-mail row
    static constexpr double dimmedOpacity = 0.2;     // the e-mail row while finishing
    static constexpr double retryOpacity = 0.7;
    static constexpr double qrTileFillOpacity = 0.08;

    static constexpr std::string_view locationTitle = "Allow Location";
    static constexpr std::string_view linkTitle = "Do you have the Zelmor iOS app?";
};

// Where the onboarding's controls sit in a view of a given size (pixels, the view's
// coordinates, before the steps' slide). "Retry" follows the link step's title down when that
// takes two lines.
struct OnboardingHitAreas {
    Rect allow;
    Rect dontAllow;
    Rect retry;
    Rect submit;
    Rect emailField;
    Rect qrTile;
    friend bool operator==(const OnboardingHitAreas&, const OnboardingHitAreas&) = default;
};

// What the onboarding shows, read from the view's model and the step spring.
struct OnboardingLayoutInput {
    Size size;
    double topPadding = 0;
    int step = 1;
    double stepProgress = 0;        // the step spring's value: 0 the location step, 1 the link step
    std::optional<Size> logoSize;   // of the logo image; none: no logo
    bool hasLocationPicture = false;
    OnboardingLinkContent::Presentation::Case linkCase = OnboardingLinkContent::Presentation::Case::generating;
    bool isRetryable = false;       // of a failed link
    bool hasQRCode = false;         // a code image is at hand for the tile
    bool isFinishing = false;
    bool isSubmitted = false;       // the e-mail was handed over
    bool isEmailEmpty = true;
    double submitIconOpacity = 1;   // the arrow's, before submission
};

// A text in a box: broken at words inside it, or one line cut at its edges.
struct OnboardingText {
    enum class Alignment { topLeading, leading, trailing, centre };  // the last three centred vertically
    std::string text;
    TextStyle style;
    Color color = Color::white();
    Rect frame;
    Alignment alignment = Alignment::topLeading;
    bool wraps = true;
    friend bool operator==(const OnboardingText&, const OnboardingText&) = default;
};

// Step 1, drawn at `opacity`. Its message row (title, prompt and picture) is moved
// `messageOffsetX` sideways; the buttons stay in place.
struct OnboardingLocationStepLayout {
    double opacity = 1;
    double messageOffsetX = 0;
    std::vector<OnboardingText> title;
    OnboardingText prompt;
    std::optional<Rect> picture;  // at `pictureOpacity` times the step's
    double pictureOpacity = 1;
    Rect allowCapsule;
    Color allowFill = Color::white();
    OnboardingText allow;
    OnboardingText dontAllow;
};

// Step 2's link block, in its own coordinates: drawn at `opacity`, moved `offsetX` sideways.
struct OnboardingLinkStepLayout {
    double opacity = 0;
    double offsetX = 0;
    std::vector<OnboardingText> title;
    OnboardingText prompt;
    OnboardingText note;
    Rect qrTile;
    bool showsQRCode = false;  // else the empty tile
    Color tileFill;
    std::optional<Rect> spinner;  // turning on the empty tile while a code is made
    Color spinnerColor;
    std::optional<OnboardingText> status;  // the failure or "Synced ✓"
    std::optional<OnboardingText> retry;
};

// Step 2's e-mail row, drawn at the link step's opacity and never moved.
struct OnboardingEmailRowLayout {
    OnboardingText invitation;
    std::optional<OnboardingText> fieldText;  // "Check your email", or the placeholder over an empty field
    OnboardingText submit;
    Rect underline;
    Color underlineColor;
};

// The whole view, in painting order: the header, step 1, step 2 and its e-mail row.
struct OnboardingLayout {
    std::optional<Rect> logo;  // drawn tinted with OnboardingStyle::logoTint
    OnboardingText counter;
    OnboardingLocationStepLayout location;
    OnboardingLinkStepLayout link;
    OnboardingEmailRowLayout emailRow;
    OnboardingHitAreas hitAreas;
};

OnboardingLayout layoutOnboarding(const OnboardingLayoutInput& input, const TextMeasurer& measurer);

OnboardingHitAreas layoutOnboardingHitAreas(Size size, double topPadding, const TextMeasurer& measurer);

// A step's title takes at most two lines of `width`; what stands under it moves down by the
// second line's height, which this returns (0 for a title on one line).
double onboardingTitleOverflow(std::string_view title, double width, const TextMeasurer& measurer);

// What a click at `point` (the view's coordinates) asks for: only the step being shown takes
// clicks, "Retry" only on a failure that can be retried, the submit icon not while finishing.
enum class OnboardingControl { allow, dontAllow, retry, submit };
std::optional<OnboardingControl> onboardingControlAt(const OnboardingLayoutInput& input,
                                                     const OnboardingHitAreas& areas, Point point);

}  // namespace zelmor
