/*
 * Builds the panel's settings menu as a tree of entries, read from the view model, the settings
 * store, the optional account model and the build identity, and carries out a chosen entry's
 * action. make() puts sections together in a fixed order through small helpers that set kind,
 * title, enabled state, checked mark and action. Pickers turn lists of value and title pairs into
 * exclusive rows whose actions are view-model events. performSettingsMenuAction dispatches on the
 * action variant, sending events straight to the view model or spawning an unkept task for a link
 * retry.
 */
#include "SettingsMenuModel.h"

#include "async/TaskHandle.h"
#include "panels/ShownPlaceName.h"

#include <array>
#include <utility>

namespace zelmor {

namespace {

using Kind = SettingsMenuEntry::Kind;
using VM = NotchViewModel;
using PrayerAstronomy::CalculationMethod;
using PrayerAstronomy::HighLatitudeRule;
using PrayerAstronomy::Madhab;
using PrayerAstronomy::Shafaq;

// Each helper starts from this: a default entry (enabled, unchecked, plain look, no symbol, no
// action, no children) with only kind and title set.
SettingsMenuEntry entry(Kind kind, std::string title = {})
{
    SettingsMenuEntry made;
    made.kind = kind;
    made.title = std::move(title);
    return made;
}

SettingsMenuEntry separator()
{
    return entry(Kind::separator);
}

// A label is always disabled and carries no action.
SettingsMenuEntry label(std::string title)
{
    SettingsMenuEntry made = entry(Kind::label, std::move(title));
    made.enabled = false;
    return made;
}

SettingsMenuEntry button(std::string title, SettingsMenuAction action, bool enabled = true)
{
    SettingsMenuEntry made = entry(Kind::button, std::move(title));
    made.enabled = enabled;
    made.action = std::move(action);
    return made;
}

// Built on button so the action and the enabled flag are set the same way; only the kind and the
// checked mark change.
SettingsMenuEntry toggle(std::string title, bool on, SettingsMenuAction action, bool enabled = true)
{
    SettingsMenuEntry made = button(std::move(title), std::move(action), enabled);
    made.kind = Kind::toggle;
    made.checked = on;
    return made;
}

SettingsMenuEntry submenu(std::string title, std::vector<SettingsMenuEntry> children)
{
    SettingsMenuEntry made = entry(Kind::submenu, std::move(title));
    made.children = std::move(children);
    return made;
}

// One row per (value, title); the row equal to `current` is marked; choosing it sends `event(value)`.
template <class Value, class MakeEvent>
SettingsMenuEntry picker(std::string title, const std::vector<std::pair<Value, std::string>>& rows,
                         const Value& current, MakeEvent event)
{
    // A current value that matches no row leaves every row unchecked. Equal values in two rows
    // would check both.
    SettingsMenuEntry made = entry(Kind::picker, std::move(title));
    for (const auto& [value, rowTitle] : rows) {
        // The maker's result is wrapped as a NotchViewModel::Event, so the row's action holds that
        // alternative of SettingsMenuAction.
        SettingsMenuEntry row = button(rowTitle, VM::Event{event(value)});
        row.kind = Kind::pickerRow;
        row.checked = value == current;
        made.children.push_back(std::move(row));
    }
    return made;
}

SettingsMenuEntry locationMenu(const SettingsMenuModel::Sources& sources)
{
    const auto manualLabel = sources.viewModel.manualLocationLabel();
    // Auto-detect reads as on unless both manual coordinates are stored, so one stored coordinate
    // alone still counts as auto-detect.
    const bool autoDetect = !sources.settings.manualLatitude() || !sources.settings.manualLongitude();
    std::vector<SettingsMenuEntry> entries;
    // The wording follows whether the view model has a manual place label, not the stored
    // coordinates.
    entries.push_back(button(manualLabel ? "Change Location…" : "Set Location…", VM::RequestManualLocation{}));
    // The chosen place shows as a checked, disabled toggle with no action, its name cut by
    // shownPlaceName.
    if (manualLabel)
        entries.push_back(toggle("Selected: " + shownPlaceName(*manualLabel), true, {}, false));
    // It can only be switched on: while on it is disabled.
    entries.push_back(toggle("Auto-detect", autoDetect, autoDetect ? SettingsMenuAction{} : VM::UseCurrentLocation{},
                             !autoDetect));
    return submenu("Location", std::move(entries));
}

SettingsMenuEntry calculationMenu(const SettingsStore& settings)
{
    std::vector<std::pair<CalculationMethod, std::string>> methods;
    // Every method but other gets a row. A stored method of other therefore checks no row.
    for (CalculationMethod method : PrayerAstronomy::allCases<CalculationMethod>) {
        if (method != CalculationMethod::other)
            methods.emplace_back(method, methodLabel(method));
    }
    const std::vector<std::pair<Madhab, std::string>> madhabs{{Madhab::shafi, "Shafi / Maliki / Hanbali"},
                                                              {Madhab::hanafi, "Hanafi"}};
    // std::nullopt is a row of its own, so an unset rule checks "None (Auto)".
    const std::vector<std::pair<std::optional<HighLatitudeRule>, std::string>> rules{
        {std::nullopt, "None (Auto)"},
        {HighLatitudeRule::middleOfTheNight, "Middle of the Night"},
        {HighLatitudeRule::seventhOfTheNight, "Seventh of the Night"},
        {HighLatitudeRule::twilightAngle, "Twilight Angle"},
    };
    const std::vector<std::pair<Shafaq, std::string>> shafaqs{
        {Shafaq::general, "General"}, {Shafaq::ahmer, "Ahmer (Red Twilight)"}, {Shafaq::abyad, "Abyad (White Twilight)"}};

    // Method and Madhab sit at the top level of this submenu. The high-latitude rule, shafaq and
    // time adjustments are nested under Advanced.
    return submenu("Prayer Calculation",
                   {
                       picker("Method", methods, settings.calculationMethod(),
                              [](CalculationMethod method) { return VM::SetCalculationMethod{method}; }),
                       picker("Madhab", madhabs, settings.madhab(), [](Madhab madhab) { return VM::SetMadhab{madhab}; }),
                       submenu("Advanced",
                               {
                                   picker("High Latitude Rule", rules, settings.highLatitudeRule(),
                                          [](std::optional<HighLatitudeRule> rule) { return VM::SetHighLatitudeRule{rule}; }),
                                   picker("Shafaq", shafaqs, settings.shafaq(),
                                          [](Shafaq shafaq) { return VM::SetShafaq{shafaq}; }),
                                   button("Time Adjustments…", VM::OpenAdjustments{}),
                               }),
                   });
}

SettingsMenuEntry notificationsMenu(const SettingsMenuModel::Sources& sources)
{
    const PrayerNotificationPreferences& current = sources.viewModel.notificationPreferences.get();
    // The event carries a full copy of the current preferences with only masterEnabled flipped, so
    // every other field is sent back unchanged.
    PrayerNotificationPreferences switched = current;
    switched.masterEnabled = !current.masterEnabled;
    std::vector<SettingsMenuEntry> entries{
        toggle("System Notifications", current.masterEnabled, VM::UpdateNotificationPreferences{switched})};
    // Sticky Reminder is offered only in the notch presentation. An unset key reads as on.
    if (sources.viewModel.isNotchPresentation()) {
        const bool sticky = sources.settings.boolValue(SettingsKey::stickyReminderEnabled, true);
        entries.push_back(toggle("Sticky Reminder", sticky, VM::SetStickyReminderEnabled{!sticky}));
    }
    return submenu("Notifications", std::move(entries));
}

SettingsMenuEntry displayMenu(const SettingsStore& settings)
{
    const std::vector<std::pair<DesktopPresentationOverride, std::string>> modes{
        {DesktopPresentationOverride::automatic, "Auto"},
        {DesktopPresentationOverride::notch, "Notch"},
        {DesktopPresentationOverride::menuBar, "Menu Bar"},
    };
    // Reading the value once keeps the checkmark and the sent value, its negation, from
    // disagreeing.
    const bool use24Hour = settings.use24HourClock();
    return submenu("Display", {
                                  picker("Mode", modes, settings.desktopPresentationOverride(),
                                         [](DesktopPresentationOverride mode) {
                                             return VM::SetDesktopPresentationOverride{mode};
                                         }),
                                  toggle("24-Hour Time", use24Hour, VM::SetUse24HourClock{!use24Hour}),
                              });
}

SettingsMenuEntry accountMenu(const PanelAccountModel& account)
{
    using Case = PanelAccountStatus::Case;
    // The status is copied once, so the switch, the sync-issue check and the title all see the
    // same case.
    const PanelAccountStatus status = account.status();
    std::vector<SettingsMenuEntry> entries;
    switch (status.kind) {
    case Case::linked:
        // Sign Out stays listed but is disabled while the account model is busy.
        entries.push_back(button("Sign Out", VM::SignOutDesktopAccount{}, !account.isBusy()));
        break;
    case Case::pairing: {
        // While pairing, the menu shows a disabled label with the qrcode symbol and a button that
        // reopens the pairing view.
        SettingsMenuEntry waiting = label("Waiting for phone");
        waiting.symbol = "qrcode";
        entries.push_back(std::move(waiting));
        entries.push_back(button("Show QR Code", VM::OpenDesktopPairing{}));
        break;
    }
    case Case::starting:
        entries.push_back(label("Checking account…"));
        break;
    case Case::offline:
        // RetryAccountLink is not a view-model event; performSettingsMenuAction handles it by
        // starting the account model.
        entries.push_back(button("Retry Account Link", RetryAccountLink{}));
        entries.push_back(button("Link Zelmor App", VM::OpenDesktopPairing{}));
        break;
    case Case::signedOut:
        entries.push_back(button("Link Zelmor App", VM::OpenDesktopPairing{}));
        break;
    }
    // Any case but signedOut gets a "Sync issue" line whenever the model reports an error message.
    if (status.kind != Case::signedOut && account.errorMessage())
        entries.push_back(label("Sync issue"));
    // The status converts to the optional that accountMenuTitle takes; a linked status without an
    // account payload gets the plain title.
    return submenu(accountMenuTitle(status), std::move(entries));
}

}  // namespace

// Sections in order: location, calculation, notifications, display, separator, then the login or
// test-build line, account, separator, developer, about, updates, separator, quit.
SettingsMenuModel SettingsMenuModel::make(const Sources& sources)
{
    SettingsMenuModel menu;
    auto& entries = menu.entries;
    entries.push_back(locationMenu(sources));
    entries.push_back(calculationMenu(sources.settings));
    entries.push_back(notificationsMenu(sources));
    entries.push_back(displayMenu(sources.settings));
    entries.push_back(separator());
    // A test build gets neither Launch at Login nor Check for Updates. It shows a test-build label
    // only when it has one, else no line at all.
    if (!sources.build.isTestBuild) {
        const bool launch = sources.settings.launchAtLogin();
        entries.push_back(toggle("Launch at Login", launch, VM::SetLaunchAtLogin{!launch}));
    } else if (sources.build.testBuildLabel) {
        SettingsMenuEntry line = label("TEST BUILD • " + *sources.build.testBuildLabel);
        line.look = SettingsMenuEntry::Look::testBuild;
        entries.push_back(std::move(line));
    }
    // A null account drops both the account submenu and the Developer submenu.
    if (sources.account)
        entries.push_back(accountMenu(*sources.account));
    entries.push_back(separator());
    // The Developer entries follow the account model's gate for its current status.
    if (sources.account && sources.account->canUseDebugTools()) {
        entries.push_back(submenu("Developer", {button("Open Developer Tools…", OpenDeveloperTools{}),
                                                button("Show Onboarding", VM::ShowOnboarding{})}));
    }
    entries.push_back(button("About Zelmor Prayer", VM::OpenAbout{}));
    if (!sources.build.isTestBuild)
        entries.push_back(button("Check for Updates…", VM::OpenUpdateWindow{}));
    entries.push_back(separator());
    entries.push_back(button("Quit Zelmor Prayer", VM::Quit{}));
    return menu;
}

std::string accountMenuTitle(const std::optional<PanelAccountStatus>& status)
{
    if (status && status->kind == PanelAccountStatus::Case::linked && status->account)
        return "Account: " + status->account->displayName();
    return "Account";
}

std::string methodLabel(CalculationMethod method)
{
    // Every enumerator returns here; the empty string after the switch is reached only by a value
    // outside the listed cases.
    switch (method) {
    case CalculationMethod::muslimWorldLeague:
        return "Muslim World League";
    case CalculationMethod::egyptian:
        return "Egyptian General Authority";
    case CalculationMethod::karachi:
        return "Karachi (UISA)";
    case CalculationMethod::ummAlQura:
        return "Umm Al-Qura";
    case CalculationMethod::dubai:
        return "Dubai";
    case CalculationMethod::moonsightingCommittee:
        return "Moonsighting Committee";
    case CalculationMethod::northAmerica:
        return "ISNA (North America)";
    case CalculationMethod::kuwait:
        return "Kuwait";
    case CalculationMethod::qatar:
        return "Qatar";
    case CalculationMethod::singapore:
        return "Singapore";
    case CalculationMethod::tehran:
        return "Tehran";
    case CalculationMethod::turkey:
        return "Turkey";
    case CalculationMethod::other:
        return "Other";
    }
    return {};
}

namespace {

// Not kept: another click starts another.
Task<void> retryAccountLink(PanelAccountModel* account)
{
    // The raw pointer is held across the await, so the account model has to outlive the spawned
    // task.
    co_await account->start();
}

}  // namespace

void performSettingsMenuAction(const SettingsMenuAction& action, NotchViewModel& viewModel,
                               PanelAccountModel* account, Executor& executor)
{
    // The three branches test the variant's alternatives; std::monostate matches none of them and
    // does nothing.
    if (const auto* event = std::get_if<NotchViewModel::Event>(&action)) {
        viewModel.send(*event);
    } else if (std::holds_alternative<OpenDeveloperTools>(action)) {
        // With no navigation, the developer tools are not opened, and no error is raised.
        if (const auto navigation = viewModel.navigation())
            navigation->openDebug();
    } else if (std::holds_alternative<RetryAccountLink>(action) && account) {
        spawn(executor, retryAccountLink(account));
    }
}

}  // namespace zelmor
