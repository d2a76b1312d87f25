#pragma once

// Tells when the application's X connection has seen every event reported before now, and counts
// the others it saw meanwhile: a property that another client writes on the root window comes back
// behind everything the server reported before it.

#include "support/ProcessEventsUntil.h"
#include "support/X11TestClients.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace zelmor::testing {

class X11EventsSeen final : public QAbstractNativeEventFilter {
public:
    X11EventsSeen() { qGuiApp->installNativeEventFilter(this); }
    ~X11EventsSeen() override { qGuiApp->removeNativeEventFilter(this); }
    X11EventsSeen(const X11EventsSeen&) = delete;
    X11EventsSeen& operator=(const X11EventsSeen&) = delete;

    // Whether the mark `client` writes now came back within the wait.
    bool after(OtherClient& client)
    {
        mark_ = client.atom("_ZELMOR_TEST_MARK");
        seen_ = false;
        xcb_change_property(client.connection(), XCB_PROP_MODE_REPLACE, client.rootWindow(), mark_, XCB_ATOM_STRING, 8,
                            1, "1");
        xcb_flush(client.connection());
        return processEventsUntil([&] { return seen_; });
    }

    // The events that reached the application's connection, the marks left out.
    int others() const { return others_; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == mark_)
            seen_ = true;
        else
            ++others_;
        return false;
    }

    xcb_atom_t mark_ = XCB_ATOM_NONE;
    bool seen_ = false;
    int others_ = 0;
};

}  // namespace zelmor::testing
