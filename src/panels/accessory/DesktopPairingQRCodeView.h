#pragma once

#include "async/Executor.h"
#include "async/TaskHandle.h"
#include "async/TaskScope.h"
#include "core/Calendar.h"
#include "link/DesktopAccountViewModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelmor {

// The phone-link pairing window's content: starts a pairing when shown, shows its QR code and
// expiry, offers a fresh code, confirms once the phone has linked, and cancels an open pairing
// when it goes. What it shows follows the account model; it holds no state of its own beyond the
// start task. Main thread only.
class DesktopPairingQRCodeView {
public:
    // What the window shows for the account model's status, busy flag and message.
    struct Content {
        enum class State { pairing, linked, waiting };
        State state = State::waiting;
        std::string title;
        std::string subtitle;
        std::string qrText;                    // pairing: the URL the code holds
        std::string expiryText;                // pairing: "Valid until …."
        std::optional<std::string> errorLine;  // pairing: the account's message under the expiry
        std::string progressText;              // waiting: "Generating QR code..." or "Preparing link..."
        friend bool operator==(const Content&, const Content&) = default;
    };

    DesktopPairingQRCodeView(DesktopAccountViewModel& account, Executor& executor, std::function<void()> onDismiss);
    DesktopPairingQRCodeView(const DesktopPairingQRCodeView&) = delete;
    DesktopPairingQRCodeView& operator=(const DesktopPairingQRCodeView&) = delete;

    // `zone` and `locale` (empty: the user's) write the expiry.
    Content content(const TimeZone& zone = TimeZone::current(), const std::string& locale = {}) const;
    // "Valid until " and the date (medium) and time (short), then ".".
    static std::string expiryText(double expiresAt, const TimeZone& zone, const std::string& locale);

    // The window came on screen: one task starts a pairing unless one is live or the account is linked.
    void appear();
    // The window went: the start task ends and an open pairing is cancelled (once per showing).
    void disappear();
    // "New Code": a fresh pairing; the current code stays until the account replaces it.
    void newCode();
    // "Done" and "Cancel".
    void dismiss() const;

    DesktopAccountViewModel& account() const { return account_; }

private:
    // Awaits the account's startPairing(); with `keepLiveCode`, not while a code is live or linked.
    static Task<void> start(std::weak_ptr<DesktopAccountViewModel> weakAccount, bool keepLiveCode);

    DesktopAccountViewModel& account_;
    Executor& executor_;
    std::function<void()> onDismiss_;
    TaskHandle<void> startTask_;
    bool isShown_ = false;
    TaskScope startTasks_;  // the start task ends with the view
};

}  // namespace zelmor
