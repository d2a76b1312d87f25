#pragma once

#include "AccessoryWindow.h"
#include "AccessoryWindowPlacement.h"
#include "async/Executor.h"
#include "core/AnalyticsCapturing.h"
#include "core/LocationProviding.h"
#include "link/DesktopAccountViewModel.h"
#include "notch/NotchViewModel.h"
#include "notch/views/QtTextMeasurer.h"
#include "panels/accessory/AboutView.h"
#include "settings/SettingsStore.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

// Owner of the accessory windows: the city search, about, time adjustments, phone-link pairing and
// developer windows. Opens each on request, one of a kind at a time, next to where the pointer was,
// and keeps a closed window until the next request of its kind builds a fresh one. Main thread
// only; lives as long as the application, and what its windows' content calls back holds it weakly.
class AccessoryWindowController : public std::enable_shared_from_this<AccessoryWindowController> {
public:
    enum class Kind { location, about, adjustments, desktopPairing, debug };

    // What the windows' content works through; all outlive the controller.
    struct Services {
        NotchViewModel& viewModel;
        SettingsStore& settings;
        DesktopAccountViewModel* desktopAccount;  // none: no pairing, no developer tools, no sync
        LocationProviding& location;  // the city search
        AnalyticsCapturing& analytics;
        const WallClock& wallClock;  // real time, for the developer window
        Executor& executor;
        const QtTextMeasurer& measurer;
        AboutView::LinkOpener openURL;
        QImage logo;                               // the "zelmor-logo" template
        std::function<ScreenPoint()> mouseLocation;  // the pointer in global coordinates
    };

    static std::shared_ptr<AccessoryWindowController> create(Services services);
    AccessoryWindowController(const AccessoryWindowController&) = delete;
    AccessoryWindowController& operator=(const AccessoryWindowController&) = delete;

    // Each opens its window, or brings the open one to the front where it is.
    void showLocationWindow();
    void showAboutWindow();
    void showAdjustmentsWindow();
    // Only with an account model.
    void showDesktopPairingWindow();
    // Only while the developer-tools gate holds for the account's status.
    void showDebugWindow();

    // Closes the about, adjustments, location, pairing and developer windows, in that order.
    void closeAllWindows();
    // The adjustments were saved: close their window, sync the preferences to a linked account,
    // and recompute the prayer times.
    void adjustmentsDidFinish();
    void closeWindow(Kind kind);

    // The window of a kind, open or closed; null before its first request.
    AccessoryWindow* window(Kind kind) const { return windows_[index(kind)].get(); }
    // Where the pointer was at the last request that passed its precondition; none before.
    std::optional<ScreenPoint> lastMenuLocation() const { return lastMenuLocation_; }

private:
    explicit AccessoryWindowController(Services services);

    static std::size_t index(Kind kind) { return static_cast<std::size_t>(kind); }
    // Records the pointer, then raises the open window of `kind` or builds a new one from `content`.
    void show(Kind kind, const QString& title, const std::function<QWidget*()>& content);
    void position(AccessoryWindow& window) const;
    // A callback that runs `action` on the controller while it exists.
    std::function<void()> weakly(std::function<void(AccessoryWindowController&)> action);
    // A callback that closes the window of `kind` while the controller exists.
    std::function<void()> closer(Kind kind);

    Services services_;
    std::array<std::unique_ptr<AccessoryWindow>, 5> windows_;
    std::optional<ScreenPoint> lastMenuLocation_;
};

}  // namespace zelmor
