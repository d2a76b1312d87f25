#pragma once

class QWindow;

namespace zelmor {

// The window types of Qt's X11 plugin, bits that may be or'ed: it writes them as a window's
// _NET_WM_WINDOW_TYPE again whenever the window's flags switch, from a property of the QWindow
// (without it, the type the flags give). The attributes Qt::WA_X11NetWmWindowType* write them now.
namespace X11WindowType {
inline constexpr int none = 0;  // no type of its own: the one its flags give (a Qt::Window: normal)
inline constexpr int dock = 0x4;
inline constexpr int utility = 0x20;
inline constexpr int dialog = 0x80;
inline constexpr int notification = 0x800;
}  // namespace X11WindowType

// Sets the types Qt's X11 plugin writes for `window` from its next switch of flags on.
void setX11WindowTypes(QWindow& window, int types);
// The types set for `window`; none where none were set.
int x11WindowTypes(const QWindow& window);

}  // namespace zelmor
