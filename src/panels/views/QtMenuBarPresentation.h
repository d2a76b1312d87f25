#pragma once

#include "MenuBarExpandedView.h"
#include "PanelContents.h"
#include "QtPopoverWindow.h"
#include "notch/PrayerTimelineReader.h"
#include "panels/MenuBarPrayerController.h"
#include "panels/MenuBarStatusView.h"
#include "platform/desktop/StatusItem.h"

#include <memory>
#include <string>

namespace zelmor {

// The whole tray presentation on a Qt desktop: the tray item with its face, the popover with the
// panel (top padding 16) and the onboarding (26) fed by the timeline, and the controller over
// them. Main thread only; everything given outlives it.
class QtMenuBarPresentation {
public:
    struct Services {
        NotchViewModel& viewModel;
        PanelContents& panels;
        Executor& executor;
        const WallClock& wallClock;
        PointerMonitor& pointer;
        MenuTracker& menus;
        AppHost& appHost;
        std::string displayName;
    };

    // Shows `item`, which it keeps.
    QtMenuBarPresentation(const Services& services, std::unique_ptr<StatusItem> item);

    bool isPopoverShown() const { return controller_->isPopoverShown(); }
    void showPopover() { controller_->showPopover(); }
    void teardown() { controller_->teardown(); }

private:
    std::unique_ptr<StatusItem> item_;
    MenuBarStatusView face_;  // before the controller shows the item, so it shows with its icon
    QtPopoverWindow popover_;
    std::unique_ptr<MenuBarPrayerController> controller_;
    PanelContentView* panel_;        // owned by the content
    MenuBarExpandedView* content_;  // owned by the popover
    PrayerTimelineReader reader_;
};

}  // namespace zelmor
