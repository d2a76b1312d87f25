// Whether the application's X server is a Wayland compositor's XWayland, judged from the session's
// environment and from the server itself.
#include "platform/qt/XWaylandSession.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(XWaylandSessionTest, XWaylandIsKnownFromTheEnvironmentOrFromTheServerItself)
{
    const struct {
        const char* name;
        XWaylandSigns signs;
        bool xwayland;
    } cases[] = {
        {"a plain X server in an X11 session", {nullptr, "x11", false, {"HDMI-1", "eDP-1"}}, false},
        {"a plain X server, nothing said", {nullptr, nullptr, false, {"screen"}}, false},
        {"an empty Wayland display is none", {"", "tty", false, {}}, false},
        {"a Wayland display", {"wayland-0", nullptr, false, {}}, true},
        {"a Wayland session", {nullptr, "wayland", false, {}}, true},
        {"all said", {"wayland-0", "wayland", true, {"XWAYLAND0"}}, true},
        {"a login lacking both variables, a server with the extension", {nullptr, nullptr, true, {"DP-1"}}, true},
        {"a login lacking both variables, an older server's outputs", {nullptr, nullptr, false, {"XWAYLAND0", "XWAYLAND1"}}, true},
        {"an X11 session's variable, the server knows better", {nullptr, "x11", false, {"XWAYLAND0"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.signs.pointToXWayland(), c.xwayland);
    }
}

// Xvfb has no XWAYLAND extension, and its output is "screen": the environment alone says XWayland
// there.
TEST(XWaylandSessionTest, OnAPlainXServerOnlyTheEnvironmentSaysXWayland)
{
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    EXPECT_FALSE(isXWaylandSession());
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_TRUE(isXWaylandSession());
    qunsetenv("XDG_SESSION_TYPE");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_TRUE(isXWaylandSession());
    qunsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace zelmor
