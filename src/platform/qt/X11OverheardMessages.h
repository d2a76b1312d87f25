#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace zelmor {

// Keeps from Qt the client messages about the application's windows that were sent to the root
// window for the window manager, which the application overhears while it watches the root
// window's children (X11BarWatch): its own request to move a window the user drags
// (_NET_WM_MOVERESIZE, under KWin or i3), a pager's requests, and openbox's news of a window's new
// WM_STATE (_KDE_WM_CHANGE_STATE; Qt reads the property itself). None asks anything of the
// application, yet Qt takes each for a message to its window and logs it as unhandled. Only those
// kinds are kept back, and only about windows made on Qt's connection: every other message, and
// every other warning, still reaches Qt. One per application; null off X11. Main thread only.
class X11OverheardMessages final : private QAbstractNativeEventFilter {
public:
    static std::unique_ptr<X11OverheardMessages> create();
    ~X11OverheardMessages() override;
    X11OverheardMessages(const X11OverheardMessages&) = delete;
    X11OverheardMessages& operator=(const X11OverheardMessages&) = delete;

private:
    X11OverheardMessages(xcb_connection_t* connection, std::vector<xcb_atom_t> kinds);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* connection_;
    std::vector<xcb_atom_t> kinds_;
};

}  // namespace zelmor
