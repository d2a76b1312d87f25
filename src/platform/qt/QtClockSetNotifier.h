#pragma once

#include <QSocketNotifier>

#include <memory>

namespace zelmor {

class LogSink;
class WallClockMonitor;

// Has the monitor compare the clocks at once when the kernel reports that the wall clock was set
// or stepped, or jumped on a resume: a timerfd on CLOCK_REALTIME, armed for the end of time with
// TFD_TIMER_CANCEL_ON_SET, is cancelled (its read fails with ECANCELED) by every such change.
// Without a timerfd one log line says so, and the monitor's minute comparison remains.
class QtClockSetNotifier {
public:
    QtClockSetNotifier(WallClockMonitor& monitor, LogSink& log);
    ~QtClockSetNotifier();
    QtClockSetNotifier(const QtClockSetNotifier&) = delete;
    QtClockSetNotifier& operator=(const QtClockSetNotifier&) = delete;

private:
    bool arm();
    void readable();

    WallClockMonitor& monitor_;
    LogSink& log_;
    int timer_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelmor
