#pragma once

#include "async/Observed.h"

#include <functional>

namespace zelmor {

// Whether the desktop has a tray host that shows items, now and as hosts come and go (a panel
// started after the application, or one that quits). Main thread only.
class TrayHostMonitor {
public:
    virtual ~TrayHostMonitor() = default;

    virtual bool isAvailable() const = 0;
    // Calls `changed` on a later turn each time isAvailable changes.
    [[nodiscard]] virtual Subscription observeChanges(std::function<void()> changed) = 0;
};

}  // namespace zelmor
