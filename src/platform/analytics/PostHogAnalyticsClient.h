#pragma once

#include "async/Executor.h"
#include "async/Task.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/http/HttpTransport.h"
#include "platform/settings/UserDefaults.h"

#include <memory>
#include <string_view>

namespace zelmor {

// The analytics client over PostHog's capture API: queued events go out in batches as
// POST <host>/batch/ {"api_key": ..., "batch": [{"event", "properties": {"distinct_id", ...},
// "timestamp"}]}. Identifying sends "$identify" with "$anon_distinct_id" and "$set"; person
// properties go as "$set". The identifiers are kept in the user defaults.
//
// The queue is held in memory, at most `queueLimit` events (the oldest go first). It is sent when
// it holds `flushCount` events, `flushDelaySeconds` after the first event began waiting, and on
// flush(); no timer runs while it is empty, and one batch is in flight at a time. A batch that
// meets a transport failure, 429 or a 5xx answer is kept for the next send; any other answer ends
// it. Main thread only.
class PostHogAnalyticsClient final : public AnalyticsClient {
public:
    static constexpr std::size_t flushCount = 20;
    static constexpr double flushDelaySeconds = 30;
    static constexpr std::size_t queueLimit = 1000;
    static constexpr std::size_t batchLimit = 100;

    // Where the identifiers are kept.
    static constexpr std::string_view distinctIdKey = "analytics.client.distinctId";
    static constexpr std::string_view anonymousIdKey = "analytics.client.anonymousId";

    // `executor`, `clock` and `defaults` must outlive the client.
    PostHogAnalyticsClient(Executor& executor, const WallClock& clock, std::shared_ptr<HttpTransport> transport,
                           UserDefaults& defaults);
    ~PostHogAnalyticsClient() override;
    PostHogAnalyticsClient(const PostHogAnalyticsClient&) = delete;
    PostHogAnalyticsClient& operator=(const PostHogAnalyticsClient&) = delete;

    void setup(AnalyticsConfiguration configuration) override;
    void capture(std::string_view event, AnalyticsProperties properties) override;
    void identify(std::string distinctId, AnalyticsProperties personProperties) override;
    void setPersonProperties(AnalyticsProperties personProperties) override;
    void reset() override;
    std::string distinctId() const override;
    std::string anonymousId() const override;

    // Sends what is queued now (at quit); ends when that batch has been answered or has failed.
    Task<void> flush();

    std::size_t queuedCount() const;

    struct State;

private:
    Executor& executor_;
    std::shared_ptr<State> state_;
};

// A random (version 4) UUID in its lower-case text form.
std::string makeRandomUUID();

}  // namespace zelmor
