/*
 * Keeps the tray item in step with the timeline and the update flag. The reader hands each entry
 * to show, which stores its countdown; both show and an update change go through present, which
 * calls the item only when a value differs from the last one sent.
 */
#include "MenuBarStatusView.h"

#include "TrayCountdownLabel.h"

namespace zelmor {

MenuBarStatusView::MenuBarStatusView(NotchViewModel& viewModel, StatusItem& item, Executor& executor,
                                     const WallClock& wallClock, std::string displayName)
    : viewModel_(viewModel),
      item_(item),
      displayName_(std::move(displayName)),
      updateObservation_(viewModel.updateAvailable.observe([this](bool) { present(); })),
      reader_(viewModel, executor, wallClock, [this](const PrayerTimelineValues& values) { show(values); })
{
}

void MenuBarStatusView::show(const PrayerTimelineValues& values)
{
    countdown_ = values.countdownText();
    present();
}

void MenuBarStatusView::present()
{
    const StatusItemIcon icon{trayCountdownLabel(countdown_), viewModel_.updateAvailable.get()};
    // icon_ and toolTip_ start empty, so the first present always sends both.
    if (icon != icon_) {
        icon_ = icon;
        item_.setIcon(icon);
    }
    if (countdown_ != toolTip_) {
        toolTip_ = countdown_;
        item_.setToolTip(displayName_, countdown_);
    }
}

}  // namespace zelmor
