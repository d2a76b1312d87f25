#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace zelmor {

// Turns SIGTERM, SIGINT and SIGHUP into a call of `quit` on the event loop, the same orderly
// quit as the menu's. The handler only writes a byte to a pipe, which a socket notifier reads.
// One instance at a time; destroying it restores the default handlers.
class QtQuitSignals {
public:
    explicit QtQuitSignals(std::function<void()> quit);
    ~QtQuitSignals();
    QtQuitSignals(const QtQuitSignals&) = delete;
    QtQuitSignals& operator=(const QtQuitSignals&) = delete;

private:
    std::function<void()> quit_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelmor
