#include "X11BarWatch.h"

#include "X11Connection.h"
#include "X11Windows.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace zelmor {

namespace {

constexpr std::uint32_t barEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

const X11BarWatch* runningWatch = nullptr;

// The window a structure event was reported to, and the one it is about.
struct StructureEvent {
    xcb_window_t event;
    xcb_window_t window;
};

template <class Event>
StructureEvent structureOf(const xcb_generic_event_t* event)
{
    const auto* typed = reinterpret_cast<const Event*>(event);
    return {typed->event, typed->window};
}

std::optional<StructureEvent> structureEvent(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
        return StructureEvent{created->parent, created->window};
    }
    case XCB_DESTROY_NOTIFY: return structureOf<xcb_destroy_notify_event_t>(event);
    case XCB_UNMAP_NOTIFY: return structureOf<xcb_unmap_notify_event_t>(event);
    case XCB_MAP_NOTIFY: return structureOf<xcb_map_notify_event_t>(event);
    case XCB_REPARENT_NOTIFY: return structureOf<xcb_reparent_notify_event_t>(event);
    case XCB_CONFIGURE_NOTIFY: return structureOf<xcb_configure_notify_event_t>(event);
    case XCB_GRAVITY_NOTIFY: return structureOf<xcb_gravity_notify_event_t>(event);
    case XCB_CIRCULATE_NOTIFY: return structureOf<xcb_circulate_notify_event_t>(event);
    default: return std::nullopt;
    }
}

std::uint32_t eventMaskOn(xcb_connection_t* connection, xcb_window_t window)
{
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes ? attributes->your_event_mask : 0;
}

// A window gone meanwhile refuses it: the error is dropped, not left for Qt's event queue.
void selectEvents(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask)
{
    xcb_discard_reply(connection,
                      xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask).sequence);
}

}  // namespace

std::unique_ptr<X11BarWatch> X11BarWatch::create(std::function<void()> changed)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_screen_t* screen = applicationX11RootScreen();
    if (!connection || !screen)
        return nullptr;
    return std::unique_ptr<X11BarWatch>(new X11BarWatch(connection, screen->root, std::move(changed)));
}

const X11BarWatch* X11BarWatch::running()
{
    return runningWatch;
}

X11BarWatch::X11BarWatch(xcb_connection_t* connection, xcb_window_t root, std::function<void()> changed)
    : connection_(connection),
      root_(root),
      changed_(std::move(changed)),
      workArea_(applicationAtom("_NET_WORKAREA")),
      currentDesktop_(applicationAtom("_NET_CURRENT_DESKTOP")),
      supported_(applicationAtom("_NET_SUPPORTED")),
      clientList_(applicationAtom("_NET_CLIENT_LIST")),
      strutPartial_(applicationAtom("_NET_WM_STRUT_PARTIAL")),
      strut_(applicationAtom("_NET_WM_STRUT"))
{
    // The mask is this client's on the window, Qt's included: added to, never replaced.
    rootEventMaskBefore_ = eventMaskOn(connection_, root_);
    selectEvents(connection_, root_, rootEventMaskBefore_ | XCB_EVENT_MASK_PROPERTY_CHANGE);
    qGuiApp->installNativeEventFilter(this);
    // Read after selecting, so that a change in between is not missed; the bars sought after
    // hearing of the root window's children where that is how they are found.
    const X11PublishedWorkAreas published = readX11PublishedWorkAreas(connection_, root_);
    published_ = published.areas;
    monitorWorkAreas_ = published.perMonitorName;
    selectRootEvents();
    follow(findX11Bars(connection_, root_));
    reread();
    xcb_flush(connection_);
    runningWatch = this;
}

X11BarWatch::~X11BarWatch()
{
    if (runningWatch == this)
        runningWatch = nullptr;
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    if (applicationX11Connection() != connection_)
        return;  // the connection went with the application
    const std::uint32_t added = rootEvents & ~rootEventMaskBefore_;
    selectEvents(connection_, root_, eventMaskOn(connection_, root_) & ~added);
    for (const auto& [window, bar] : bars_)
        if ((barEvents & ~bar.eventMaskBefore) != 0)
            selectEvents(connection_, window, bar.eventMaskBefore);
    xcb_flush(connection_);
}

bool X11BarWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::optional<StructureEvent> structure = structureEvent(event);
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        // Where a work area is published, only what Qt asked for: the window manager tells of bars.
        if (structure->event == root_) {
            if (hearsChildren_)
                shownUnderRoot(structure->window);
        } else if (bars_.count(structure->window) && reread()) {
            changed_();
        }
        break;
    case XCB_UNMAP_NOTIFY: hiddenOrGone(structure->window, false); break;
    case XCB_DESTROY_NOTIFY: hiddenOrGone(structure->window, true); break;
    case XCB_REPARENT_NOTIFY:
        reparented(structure->window, reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->parent);
        break;
    case XCB_PROPERTY_NOTIFY: propertyChanged(*reinterpret_cast<const xcb_property_notify_event_t*>(event)); break;
    default: break;
    }
    // The reports about the root window's children are this watch's alone where Qt asked for none:
    // Qt would take a child's ConfigureNotify for the root window's own.
    return structure && structure->event == root_ && structure->window != root_
           && !(rootEventMaskBefore_ & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

// A bar shown again, in its frame or alone, or a window that may be or hold a new one. Its bars
// are read again once followed: a strut set in between comes with no event.
void X11BarWatch::shownUnderRoot(xcb_window_t window)
{
    const bool known = holdsBar(window);
    if ((follow(findX11BarsIn(connection_, window)) || known) && reread())
        changed_();
}

void X11BarWatch::hiddenOrGone(xcb_window_t window, bool gone)
{
    const bool concerned = bars_.count(window) || holdsBar(window);
    // A frame's bar is destroyed before the frame, with an event of its own.
    if (gone)
        bars_.erase(window);
    if (concerned && reread())
        changed_();
}

void X11BarWatch::reparented(xcb_window_t window, xcb_window_t parent)
{
    const auto bar = bars_.find(window);
    if (bar == bars_.end())
        return;
    bar->second.top = parent == root_ ? window : topOf(parent);
    if (reread())
        changed_();
}

X11WorkAreaFacts X11BarWatch::facts() const
{
    X11WorkAreaFacts facts = published_;
    for (const auto& [window, strut] : reserved_)
        facts.struts.push_back(strut);
    return facts;
}

void X11BarWatch::propertyChanged(const xcb_property_notify_event_t& notify)
{
    if (notify.window == root_) {
        if ((notify.atom == workArea_ || notify.atom == currentDesktop_ || notify.atom == monitorWorkAreas_
             || notify.atom == supported_)
            && republished())
            changed_();
        else if (notify.atom == clientList_ && publishes() && managedBarsCame())
            changed_();
    } else if ((notify.atom == strutPartial_ || notify.atom == strut_) && bars_.count(notify.window) && reread()) {
        changed_();
    }
}

bool X11BarWatch::republished()
{
    X11PublishedWorkAreas published = readX11PublishedWorkAreas(connection_, root_);
    monitorWorkAreas_ = published.perMonitorName;
    if (published.areas == published_)
        return false;
    published_ = std::move(published.areas);
    selectRootEvents();
    // A bar that came meanwhile was heard of only as the window manager made room for it.
    follow(findX11Bars(connection_, root_));
    reread();
    xcb_flush(connection_);
    return true;
}

void X11BarWatch::selectRootEvents()
{
    const bool hear = !publishes();
    if (hear == hearsChildren_)
        return;
    hearsChildren_ = hear;
    if (rootEventMaskBefore_ & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)
        return;  // Qt's own
    const std::uint32_t mask = eventMaskOn(connection_, root_);
    selectEvents(connection_, root_,
                 hear ? mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : mask & ~XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

// A bar the window manager takes on may leave the one rectangle it publishes over all monitors as
// it was (a second bar as high on another monitor): the bars are sought among the windows it
// lists anew, which it does as a window comes or goes, never as one moves.
bool X11BarWatch::managedBarsCame()
{
    std::vector<xcb_window_t> listed = propertyValues(connection_, root_, clientList_, XCB_ATOM_WINDOW);
    std::ranges::sort(listed);
    std::vector<xcb_window_t> came;
    std::ranges::set_difference(listed, managed_, std::back_inserter(came));
    managed_ = std::move(listed);
    if (came.empty() || !follow(readX11Bars(connection_, came)))
        return false;
    xcb_flush(connection_);
    return reread();
}

bool X11BarWatch::follow(const std::vector<X11Bar>& bars)
{
    bool added = false;
    for (const X11Bar& bar : bars) {
        // The application's own docks are no bars, unless they reserve edges (Qt hears of them itself).
        const bool own = isMadeOn(connection_, bar.window);
        if (bars_.count(bar.window) || (own && !bar.strut))
            continue;
        if (!own)
            selectEvents(connection_, bar.window, bar.eventMask | barEvents);
        bars_.emplace(bar.window, Followed{bar.top, own ? barEvents : bar.eventMask});
        added = true;
    }
    return added;
}

bool X11BarWatch::reread()
{
    std::vector<xcb_window_t> windows;
    for (const auto& [window, bar] : bars_)
        windows.push_back(window);
    std::map<xcb_window_t, X11Strut> reserved;
    for (const X11Bar& bar : readX11Bars(connection_, windows))
        if (bar.shown && bar.strut)
            reserved.emplace(bar.window, *bar.strut);
    if (reserved == reserved_)
        return false;
    reserved_ = std::move(reserved);
    return true;
}

bool X11BarWatch::holdsBar(xcb_window_t top) const
{
    for (const auto& [window, bar] : bars_)
        if (bar.top == top)
            return true;
    return false;
}

xcb_window_t X11BarWatch::topOf(xcb_window_t window) const
{
    for (;;) {
        xcb_generic_error_t* error = nullptr;
        const X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), &error));
        std::free(error);
        if (!tree || tree->parent == root_ || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
}

}  // namespace zelmor
