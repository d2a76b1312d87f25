// Whether the application's X server is a Wayland compositor's XWayland, judged from the session's
// environment and from the server itself.
#include "platform/qt/X11Compositing.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(X11CompositingTest, XWaylandIsKnownFromTheEnvironmentOrFromTheServersOwnExtension)
{
    const struct {
        const char* name;
        const char* waylandDisplay;
        const char* sessionType;
        bool hasExtension;
        bool xwayland;
    } cases[] = {
        {"a plain X server in an X11 session", nullptr, "x11", false, false},
        {"a plain X server, nothing said", nullptr, nullptr, false, false},
        {"an empty Wayland display is none", "", "tty", false, false},
        {"a Wayland display", "wayland-0", nullptr, false, true},
        {"a Wayland session", nullptr, "wayland", false, true},
        {"both said", "wayland-0", "wayland", true, true},
        {"a login whose environment lacks both", nullptr, nullptr, true, true},
        {"an X11 session's variable, the server knows better", nullptr, "x11", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isXWaylandSession(c.waylandDisplay, c.sessionType, c.hasExtension), c.xwayland);
    }
}

// Xvfb has no XWAYLAND extension: the environment alone says XWayland there.
TEST(X11CompositingTest, OnAPlainXServerOnlyTheEnvironmentSaysXWayland)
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
