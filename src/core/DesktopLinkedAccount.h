#pragma once

#include <optional>
#include <string>

namespace zelmor {

// The phone account this computer is linked to, as the server describes it.
struct DesktopLinkedAccount {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> email;
    bool isAdmin = false;

    // The name, else the e-mail address, trimmed and not empty; else "Zelmor account".
    std::string displayName() const;

    friend bool operator==(const DesktopLinkedAccount&, const DesktopLinkedAccount&) = default;
};

}  // namespace zelmor
