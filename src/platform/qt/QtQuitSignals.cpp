/*
 * Installs handlers for the quit signals that only write one byte to a non-blocking pipe; a
 * QSocketNotifier on the read end drains it on the event loop and then calls quit.
 */
#include "QtQuitSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace zelmor {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Global because the handler gets only the signal number; it is -1 while no instance exists.
volatile std::sig_atomic_t writeEnd = -1;

void onQuitSignal(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);  // a full pipe already has a quit in it
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

}  // namespace

QtQuitSignals::QtQuitSignals(std::function<void()> quit) : quit_(std::move(quit))
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("quit signal pipe: ") + std::strerror(errno));
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        char bytes[16];
        // Reads until the non-blocking pipe is empty, so several signals that arrived together
        // give one quit call.
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        quit_();
    });
    setHandler(onQuitSignal);
}

QtQuitSignals::~QtQuitSignals()
{
    setHandler(SIG_DFL);
    writeEnd = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

}  // namespace zelmor
