#pragma once

#include "TaskContext.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zelmor {

// Runs a hook when a task is cancelled, for as long as the registration lives: once it is
// destroyed or reset, the hook never runs (the contract of std::stop_callback). Registering
// with a task that is already cancelled runs the hook at once and keeps nothing.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(detail::TaskContext& context, std::function<void()> hook);
    ~CancellationRegistration() { reset(); }
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;

    void reset();

private:
    std::weak_ptr<detail::TaskContext> context_;
    std::uint64_t id_ = 0;
};

}  // namespace zelmor
