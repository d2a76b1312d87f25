#pragma once

#include "PanelAccountModel.h"
#include "astronomy/CalculationParameters.h"
#include "async/Executor.h"
#include "core/AppBuildIdentity.h"
#include "notch/NotchViewModel.h"
#include "settings/SettingsStore.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelmor {

// What choosing a menu entry does: send one event, open the developer tools, or retry the link.
struct OpenDeveloperTools {
    friend bool operator==(const OpenDeveloperTools&, const OpenDeveloperTools&) = default;
};
struct RetryAccountLink {
    friend bool operator==(const RetryAccountLink&, const RetryAccountLink&) = default;
};
using SettingsMenuAction = std::variant<std::monostate, NotchViewModel::Event, OpenDeveloperTools, RetryAccountLink>;

// One entry of the panel's settings menu. A picker is a submenu of exclusive rows; a toggle's
// action is what switching it to the other value sends.
struct SettingsMenuEntry {
    enum class Kind { submenu, picker, pickerRow, toggle, button, label, separator };
    enum class Look { plain, testBuild };

    Kind kind = Kind::label;
    std::string title;
    bool checked = false;
    bool enabled = true;
    Look look = Look::plain;
    std::string symbol;  // a system symbol's name drawn beside the title, or empty
    SettingsMenuAction action;
    std::vector<SettingsMenuEntry> children;  // of a submenu or a picker
};

// The settings menu as it reads at one opening: made afresh every time from the stores, never kept.
struct SettingsMenuModel {
    std::vector<SettingsMenuEntry> entries;

    // Where the model reads from. `account` may be null: no account and no developer entries.
    struct Sources {
        const NotchViewModel& viewModel;
        const SettingsStore& settings;
        const PanelAccountModel* account;
        const AppBuildIdentity& build;
    };
    static SettingsMenuModel make(const Sources& sources);
};

// "Account: " and the display name while linked, else "Account".
std::string accountMenuTitle(const std::optional<PanelAccountStatus>& status);
// The method's name in the "Method" picker ("Other" for the method that has no row).
std::string methodLabel(PrayerAstronomy::CalculationMethod method);

// Carries out an entry's action: sends the event, opens the developer window through the model's
// navigation when it has one, or starts a task (not kept) awaiting the account's start().
// Nothing without an action.
void performSettingsMenuAction(const SettingsMenuAction& action, NotchViewModel& viewModel,
                               PanelAccountModel* account, Executor& executor);

}  // namespace zelmor
