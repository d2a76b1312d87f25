/*
 * Watches for wall clock changes with a timerfd that is armed never to expire and is cancelled by
 * each clock change. When the descriptor becomes readable, the `QSocketNotifier` calls `readable`,
 * which re-arms the timer and has the monitor check at once. If the descriptor cannot be created
 * or armed, one line is logged and neither a descriptor nor a notifier is kept.
 */
#include "QtClockSetNotifier.h"

#include "platform/desktop/WallClockMonitor.h"
#include "platform/logging/LogSink.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

namespace zelmor {

QtClockSetNotifier::QtClockSetNotifier(WallClockMonitor& monitor, LogSink& log) : monitor_(monitor), log_(log)
{
    timer_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0 || !arm()) {
        log_.write({"com.zelmor.prayer", "app", LogLevel::info,
                    std::string("No timerfd for clock changes (") + std::strerror(errno) +
                        "): a changed clock is noticed at the next minute"});
        // Reset to -1 so the destructor does not close it a second time.
        if (timer_ >= 0)
            ::close(std::exchange(timer_, -1));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(timer_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readable(); });
}

QtClockSetNotifier::~QtClockSetNotifier()
{
    // The notifier goes first, so it never watches a descriptor that has already been closed.
    notifier_.reset();
    if (timer_ >= 0)
        ::close(timer_);
}

// A timer that never expires: only a change of the clock makes the descriptor readable.
bool QtClockSetNotifier::arm()
{
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return ::timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

void QtClockSetNotifier::readable()
{
    std::uint64_t expirations = 0;
    // A successful read, or any error other than ECANCELED (such as EAGAIN on this non-blocking
    // descriptor), returns without a check.
    if (::read(timer_, &expirations, sizeof expirations) >= 0 || errno != ECANCELED)
        return;
    // A cancelled timer stays cancelled until it is armed again.
    if (!arm()) {
        log_.write({"com.zelmor.prayer", "app", LogLevel::error,
                    std::string("Clock changes are no longer watched: ") + std::strerror(errno)});
        // Left cancelled, the descriptor would keep reporting readable, so the notifier is turned
        // off.
        notifier_->setEnabled(false);
    }
    // Runs even when re-arming failed, so this change is still seen.
    monitor_.check();
}

}  // namespace zelmor
