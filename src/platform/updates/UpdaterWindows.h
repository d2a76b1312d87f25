#pragma once

#include "async/Observed.h"

#include <functional>
#include <memory>
#include <vector>

namespace zelmor {

// The application's top-level windows, as the update coordinator sees them while it keeps the
// update windows in front of the others. Main thread only.
class UpdaterWindows {
public:
    // One window. A handle kept after its window has gone reads as not visible and does nothing.
    class Window {
    public:
        virtual ~Window() = default;
        virtual bool isVisible() const = 0;
        // Whether the window stays above normal windows.
        virtual bool isKeptOnTop() const = 0;
        // Whether it is one of the updater's own windows (the update, "up to date" and error windows).
        virtual bool belongsToUpdateUI() const = 0;
        // Makes it stay above normal windows.
        virtual void keepOnTop() = 0;
        // Brings it in front of the other windows without activating it.
        virtual void raise() = 0;
    };

    virtual ~UpdaterWindows() = default;

    virtual std::vector<std::unique_ptr<Window>> windows() const = 0;
    // Calls `changed` on a later turn, once per turn, whenever one of the application's windows
    // is shown or activated.
    [[nodiscard]] virtual Subscription observeWindowChanges(std::function<void()> changed) = 0;
};

}  // namespace zelmor
