/*
 * Watches XInput 2 raw events on the root window through Qt's native event filter and turns them
 * into coalesced listener calls. The filter only sets flags and the press time and asks report_
 * for a run on the next turn, where report() calls the move and press listeners. Each subscription
 * and unsubscription recomputes the wanted event mask, and the server is asked again only when
 * that mask changes.
 */
#include "X11PointerMonitor.h"

#include "X11Connection.h"

#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace zelmor {

namespace {

constexpr std::uint8_t leftButton = 1;
constexpr std::uint8_t rightButton = 3;

// Selects (or with an empty mask, deselects) raw motion and raw button presses of every master
// device on the root window. The mask is this client's alone: Qt's own selections stay.
void selectRawEvents(xcb_connection_t* connection, xcb_window_t root, std::uint32_t mask)
{
    // Laid out as the request expects: the mask header, whose length of 1 counts 32-bit words,
    // followed by that one word of bits.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(connection, root, 1, &selection.head);
    xcb_flush(connection);
}

}  // namespace

// Read once in create(); every selection uses the connection and root, and the filter uses the
// opcode to recognise XInput events.
struct X11PointerMonitor::Connection {
    xcb_connection_t* connection;
    xcb_window_t root;
    std::uint8_t xinputOpcode;
};

std::unique_ptr<X11PointerMonitor> X11PointerMonitor::create(Executor& executor)
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return nullptr;
    // xcb keeps this reply cached and it is not freed; its major opcode later identifies XInput's
    // generic events.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return nullptr;
    // Asking for a version below the one Qt agreed would be refused; 2.4 is the highest Qt asks.
    auto* version = xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 4), nullptr);
    if (!version)
        return nullptr;
    // Raw events on the root window need XInput 2.2 or later: a server answering 2.1 gives no
    // monitor, 2.4 or 3.0 does.
    const bool supported = version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2);
    std::free(version);
    if (!supported)
        return nullptr;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    return std::unique_ptr<X11PointerMonitor>(
        new X11PointerMonitor(executor, std::make_unique<Connection>(Connection{connection, root, extension->major_opcode})));
}

X11PointerMonitor::X11PointerMonitor(Executor& executor, std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)),
      report_(executor, [this] { report(); }),
      forgetPosition_(executor, [this] { position_.reset(); })
{
    // Every unsubscription calls changed, so a kind is deselected once its last listener goes.
    listeners_->changed = [this] { selectObservedEvents(); };
    qGuiApp->installNativeEventFilter(this);
}

X11PointerMonitor::~X11PointerMonitor()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    // A report under way calls no one after this, and a later unsubscription selects nothing.
    listeners_->moves.clear();
    listeners_->presses.clear();
    listeners_->changed = nullptr;
    // With both lists empty this deselects whatever the server still sends, and sends nothing if
    // nothing was selected.
    selectObservedEvents();
}

Point X11PointerMonitor::position() const
{
    // The first call in a turn reads QCursor::pos and forgetPosition_ clears it on the next turn,
    // so later calls in the same turn reuse that reading.
    if (!position_) {
        const QPoint cursor = QCursor::pos();
        position_ = Point{double(cursor.x()), double(cursor.y())};
        forgetPosition_.request();
    }
    return *position_;
}

Subscription X11PointerMonitor::observeMoves(std::function<void()> moved)
{
    return observe(&PointerListeners::moves, std::move(moved));
}

Subscription X11PointerMonitor::observePresses(std::function<void()> pressed)
{
    return observe(&PointerListeners::presses, std::move(pressed));
}

Subscription X11PointerMonitor::observe(Listeners<> PointerListeners::*kind, std::function<void()> listener)
{
    // Shared so the returned closure can end it; the mask is updated at once, so the first
    // observer of a kind starts its events.
    auto added = std::make_shared<Subscription>(((*listeners_).*kind).add(std::move(listener)));
    selectObservedEvents();
    // Weak, so an unsubscription after the monitor is gone keeps nothing alive, and finds changed
    // empty.
    return Subscription([weak = std::weak_ptr(listeners_), added] {
        added->reset();
        if (const auto listeners = weak.lock(); listeners && listeners->changed)
            listeners->changed();
    });
}

void X11PointerMonitor::selectObservedEvents()
{
    std::uint32_t wanted = 0;
    if (!listeners_->moves.empty())
        wanted |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (!listeners_->presses.empty())
        wanted |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    // A second move observer, for example, leaves the mask at raw motion only and sends no
    // request.
    if (wanted == selectedEvents_)
        return;
    selectRawEvents(connection_->connection, connection_->root, wanted);
    selectedEvents_ = wanted;
}

bool X11PointerMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent with SendEvent; masking it off compares only the type.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    // Generic events of other extensions carry their own opcode and are left to Qt.
    if (generic->extension != connection_->xinputOpcode)
        return false;
    // Many moves in one turn set the flag again and again but still give one report.
    if (generic->event_type == XCB_INPUT_RAW_MOTION) {
        moved_ = true;
        report_.request();
    } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        // Wheel notches come as buttons 4 to 7; only the left and the right button click.
        const auto* press = static_cast<const xcb_input_raw_button_press_event_t*>(message);
        if (press->detail == leftButton || press->detail == rightButton) {
            pressed_ = true;
            pressTime_ = press->time;
            report_.request();
        }
    }
    return false;  // observed, never taken
}

void X11PointerMonitor::report()
{
    // Read and cleared before any call: moves and a press in one turn give one moves call, then
    // one presses call.
    const bool moved = std::exchange(moved_, false);
    const bool pressed = std::exchange(pressed_, false);
    // Held here: a listener may end the monitor itself.
    const auto listeners = listeners_;
    if (moved)
        listeners->moves.call();
    if (pressed)
        listeners->presses.call();
}

}  // namespace zelmor
