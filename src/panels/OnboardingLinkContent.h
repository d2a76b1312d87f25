#pragma once

#include "PanelAccountModel.h"
#include "async/Executor.h"
#include "async/Observed.h"
#include "core/AnalyticsCapturing.h"
#include "notch/NotchViewModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// Onboarding step 2: link the phone by QR code, or ask for a download link by e-mail. It lives as
// long as the onboarding view and keeps its field, its submission and its finishing across
// steps and runs. It reacts to changes of the step and of the account's status (on a later
// turn), never to the values present when it is made. Main thread only; the view model, the
// account, the analytics and the executor outlive it, and a finish it has started.
class OnboardingLinkContent {
public:
    enum class EmailSubmitState { idle, sending, submitted };

    struct Presentation {
        enum class Case { ready, failed, generating, linked };
        Case kind = Case::generating;
        std::string qrUrl;      // only when ready
        bool retryable = false;  // only when failed
        friend bool operator==(const Presentation&, const Presentation&) = default;
    };

    struct Services {
        NotchViewModel& viewModel;
        PanelAccountModel* account;  // may be null: no linking, the e-mail still works
        AnalyticsCapturing& analytics;
        Executor& executor;
    };

    // The pause between the link and the onboarding's end.
    static constexpr double finishDelay = 1.5;

    explicit OnboardingLinkContent(const Services& services);
    OnboardingLinkContent(const OnboardingLinkContent&) = delete;
    OnboardingLinkContent& operator=(const OnboardingLinkContent&) = delete;

    // Read afresh from the account every time.
    Presentation presentation() const;
    const std::string& email() const { return email_; }
    void setEmail(std::string email);
    EmailSubmitState submitState() const { return submitState_; }
    bool isFinishing() const { return isFinishing_; }
    // The URL the QR tile shows: the last ready presentation's, kept when it leaves ready.
    const std::optional<std::string>& qrUrl() const { return qrUrl_; }
    double emailTextOpacity() const;
    // Whether the submit control acts: an idle field with a valid address.
    bool canSubmit() const;
    // The arrow's opacity: the field text's while it can submit; disabled, the dim of a disabled
    // label (25 %), or less while the row is dimmed. The check mark after submission is green.
    double submitIconOpacity() const;

    // The e-mail rule: trimmed of spaces and tabs, split at every "@" (empty pieces dropped),
    // exactly two pieces whose second contains "." and does not end with it.
    static bool isEmailValid(std::string_view email);

    void stepDidChange(int step);
    void linkStepAppeared();
    void linkedDidChange(bool wasLinked, bool isLinked);
    void finishAfterDelay();
    void completeOnboarding();
    void retryPairing();
    void submitEmail();

    // Told after any of the values above changed, so the view redraws.
    std::function<void()> onChange;
    // Told when the keyboard should leave the field.
    std::function<void()> onResignEmailFocus;

private:
    void statusDidChange();
    void startPairing();
    void changed();

    NotchViewModel& viewModel_;
    PanelAccountModel* account_;
    AnalyticsCapturing& analytics_;
    Executor& executor_;

    std::string email_;
    EmailSubmitState submitState_ = EmailSubmitState::idle;
    bool isFinishing_ = false;
    std::optional<std::string> qrUrl_;
    int lastStep_;
    bool wasLinked_;
    // Tells a finish still waiting for its pause whether the content is still there.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
    Subscription stepObservation_;
    Subscription statusObservation_;
};

}  // namespace zelmor
