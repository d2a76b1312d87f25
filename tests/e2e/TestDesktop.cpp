/*
 * Starts and stops the desktop an end-to-end test runs on. The constructor starts either an X11
 * window manager on the test's display or a nested mutter that serves a Wayland display plus an
 * XWayland, then polls until someone owns WM_S0. Any failure is stored by fail() together with the
 * merged process log. clientEnvironment points child programs at that desktop, and
 * showNativeWindow and showTopBar place a grey window and a dock on the application's screen,
 * polling until they appear. The destructor closes the XWayland connection, then terminates the
 * native window and the desktop, killing them if needed.
 */
#include "TestDesktop.h"

#include "AppProcess.h"
#include "ScreenText.h"
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11Windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScreen>

#include <xcb/xcb.h>


namespace zelmor::e2e {

namespace {

// This is the limit, in ms, for each wait on a desktop to reach a state: WM_S0 owned, XWayland
// named or the right monitor primary.
constexpr int startTimeoutMs = 30'000;

// Whether the X display behind `connection` has a window manager: someone owns WM_S0.
bool managesWindows(xcb_connection_t* connection)
{
    // Under ICCCM, the window manager of screen 0 owns the selection WM_S0.
    return hasSelectionOwner(connection, "WM_S0");
}

// It paints its whole area mid grey, the exact colour showNativeWindow waits for at the screen's
// middle.
class GreyWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(128, 128, 128)); }
};

}  // namespace

int runNativeWindow(int argc, char** argv)
{
    // This runs in its own process started by showNativeWindow, so its window belongs to a client
    // other than the test.
    QGuiApplication application(argc, argv);
    GreyWindow window;
    window.setTitle("Native window");
    window.showMaximized();
    return QGuiApplication::exec();
}

const char* TestDesktop::name(Kind kind)
{
    switch (kind) {
    case Kind::xfwm4:
        return "xfwm4";
    case Kind::mutterX11:
        return "mutterX11";
    case Kind::mutterWayland:
        return "mutterWayland";
    case Kind::mutterWaylandTwoMonitors:
        return "mutterWaylandTwoMonitors";
    }
    // This is reached only for a value outside the enum.
    return "";
}

TestDesktop::TestDesktop(Kind kind, const QProcessEnvironment& environment) : kind_(kind), environment_(environment)
{
    // Stdout and stderr both go to one channel, so log_ holds everything the desktop printed.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The handler is connected before any start, because startCompositor searches log_ for the
    // XWayland display name.
    QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += QString::fromLocal8Bit(process_.readAll()); });
    // The bool from start or startCompositor is dropped here; callers learn the outcome only
    // through failure().
    switch (kind) {
    case Kind::xfwm4:
        start({"xfwm4", "--compositor=off"}, environment);
        break;
    case Kind::mutterX11:
        start({"mutter", "--x11", "--replace"}, environment);
        break;
    case Kind::mutterWayland:
    case Kind::mutterWaylandTwoMonitors:
        startCompositor(environment);
        break;
    }
}

TestDesktop::~TestDesktop()
{
    // The XWayland connection is closed first, while the compositor that serves it still runs.
    if (xwayland_)
        xcb_disconnect(xwayland_);
    // The native window goes before the desktop. It is null if showNativeWindow never ran.
    for (QProcess* process : {nativeWindow_.get(), &process_}) {
        if (!process || process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        // Terminate is tried first. If the process is still running after 10 s it is killed, and
        // the code waits another 10 s.
        if (!process->waitForFinished(10'000)) {
            process->kill();
            process->waitForFinished(10'000);
        }
    }
}

bool TestDesktop::fail(const QString& why)
{
    // The message reads, for example, "mutterX11 did not start: it holds no WM_S0" followed by the
    // log so far. It always returns false, so callers can write `return fail(...)`.
    failure_ = QString("%1 did not start: %2\n%3").arg(name(kind_), why, log_);
    return false;
}

bool TestDesktop::start(const QStringList& command, const QProcessEnvironment& environment)
{
    process_.setProcessEnvironment(environment);
    // The first element is the program and the rest are its arguments, so `command` must not be
    // empty.
    process_.start(command.front(), command.mid(1));
    if (!process_.waitForStarted(10'000))
        return fail(process_.errorString());
    // An X11 window manager manages the test's own display, so ownership is checked on the test's
    // own connection.
    xcb_connection_t* connection = applicationX11Connection();
    // The poll also ends when the process exits. The second state check then counts an exited
    // window manager as a failure, even if WM_S0 has an owner.
    if (!pollUntil([&] { return managesWindows(connection) || process_.state() != QProcess::Running; },
                   startTimeoutMs)
        || process_.state() != QProcess::Running)
        return fail("it holds no WM_S0");
    return true;
}

TestDesktop::AppScreen TestDesktop::appScreen(Kind kind)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Every kind except two monitors uses the whole primary screen at scale 1.
    if (kind != Kind::mutterWaylandTwoMonitors)
        return {screen, 1};
    // The two-monitor kind uses the right half at scale 2. A 2560x1440 screen gives QRect(1280, 0,
    // 1280, 1440).
    const int half = screen.width() / 2;
    return {QRect(screen.x() + half, screen.y(), half, screen.height()), 2};
}

// Nested in a window on the test's display, as large as its screen; its log names its XWayland.
bool TestDesktop::startCompositor(const QProcessEnvironment& environment)
{
    const bool twoMonitors = kind_ == Kind::mutterWaylandTwoMonitors;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QSize monitor = appScreen(kind_).area.size();
    // Each monitor must be at least 1280 px wide, so the screen must be at least 2560 px. The
    // message reports the screen's width.
    if (twoMonitors && monitor.width() < 1280)
        return fail(QString("the test's screen (%1 px wide) has no room for two monitors").arg(screen.width()));
    // This fixed socket name is passed to mutter and later to clients as WAYLAND_DISPLAY.
    waylandDisplay_ = "zelmor-test-wayland";
    QProcessEnvironment own = environment;
    // This gives the dummy monitors' size as WIDTHxHEIGHT, for example 1280x1440 in the
    // two-monitor case.
    own.insert("MUTTER_DEBUG_DUMMY_MODE_SPECS", QString("%1x%2").arg(monitor.width()).arg(monitor.height()));
    if (twoMonitors) {
        own.insert("MUTTER_DEBUG_NUM_DUMMY_MONITORS", "2");
        // The file is written before mutter starts, so it is in place when the compositor begins.
        if (!writeMonitorsConfiguration(monitor))
            return false;
    }
    // GLib's memory backend keeps the compositor's GSettings in memory, so stored user settings
    // are neither read nor changed.
    own.insert("GSETTINGS_BACKEND", "memory");
    process_.setProcessEnvironment(own);
    process_.start("mutter", {"--wayland", "--nested", "--wayland-display=" + waylandDisplay_});
    if (!process_.waitForStarted(10'000))
        return fail(process_.errorString());
    // This captures the display name, for example ":1", from mutter's log line.
    static const QRegularExpression publicDisplay("Using public X11 display (:\\d+)");
    QRegularExpressionMatch found;
    // The assignment inside the lambda keeps the last match for use after the poll.
    const bool named = pollUntil(
        [&] { return (found = publicDisplay.match(log_)).hasMatch() || process_.state() != QProcess::Running; },
        startTimeoutMs);
    // `named` is false on timeout. `found` has no match when the process exited before printing
    // the line.
    if (!named || !found.hasMatch())
        return fail("its log names no XWayland display");
    xwaylandDisplay_ = found.captured(1);
    const QDir runtime(environment.value("XDG_RUNTIME_DIR"));
    // The authority file is a hidden file in XDG_RUNTIME_DIR. If several match, the first listed
    // is used.
    const QStringList authority = runtime.entryList({".mutter-Xwaylandauth.*"}, QDir::Files | QDir::Hidden);
    if (authority.isEmpty())
        return fail("no XWayland authority file in " + runtime.path());
    xwaylandAuthority_ = runtime.filePath(authority.front());

    // Connecting starts its XWayland; it is up once mutter manages the windows there. The
    // connection stays: mutter 43 nested finds the windows of its host display and of its XWayland
    // by id in one table, and this connection takes the ids that the application's windows would
    // share with mutter's own window on the test's display (its second client, after the test).
    qputenv("XAUTHORITY", xwaylandAuthority_.toLocal8Bit());
    xwayland_ = xcb_connect(xwaylandDisplay_.toLocal8Bit().constData(), nullptr);
    qunsetenv("XAUTHORITY");
    // xcb_connect returns a connection object even when it fails; the error shows only through
    // xcb_connection_has_error.
    if (xcb_connection_has_error(xwayland_))
        return fail("its XWayland " + xwaylandDisplay_ + " refuses connections");
    if (!pollUntil([&] { return managesWindows(xwayland_) || process_.state() != QProcess::Running; },
                   startTimeoutMs)
        || process_.state() != QProcess::Running)
        return fail("its XWayland " + xwaylandDisplay_ + " has no window manager");
    // This check applies only to two monitors. It reruns xrandr until the right monitor is
    // XWayland's primary output.
    if (twoMonitors && !pollUntil([&] { return hasRightMonitorPrimary(); }, startTimeoutMs))
        return fail("its XWayland's primary output is not XWAYLAND1");
    return true;
}

// Where the compositor takes its monitors' layout from (its dummy monitors named as mutter names
// them): the right one of two monitors of `size` side by side is primary. mutter makes it
// XWayland's primary output too, and keeps it so (a primary output set on XWayland meanwhile is
// undone as the compositor's monitors settle).
bool TestDesktop::writeMonitorsConfiguration(QSize size)
{
    // Builds one monitor element. `number` fills the connector and serial, and `size` fills the
    // mode.
    const auto monitor = [&](int number) {
        return QString("      <monitor>\n"
                       "        <monitorspec>\n"
                       "          <connector>LVDS%1</connector>\n"
                       "          <vendor>MetaProducts Inc.</vendor>\n"
                       "          <product>MetaMonitor</product>\n"
                       "          <serial>0xC0FFEE-%1</serial>\n"
                       "        </monitorspec>\n"
                       "        <mode><width>%2</width><height>%3</height><rate>60.000</rate></mode>\n"
                       "      </monitor>\n")
            .arg(number)
            .arg(size.width())
            .arg(size.height());
    };
    // The first arg() fills %1 and %2 with the two monitors, and the second fills %3 with the
    // width. With a width of 1280 the primary monitor starts at x=1280, right of the first.
    const QString configuration = QString("<monitors version=\"2\">\n"
                                          "  <configuration>\n"
                                          "    <logicalmonitor>\n"
                                          "      <x>0</x><y>0</y><scale>1</scale>\n"
                                          "%1"
                                          "    </logicalmonitor>\n"
                                          "    <logicalmonitor>\n"
                                          "      <x>%3</x><y>0</y><scale>1</scale><primary>yes</primary>\n"
                                          "%2"
                                          "    </logicalmonitor>\n"
                                          "  </configuration>\n"
                                          "</monitors>\n")
                                      .arg(monitor(1), monitor(2))
                                      .arg(size.width());
    // mkpath creates XDG_CONFIG_HOME if it is missing; monitors.xml is written there.
    const QDir folder(environment_.value("XDG_CONFIG_HOME"));
    QFile file(folder.filePath("monitors.xml"));
    // Any of these three failing (folder, open, write) reports the file's name.
    if (!folder.mkpath(".") || !file.open(QIODevice::WriteOnly) || file.write(configuration.toUtf8()) < 0)
        return fail("cannot write " + file.fileName());
    return true;
}

// XWayland names its outputs after the compositor's monitors, left to right.
bool TestDesktop::hasRightMonitorPrimary() const
{
    QProcess xrandr;
    // This runs xrandr against the compositor's XWayland through clientEnvironment, not against
    // the test's display.
    xrandr.setProcessEnvironment(clientEnvironment(environment_));
    xrandr.start("xrandr", {"--listmonitors"});
    // In xrandr's --listmonitors output a leading asterisk marks the primary monitor. A run that
    // takes over 10 s counts as not primary.
    return xrandr.waitForFinished(10'000) && xrandr.readAllStandardOutput().contains("*XWAYLAND1");
}

QProcessEnvironment TestDesktop::clientEnvironment(QProcessEnvironment environment) const
{
    // X11 desktops manage the test's display itself, so the environment passes through unchanged.
    if (!isWayland())
        return environment;
    environment.insert("DISPLAY", xwaylandDisplay_);
    environment.insert("XAUTHORITY", xwaylandAuthority_);
    environment.insert("WAYLAND_DISPLAY", waylandDisplay_);
    environment.insert("XDG_SESSION_TYPE", "wayland");
    // QT_QPA_PLATFORM is removed so Qt programs pick their platform from the session variables.
    // showNativeWindow sets it again explicitly.
    environment.remove("QT_QPA_PLATFORM");
    if (kind_ == Kind::mutterWaylandTwoMonitors)
        environment.insert("QT_SCALE_FACTOR", QString::number(appScreen(kind_).scale));
    return environment;
}

bool TestDesktop::showNativeWindow()
{
    QProcessEnvironment environment = clientEnvironment(environment_);
    // Under the compositor the grey window is a native Wayland client, not an XWayland one.
    environment.insert("QT_QPA_PLATFORM", isWayland() ? "wayland" : "xcb");
    nativeWindow_ = std::make_unique<QProcess>();
    nativeWindow_->setProcessEnvironment(environment);
    nativeWindow_->setProcessChannelMode(QProcess::ForwardedChannels);
    // The compositor puts a new window on the monitor under the pointer (away from the middle: a
    // nested compositor draws the pointer into its window).
    const QRect screen = appScreen(kind_).area;
    const QPoint middle = screen.center();
    // The pointer goes to the horizontal centre, 10 px above the bottom of the application's
    // screen. If the warp fails, nothing is started.
    if (!warpPointer(middle.x(), screen.bottom() - 10))
        return false;
    // This reruns the test binary with nativeWindowArgument, which shows runNativeWindow's window.
    nativeWindow_->start(QCoreApplication::applicationFilePath(), {nativeWindowArgument});
    // Shown once its grey fills the screen's middle.
    const bool grey = pollUntil([&] {
        // Only the one pixel at the centre of the application's screen is sampled.
        const QColor pixel = grabScreen(QRect(middle, QSize(1, 1))).pixelColor(0, 0);
        return pixel == QColor(128, 128, 128) || nativeWindow_->state() == QProcess::NotRunning;
    });
    // Grey on screen is not enough: the window's process must still be running.
    return grey && nativeWindow_->state() == QProcess::Running;
}

bool TestDesktop::showTopBar(int height)
{
    // Under the compositor the dock goes on its XWayland through the connection kept in
    // startCompositor.
    xcb_connection_t* connection = isWayland() ? xwayland_ : applicationX11Connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const QRect area = appScreen(kind_).area;
    topBar_ = xcb_generate_id(connection);
    // Light, so the black pill below it stands out.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, topBar_, screen->root, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &screen->white_pixel);
    // The dock type marks the window as a panel for the window manager, which then honours its
    // strut.
    const xcb_atom_t dock = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, topBar_, internAtom(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // EWMH _NET_WM_STRUT_PARTIAL is twelve cardinals: left, right, top, bottom, then start and end
    // pairs. Here top reserves area.y()+height rows from the root's top, limited to the
    // application's screen's columns. For area (1280, 0, 1280, 1440) and height 32, that is top 32
    // across x 1280 to 2559.
    const std::uint32_t strut[] = {0, 0, std::uint32_t(area.y() + height), 0, 0, 0, 0, 0,
                                   std::uint32_t(area.left()), std::uint32_t(area.right()), 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, topBar_, internAtom(connection, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_map_window(connection, topBar_);
    // The flush sends the requests to the server before polling for the work area.
    xcb_flush(connection);
    // A rectangle published for the screen (mutter, GNOME Shell), else one over all screens.
    const auto publishedBelow = [&](const char* property) {
        // The values come in groups of four (x, y, width, height). A match needs the screen's left
        // edge and a top just below the bar.
        const auto values = propertyValues(connection, screen->root, internAtom(connection, property));
        // The bound skips any incomplete trailing group.
        for (size_t i = 0; i + 4 <= values.size(); i += 4)
            if (int(values[i]) == area.x() && int(values[i + 1]) == area.y() + height)
                return true;
        return false;
    };
    return pollUntil([&] { return publishedBelow("_GTK_WORKAREAS_D0") || publishedBelow("_NET_WORKAREA"); });
}

}  // namespace zelmor::e2e
