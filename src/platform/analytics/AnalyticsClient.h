#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace zelmor {

// A property value as the collection service receives it.
using AnalyticsValue = std::variant<std::string, std::int64_t, bool>;
using AnalyticsProperties = std::map<std::string, AnalyticsValue, std::less<>>;

// How the client is set up: where events go and under which project.
struct AnalyticsConfiguration {
    std::string apiKey;  // empty: nothing is sent, the identifiers still work
    std::string host;    // the collection service's base URL
    bool captureApplicationLifecycleEvents = false;

    friend bool operator==(const AnalyticsConfiguration&, const AnalyticsConfiguration&) = default;
};

// The product-analytics client. It queues and delivers events itself: no call reports a failure
// and none blocks. The two identifiers persist across runs. Main thread only.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    // Once, before anything is captured.
    virtual void setup(AnalyticsConfiguration configuration) = 0;
    virtual void capture(std::string_view event, AnalyticsProperties properties) = 0;
    // Ties the current installation to `distinctId` and sets the person's properties.
    virtual void identify(std::string distinctId, AnalyticsProperties personProperties) = 0;
    virtual void setPersonProperties(AnalyticsProperties personProperties) = 0;
    // Forgets the person: a new anonymous identifier becomes the distinct one too.
    virtual void reset() = 0;
    // Who events are sent as; equals the anonymous identifier until identify().
    virtual std::string distinctId() const = 0;
    virtual std::string anonymousId() const = 0;
};

}  // namespace zelmor
