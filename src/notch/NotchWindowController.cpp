#include "NotchWindowController.h"

#include "NotchLayout.h"
#include "core/AppLog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace zelmor {

namespace {

// Around the pill the zone reaches this far beyond each side of the notch.
constexpr double hoverSideReach = 70;
// Collapsed, the zone reaches this far below the notch's top; hovered, this far below its bottom.
constexpr double idleZoneDepth = 40;
constexpr double hoverZoneDrop = 38;
// Where the pointer is seen only over X windows, the hovered pill's window and the open panel's
// reach this far beyond their zone: more than the pointer moves between two of its reports at a
// brisk pace.
constexpr double leaveReach = 24;

std::string numberText(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// The log's textual form of a rectangle: "(x, y, width, height)".
std::string rectText(const Rect& rect)
{
    return "(" + numberText(rect.x) + ", " + numberText(rect.y) + ", " + numberText(rect.width) + ", "
        + numberText(rect.height) + ")";
}

}  // namespace

NotchWindowController::NotchWindowController(Services services)
    : viewModel_(services.viewModel),
      screens_(services.screens),
      pointer_(services.pointer),
      menus_(services.menus),
      makeWindow_(std::move(services.makeWindow)),
      departures_(services.executor, [this] { pointerDeparted(); }),
      stateObserver_(viewModel_.panelState(), [this](NotchState old, NotchState current) {
          handleStateChange(old, current);
      })
{
}

NotchWindowController::~NotchWindowController()
{
    tearDown();
}

std::optional<ScreenDescription> NotchWindowController::notchScreen(const ScreenSource& screens)
{
    for (const auto& screen : screens.screens())
        if (screen.topInset > 0)
            return screen;
    return screens.mainScreen();
}

Rect NotchWindowController::panelRect(const NotchGeometry& geometry)
{
    const Rect& notch = geometry.notchRect;
    return {notch.midX() - NotchLayout::panelWidth / 2, notch.y, NotchLayout::panelWidth, NotchLayout::panelHeight};
}

Rect NotchWindowController::hoverRect(NotchState state, const NotchGeometry& geometry, double screenTop)
{
    if (!isCollapsed(state))
        return panelRect(geometry);
    const Rect& notch = geometry.notchRect;
    const double bottom = state == NotchState::idle ? notch.y + idleZoneDepth : notch.maxY() + hoverZoneDrop;
    const double top = std::min(screenTop, notch.y);
    return {notch.midX() - (notch.width / 2 + hoverSideReach), top, notch.width + 2 * hoverSideReach, bottom - top};
}

NotchWindowController::Placement NotchWindowController::placement(const ScreenDescription& screen)
{
    return {NotchGeometry(screen), screen.usableArea(), screen.frame};
}

// The screens' frames: the pointer goes on from one into the next.
std::vector<Rect> NotchWindowController::desktop(const ScreenSource& screens)
{
    std::vector<Rect> frames;
    for (const auto& screen : screens.screens())
        frames.push_back(screen.frame);
    return frames;
}

// XWayland tells of the pointer leaving our window for another X window only: under mutter it
// reports no leave for a Wayland window or the shell's own bar, and keeps the pointer where it
// was last seen over ours. So while the pill hovers or the panel is open there, the window
// reaches beyond the zone, up to the screen's edge at most, where the pointer is still seen after
// it has left the zone (a click there is outside the panel).
Rect NotchWindowController::activeArea(NotchState state) const
{
    const Rect zone = hoverRect(state, *geometry_, workArea_.y);
    if ((state != NotchState::hover && !isExpanded(state)) || !outsidePressesUnseen())
        return zone;
    const double top = std::max(screen_.y, zone.y - leaveReach);
    return {zone.x - leaveReach, top, zone.width + 2 * leaveReach, zone.maxY() + leaveReach - top};
}

// Where a move over the window is reported: not where a bar lies above it.
Rect NotchWindowController::seenArea(NotchState state) const
{
    const Rect window = activeArea(state);
    const double left = std::max(window.x, workArea_.x);
    const double top = std::max(window.y, workArea_.y);
    const double right = std::min(window.maxX(), workArea_.maxX());
    const double bottom = std::min(window.maxY(), workArea_.maxY());
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

void NotchWindowController::show()
{
    if (tornDown_ || window_)
        return;
    // Watched before a screen is found, so a screen that comes later still gets the panel.
    if (!screenParametersObserver_)
        screenParametersObserver_ = screens_.observeChanges([this] { screensChanged(); });
    if (const auto screen = notchScreen(screens_))
        showOnScreen(*screen);
}

void NotchWindowController::showOnScreen(const ScreenDescription& screen)
{
    const auto [geometry, workArea, screenFrame] = placement(screen);
    geometry_ = geometry;
    workArea_ = workArea;
    screen_ = screenFrame;
    desktop_ = desktop(screens_);
    const Rect frame = panelRect(geometry);
    AppLog::notchPlaced(rectText(geometry.notchRect), rectText(frame), geometry.hasPhysicalNotch);

    window_ = makeWindow_(frame, geometry);
    const NotchState state = viewModel_.panelState().get();
    window_->setActiveArea(activeArea(state));
    window_->setAcceptsKeyboardInput(acceptsKeyboardInput(state));
    window_->setAsksForTyping(state == NotchState::onboarding);
    window_->setIgnoresMouseEvents(true);
    window_->showInFront();

    menuTrackingObserver_ = menus_.observeDepth([this] { menuDepthChanged(); });
    mouseMoveMonitor_ = pointer_.observeMoves([this] { pointerMoved(); });
    panelInteractions_ = std::make_unique<PanelInteractionController>(
        viewModel_, pointer_, *window_,
        PanelInteractionController::Callbacks{
            .onOutsideClick = [this] { onOutsideClick(); },
            .canHandleScroll = [this] { return menuTrackingDepth_ <= 0; },
            .isEventInsidePanel = [this] { return isPointerInsidePanel(); },
        });
    panelInteractions_->startScrollMonitor();
    escapeObserver_ = window_->observeEscape([this] { escapePressed(); });
    watchPressesForKeyboard(state);
    if (outsidePressesUnseen())
        crossingObserver_ = window_->observePointerCrossings([this](bool inside) { pointerCrossed(inside); });
    stateObserver_.start();
    updateMouseInteraction(false);
}

void NotchWindowController::screensChanged()
{
    if (window_)
        reposition();
    else
        show();
}

void NotchWindowController::reposition()
{
    if (!window_)
        return;
    const auto screen = notchScreen(screens_);
    if (!screen)
        return;
    const auto [geometry, workArea, screenFrame] = placement(*screen);
    AppLog::notchRepositioned(rectText(geometry.notchRect), geometry.hasPhysicalNotch);
    geometry_ = geometry;
    workArea_ = workArea;
    screen_ = screenFrame;
    desktop_ = desktop(screens_);
    window_->setActiveArea(activeArea(viewModel_.panelState().get()));
    window_->setFrame(panelRect(geometry));
    window_->setGeometry(geometry);
    updateMouseInteraction(false);
}

void NotchWindowController::tearDown()
{
    if (panelInteractions_) {
        panelInteractions_->stopClickMonitors();
        panelInteractions_->stopScrollMonitor();
        panelInteractions_.reset();
    }
    mouseMoveMonitor_.reset();
    focusLossObserver_.reset();
    crossingObserver_.reset();
    escapeObserver_.reset();
    keyboardPressObserver_.reset();
    departures_.reset();
    stateObserver_.stop();
    screenParametersObserver_.reset();
    menuTrackingObserver_.reset();
    menuTrackingDepth_ = 0;
    if (window_) {
        window_->close();
        window_.reset();
    }
    tornDown_ = true;
}

void NotchWindowController::menuDepthChanged()
{
    const int before = menuTrackingDepth_;
    menuTrackingDepth_ = std::max(0, menus_.depth());
    // Over a menu the pointer is seen beyond the window without leaving the application.
    if (menuTrackingDepth_ > 0)
        departures_.reset();
    // The last menu closed: what was frozen while it was open is decided afresh.
    if (before > 0 && menuTrackingDepth_ == 0)
        updateMouseInteraction(false);
}

void NotchWindowController::updateMouseInteraction(bool sendEvents)
{
    if (!window_ || menuTrackingDepth_ >= 1)
        return;
    const NotchState state = viewModel_.panelState().get();
    if (geometry_) {
        const Rect area = activeArea(state);
        window_->setActiveArea(area);
        if (outsidePressesUnseen())
            watchWindow(area, state);
    }
    if (!isCollapsed(state)) {
        if (window_->ignoresMouseEvents())
            window_->setIgnoresMouseEvents(false);
        return;
    }
    if (!geometry_)
        return;
    const bool inside = isPointerIn(hoverRect(state, *geometry_, workArea_.y));
    if (window_->ignoresMouseEvents() == inside)
        window_->setIgnoresMouseEvents(!inside);
    if (!sendEvents)
        return;
    // XWayland keeps the X pointer where it left our windows: there only a crossing says it is back.
    const bool hovering = inside && (!outsidePressesUnseen() || pointerInWindow_);
    if (state == NotchState::hover && !hovering)
        viewModel_.send(NotchPanelEvent::exitHover);
    else if (state != NotchState::hover && hovering)
        viewModel_.send(NotchPanelEvent::enterHover);
}

bool NotchWindowController::outsidePressesUnseen() const
{
    return window_ && !window_->seesOutsidePresses();
}

bool NotchWindowController::acceptsKeyboardInput(NotchState state) const
{
    return state == NotchState::onboarding || (isExpanded(state) && outsidePressesUnseen());
}

void NotchWindowController::watchPressesForKeyboard(NotchState state)
{
    if (!acceptsKeyboardInput(state) || outsidePressesUnseen())
        keyboardPressObserver_.reset();
    else if (!keyboardPressObserver_)
        keyboardPressObserver_ = pointer_.observePresses([this] { pressedWhileTakingKeyboard(); });
}

// A press on another window leaves the keyboard where the user clicked, even under a window
// manager that saw no keyboard leave that window for ours (i3). A press while a menu is open is the menu's.
void NotchWindowController::pressedWhileTakingKeyboard()
{
    if (window_ && menuTrackingDepth_ < 1 && !isPointerInsidePanel())
        window_->pressedElsewhere(pointer_.lastPressTime());
}

void NotchWindowController::handleStateChange(NotchState old, NotchState current)
{
    if (window_) {
        const bool keyboard = acceptsKeyboardInput(current);
        window_->setAcceptsKeyboardInput(keyboard);
        window_->setAsksForTyping(current == NotchState::onboarding);
        if (!keyboard && window_->holdsKeyboard())
            window_->clearKeyboardFocus();
        watchPressesForKeyboard(current);
    }
    bool sendEvents = false;
    if (isExpanded(current)) {
        // The application never needs activating here: the panel takes clicks without it.
        if (panelInteractions_)
            panelInteractions_->startClickMonitors();
        // Where presses on other applications never reach us, the open panel holds the keyboard
        // (taken just above), and losing it to another application is the outside click.
        if (outsidePressesUnseen() && !focusLossObserver_)
            focusLossObserver_ = window_->observeFocusLoss([this] { focusLost(); });
        sendEvents = isExpanded(old);
    } else if (isExpanded(old)) {
        if (panelInteractions_)
            panelInteractions_->stopClickMonitors();
        focusLossObserver_.reset();
        sendEvents = true;
    }
    updateMouseInteraction(sendEvents);
}

// A compositor may take the focus back from the panel at once (weston gives none to
// override-redirect windows): only a loss while the pointer is elsewhere is a click elsewhere.
// Elsewhere is also where it was last seen beyond the panel, since no leave may follow that, and
// wherever its last moves were carrying it beyond the window: a loss during the silence after
// them (a click on the bar, a desktop pop-up opening) is not a pointer resting on the panel.
void NotchWindowController::focusLost()
{
    // The loss settles it: the pointer went where its moves were carrying it.
    if (departures_.isDeparting()) {
        departures_.reset();
        pointerInWindow_ = false;
    }
    if (!pointerInWindow_ || !isPointerInsidePanel())
        onOutsideClick();
}

// The watch judges moves by where they can be seen, and hears of the window's moves: the window
// is placed in whole pixels.
void NotchWindowController::watchWindow(const Rect& area, NotchState state)
{
    const Rect shown = displaced(area);
    const Point origin{std::floor(shown.x), std::floor(shown.y)};
    if (watchedOrigin_ && origin != *watchedOrigin_)
        departures_.windowMoved({origin.x - watchedOrigin_->x, origin.y - watchedOrigin_->y});
    watchedOrigin_ = origin;
    departures_.setSeenRegion(displaced(seenArea(state)), desktop_);
}

// A move is fresh news of where the pointer is. Where it is seen only over X windows, it is over
// the window when it is seen where the window is; XWayland keeps the X pointer where it left our
// windows and reports no move after, so moves carrying it beyond are watched for a departure.
void NotchWindowController::pointerMoved()
{
    if (outsidePressesUnseen() && geometry_ && menuTrackingDepth_ < 1) {
        pointerInWindow_ = isPointerIn(seenArea(viewModel_.panelState().get()));
        departures_.reportMotion(pointer_.position());
    }
    updateMouseInteraction(true);
}

// A leave is news of the pointer, so it ends a hover; an enter, or a move seen over the window,
// starts one again.
void NotchWindowController::pointerCrossed(bool inside)
{
    pointerInWindow_ = inside;
    if (!inside)
        departures_.reset();
    updateMouseInteraction(true);
}

void NotchWindowController::pointerDeparted()
{
    pointerInWindow_ = false;
    updateMouseInteraction(true);
}

void NotchWindowController::onOutsideClick()
{
    if (menuTrackingDepth_ > 0)
        return;
    viewModel_.send(NotchPanelEvent::collapse);
    updateMouseInteraction(false);
}

// Escape closes the open panel as it closes a desktop's pop-ups; onboarding's field keeps it.
void NotchWindowController::escapePressed()
{
    if (isExpanded(viewModel_.panelState().get()))
        onOutsideClick();
}

bool NotchWindowController::isPointerInsidePanel() const
{
    if (!geometry_)
        return false;
    return isPointerIn(hoverRect(viewModel_.panelState().get(), *geometry_, workArea_.y));
}

bool NotchWindowController::isPointerIn(const Rect& zone) const
{
    return contains(displaced(zone), pointer_.position());
}

// A zone moves with the window where a window manager put it elsewhere than it asked.
Rect NotchWindowController::displaced(const Rect& zone) const
{
    const Point offset = window_ ? window_->displacement() : Point{};
    return {zone.x + offset.x, zone.y + offset.y, zone.width, zone.height};
}

}  // namespace zelmor
