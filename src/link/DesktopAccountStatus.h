#pragma once

#include "core/DesktopLinkedAccount.h"
#include "link/DesktopPairing.h"

#include <string>
#include <variant>

namespace zelmor {

// Where the link between this computer and the phone account stands, as the views show it.
// Two statuses are equal when they have the same case and equal payloads.
struct DesktopAccountStatus {
    // The last busy operation failed; the message is always "Zelmor is offline.".
    struct Offline {
        std::string message;
        friend bool operator==(const Offline&, const Offline&) = default;
    };
    // From construction until the first status answer or failure.
    struct Starting {
        friend bool operator==(const Starting&, const Starting&) = default;
    };
    // Not linked, and no pairing session open.
    struct SignedOut {
        friend bool operator==(const SignedOut&, const SignedOut&) = default;
    };

    // A pairing session open, its QR code to be shown; or linked to the account.
    std::variant<DesktopPairing, DesktopLinkedAccount, Offline, Starting, SignedOut> value = Starting{};

    static DesktopAccountStatus pairing(DesktopPairing session) { return {std::move(session)}; }
    static DesktopAccountStatus linked(DesktopLinkedAccount account) { return {std::move(account)}; }
    static DesktopAccountStatus offline() { return {Offline{"Zelmor is offline."}}; }
    static DesktopAccountStatus starting() { return {Starting{}}; }
    static DesktopAccountStatus signedOut() { return {SignedOut{}}; }

    // The open session, or null.
    const DesktopPairing* pairingSession() const { return std::get_if<DesktopPairing>(&value); }
    // The linked account, or null.
    const DesktopLinkedAccount* linkedAccount() const { return std::get_if<DesktopLinkedAccount>(&value); }
    bool isPairing() const { return pairingSession() != nullptr; }
    bool isLinked() const { return linkedAccount() != nullptr; }

    friend bool operator==(const DesktopAccountStatus&, const DesktopAccountStatus&) = default;
};

}  // namespace zelmor
