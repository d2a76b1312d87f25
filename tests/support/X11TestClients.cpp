/*
 * Gives a test its own X clients, each on a separate xcb connection, to play another application
 * or a window manager. OtherClient opens the connection and finds the root window before any
 * subclass member is built, so subclasses can set up a QSocketNotifier on that connection's
 * descriptor in their member initializers. The window managers that answer requests hook their
 * serve() to the notifier and to every turn of the Qt event loop, and then drain xcb's queue each
 * time. serverTime and nextRequest instead poll the queue inside processEventsUntil, dropping the
 * events they don't look for. Each class's destructor removes the root hints it wrote, and the
 * base destructor's round trip makes sure those deletions reach the server before the connection
 * closes.
 */
#include "X11TestClients.h"

#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Windows.h"
#include "support/ProcessEventsUntil.h"

#include <QAbstractEventDispatcher>

#include <xcb/shape.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace zelmor::testing {

namespace {

// Owns a reply or event that xcb allocated with malloc, and frees it with std::free; each
// construction passes the deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::uint8_t eventType(const xcb_generic_event_t& event)
{
    // The top bit marks an event delivered by SendEvent, so masking it lets a sent client message
    // (33 | 0x80 = 161) compare equal to XCB_CLIENT_MESSAGE (33).
    return event.response_type & 0x7f;
}

// A window of the window manager's own that tells it runs (_NET_SUPPORTING_WM_CHECK points at it).
xcb_window_t makeCheckWindow(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(connection);
    // A 1 x 1 input-only window off the screen's corner that selects no events and is never mapped
    // here.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

// Moves a window that is not mapped yet to the place and size its WM_NORMAL_HINTS give (flags, x,
// y, width, height first), as a window manager maps it where it asks to be.
void placeAsHinted(xcb_connection_t* connection, xcb_window_t window)
{
    constexpr std::uint32_t placeGiven = 1 | 4;  // USPosition, PPosition
    constexpr std::uint32_t sizeGiven = 2 | 8;   // USSize, PSize
    // Needs flags plus x, y, width and height, and both a position bit and a size bit: flags 5
    // (positions only) leave the window where it is.
    const auto hints = propertyValues(connection, window, XCB_ATOM_WM_NORMAL_HINTS);
    if (hints.size() < 5 || !(hints[0] & placeGiven) || !(hints[0] & sizeGiven))
        return;
    // X, Y, WIDTH, HEIGHT is the mask's ascending bit order, which is the order the server reads
    // values in, so the four hint words can be passed straight through.
    xcb_configure_window(connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         &hints[1]);
}

// Does what a request to move or resize asks, and only that: the event's other fields tell the
// window's geometry as the request was made, which a move since may have changed.
void configureAsAsked(xcb_connection_t* connection, const xcb_configure_request_event_t& request)
{
    // Border width, sibling and stack mode are dropped, so a request that only restacks ends up as
    // a configure with no values.
    const std::uint16_t mask = request.value_mask
                               & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                  | XCB_CONFIG_WINDOW_HEIGHT);
    // Values must follow the mask's bit order: a request with X and HEIGHT, x = 10 and height =
    // 50, sends {10, 50}.
    std::vector<std::uint32_t> values;
    if (mask & XCB_CONFIG_WINDOW_X)
        values.push_back(std::uint32_t(request.x));
    if (mask & XCB_CONFIG_WINDOW_Y)
        values.push_back(std::uint32_t(request.y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH)
        values.push_back(request.width);
    if (mask & XCB_CONFIG_WINDOW_HEIGHT)
        values.push_back(request.height);
    xcb_configure_window(connection, request.window, mask, values.data());
}

void writeWindows(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                  const std::vector<xcb_window_t>& windows)
{
    // The count is in 32-bit items. An empty vector writes an empty property, which still exists
    // with type WINDOW.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_WINDOW, 32,
                        std::uint32_t(windows.size()), windows.data());
}

// Serves a client's events as its connection tells of them, and on each turn of the event loop: a
// reply read on the connection (the test asking the client something) leaves the events read with
// it in xcb's queue, of which the socket tells no more.
void serveWhileRunning(QSocketNotifier& notifier, const std::function<void()>& serve)
{
    // activated fires only when the socket has new bytes. Events that xcb already read while
    // waiting for a reply sit in its queue and never wake the notifier, so serve also runs as the
    // loop is about to block and as it wakes.
    QObject::connect(&notifier, &QSocketNotifier::activated, serve);
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    // Using the notifier as context ends these connections when the notifier is destroyed along
    // with its owner.
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &notifier, serve);
    QObject::connect(loop, &QAbstractEventDispatcher::awake, &notifier, serve);
}

}  // namespace

// --- OtherClient ---

OtherClient::OtherClient() : connection_(xcb_connect(nullptr, nullptr))
{
    // The first screen of the display xcb_connect opens (from DISPLAY).
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

OtherClient::~OtherClient()
{
    // A round trip: once the reply arrives, the server has handled every request sent before it,
    // so none is lost when the connection closes.
    inputFocus();
    xcb_disconnect(connection_);
}

xcb_window_t OtherClient::inputFocus() const
{
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
    // A failed request gives no reply and is reported as XCB_NONE.
    return reply ? reply->focus : XCB_NONE;
}

void OtherClient::focus(xcb_window_t window, xcb_timestamp_t time)
{
    // Focus reverts to PointerRoot. The server ignores a focus request whose time is earlier than
    // the last focus change, which is how a time passed here can lose.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, time);
    xcb_flush(connection_);
}

void OtherClient::move(xcb_window_t window, QPoint place)
{
    const std::uint32_t position[] = {std::uint32_t(place.x()), std::uint32_t(place.y())};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    xcb_flush(connection_);
}

std::vector<std::uint32_t> OtherClient::property(xcb_window_t window, xcb_atom_t name) const
{
    return propertyValues(connection_, window, name);
}

xcb_atom_t OtherClient::atom(std::string_view name) const
{
    return internAtom(connection_, name);
}

void OtherClient::type(xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Number of keycodes from min to max, e.g. 8..255 gives 248, which fits in the byte the
    // request takes.
    const auto count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count),
                                       nullptr),
        &std::free);
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    // The table holds keysyms_per_keycode entries per keycode, so entry i belongs to keycode min +
    // i / per: with 4 per keycode and min 8, i = 38 gives 17. The first match wins, and code stays
    // 0 when the keysym is not mapped.
    std::uint8_t code = 0;
    for (int i = 0; i < length && !code; ++i)
        if (keysyms[i] == keysym)
            code = std::uint8_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
    // Press, then release the same keycode, both at the server's current time.
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

void OtherClient::moveTo(QPoint point)
{
    // Detail 0 makes the motion absolute, relative to the root window given.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, std::int16_t(point.x()),
                        std::int16_t(point.y()), 0);
    xcb_flush(connection_);
}

void OtherClient::click(QPoint point)
{
    moveTo(point);
    // Detail 1 is the first button, pressed and released wherever moveTo left the pointer.
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE})
        xcb_test_fake_input(connection_, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

std::optional<xcb_timestamp_t> OtherClient::serverTime()
{
    // A throwaway input-only window that reports its own property changes to this connection.
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Appending zero bytes changes nothing, but the server still sends PropertyNotify, stamped
    // with its current time.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    std::optional<xcb_timestamp_t> time;
    // Returns false while the queue is empty and no time has been seen, so the wait goes on. If
    // the wait ends without a notice, time stays empty and is returned empty.
    processEventsUntil([&] {
        while (!time) {
            const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_), &std::free);
            if (!event)
                return false;
            if (eventType(*event) == XCB_PROPERTY_NOTIFY)
                time = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
        }
        return true;
    });
    // Destroyed whether or not a time was read.
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
    return time;
}

bool OtherClient::isAbove(xcb_window_t upper, xcb_window_t lower) const
{
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr),
                                             &std::free);
    if (!tree)
        return false;
    // Children come in stacking order, lowest first, so a higher address means higher in the
    // stack. If either window is not a child of root, the result is false.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());  // bottom first
    const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
    const xcb_window_t* above = std::find(children, end, upper);
    const xcb_window_t* below = std::find(children, end, lower);
    return above != end && below != end && above > below;
}

// --- ForeignWindow ---

ForeignWindow::ForeignWindow()
{
    window_ = xcb_generate_id(connection_);
    // 200 x 100 at 0,600 with no event mask. If a window manager redirects the root, this map
    // becomes a MapRequest for it to serve.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 600, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
}

// --- Frame ---

Frame::Frame(xcb_window_t client)
    : client_(client), notifier_(xcb_get_file_descriptor(connection_), QSocketNotifier::Read)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, client_), nullptr), &std::free);
    frame_ = xcb_generate_id(connection_);
    // Substructure redirect on the frame turns the child's move and resize requests into
    // ConfigureRequest events on this connection.
    const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame_, root_, geometry->x, geometry->y, geometry->width,
                      geometry->height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &redirect);
    // The input shape is set once, in frame coordinates, to the size at framing time. Later
    // resizes of the frame leave it as it is, which inputBounds then shows.
    const xcb_rectangle_t taken{0, 0, geometry->width, geometry->height};
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, frame_, 0, 0, 1,
                         &taken);
    // Back to the root window when this connection closes, as from a window manager that quits.
    xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, client_);
    xcb_reparent_window(connection_, client_, frame_, 0, 0);
    xcb_map_window(connection_, frame_);
    xcb_flush(connection_);
    // Serving starts only after the frame exists and the reparent has been flushed.
    serveWhileRunning(notifier_, [this] { serve(); });
}

bool Frame::holdsClient() const
{
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, client_), nullptr), &std::free);
    // False when the query fails, e.g. once the client is destroyed.
    return tree && tree->parent == frame_;
}

QRect Frame::inputBounds() const
{
    const Reply<xcb_shape_get_rectangles_reply_t> shape(
        xcb_shape_get_rectangles_reply(connection_, xcb_shape_get_rectangles(connection_, frame_, XCB_SHAPE_SK_INPUT),
                                       nullptr),
        &std::free);
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame_), nullptr), &std::free);
    // Unites the shape's rectangles (frame-relative) and shifts them by the frame's position on
    // the root: a 200 x 100 rectangle at 0,0 with the frame at 10,20 gives 10,20 200 x 100.
    QRect bounds;
    const xcb_rectangle_t* rectangles = shape ? xcb_shape_get_rectangles_rectangles(shape.get()) : nullptr;
    for (int i = 0; shape && i < xcb_shape_get_rectangles_rectangles_length(shape.get()); ++i)
        bounds |= QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    return bounds.translated(geometry ? QPoint(geometry->x, geometry->y) : QPoint());
}

// The frame takes the place and size the window asks for; the window fills it.
void Frame::serve()
{
    // Drains everything queued; events other than configure requests are dropped.
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_), &std::free}) {
        if (eventType(*event) != XCB_CONFIGURE_REQUEST)
            continue;
        const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event.get());
        constexpr std::uint16_t all =
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        // All four fields are used whatever the mask says, since the event carries current values
        // for the fields the request left out.
        const std::uint32_t outer[] = {std::uint32_t(request->x), std::uint32_t(request->y), request->width,
                                       request->height};
        xcb_configure_window(connection_, frame_, all, outer);
        const std::uint32_t inner[] = {0, 0, request->width, request->height};
        // The client stays at the frame's origin and takes the frame's full size.
        xcb_configure_window(connection_, client_, all, inner);
    }
    xcb_flush(connection_);
}

// --- DockPlacingWindowManager ---

DockPlacingWindowManager::DockPlacingWindowManager(OtherWindows others)
    : others_(others), notifier_(xcb_get_file_descriptor(connection_), QSocketNotifier::Read)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // Screen size is cached for centring.
    screen_ = QSize(screen->width_in_pixels, screen->height_in_pixels);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Selecting substructure redirect on root is what makes a client the window manager; the
    // server lets only one client hold it.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    serveWhileRunning(notifier_, [this] { serve(); });
}

// Requests leave out what they do not change: the server fills it in from the window's geometry.
void DockPlacingWindowManager::serve()
{
    constexpr std::uint16_t all =
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_), &std::free}) {
        // A window is mapped even when its geometry can't be read; it then keeps its own place.
        if (eventType(*event) == XCB_MAP_REQUEST) {
            const xcb_window_t window = reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window;
            const Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
            if (geometry) {
                const QSize size(geometry->width, geometry->height);
                const QPoint placed = place(window, QPoint(geometry->x, geometry->y), size);
                const std::uint32_t values[] = {std::uint32_t(placed.x()), std::uint32_t(placed.y()),
                                                std::uint32_t(size.width()), std::uint32_t(size.height())};
                xcb_configure_window(connection_, window, all, values);
            }
            xcb_map_window(connection_, window);
        } else if (eventType(*event) == XCB_CONFIGURE_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event.get());
            const QSize size(request->width, request->height);
            const QPoint placed = place(request->window, QPoint(request->x, request->y), size);
            const std::uint32_t values[] = {std::uint32_t(placed.x()), std::uint32_t(placed.y()),
                                            std::uint32_t(size.width()), std::uint32_t(size.height())};
            xcb_configure_window(connection_, request->window, all, values);
        }
    }
    xcb_flush(connection_);
}

QPoint DockPlacingWindowManager::place(xcb_window_t window, QPoint asked, QSize size) const
{
    // Docks ignore size and request.
    if (isDock(window))
        return {32, 32};
    if (others_ == OtherWindows::centred)
        return {(screen_.width() - size.width()) / 2, (screen_.height() - size.height()) / 2};
    return asked;
}

bool DockPlacingWindowManager::isDock(xcb_window_t window) const
{
    const auto types = property(window, atom("_NET_WM_WINDOW_TYPE"));
    // Only the first listed type is checked.
    return !types.empty() && types.front() == atom("_NET_WM_WINDOW_TYPE_DOCK");
}

// --- FramingWindowManager ---

FramingWindowManager::FramingWindowManager() : notifier_(xcb_get_file_descriptor(connection_), QSocketNotifier::Read)
{
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Redirect only: it learns of a destroyed client through the frame's own mask, not the root's.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    serveWhileRunning(notifier_, [this] { serve(); });
}

void FramingWindowManager::serve()
{
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_), &std::free}) {
        // Only map requests and destroy notices are acted on. Other requests, such as configure
        // requests, are dropped unserved.
        if (eventType(*event) == XCB_MAP_REQUEST)
            frame(reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window);
        else if (eventType(*event) == XCB_DESTROY_NOTIFY)  // of a framed window, reported to its frame
            xcb_destroy_window(connection_, reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->event);
    }
    xcb_flush(connection_);
}

void FramingWindowManager::frame(xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
    // A window already gone gets no frame.
    if (!geometry)
        return;
    const xcb_window_t frame = xcb_generate_id(connection_);
    // Makes the client's destruction reach this connection with the frame as the event window.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame, root_, geometry->x, geometry->y, geometry->width,
                      geometry->height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &mask);
    // The save set sends the client back to root if this connection closes with the frame still
    // there.
    xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, window);
    xcb_reparent_window(connection_, window, frame, 0, 0);
    xcb_map_window(connection_, window);
    // Client first, then the frame, so the client appears already inside it. The flush comes from
    // serve after its loop.
    xcb_map_window(connection_, frame);
}

// --- ActivatingWindowManager ---

ActivatingWindowManager::ActivatingWindowManager()
{
    // Notify only, no redirect: it places nothing. A _NET_ACTIVE_WINDOW message sent to root with
    // the substructure masks reaches any client that selects either of them.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t supported = atom("_NET_ACTIVE_WINDOW");
    // Replaces _NET_SUPPORTED with this single atom.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1,
                        &supported);
    xcb_flush(connection_);
}

ActivatingWindowManager::~ActivatingWindowManager()
{
    // Sent before the base destructor's round trip, so it reaches the server.
    xcb_delete_property(connection_, root_, atom("_NET_SUPPORTED"));
}

std::optional<ActivatingWindowManager::Request> ActivatingWindowManager::nextRequest()
{
    std::optional<Request> request;
    // Keeps polling until an activation message turns up; any other event read in the meantime is
    // dropped.
    processEventsUntil([&] {
        while (!request) {
            const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_), &std::free);
            if (!event)
                return false;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (eventType(*event) == XCB_CLIENT_MESSAGE && message->type == atom("_NET_ACTIVE_WINDOW"))
                request = Request{message->window, message->data.data32[0], message->data.data32[1]};
        }
        return true;
    });
    return request;
}

// --- FocusGuardingWindowManager ---

FocusGuardingWindowManager::FocusGuardingWindowManager()
    : notifier_(xcb_get_file_descriptor(connection_), QSocketNotifier::Read)
{
    // Redirect for map and configure requests, notify for client messages sent to root.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t supported = atom("_NET_ACTIVE_WINDOW");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1,
                        &supported);
    // The only window whose property changes this connection selects, so every PropertyNotify it
    // gets comes from clock_.
    clock_ = xcb_generate_id(connection_);
    const std::uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, clock_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &changes);
    xcb_flush(connection_);
    serveWhileRunning(notifier_, [this] { serve(); });
}

FocusGuardingWindowManager::~FocusGuardingWindowManager()
{
    xcb_delete_property(connection_, root_, atom("_NET_SUPPORTED"));
}

// The click's time is the server's as it reports a change of the window manager's own window: no
// client of the test's hears of it, as no application hears of a click on another's window.
void FocusGuardingWindowManager::clickOn(xcb_window_t window)
{
    // Remembered until serve reads the server's time from the notice that the append below
    // produces.
    clicked_ = window;
    // Zero-length append: no change, but a PropertyNotify with the server's time.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, clock_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
}

void FocusGuardingWindowManager::serve()
{
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_), &std::free}) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        // Without a pending click, a notice is ignored.
        if (eventType(*event) == XCB_PROPERTY_NOTIFY && clicked_ != XCB_NONE) {
            lastUserTime_ = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
            // exchange clears the pending click, so one click focuses once. Its time also becomes
            // the user's last action.
            focus(std::exchange(clicked_, XCB_NONE), lastUserTime_);
        } else if (eventType(*event) == XCB_MAP_REQUEST) {
            const xcb_window_t window = reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window;
            // Mapped in every case. Focus needs a user time that is nonzero, where 0 asks not to
            // be focused, and later than the last click: with the last click at 5000, a window at
            // 6000 is focused and one at 4000 is not. Before any click, lastUserTime_ is 0, so any
            // nonzero time wins.
            xcb_map_window(connection_, window);
            const auto userTime = property(window, atom("_NET_WM_USER_TIME"));
            if (!userTime.empty() && userTime.front() != 0 && userTime.front() > lastUserTime_)
                focus(window, userTime.front());
        } else if (eventType(*event) == XCB_CONFIGURE_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event.get());
            // Configure requests pass through unchanged.
            const std::uint32_t values[] = {std::uint32_t(request->x), std::uint32_t(request->y), request->width,
                                            request->height};
            xcb_configure_window(connection_, request->window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                     | XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
        } else if (eventType(*event) == XCB_CLIENT_MESSAGE && message->type == atom("_NET_ACTIVE_WINDOW")
                   && isRecent(message->data.data32[1])) {
            // The focus uses the requester's time, so the server may still refuse it if the focus
            // has changed since.
            focus(message->window, message->data.data32[1]);
        }
    }
    xcb_flush(connection_);
}

bool FocusGuardingWindowManager::isRecent(xcb_timestamp_t time) const
{
    // CURRENT_TIME (0) carries no time and is refused. A time equal to the last click counts: with
    // 5000 last, 5000 passes and 4999 does not.
    return time != XCB_CURRENT_TIME && time >= lastUserTime_;
}

void FocusGuardingWindowManager::focus(xcb_window_t window, xcb_timestamp_t time)
{
    // Not flushed here; serve flushes after draining.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, time);
}


// --- WorkspacesWindowManager ---

WorkspacesWindowManager::WorkspacesWindowManager(bool listsDesktops, Docks docks)
    : listsDesktops_(listsDesktops), docks_(docks), notifier_(xcb_get_file_descriptor(connection_), QSocketNotifier::Read)
{
    check_ = makeCheckWindow(connection_, root_);
    // Owning WM_S0 announces a window manager on screen 0, with the check window as the owner.
    xcb_set_selection_owner(connection_, check_, atom("WM_S0"), XCB_CURRENT_TIME);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // Lists itself and _NET_CLIENT_LIST, plus _NET_WM_DESKTOP only when it moves windows between
    // workspaces.
    std::vector<xcb_atom_t> supported{atom("_NET_SUPPORTED"), atom("_NET_CLIENT_LIST")};
    if (listsDesktops)
        supported.push_back(atom("_NET_WM_DESKTOP"));
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                        std::uint32_t(supported.size()), supported.data());
    writeWindows(connection_, root_, atom("_NET_SUPPORTING_WM_CHECK"), {check_});
    // Windows already shown send no map request, so it adopts the viewable ones that don't bypass
    // window managers.
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr),
                                             &std::free);
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr),
            &std::free);
        if (attributes && !attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            take(children[i]);
    }
    // One list for all adopted windows, written before serving starts.
    list();
    xcb_flush(connection_);
    serveWhileRunning(notifier_, [this] { serve(); });
}

WorkspacesWindowManager::~WorkspacesWindowManager()
{
    // The base destructor's round trip delivers these deletions. WM_S0 lapses when the connection
    // closes and the owner window goes with it.
    for (const char* hint : {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"})
        xcb_delete_property(connection_, root_, atom(hint));
}

std::optional<std::uint32_t> WorkspacesWindowManager::desktop(xcb_window_t window) const
{
    const auto values = property(window, atom("_NET_WM_DESKTOP"));
    // An empty or missing property gives none.
    return values.empty() ? std::nullopt : std::optional(values.front());
}

void WorkspacesWindowManager::serve()
{
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_), &std::free}) {
        if (eventType(*event) == XCB_MAP_REQUEST) {
            const xcb_window_t window = reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window;
            // take runs first, so Taken records the window's own desktop before it is overwritten
            // with 0. Placing comes before the map, while the window is still unmapped.
            take(window);
            placeAsHinted(connection_, window);
            const auto types = property(window, atom("_NET_WM_WINDOW_TYPE"));
            // Only when docks have their own spot, and only by the first listed type. move flushes
            // the hinted place and this move before the map.
            if (docks_ == Docks::atOwnSpot && !types.empty() && types.front() == atom("_NET_WM_WINDOW_TYPE_DOCK"))
                move(window, QPoint(32, 32));
            xcb_map_window(connection_, window);
            list();
        } else if (eventType(*event) == XCB_UNMAP_NOTIFY) {
            // A window that is unmapped and then destroyed is reported twice; withdrawn ignores
            // the second notice.
            withdrawn(reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window);
        } else if (eventType(*event) == XCB_DESTROY_NOTIFY) {
            withdrawn(reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window);
        } else if (eventType(*event) == XCB_CONFIGURE_REQUEST) {
            configureAsAsked(connection_, *reinterpret_cast<const xcb_configure_request_event_t*>(event.get()));
        } else if (const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                   eventType(*event) == XCB_CLIENT_MESSAGE && message->type == atom("_NET_WM_DESKTOP")) {
            // Every request is counted, including those ignored when desktops aren't listed.
            ++requests_;
            const std::uint32_t desktop = message->data.data32[0];
            if (!managed_.contains(message->window))
                ++requestsForOthers_;
            else if (listsDesktops_)
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, message->window, atom("_NET_WM_DESKTOP"),
                                    XCB_ATOM_CARDINAL, 32, 1, &desktop);
        }
    }
    xcb_flush(connection_);
}

void WorkspacesWindowManager::take(xcb_window_t window)
{
    const auto states = property(window, atom("_NET_WM_STATE"));
    // A window taken again is appended again here, though managed_ holds it once.
    taken_.push_back({std::ranges::count(states, atom("_NET_WM_STATE_STICKY")) > 0, desktop(window).has_value()});
    managed_.insert(window);
    const std::uint32_t first = 0;
    // Every managed window starts on workspace 0.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &first);
}

void WorkspacesWindowManager::withdrawn(xcb_window_t window)
{
    // Windows it doesn't manage, and repeated notices, are ignored.
    if (managed_.erase(window) == 0)
        return;
    xcb_delete_property(connection_, window, atom("_NET_WM_DESKTOP"));
    list();
}

void WorkspacesWindowManager::list()
{
    // The set orders windows by id, not by the order they were mapped.
    writeWindows(connection_, root_, atom("_NET_CLIENT_LIST"), {managed_.begin(), managed_.end()});
}

// --- FrameStackingWindowManager ---

// Each step reaches the server before the other window manager's next (a round trip).
FrameStackingWindowManager::FrameStackingWindowManager(const std::function<void()>& whileTakingOver)
{
    // A window separate from check_ owns WM_S0.
    const xcb_window_t selectionWindow = makeCheckWindow(connection_, root_);
    xcb_set_selection_owner(connection_, selectionWindow, atom("WM_S0"), XCB_CURRENT_TIME);
    // A round trip: the selection is owned before whileTakingOver runs.
    inputFocus();
    // An empty function skips the hand-over.
    if (whileTakingOver)
        whileTakingOver();
    check_ = makeCheckWindow(connection_, root_);
    // check_ and the frame come after the hand-over, so the frame is made above whatever the old
    // manager left.
    frame_ = makeFrame();
    tellRunningAndList();
}

FrameStackingWindowManager::~FrameStackingWindowManager()
{
    for (const char* hint : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"})
        xcb_delete_property(connection_, root_, atom(hint));
}

xcb_window_t FrameStackingWindowManager::frameAnotherWindow()
{
    // Newest on top of the stack; the hints are written again and the selection is left alone.
    const xcb_window_t frame = makeFrame();
    tellRunningAndList();
    return frame;
}

void FrameStackingWindowManager::letWindowsGo()
{
    // An empty list, then a round trip so it has landed when this returns.
    writeWindows(connection_, root_, atom("_NET_CLIENT_LIST"), {});
    inputFocus();
}

// Made last, so above every window there; white.
xcb_window_t FrameStackingWindowManager::makeFrame()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t frame = xcb_generate_id(connection_);
    // Values follow mask bit order: background pixel, then override-redirect. Override-redirect
    // keeps a redirecting window manager from taking the map.
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame, root_, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    // A new window starts on top of its siblings, so the frame covers the whole screen in white.
    xcb_map_window(connection_, frame);
    return frame;
}

void FrameStackingWindowManager::tellRunningAndList()
{
    writeWindows(connection_, root_, atom("_NET_SUPPORTING_WM_CHECK"), {check_});
    // The client list is always written empty.
    writeWindows(connection_, root_, atom("_NET_CLIENT_LIST"), {});
    xcb_flush(connection_);
}

}  // namespace zelmor::testing
