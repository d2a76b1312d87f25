#pragma once

#include "core/AnalyticsCapturing.h"

#include <string>
#include <vector>

namespace zelmor {

// Keeps every captured event, in order.
class RecordingAnalytics final : public AnalyticsCapturing {
public:
    void captureAnalytics(const AnalyticsEvent& event) override { events.push_back(event); }

    // The names alone, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const AnalyticsEvent& event : events)
            result.emplace_back(analyticsName(event));
        return result;
    }

    std::vector<AnalyticsEvent> events;
};

}  // namespace zelmor
