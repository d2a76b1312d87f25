/*
 * Checks the onboarding flow's two steps: the location step's allow and deny actions, and the link
 * step, whose presentation, pairing calls, delayed finish and email submission follow the scripted
 * account's status. OnboardingTest builds a refreshed model with a cached fix and sends
 * ShowOnboarding. It also keeps an analytics sink that records each event together with the
 * model's onboarding step at the moment of capture. Link contents are made with or without the
 * scripted account. Tests then change the status or the clock and compare the account's recorded
 * calls, the analytics names and the model's state. The pure helpers for step placement, the step
 * counter and the email rule are checked on their own.
 */
#include "panels/OnboardingLinkContent.h"
#include "panels/OnboardingLocationContent.h"
#include "panels/OnboardingSteps.h"

#include "ScriptedPanelAccount.h"
#include "notch/NotchModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using notchtest::NotchModelTest;
using Case = PanelAccountStatus::Case;
using Shown = OnboardingLinkContent::Presentation::Case;

TEST(OnboardingSteps, FadeSlideAndClicksFollowTheStep)
{
    // location and link take the step and a progress. At step 1 with progress 0, location is
    // opaque in place and link is hidden 40 to the right. At step 2 with progress 1, location has
    // slid 40 to the left. takesClicks follows the step, not the progress, so at 0.5 the new step
    // already takes clicks.
    EXPECT_EQ(OnboardingSteps::location(1, 0), (OnboardingStepPlacement{1, 0, true}));
    EXPECT_EQ(OnboardingSteps::link(1, 0), (OnboardingStepPlacement{0, 40, false}));
    EXPECT_EQ(OnboardingSteps::location(2, 1), (OnboardingStepPlacement{0, -40, false}));
    EXPECT_EQ(OnboardingSteps::link(2, 1), (OnboardingStepPlacement{1, 0, true}));
    // Mid-animation the clicks already belong to the new step.
    EXPECT_FALSE(OnboardingSteps::location(2, 0.5).takesClicks);
    EXPECT_TRUE(OnboardingSteps::link(2, 0.5).takesClicks);
    EXPECT_EQ(OnboardingSteps::counterText(1), "1/2");
    EXPECT_EQ(OnboardingSteps::counterText(2), "2/2");
}

// Notes the model's step at every capture, so a test sees whether the event came first.
class StepNotingAnalytics final : public AnalyticsCapturing {
public:
    void captureAnalytics(const AnalyticsEvent& event) override
    {
        // The step is read at capture time, so an event reported before the model advances shows
        // @1, and one reported after shows @2.
        captured.push_back(std::string(analyticsName(event)) + "@" + std::to_string(model->onboardingStep.get()));
    }
    std::shared_ptr<NotchViewModel> model;
    std::vector<std::string> captured;
};

class OnboardingTest : public NotchModelTest {
protected:
    OnboardingTest()
    {
        // The cached fix gives the model a known place, which completing onboarding needs. One
        // test clears it to see completion refused.
        location.cached = notchtest::berlinFix;
        makeRefreshedModel();
        send(NotchViewModel::ShowOnboarding{});
        // Filled in before any content is made with noting, since every capture reads the model's
        // step through this pointer.
        noting.model = model;
    }

    std::unique_ptr<OnboardingLinkContent> makeLink(bool withAccount = true)
    {
        // Without an account the content gets a null pointer and has to work from the model alone.
        return std::make_unique<OnboardingLinkContent>(
            OnboardingLinkContent::Services{*model, withAccount ? &panelAccount : nullptr, noting, executor});
    }

    // Names the view sent, in order (the model's own events left out).
    std::vector<std::string> sent() const
    {
        // Drops the "@step" suffix, so tests compare event names only.
        std::vector<std::string> names;
        for (const std::string& entry : noting.captured)
            names.push_back(entry.substr(0, entry.find('@')));
        return names;
    }

    int count(const std::string& call) const
    {
        // Counts exact matches among the account's recorded calls, so an entry that carries an
        // argument matches only with that argument.
        return static_cast<int>(std::count(panelAccount.calls.begin(), panelAccount.calls.end(), call));
    }

    ScriptedPanelAccount panelAccount{executor};
    StepNotingAnalytics noting;
};

TEST_F(OnboardingTest, LocationActionsReportBeforeTheirEvent)
{
    OnboardingLocationContent content(*model, noting);
    content.allow();
    executor.runUntilIdle();
    // The event is captured at step 1, before the model moves on to step 2.
    EXPECT_EQ(noting.captured, std::vector<std::string>{"onboarding_location_allowed@1"});
    EXPECT_EQ(model->onboardingStep.get(), 2);

    // Showing onboarding again puts the step back to 1 before deny is tried, and deny also moves
    // on to step 2.
    send(NotchViewModel::ShowOnboarding{});
    content.deny();
    executor.runUntilIdle();
    EXPECT_EQ(noting.captured.back(), "onboarding_location_denied@1");
    EXPECT_EQ(model->onboardingStep.get(), 2);  // no manual-location callback
}

struct PresentationCase {
    const char* name;
    std::optional<PanelAccountStatus> status;  // none: no account model
    OnboardingLinkContent::Presentation expected;
};

class LinkPresentation : public OnboardingTest, public testing::WithParamInterface<PresentationCase> {};

TEST_P(LinkPresentation, FollowsTheAccountsStatus)
{
    if (GetParam().status)
        panelAccount.setStatus(*GetParam().status);
    // makeLink gets an account only when the row has a status, so the NoAccount row runs with a
    // null account.
    EXPECT_EQ(makeLink(GetParam().status.has_value())->presentation(), GetParam().expected);
}

auto offlineStatus()
{
    auto status = ScriptedPanelAccount::of(Case::offline);
    status.message = "no route";
    return status;
}

// Each expectation is a presentation case, a QR URL and a flag. No account and offline both read
// failed, and the flag is set only for offline, the row that carries a message. Starting and
// signed-out read generating, linked reads linked, and only pairing carries a URL.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LinkPresentation,
    testing::Values(PresentationCase{"NoAccount", std::nullopt, {Shown::failed, "", false}},
                    PresentationCase{"Pairing", ScriptedPanelAccount::pairing("https://l.invalid/q"), {Shown::ready, "https://l.invalid/q", false}},
                    PresentationCase{"Linked", ScriptedPanelAccount::linked(), {Shown::linked, "", false}},
                    PresentationCase{"Offline", offlineStatus(), {Shown::failed, "", true}},
                    PresentationCase{"Starting", ScriptedPanelAccount::of(Case::starting), {Shown::generating, "", false}},
                    PresentationCase{"SignedOut", ScriptedPanelAccount::of(Case::signedOut), {Shown::generating, "", false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AppearCase {
    const char* name;
    PanelAccountStatus status;
    int pairingStarts;
    bool finishes;
};

class LinkStepAppears : public OnboardingTest, public testing::WithParamInterface<AppearCase> {};

// On reaching step 2 the content reports exactly one view. It starts pairing only when the
// presentation is generating or failed. It finishes only when the account is already linked, in
// which case pairing is cancelled once after finishDelay.
TEST_P(LinkStepAppears, ActsByThePresentation)
{
    panelAccount.setStatus(GetParam().status);
    executor.runUntilIdle();
    auto link = makeLink();
    send(NotchViewModel::AllowLocation{});
    EXPECT_EQ(sent(), std::vector<std::string>{"onboarding_link_viewed"});
    EXPECT_EQ(count("startPairing"), GetParam().pairingStarts);
    EXPECT_EQ(link->isFinishing(), GetParam().finishes);
    executor.advance(OnboardingLinkContent::finishDelay);
    EXPECT_EQ(model->state.get() != NotchState::onboarding, GetParam().finishes);
    EXPECT_EQ(count("cancelPairing"), GetParam().finishes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Presentations, LinkStepAppears,
                         testing::Values(AppearCase{"Generating", ScriptedPanelAccount::of(Case::signedOut), 1, false},
                                         AppearCase{"Failed", offlineStatus(), 1, false},
                                         AppearCase{"Ready", ScriptedPanelAccount::pairing(), 0, false},
                                         AppearCase{"Linked", ScriptedPanelAccount::linked(), 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnboardingTest, NoAccountModelOnlyReportsTheView)
{
    auto link = makeLink(false);
    // AllowLocation moves the model to step 2, which is when the link step reports its view.
    send(NotchViewModel::AllowLocation{});
    EXPECT_EQ(sent(), std::vector<std::string>{"onboarding_link_viewed"});
    // With no account no call reaches the scripted one, and the view event is still sent.
    EXPECT_TRUE(panelAccount.calls.empty());
}

TEST_F(OnboardingTest, LinkedDuringStepTwoFinishesOnceAfterThePause)
{
    auto link = makeLink();
    send(NotchViewModel::AllowLocation{});
    panelAccount.setStatus(ScriptedPanelAccount::linked());
    executor.runUntilIdle();
    EXPECT_TRUE(link->isFinishing());
    // While finishing, the email text dims to 0.2.
    EXPECT_DOUBLE_EQ(link->emailTextOpacity(), 0.2);
    // One second into the pause the account drops and links again. That second link is reported
    // but schedules no second finish, so the model expands at 1.5 s after the first link.
    executor.advance(1.0);
    // Linked again within the pause: no second finish.
    panelAccount.setStatus(ScriptedPanelAccount::of(Case::signedOut));
    executor.runUntilIdle();
    panelAccount.setStatus(ScriptedPanelAccount::linked());
    executor.runUntilIdle();
    EXPECT_EQ(model->state.get(), NotchState::onboarding);
    executor.advance(0.5);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    // Waiting a whole further delay shows that pairing was still cancelled only once.
    executor.advance(OnboardingLinkContent::finishDelay);
    EXPECT_EQ(count("cancelPairing"), 1);
    const auto names = sent();
    // Both link reports are captured as device_linked events, although only one finish ran.
    EXPECT_EQ(std::count(names.begin(), names.end(), "onboarding_device_linked"), 2);
}

TEST_F(OnboardingTest, LinkedDuringStepOneFinishesToo)
{
    // Linking at step 1 finishes the flow as well, and no view event is sent because step 2 never
    // showed.
    auto link = makeLink();
    panelAccount.setStatus(ScriptedPanelAccount::linked());
    executor.runUntilIdle();
    EXPECT_EQ(sent(), std::vector<std::string>{"onboarding_device_linked"});
    executor.advance(OnboardingLinkContent::finishDelay);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
}

// The notch panel lets its onboarding view go once it has faded out, and a presentation switch
// makes a new one: the pause that follows the link still ends the flow.
TEST_F(OnboardingTest, AFinishOutlivesTheContentThatStartedIt)
{
    auto link = makeLink();
    panelAccount.setStatus(ScriptedPanelAccount::linked());
    executor.runUntilIdle();
    ASSERT_TRUE(link->isFinishing());
    // The content is destroyed in the middle of the pause, yet the finish still completes and
    // cancels pairing, so the scheduled work does not depend on the content staying alive.
    link.reset();
    executor.advance(OnboardingLinkContent::finishDelay);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    EXPECT_EQ(count("cancelPairing"), 1);
}

TEST_F(OnboardingTest, LinkedOutsideOnboardingDoesNothing)
{
    // Once onboarding has been left, a linked status sends nothing, calls nothing and starts no
    // finish.
    send(NotchViewModel::Collapse{});
    ASSERT_NE(model->state.get(), NotchState::onboarding);
    auto link = makeLink();
    panelAccount.setStatus(ScriptedPanelAccount::linked());
    executor.runUntilIdle();
    executor.advance(OnboardingLinkContent::finishDelay);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(link->isFinishing());
    EXPECT_TRUE(panelAccount.calls.empty());
}

TEST_F(OnboardingTest, CompletingWithoutAKnownPlaceStaysAndClearsFinishing)
{
    // Without a cached place the completion is refused: the model stays in onboarding and
    // finishing is cleared, while pairing is still cancelled once.
    location.cached.reset();
    auto link = makeLink();
    link->finishAfterDelay();
    executor.advance(OnboardingLinkContent::finishDelay);
    EXPECT_EQ(model->state.get(), NotchState::onboarding);
    EXPECT_FALSE(link->isFinishing());
    EXPECT_EQ(count("cancelPairing"), 1);
}

TEST_F(OnboardingTest, SubmittingHandsOverTheAddressOnceAndCompletesAtOnce)
{
    auto link = makeLink();
    int resigned = 0;
    link->onResignEmailFocus = [&] { ++resigned; };
    // The address is trimmed and lowercased before it is handed over. Any text at all draws the
    // field at full opacity.
    link->setEmail("  Amina@Example.COM\t");
    EXPECT_DOUBLE_EQ(link->emailTextOpacity(), 1.0);
    link->submitEmail();
    // The second submit is ignored: one submit call, one focus resign and one analytics event.
    link->submitEmail();
    EXPECT_EQ(link->submitState(), OnboardingLinkContent::EmailSubmitState::submitted);
    // Submitting completes at once rather than through the finish pause, so isFinishing stays
    // false.
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    EXPECT_FALSE(link->isFinishing());
    EXPECT_EQ(resigned, 1);
    // The account calls run from the queue in this order: submit the address, cancel pairing, then
    // send the pending email.
    executor.runUntilIdle();
    EXPECT_EQ(panelAccount.calls, (std::vector<std::string>{"submitDownloadEmail amina@example.com", "cancelPairing",
                                                            "sendPendingDownloadEmail"}));
    EXPECT_EQ(sent(), std::vector<std::string>{"onboarding_download_email_requested"});
    // After a submit the field cannot be submitted again.
    EXPECT_FALSE(link->canSubmit());
}

TEST_F(OnboardingTest, TheAddressIsHandedOverInLowerCaseInEveryScript)
{
    auto link = makeLink();
    link->setEmail(" ÇAĞRI.ÖZ@ÖRNEK.COM.TR ");
    link->submitEmail();
    ASSERT_FALSE(panelAccount.calls.empty());
    EXPECT_EQ(panelAccount.calls.front(), "submitDownloadEmail çağri.öz@örnek.com.tr");
}

TEST_F(OnboardingTest, WithoutAnAccountTheEmailStillCompletes)
{
    auto link = makeLink(false);
    link->setEmail("a@b.co");
    // Without an account, completion and the analytics event still happen.
    link->submitEmail();
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    EXPECT_EQ(sent(), std::vector<std::string>{"onboarding_download_email_requested"});
}

TEST_F(OnboardingTest, BlankFieldShowsFullOpacityButCannotSubmit)
{
    auto link = makeLink();
    // An empty field draws its placeholder at 0.4. Any text, even spaces, is drawn at 1.0, yet
    // blank text cannot be submitted and leaves the state idle.
    EXPECT_DOUBLE_EQ(link->emailTextOpacity(), 0.4);
    link->setEmail("   ");
    EXPECT_DOUBLE_EQ(link->emailTextOpacity(), 1.0);
    EXPECT_FALSE(link->canSubmit());
    link->submitEmail();
    EXPECT_EQ(link->submitState(), OnboardingLinkContent::EmailSubmitState::idle);
}

TEST_F(OnboardingTest, SubmitArrowLooksDisabledUntilTheAddressIsValid)
{
    struct Case {
        const char* email;
        double opacity;
    };
    const Case cases[] = {
        {"", 0.25},             // empty: dimmer than the placeholder's 40 %
        {"   ", 0.25},          // the field text is at full opacity, the arrow is not
        {"amina@example", 0.25},
        {"amina@example.com", 1.0},
    };
    // The arrow is drawn at 1.0 only for an address that passes isEmailValid, and at 0.25
    // otherwise.
    auto link = makeLink();
    for (const Case& c : cases) {
        link->setEmail(c.email);
        EXPECT_DOUBLE_EQ(link->submitIconOpacity(), c.opacity) << "\"" << c.email << "\"";
    }
    // finishAfterDelay dims the row to 0.2 whatever the address. After a successful submit, the
    // check mark is drawn at full opacity.
    link->finishAfterDelay();
    EXPECT_DOUBLE_EQ(link->submitIconOpacity(), 0.2) << "the row dims while finishing";
    auto submitted = makeLink();
    submitted->setEmail("amina@example.com");
    submitted->submitEmail();
    ASSERT_EQ(submitted->submitState(), OnboardingLinkContent::EmailSubmitState::submitted);
    EXPECT_DOUBLE_EQ(submitted->submitIconOpacity(), 1.0) << "the green check mark";
}

TEST_F(OnboardingTest, QrUrlKeepsTheLastReadyCode)
{
    auto link = makeLink();
    // The QR URL keeps the last pairing URL through a signed-out status and is replaced only by a
    // new pairing URL.
    panelAccount.setStatus(ScriptedPanelAccount::pairing("https://l.invalid/1"));
    executor.runUntilIdle();
    EXPECT_EQ(link->qrUrl(), "https://l.invalid/1");
    panelAccount.setStatus(ScriptedPanelAccount::of(Case::signedOut));
    executor.runUntilIdle();
    EXPECT_EQ(link->qrUrl(), "https://l.invalid/1");
    panelAccount.setStatus(ScriptedPanelAccount::pairing("https://l.invalid/2"));
    executor.runUntilIdle();
    EXPECT_EQ(link->qrUrl(), "https://l.invalid/2");
}

struct EmailCase {
    const char* email;
    bool valid;
};

class EmailRule : public testing::TestWithParam<EmailCase> {};

TEST_P(EmailRule, Decides)
{
    EXPECT_EQ(OnboardingLinkContent::isEmailValid(GetParam().email), GetParam().valid) << GetParam().email;
}

// Whitespace around the address is ignored. A missing local part, a missing domain, a domain with
// no dot, or a trailing dot is rejected. The rows with more than one '@' fix exactly which of
// those arrangements pass.
INSTANTIATE_TEST_SUITE_P(Addresses, EmailRule,
                         testing::Values(EmailCase{"amina@example.com", true}, EmailCase{"  amina@example.com\t", true},
                                         EmailCase{"amina@@example.com", true}, EmailCase{"amina@example", false},
                                         EmailCase{"amina@example.", false}, EmailCase{"a@b@c.com", false},
                                         EmailCase{"@example.com", false}, EmailCase{"amina@", false},
                                         EmailCase{"", false}, EmailCase{"@a@b.co", true}));

}  // namespace
}  // namespace zelmor
