#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace zelmor::e2e {

// The test program, started with this argument alone, shows TestDesktop's native window instead
// of testing (runNativeWindow).
inline constexpr const char* nativeWindowArgument = "--native-window";
int runNativeWindow(int argc, char** argv);

// A window manager on the test's X display, started by the test and stopped with the object.
// Needs a QGuiApplication on xcb.
class TestDesktop {
public:
    enum class Kind { xfwm4, mutterX11 };

    // Starts it with `environment` (the application's home and bus) and waits until it manages
    // windows; failure() says why it did not.
    TestDesktop(Kind kind, const QProcessEnvironment& environment);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Empty once it runs; else what went wrong, with its log.
    const QString& failure() const { return failure_; }
    // A native window that fills the screen grey (the backdrop the black shapes stand out from,
    // and a window of another application to click on), shown while the desktop runs; false
    // when it did not show.
    bool showNativeWindow();

    static const char* name(Kind kind);

private:
    bool start(const QStringList& command, const QProcessEnvironment& environment);
    bool fail(const QString& why);

    Kind kind_;
    QProcess process_;
    QString log_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> nativeWindow_;
    QString failure_;
};

}  // namespace zelmor::e2e
