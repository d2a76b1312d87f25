#pragma once

#include "core/AnalyticsEvent.h"

namespace zelmor {

// Sends product-analytics events. Main thread only.
class AnalyticsCapturing {
public:
    virtual ~AnalyticsCapturing() = default;

    // Hands the event's name and properties to the analytics client and returns at once; sends
    // nothing in a test build. Never throws.
    virtual void captureAnalytics(const AnalyticsEvent& event) = 0;
};

}  // namespace zelmor
