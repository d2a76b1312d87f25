#pragma once

#include "async/Observed.h"

#include <functional>

namespace zelmor {

// Asks the user whether the application may use their location ("Allow" / "Don't Allow").
// Linux has no system prompt for this, so the location manager brings its own through this
// interface. Used from the main thread only.
class LocationConsentPrompt {
public:
    virtual ~LocationConsentPrompt() = default;

    // Shows the question and returns at once. `answer` is called at most once, later, on the main
    // thread: true for "Allow", false for "Don't Allow" or a prompt closed without a choice.
    // Destroying the returned subscription closes an open question; `answer` never runs afterwards.
    [[nodiscard]] virtual Subscription ask(std::function<void(bool allowed)> answer) = 0;
};

}  // namespace zelmor
