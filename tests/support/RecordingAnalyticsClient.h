/*
 * Each override appends a Call to `calls` in arrival order, so a test can compare the whole
 * sequence with == or tally one kind with count(). identify() and reset() also move the
 * identifiers: identify makes the given id the distinct one, and reset mints a fresh anonymous id
 * and makes that the distinct one too.
 */
#pragma once

// An analytics client that records every call and keeps the two identifiers as a real one would.
#include "platform/analytics/AnalyticsClient.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelmor::test {

class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    enum class Operation { setup, capture, identify, setPersonProperties, reset };

    struct Call {
        Operation operation;
        std::string argument;  // the event name or the identified id
        AnalyticsProperties properties;
        friend bool operator==(const Call&, const Call&) = default;
    };

    void setup(AnalyticsConfiguration configuration) override
    {
        this->configuration = std::move(configuration);
        calls.push_back({Operation::setup, {}, {}});
    }
    void capture(std::string_view event, AnalyticsProperties properties) override
    {
        calls.push_back({Operation::capture, std::string(event), std::move(properties)});
    }
    void identify(std::string id, AnalyticsProperties personProperties) override
    {
        distinct = id;
        calls.push_back({Operation::identify, std::move(id), std::move(personProperties)});
    }
    void setPersonProperties(AnalyticsProperties personProperties) override
    {
        calls.push_back({Operation::setPersonProperties, {}, std::move(personProperties)});
    }
    void reset() override
    {
        // Numbered by the reset count: the first reset gives "anonymous-1", the second
        // "anonymous-2", so none repeats the initial "anonymous-0".
        anonymous = "anonymous-" + std::to_string(++resets);
        distinct = anonymous;
        calls.push_back({Operation::reset, {}, {}});
    }
    std::string distinctId() const override { return distinct; }
    std::string anonymousId() const override { return anonymous; }

    int count(Operation operation) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.operation == operation;
        return n;
    }

    std::string anonymous = "anonymous-0";
    // Members initialize in declaration order, so `anonymous` is already set here and this starts
    // as "anonymous-0".
    std::string distinct = anonymous;
    int resets = 0;
    std::optional<AnalyticsConfiguration> configuration;
    std::vector<Call> calls;
};

}  // namespace zelmor::test
