/*
 * Adapts Qt desktop pieces to the presentation interfaces. Each make call wraps one Qt controller
 * in a small private class that forwards the interface's calls to it, and all of them draw on the
 * one Services copy the factory holds. The notch presentation builds its windows on demand through
 * the content factory. The tray presentation picks its status item from the tray host's settled
 * kind.
 */
#include "QtPresentationFactory.h"

#include "notch/NotchViewModelPanel.h"
#include "notch/NotchWindowController.h"
#include "notch/window/NotchWindow.h"
#include "panels/accessory/views/AccessoryWindowController.h"
#include "panels/views/QtMenuBarPresentation.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/StatusNotifierItem.h"

#include <QCursor>


namespace zelmor {

namespace {

class QtNotchPresentation final : public NotchPresentation {
public:
    // panelModel_ is declared before controller_, so it is built first and the controller can be
    // handed a reference to it; swapping the two fields would pass an unconstructed panel model.
    QtNotchPresentation(NotchViewModel& viewModel, const QtPresentationFactory::Services& services)
        : panelModel_(viewModel),
          controller_({panelModel_, services.screens, services.pointer, services.menus, services.executor,
                       [&executor = services.executor, &viewModel, makeContent = services.makeNotchContent](
                           const Rect& frame, const NotchGeometry& geometry) -> std::unique_ptr<NotchPanelWindow> {
                           return std::make_unique<NotchWindow>(
                               executor, frame, geometry,
                               [&viewModel, makeContent](const NotchGeometry& forNotch) {
                                   // Each NotchWindow asks for its root view with the geometry it
                                   // is built for, so content is made per notch rather than once
                                   // here.
                                   return makeContent(viewModel, forNotch);
                               });
                       }})
    {
    }

    void show() override { controller_.show(); }
    void teardown() override { controller_.tearDown(); }
    void setWindowLevel(int level) override
    {
        // Only panelLevel maps to the status level; any other number, such as belowNormalLevel
        // (-1), puts the window below normal ones.
        if (auto* window = controller_.window())
            window->setLevel(level == panelLevel ? WindowLevel::status : WindowLevel::belowNormal);
    }

private:
    NotchViewModelPanel panelModel_;
    NotchWindowController controller_;
};

class QtTrayPresentation final : public MenuBarPresentation {
public:
    // services.panels is called here at construction, so the panels' views over this view model
    // are requested as soon as the tray presentation exists.
    QtTrayPresentation(NotchViewModel& viewModel, const QtPresentationFactory::Services& services,
                       std::unique_ptr<StatusItem> item)
        : tray_({viewModel, services.panels(viewModel), services.executor, services.wallClock, services.pointer,
                 services.menus, services.appHost, services.displayName},
                std::move(item))
    {
    }

    void teardown() override { tray_.teardown(); }
    bool isPopoverShown() const override { return tray_.isPopoverShown(); }
    void showPopover() override { tray_.showPopover(); }

private:
    QtMenuBarPresentation tray_;
};

// The controller's five windows.
class QtAccessoryWindows final : public AccessoryWindows {
public:
    // The controller stays alive as long as this wrapper holds it; each method forwards unchanged.
    explicit QtAccessoryWindows(std::shared_ptr<AccessoryWindowController> controller)
        : controller_(std::move(controller))
    {
    }

    void showLocationWindow() override { controller_->showLocationWindow(); }
    void showAboutWindow() override { controller_->showAboutWindow(); }
    void showAdjustmentsWindow() override { controller_->showAdjustmentsWindow(); }
    void showDesktopPairingWindow() override { controller_->showDesktopPairingWindow(); }
    void showDebugWindow() override { controller_->showDebugWindow(); }
    void closeAllWindows() override { controller_->closeAllWindows(); }

private:
    std::shared_ptr<AccessoryWindowController> controller_;
};

}  // namespace

std::unique_ptr<NotchPresentation> QtPresentationFactory::makeNotchPresentation(NotchViewModel& viewModel)
{
    return std::make_unique<QtNotchPresentation>(viewModel, services_);
}

// Our own watch, not QSystemTrayIcon::isSystemTrayAvailable(): Qt decides once per process whether
// its tray icons go through a StatusNotifierWatcher, the first time it is asked, so asking before a
// host is up would keep a later tray item off the bus for the whole run.
bool QtPresentationFactory::isMenuBarAvailable() const
{
    return services_.trayHost.isAvailable();
}

Subscription QtPresentationFactory::observeMenuBarAvailability(std::function<void()> changed)
{
    return services_.trayHost.observeChanges(std::move(changed));
}

// Our own StatusNotifierItem hears where a click on it was; Qt's drops that.
std::unique_ptr<MenuBarPresentation> QtPresentationFactory::makeMenuBarPresentation(NotchViewModel& viewModel)
{
    std::unique_ptr<StatusItem> item;
    // settleTrayKind decides which item to make: the statusNotifierItem kind gets an item on the
    // session bus, and any other kind falls back to Qt's status item.
    if (services_.trayHost.settleTrayKind() == QtTrayHostMonitor::TrayKind::statusNotifierItem)
        item = std::make_unique<StatusNotifierItem>(QDBusConnection::sessionBus());
    else
        item = std::make_unique<QtStatusItem>();
    return std::make_unique<QtTrayPresentation>(viewModel, services_, std::move(item));
}

std::unique_ptr<AccessoryWindows> QtPresentationFactory::makeAccessoryWindows(NotchViewModel& viewModel,
                                                                             SettingsStore& settings,
                                                                             DesktopAccountProviding*,
                                                                             LocationProviding& location)
{
    // The desktop account is read from services_.account() when this runs, so it is whatever the
    // delegate has made by then, or null.
    auto controller = AccessoryWindowController::create({
        .viewModel = viewModel,
        .settings = settings,
        .desktopAccount = services_.account(),
        .location = location,
        .analytics = services_.analytics,
        .wallClock = services_.wallClock,
        .executor = services_.executor,
        .measurer = services_.measurer,
        .openURL = services_.openURL,
        .logo = services_.logo,
        .mouseLocation = [] {
            // QCursor::pos gives the pointer in global screen pixels as integers; they become
            // doubles for ScreenPoint.
            auto point = QCursor::pos();
            return ScreenPoint{double(point.x()), double(point.y())};
        },
    });
    return std::make_unique<QtAccessoryWindows>(std::move(controller));
}

}  // namespace zelmor
