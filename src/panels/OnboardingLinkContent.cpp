/*
 * Holds the state of onboarding's link step and reacts to two observations: step changes (repeats
 * of the last step dropped) and the account's status. Entering step 2 logs a view and starts
 * pairing unless a code is ready or the phone is linked. A link that appears during onboarding
 * schedules the finish after finishDelay. The e-mail path validates the field, hands the
 * lowercased address to the account, sends it in the background and completes onboarding at once.
 * Every change to what the view reads ends in changed(), which calls onChange.
 */
#include "OnboardingLinkContent.h"

#include "async/TaskHandle.h"

#include "core/UnicodeText.h"

#include <vector>

namespace zelmor {

namespace {

using Case = OnboardingLinkContent::Presentation::Case;

std::string_view trimmed(std::string_view text)
{
    // Only spaces and tabs are trimmed; newlines and other whitespace stay part of the text.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Ends the onboarding unless it has ended already: drops an open pairing and asks the model to
// complete. Whether the flow is still open afterwards (no location known yet).
bool finishOnboarding(NotchViewModel& viewModel, PanelAccountModel* account)
{
    // A second finish after onboarding has ended sends nothing and reports the flow closed.
    if (viewModel.state.get() != NotchState::onboarding)
        return false;
    if (account)
        account->cancelPairing();
    viewModel.send(NotchViewModel::CompleteOnboarding{});
    return viewModel.state.get() == NotchState::onboarding;
}

// Neither task is kept: the account model outlives the onboarding and its tasks never fail.
Task<void> startPairingTask(PanelAccountModel* account)
{
    // Every caller checks the account for null before this runs.
    co_await account->startPairing();
}

Task<void> sendPendingEmailTask(PanelAccountModel* account)
{
    co_await account->sendPendingDownloadEmail();
}

}  // namespace

OnboardingLinkContent::OnboardingLinkContent(const Services& services)
    : viewModel_(services.viewModel),
      account_(services.account),
      analytics_(services.analytics),
      executor_(services.executor),
      lastStep_(services.viewModel.onboardingStep.get()),
      wasLinked_(presentation().kind == Case::linked)
{
    // The QR URL also starts from the current status, so the tile can show a ready code at once.
    if (const Presentation first = presentation(); first.kind == Case::ready)
        qrUrl_ = first.qrUrl;
    stepObservation_ = viewModel_.onboardingStep.observe([this](int step) {
        // Repeated notifications of the same step are dropped, so the analytics and the pairing
        // run once per real change.
        if (step == lastStep_)
            return;
        lastStep_ = step;
        stepDidChange(step);
    });
    if (account_)
        statusObservation_ = account_->observeStatus([this] { statusDidChange(); });
}

OnboardingLinkContent::Presentation OnboardingLinkContent::presentation() const
{
    // Without an account, linking reads as a failure that cannot be retried.
    if (!account_)
        return {.kind = Case::failed, .qrUrl = {}, .retryable = false};
    const PanelAccountStatus status = account_->status();
    switch (status.kind) {
    case PanelAccountStatus::Case::pairing:
        // A pairing status without pairing data still reads as ready, with an empty URL.
        return {.kind = Case::ready, .qrUrl = status.pairing ? status.pairing->qrUrl : std::string(), .retryable = false};
    case PanelAccountStatus::Case::linked:
        return {.kind = Case::linked, .qrUrl = {}, .retryable = false};
    case PanelAccountStatus::Case::offline:
        return {.kind = Case::failed, .qrUrl = {}, .retryable = true};
    case PanelAccountStatus::Case::starting:
    case PanelAccountStatus::Case::signedOut:
        break;
    }
    // Both starting and signedOut read as generating.
    return {.kind = Case::generating, .qrUrl = {}, .retryable = false};
}

void OnboardingLinkContent::setEmail(std::string email)
{
    email_ = std::move(email);
    changed();
}

double OnboardingLinkContent::emailTextOpacity() const
{
    // Example: while finishing the text is at 0.2; otherwise an empty field is at 0.4 and any text
    // at 1.0.
    if (isFinishing_)
        return 0.2;
    return email_.empty() ? 0.4 : 1.0;
}

bool OnboardingLinkContent::canSubmit() const
{
    return submitState_ == EmailSubmitState::idle && isEmailValid(email_);
}

double OnboardingLinkContent::submitIconOpacity() const
{
    constexpr double disabledOpacity = 0.25;
    if (submitState_ == EmailSubmitState::submitted)
        return 1;
    // Example: a valid idle address, not finishing, gives 1.0. Invalid text gives min(1.0, 0.25) =
    // 0.25, an empty field min(0.4, 0.25) = 0.25, and finishing min(0.2, 0.25) = 0.2.
    return canSubmit() && !isFinishing_ ? emailTextOpacity() : std::min(emailTextOpacity(), disabledOpacity);
}

bool OnboardingLinkContent::isEmailValid(std::string_view email)
{
    std::vector<std::string_view> pieces;
    std::string_view rest = trimmed(email);
    while (true) {
        const auto at = rest.find('@');
        const std::string_view piece = rest.substr(0, at);
        if (!piece.empty())
            pieces.push_back(piece);
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at + 1);
    }
    return pieces.size() == 2 && pieces[1].find('.') != std::string_view::npos && !pieces[1].ends_with('.');
}

void OnboardingLinkContent::stepDidChange(int step)
{
    // Only step 2 is the link step; other steps do nothing here.
    if (step == 2)
        linkStepAppeared();
}

void OnboardingLinkContent::linkStepAppeared()
{
    analytics_.captureAnalytics(analytics::OnboardingLinkViewed{});
    if (!account_)
        return;
    // Generating and failed start or restart pairing, ready keeps the shown code, and linked
    // finishes as if the link had just happened.
    switch (presentation().kind) {
    case Case::generating:
    case Case::failed:
        startPairing();
        break;
    case Case::ready:
        break;
    case Case::linked:
        finishAfterDelay();
        break;
    }
}

void OnboardingLinkContent::linkedDidChange(bool wasLinked, bool isLinked)
{
    // Only a change from unlinked to linked during onboarding counts; losing the link, or linking
    // after onboarding, does nothing.
    if (wasLinked || !isLinked || viewModel_.state.get() != NotchState::onboarding)
        return;
    analytics_.captureAnalytics(analytics::OnboardingDeviceLinked{});
    finishAfterDelay();
}

void OnboardingLinkContent::finishAfterDelay()
{
    // A second link or a second step-2 visit while a finish waits schedules nothing more.
    if (isFinishing_)
        return;
    isFinishing_ = true;
    changed();
    // Not dropped with the content: the notch panel lets its onboarding view go once it has
    // faded out, and a presentation switch makes a new one, but the link still ends the flow.
    executor_.postAfter(finishDelay, [this, content = std::weak_ptr(lifetime_), &viewModel = viewModel_,
                                      account = account_] {
        // While the content lives, completeOnboarding also resets isFinishing_ if the flow stays
        // open; once the content is gone, only the model is told, through the captured reference
        // and pointer.
        if (content.lock())
            completeOnboarding();
        else
            finishOnboarding(viewModel, account);
    });
}

void OnboardingLinkContent::completeOnboarding()
{
    if (finishOnboarding(viewModel_, account_)) {
        // The flow stayed open, so the row comes back to life and a later link can finish again.
        isFinishing_ = false;
        changed();
    }
}

void OnboardingLinkContent::retryPairing()
{
    if (account_)
        startPairing();
}

void OnboardingLinkContent::submitEmail()
{
    // A second submit is refused because submitState_ is no longer idle.
    if (!canSubmit() || isFinishing_)
        return;
    const std::string address = lowerCased(trimmed(email_));
    analytics_.captureAnalytics(analytics::OnboardingDownloadEmailRequested{});
    // Both sending and submitted are set within this call, and only submitted reaches the view
    // through changed().
    submitState_ = EmailSubmitState::sending;
    if (onResignEmailFocus)
        onResignEmailFocus();
    if (account_)
        account_->submitDownloadEmail(address);
    submitState_ = EmailSubmitState::submitted;
    changed();
    if (account_)
        spawn(executor_, sendPendingEmailTask(account_));
    // The e-mail ends onboarding at once, without finishDelay, while the send carries on in the
    // background.
    completeOnboarding();
}

void OnboardingLinkContent::statusDidChange()
{
    const Presentation current = presentation();
    // Leaving ready keeps the last URL; only a new ready URL replaces it.
    if (current.kind == Case::ready && qrUrl_ != current.qrUrl)
        qrUrl_ = current.qrUrl;
    const bool isLinked = current.kind == Case::linked;
    // std::exchange stores the new value and returns the old one, so wasLinked_ is already current
    // when linkedDidChange runs.
    const bool wasLinked = std::exchange(wasLinked_, isLinked);
    if (wasLinked != isLinked)
        linkedDidChange(wasLinked, isLinked);
    // changed() runs on every status notification, even when nothing the view reads has changed.
    changed();
}

void OnboardingLinkContent::startPairing()
{
    spawn(executor_, startPairingTask(account_));
}

void OnboardingLinkContent::changed()
{
    if (onChange)
        onChange();
}

}  // namespace zelmor
