/*
 * Maps the account's status variant onto the panels' flat status. Each alternative picks a case
 * through ofCase, and only pairing, linked and offline copy their payload (the pairing, the
 * account, the offline message) into the matching field.
 */
#include "DesktopAccountPanel.h"

namespace zelmor {

namespace {

PanelAccountStatus ofCase(PanelAccountStatus::Case kind)
{
    // Every field other than kind keeps its default, so a case never carries another case's data.
    PanelAccountStatus made;
    made.kind = kind;
    return made;
}

}  // namespace

PanelAccountStatus panelAccountStatus(const DesktopAccountStatus& status)
{
    using Case = PanelAccountStatus::Case;
    return std::visit(
        [](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, DesktopPairing>) {
                PanelAccountStatus made = ofCase(Case::pairing);
                made.pairing = value;
                return made;
            } else if constexpr (std::is_same_v<Value, DesktopLinkedAccount>) {
                PanelAccountStatus made = ofCase(Case::linked);
                made.account = value;
                return made;
            } else if constexpr (std::is_same_v<Value, DesktopAccountStatus::Offline>) {
                PanelAccountStatus made = ofCase(Case::offline);
                made.message = value.message;
                return made;
            } else if constexpr (std::is_same_v<Value, DesktopAccountStatus::Starting>) {
                return ofCase(Case::starting);
            } else {
                // Any alternative not named above lands here at compile time and reads as signed
                // out.
                return ofCase(Case::signedOut);
            }
        },
        status.value);
}

}  // namespace zelmor
