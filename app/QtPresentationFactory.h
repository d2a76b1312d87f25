#pragma once

#include "PresentationFactory.h"
#include "async/Executor.h"
#include "notch/NotchGeometry.h"
#include "notch/views/QtTextMeasurer.h"
#include "panels/accessory/AboutView.h"
#include "platform/MenuTracker.h"
#include "platform/PointerMonitor.h"
#include "platform/ScreenSource.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace zelmor {

// The presentations on a Qt desktop: the notch panel as a NotchWindow under a
// NotchWindowController, and the accessory windows. Main thread only; the services outlive it.
class QtPresentationFactory final : public PresentationFactory {
public:
    // The notch panel's content (its root view) for one notch.
    using NotchContentFactory = std::function<std::unique_ptr<QWidget>(NotchViewModel&, const NotchGeometry&)>;

    struct Services {
        Executor& executor;
        const WallClock& wallClock;
        ScreenSource& screens;
        PointerMonitor& pointer;
        MenuTracker& menus;
        AnalyticsCapturing& analytics;
        const QtTextMeasurer& measurer;
        AboutView::LinkOpener openURL;
        QImage logo;
        NotchContentFactory makeNotchContent;
    };

    explicit QtPresentationFactory(Services services) : services_(std::move(services)) {}

    // No tray presentation is built yet, so the notch panel is always the one shown.
    bool isMenuBarAvailable() const override { return false; }
    std::unique_ptr<NotchPresentation> makeNotchPresentation(NotchViewModel& viewModel) override;
    std::unique_ptr<MenuBarPresentation> makeMenuBarPresentation(NotchViewModel& viewModel) override;
    std::unique_ptr<AccessoryWindows> makeAccessoryWindows(NotchViewModel& viewModel, SettingsStore& settings,
                                                          DesktopAccountProviding* account,
                                                          LocationProviding& location) override;

private:
    Services services_;
};

}  // namespace zelmor
