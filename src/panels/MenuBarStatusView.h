#pragma once

#include "notch/NotchViewModel.h"
#include "notch/PrayerTimelineReader.h"
#include "platform/desktop/StatusItem.h"

#include <optional>
#include <string>

namespace zelmor {

// The tray item's face: the countdown of each timeline entry as the icon's label, the update
// dot as its badge, and the countdown as the tooltip under the application's name. Sets the
// icon and tooltip only when they change, so most entries cost the tray nothing. Main thread
// only; everything given outlives it.
class MenuBarStatusView {
public:
    MenuBarStatusView(NotchViewModel& viewModel, StatusItem& item, Executor& executor, const WallClock& wallClock,
                      std::string displayName);

private:
    void show(const PrayerTimelineValues& values);
    void present();

    NotchViewModel& viewModel_;
    StatusItem& item_;
    std::string displayName_;
    std::string countdown_;
    std::optional<StatusItemIcon> icon_;
    std::optional<std::string> toolTip_;
    Subscription updateObservation_;
    PrayerTimelineReader reader_;
};

}  // namespace zelmor
