#pragma once

#include "NotchGeometry.h"
#include "NotchPanelModel.h"
#include "NotchPanelWindow.h"
#include "NotchStateObserver.h"
#include "PanelInteractionController.h"
#include "PointerDepartureWatch.h"
#include "async/Executor.h"
#include "async/Observed.h"
#include "platform/desktop/MenuTracker.h"
#include "platform/desktop/PointerMonitor.h"
#include "platform/desktop/ScreenSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zelmor {

// Keeps the notch panel around the notch of the notch screen: shows it, lets clicks through it
// except where the user can act (the hover zone of the state, the whole panel while expanded or
// onboarding), keeps its window as small as that zone, turns pointer moves into `enterHover` and
// `exitHover`, collapses the expanded panel on an outside click, follows screen changes, and
// freezes all of it while a menu is open. Where the pointer is seen only over X windows
// (XWayland), the open panel takes the keyboard, and its loss to another application while the
// pointer is away from the panel counts as an outside click; the pointer leaving the window ends
// a hover, told by a leave or inferred from the last moves (XWayland may tell of neither a leave
// nor a move once the pointer is over a Wayland window or the shell's bar); the hovered pill's and
// the open panel's window reach beyond their zone, where the pointer is still seen leaving it.
// Escape pressed in the open panel closes it. Where presses elsewhere are seen, one outside the
// panel gives back the keyboard the window took (onboarding's field), which it takes again on a press.
// Main thread only. Created → shown → torn down; nothing it registered acts after tearDown().
class NotchWindowController {
public:
    // Makes the panel's window with this frame (in global logical pixels) and the content for
    // this notch, hidden and click-through off.
    using WindowFactory = std::function<std::unique_ptr<NotchPanelWindow>(const Rect& frame, const NotchGeometry&)>;

    // All outlive the controller.
    struct Services {
        NotchPanelModel& viewModel;
        ScreenSource& screens;
        PointerMonitor& pointer;
        MenuTracker& menus;
        Executor& executor;
        WindowFactory makeWindow;
    };

    explicit NotchWindowController(Services services);
    ~NotchWindowController();
    NotchWindowController(const NotchWindowController&) = delete;
    NotchWindowController& operator=(const NotchWindowController&) = delete;

    // Shows the panel on the notch screen. Without a screen it shows nothing yet and waits for one.
    void show();
    // Removes every monitor and observer and closes the panel; it is never shown again.
    void tearDown();
    // Recomputes the geometry and moves the panel; the controller calls it after a screen change.
    void reposition();

    // The panel, for its level; null before it is shown and after tearDown().
    NotchPanelWindow* window() const { return window_.get(); }
    const std::optional<NotchGeometry>& geometry() const { return geometry_; }
    int menuTrackingDepth() const { return menuTrackingDepth_; }

    // The first screen with a top inset, else the main screen; none without screens.
    static std::optional<ScreenDescription> notchScreen(const ScreenSource& screens);
    // The window's rectangle: the panel's size, hanging from the notch's top, centred on it.
    static Rect panelRect(const NotchGeometry& geometry);
    // Where the pointer counts as over the panel in `state`. Collapsed, the zone reaches up to the
    // top edge of the screen's work area (`screenTop`: the screen's own, or a top bar's bottom),
    // so a pointer pushed against it hovers over a virtual notch too; expanded or onboarding, it
    // is the panel.
    static Rect hoverRect(NotchState state, const NotchGeometry& geometry, double screenTop);

private:
    struct Placement {
        NotchGeometry geometry;
        Rect workArea;
        Rect screen;  // the screen's frame
    };

    static Placement placement(const ScreenDescription& screen);
    static std::vector<Rect> desktop(const ScreenSource& screens);
    Rect activeArea(NotchState state) const;
    Rect seenArea(NotchState state) const;
    void showOnScreen(const ScreenDescription& screen);
    void screensChanged();
    void menuDepthChanged();
    void updateMouseInteraction(bool sendEvents);
    void handleStateChange(NotchState old, NotchState current);
    void onOutsideClick();
    void escapePressed();
    bool isPointerInsidePanel() const;
    bool isPointerIn(const Rect& zone) const;
    Rect displaced(const Rect& zone) const;
    bool outsidePressesUnseen() const;
    void focusLost();
    void watchWindow(const Rect& area, NotchState state);
    void pointerMoved();
    void pointerCrossed(bool inside);
    void pointerDeparted();
    bool acceptsKeyboardInput(NotchState state) const;
    void watchPressesForKeyboard(NotchState state);
    void pressedWhileTakingKeyboard();

    NotchPanelModel& viewModel_;
    ScreenSource& screens_;
    PointerMonitor& pointer_;
    MenuTracker& menus_;
    WindowFactory makeWindow_;

    std::unique_ptr<NotchPanelWindow> window_;
    std::optional<Subscription> mouseMoveMonitor_;
    std::optional<Subscription> screenParametersObserver_;
    std::optional<Subscription> menuTrackingObserver_;
    std::optional<Subscription> focusLossObserver_;
    std::optional<Subscription> crossingObserver_;
    std::optional<Subscription> escapeObserver_;
    // While the window may take the keyboard where presses elsewhere are seen (onboarding's field).
    std::optional<Subscription> keyboardPressObserver_;
    // Followed only where the pointer is seen over X windows alone: the last news of it (a move, a
    // crossing, a departure inferred) had it over the window.
    bool pointerInWindow_ = false;
    PointerDepartureWatch departures_;
    std::optional<Point> watchedOrigin_;  // the window's, as the watch last heard of it
    int menuTrackingDepth_ = 0;
    std::optional<NotchGeometry> geometry_;
    Rect workArea_;
    Rect screen_;
    std::vector<Rect> desktop_;  // every screen's frame
    std::unique_ptr<PanelInteractionController> panelInteractions_;
    NotchStateObserver stateObserver_;
    bool tornDown_ = false;
};

}  // namespace zelmor
