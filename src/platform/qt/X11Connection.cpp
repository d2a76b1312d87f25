#include "X11Connection.h"

#include "X11Atoms.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/shape.h>

#include <functional>
#include <map>
#include <string>

namespace zelmor {

namespace {

const QNativeInterface::QX11Application* x11Application()
{
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// The atoms interned so far on the application's connection. Emptied when the application goes:
// a later one may reach another server, or the same one reset, where the numbers differ. Never
// destroyed: an application made static goes after the statics made later than it.
std::map<std::string, xcb_atom_t, std::less<>>& internedAtoms()
{
    static auto& atoms = *new std::map<std::string, xcb_atom_t, std::less<>>;
    static bool watchingApplication = false;
    if (!watchingApplication) {
        watchingApplication = true;
        QObject::connect(qGuiApp, &QObject::destroyed, [] {
            atoms.clear();
            watchingApplication = false;
        });
    }
    return atoms;
}

}  // namespace

xcb_connection_t* applicationX11Connection()
{
    const auto* x11 = x11Application();
    return x11 ? x11->connection() : nullptr;
}

xcb_connection_t* applicationShapingConnection()
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    return shape && shape->present ? connection : nullptr;
}

int applicationX11Screen()
{
    const auto* x11 = x11Application();
    return x11 ? DefaultScreen(x11->display()) : 0;
}

const xcb_screen_t* applicationX11RootScreen()
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return nullptr;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < applicationX11Screen() && roots.rem; ++i)
        xcb_screen_next(&roots);
    return roots.rem > 0 ? roots.data : nullptr;
}

xcb_atom_t applicationAtom(std::string_view name)
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return XCB_ATOM_NONE;
    auto& atoms = internedAtoms();
    if (const auto known = atoms.find(name); known != atoms.end())
        return known->second;
    const xcb_atom_t atom = internAtom(connection, name);
    if (atom != XCB_ATOM_NONE)
        atoms.emplace(name, atom);
    return atom;
}

}  // namespace zelmor
