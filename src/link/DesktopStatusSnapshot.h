#pragma once

#include "api/GetStatusResponse.h"
#include "core/DesktopLinkedAccount.h"
#include "link/DesktopPrayerPreferences.h"

#include <optional>
#include <variant>

namespace zelmor {

// The link status as the application uses it: unlinked, or linked to an account with its prayer
// preferences and the server's identity instruction.
struct DesktopStatusSnapshot {
    struct Unlinked {
        friend bool operator==(const Unlinked&, const Unlinked&) = default;
    };
    struct Linked {
        using IdentityAction = Components::Schemas::GetStatusResponse::statusPayload::Case2Payload::identityActionPayload;

        DesktopLinkedAccount account;
        DesktopPrayerPreferences preferences;
        std::optional<IdentityAction> identityAction;

        friend bool operator==(const Linked&, const Linked&) = default;
    };

    std::variant<Unlinked, Linked> value;

    const Linked* linked() const { return std::get_if<Linked>(&value); }

    friend bool operator==(const DesktopStatusSnapshot&, const DesktopStatusSnapshot&) = default;
};

}  // namespace zelmor
