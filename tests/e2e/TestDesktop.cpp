#include "TestDesktop.h"

#include "AppProcess.h"
#include "ScreenText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

namespace zelmor::e2e {

namespace {

constexpr int startTimeoutMs = 30'000;

// Whether the X display behind `connection` has a window manager: someone owns WM_S0.
bool managesWindows(xcb_connection_t* connection)
{
    constexpr std::string_view selection = "WM_S0";
    auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, selection.size(), selection.data()),
                                       nullptr);
    if (!atom)
        return false;
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    std::free(atom);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

xcb_connection_t* testConnection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

class GreyWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(128, 128, 128)); }
};

}  // namespace

int runNativeWindow(int argc, char** argv)
{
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
    }
    return "";
}

TestDesktop::TestDesktop(Kind kind, const QProcessEnvironment& environment) : kind_(kind), environment_(environment)
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += QString::fromLocal8Bit(process_.readAll()); });
    switch (kind) {
    case Kind::xfwm4:
        start({"xfwm4", "--compositor=off"}, environment);
        break;
    case Kind::mutterX11:
        start({"mutter", "--x11", "--replace"}, environment);
        break;
    }
}

TestDesktop::~TestDesktop()
{
    for (QProcess* process : {nativeWindow_.get(), &process_}) {
        if (!process || process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10'000)) {
            process->kill();
            process->waitForFinished(10'000);
        }
    }
}

bool TestDesktop::fail(const QString& why)
{
    failure_ = QString("%1 did not start: %2\n%3").arg(name(kind_), why, log_);
    return false;
}

bool TestDesktop::start(const QStringList& command, const QProcessEnvironment& environment)
{
    process_.setProcessEnvironment(environment);
    process_.start(command.front(), command.mid(1));
    if (!process_.waitForStarted(10'000))
        return fail(process_.errorString());
    xcb_connection_t* connection = testConnection();
    if (!pollUntil([&] { return managesWindows(connection) || process_.state() != QProcess::Running; },
                   startTimeoutMs)
        || process_.state() != QProcess::Running)
        return fail("it holds no WM_S0");
    return true;
}

bool TestDesktop::showNativeWindow()
{
    QProcessEnvironment environment = environment_;
    environment.insert("QT_QPA_PLATFORM", "xcb");
    nativeWindow_ = std::make_unique<QProcess>();
    nativeWindow_->setProcessEnvironment(environment);
    nativeWindow_->setProcessChannelMode(QProcess::ForwardedChannels);
    nativeWindow_->start(QCoreApplication::applicationFilePath(), {nativeWindowArgument});
    // Shown once its grey fills the screen's middle.
    const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
    const bool grey = pollUntil([&] {
        const QColor pixel = grabScreen(QRect(middle, QSize(1, 1))).pixelColor(0, 0);
        return pixel == QColor(128, 128, 128) || nativeWindow_->state() == QProcess::NotRunning;
    });
    return grey && nativeWindow_->state() == QProcess::Running;
}

}  // namespace zelmor::e2e
