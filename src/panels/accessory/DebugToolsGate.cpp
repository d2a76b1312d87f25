#include "DebugToolsGate.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <string>

namespace zelmor {

namespace {

std::string lowerCased(std::string_view text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

}  // namespace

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
