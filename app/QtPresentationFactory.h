#pragma once

#include "PresentationFactory.h"
#include "async/Executor.h"
#include "link/DesktopAccountViewModel.h"
#include "notch/NotchGeometry.h"
#include "notch/views/QtTextMeasurer.h"
#include "panels/accessory/AboutView.h"
#include "panels/views/PanelContents.h"
#include "platform/desktop/AppHost.h"
#include "platform/desktop/MenuTracker.h"
#include "platform/desktop/PointerMonitor.h"
#include "platform/desktop/ScreenSource.h"
#include "platform/qt/QtTrayHostMonitor.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace zelmor {

// The presentations on a Qt desktop: the notch panel as a NotchWindow under a
// NotchWindowController, the tray item with its popover, and the accessory windows. Main thread
// only; the services outlive it.
class QtPresentationFactory final : public PresentationFactory {
public:
    // The notch panel's content (its root view) for one notch.
    using NotchContentFactory = std::function<std::unique_ptr<QWidget>(NotchViewModel&, const NotchGeometry&)>;

    struct Services {
        Executor& executor;
        const WallClock& wallClock;
        ScreenSource& screens;
        QtTrayHostMonitor& trayHost;
        PointerMonitor& pointer;
        MenuTracker& menus;
        AnalyticsCapturing& analytics;
        const QtTextMeasurer& measurer;
        AboutView::LinkOpener openURL;
        QImage logo;
        NotchContentFactory makeNotchContent;
        AppHost& appHost;
        std::string displayName;
        // The panels' views over the view model (made once the delegate has built it).
        std::function<PanelContents&(NotchViewModel&)> panels;
        // The phone-link account, once the delegate has made it; null when there is none.
        std::function<DesktopAccountViewModel*()> account;
    };

    explicit QtPresentationFactory(Services services) : services_(std::move(services)) {}

    bool isMenuBarAvailable() const override;
    Subscription observeMenuBarAvailability(std::function<void()> changed) override;
    std::unique_ptr<NotchPresentation> makeNotchPresentation(NotchViewModel& viewModel) override;
    std::unique_ptr<MenuBarPresentation> makeMenuBarPresentation(NotchViewModel& viewModel) override;
    std::unique_ptr<AccessoryWindows> makeAccessoryWindows(NotchViewModel& viewModel, SettingsStore& settings,
                                                          DesktopAccountProviding* account,
                                                          LocationProviding& location) override;

private:
    Services services_;
};

}  // namespace zelmor
