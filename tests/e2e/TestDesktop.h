#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace zelmor::e2e {

// The test program, started with this argument alone, shows TestDesktop's native window instead
// of testing (runNativeWindow).
inline constexpr const char* nativeWindowArgument = "--native-window";
int runNativeWindow(int argc, char** argv);

// A window manager or a Wayland compositor on the test's X display, started by the test and
// stopped with the object. The X11 window managers manage the display itself; the compositor runs
// nested in a window covering it and serves its own Wayland display and XWayland, on which the
// application runs. Needs a QGuiApplication on xcb.
class TestDesktop {
public:
    // mutterWaylandTwoMonitors: the compositor with two monitors side by side, each half the test's
    // screen, the right one primary, and every program at a scale of 2 (as GNOME's 200 %); the
    // test's screen must be twice as wide as a monitor.
    enum class Kind { xfwm4, mutterX11, mutterWayland, mutterWaylandTwoMonitors };

    // Where the application's primary screen lies on the test's display (its pixels), and the
    // scale the application draws at there.
    struct AppScreen {
        QRect area;
        double scale;
    };
    static AppScreen appScreen(Kind kind);

    // Starts it with `environment` (the application's home and bus) and waits until it manages
    // windows; failure() says why it did not.
    TestDesktop(Kind kind, const QProcessEnvironment& environment);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Empty once it runs; else what went wrong, with its log.
    const QString& failure() const { return failure_; }
    bool isWayland() const { return kind_ == Kind::mutterWayland || kind_ == Kind::mutterWaylandTwoMonitors; }
    // `environment` for a program shown on this desktop: under the compositor, its XWayland.
    QProcessEnvironment clientEnvironment(QProcessEnvironment environment) const;
    // A native window that fills the application's screen grey (the backdrop the black shapes
    // stand out from, and a window of another application to click on), shown while the desktop
    // runs; false when it did not show.
    bool showNativeWindow();
    // A dock across the top of the application's screen reserving `height` of it (display pixels),
    // as a desktop's top bar, shown while the desktop runs; false unless the window manager
    // publishes a work area for that screen below it.
    bool showTopBar(int height);

    static const char* name(Kind kind);

private:
    bool start(const QStringList& command, const QProcessEnvironment& environment);
    bool startCompositor(const QProcessEnvironment& environment);
    bool writeMonitorsConfiguration(QSize size);
    bool hasRightMonitorPrimary() const;
    bool fail(const QString& why);

    Kind kind_;
    QProcess process_;
    QString log_;
    QProcessEnvironment environment_;
    QString xwaylandDisplay_;
    QString xwaylandAuthority_;
    QString waylandDisplay_;
    xcb_connection_t* xwayland_ = nullptr;
    std::uint32_t topBar_ = 0;  // the dock's window, on the application's X server
    std::unique_ptr<QProcess> nativeWindow_;
    QString failure_;
};

}  // namespace zelmor::e2e
