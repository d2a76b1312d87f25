/*
 * Builds, places and reopens the accessory windows, with one slot per Kind. Each show…Window
 * method checks its own precondition, then passes show() a factory that creates the window's
 * content widget. show() records the pointer and either raises the visible window of that kind or
 * replaces the slot with a freshly built window placed by position(). Callbacks handed to the
 * content are wrapped by weakly(), so they hold the controller only weakly.
 */
#include "AccessoryWindowController.h"

#include "AboutViewWidget.h"
#include "DebugViewWidget.h"
#include "DesktopPairingQRCodeViewWidget.h"
#include "ManualLocationViewWidget.h"
#include "PrayerAdjustmentsViewWidget.h"
#include "async/WithOwner.h"
#include "panels/accessory/DebugToolsGate.h"
#include "platform/qt/QtScreenSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace zelmor {

namespace {

// The usable area of the screen of the focused window, else of the primary screen.
std::optional<Rect> visibleArea()
{
    QScreen* screen = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->screen()
                                                     : QGuiApplication::primaryScreen();
    // With neither a focus window nor a primary screen there is no area to place against.
    if (!screen)
        return std::nullopt;
    const QRect area = QtScreenSource::workArea(*screen);
    return Rect{static_cast<double>(area.x()), static_cast<double>(area.y()), static_cast<double>(area.width()),
                static_cast<double>(area.height())};
}

}  // namespace

std::shared_ptr<AccessoryWindowController> AccessoryWindowController::create(Services services)
{
    // The constructor is private, which std::make_shared cannot reach. A shared_ptr owner is also
    // what weak_from_this needs.
    return std::shared_ptr<AccessoryWindowController>(new AccessoryWindowController(std::move(services)));
}

AccessoryWindowController::AccessoryWindowController(Services services) : services_(std::move(services)) {}

std::function<void()> AccessoryWindowController::weakly(std::function<void(AccessoryWindowController&)> action)
{
    // The lambda captures only a weak pointer, so the callbacks the content keeps never keep the
    // controller alive.
    return [weakSelf = weak_from_this(), action = std::move(action)] { withOwner(weakSelf, action); };
}

std::function<void()> AccessoryWindowController::closer(Kind kind)
{
    return weakly([kind](AccessoryWindowController& self) { self.closeWindow(kind); });
}

void AccessoryWindowController::showLocationWindow()
{
    // The factory captures `this` and runs at once inside show(), while the controller certainly
    // exists.
    show(Kind::location, QStringLiteral("Set Location"), [this] {
        auto view = ManualLocationView::create(services_.viewModel, services_.location, services_.analytics,
                                               services_.executor, closer(Kind::location));
        return new ManualLocationViewWidget(std::move(view), services_.measurer, services_.executor);
    });
}

void AccessoryWindowController::showAboutWindow()
{
    show(Kind::about, QStringLiteral("About Zelmor Prayer"), [this] {
        return new AboutViewWidget(AboutView(services_.openURL), services_.logo, services_.measurer,
                                   services_.executor);
    });
}

void AccessoryWindowController::showAdjustmentsWindow()
{
    show(Kind::adjustments, QStringLiteral("Time Adjustments"), [this] {
        return new PrayerAdjustmentsViewWidget(
            PrayerAdjustmentsView(services_.settings, services_.analytics,
                                  weakly([](AccessoryWindowController& self) { self.adjustmentsDidFinish(); })),
            services_.measurer, services_.executor);
    });
}

void AccessoryWindowController::showDesktopPairingWindow()
{
    DesktopAccountViewModel* account = services_.desktopAccount;
    // Returning here, before show(), leaves the recorded pointer position unchanged.
    if (!account)
        return;
    show(Kind::desktopPairing, QStringLiteral("Link Zelmor App"), [this, account] {
        return new DesktopPairingQRCodeViewWidget(*account, closer(Kind::desktopPairing), services_.measurer,
                                                  services_.executor);
    });
}

void AccessoryWindowController::showDebugWindow()
{
    if (!services_.desktopAccount || !canUseDebugTools(services_.desktopAccount->status.get()))
        return;
    show(Kind::debug, QStringLiteral("Debug"), [this] {
        return new DebugViewWidget(services_.viewModel, services_.viewModel.clock(), services_.wallClock,
                                   services_.executor, services_.measurer);
    });
}

void AccessoryWindowController::show(Kind kind, const QString& title, const std::function<QWidget*()>& content)
{
    // The pointer is recorded even when an already open window is only raised.
    lastMenuLocation_ = services_.mouseLocation ? std::optional(services_.mouseLocation()) : std::nullopt;
    std::unique_ptr<AccessoryWindow>& slot = windows_[index(kind)];
    // A closed window is hidden, not visible, so it is not reused: assigning a new window to the
    // slot deletes the old window and its content.
    if (slot && slot->isVisible()) {
        slot->present();
        return;
    }
    // The content factory runs only on this path, so raising an open window builds nothing.
    auto window = std::make_unique<AccessoryWindow>(title, content(), services_.executor);
    // The window is positioned before it is shown, so it first appears at its final place.
    position(*window);
    window->present();
    slot = std::move(window);
}

void AccessoryWindowController::position(AccessoryWindow& window) const
{
    // adjustSize comes first so that size() reflects the content before the origin is computed.
    // Without a screen, the window keeps the place Qt gives it.
    window.adjustSize();
    const std::optional<Rect> visible = visibleArea();
    if (!visible)
        return;
    const QSize size = window.size();
    const ScreenPoint origin = accessoryWindowOrigin({static_cast<double>(size.width()), static_cast<double>(size.height())},
                                                     lastMenuLocation_, *visible);
    // The origin is rounded to the nearest whole pixel.
    window.move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
}

void AccessoryWindowController::closeAllWindows()
{
    // Closing only hides each window; the slots keep them.
    for (const Kind kind : {Kind::about, Kind::adjustments, Kind::location, Kind::desktopPairing, Kind::debug})
        closeWindow(kind);
}

void AccessoryWindowController::closeWindow(Kind kind)
{
    // Before the first request of a kind its slot is null, and nothing happens.
    if (AccessoryWindow* window = this->window(kind))
        window->close();
}

void AccessoryWindowController::adjustmentsDidFinish()
{
    closeWindow(Kind::adjustments);
    // Without an account model there is nothing to sync, but the prayer times are recomputed
    // either way.
    if (services_.desktopAccount)
        services_.desktopAccount->queuePreferenceSync();
    services_.viewModel.send(NotchViewModel::RefreshPrayerTimes{});
}

}  // namespace zelmor
