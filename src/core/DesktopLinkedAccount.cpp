/*
 * Gives an account's display text: the trimmed name, else the trimmed email, else a fixed label
 * when both are absent or blank.
 */
#include "core/DesktopLinkedAccount.h"

#include "core/UnicodeText.h"

namespace zelmor {

std::string DesktopLinkedAccount::displayName() const
{
    for (const auto* candidate : {&name, &email}) {
        if (!*candidate)
            continue;
        const std::string_view trimmed = trimmingWhitespace(**candidate);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    return "Zelmor account";
}

}  // namespace zelmor
