#include "Executor.h"

#include <chrono>

namespace zelmor {

void TimerHandle::cancel()
{
    if (!state_ || state_->cancelled)
        return;
    state_->cancelled = true;
    if (auto release = std::move(state_->onCancel))
        release();
}

double SystemWallClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zelmor
