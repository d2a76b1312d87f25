#include "DebugToolsGate.h"

#include "core/UnicodeText.h"

#include <string>

namespace zelmor {

std::string_view staffEmailDomain()
{
    static const std::string domain = lowerCased(ZELMOR_STAFF_EMAIL_DOMAIN);
    return domain;
}

bool canUseDebugTools(const std::optional<DesktopAccountStatus>& status, std::string_view staffDomain)
{
    const DesktopLinkedAccount* account = status ? status->linkedAccount() : nullptr;
    if (!account)
        return false;
    if (account->isAdmin)
        return true;
    // Without a domain the suffix would be "@" alone, which any address could end with.
    if (!account->email || staffDomain.empty())
        return false;
    return lowerCased(*account->email).ends_with("@" + std::string(staffDomain));
}

}  // namespace zelmor
