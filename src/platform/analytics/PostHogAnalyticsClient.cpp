/*
 * Turns captured events into PostHog JSON objects and delivers them in batches through the HTTP
 * transport. The client's methods build each event with State::event and pass it to enqueue, which
 * either starts a send at flushCount events or arms the single delay timer. sendBatch takes up to
 * batchLimit events off the front, posts them, puts them back on failure, and rearms the timer
 * while anything remains. All of this shares one State held by shared_ptr, so a send in flight
 * keeps it alive, while the timer callback holds only a weak reference and does nothing once no
 * owner remains. The identifiers live in State and are written to the user defaults whenever they
 * change.
 */
#include "platform/analytics/PostHogAnalyticsClient.h"

#include "async/TaskHandle.h"
#include "platform/http/URLText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <optional>
#include <random>
#include <vector>

namespace zelmor {

namespace {

using Json = nlohmann::json;

Json jsonOf(const AnalyticsProperties& properties)
{
    // Starting from Json::object() makes an empty map give {} rather than null; std::visit assigns
    // whichever alternative the variant holds, so strings, 64-bit integers and bools keep their
    // JSON types.
    Json object = Json::object();
    for (const auto& [name, value] : properties)
        std::visit([&object, &name](const auto& v) { object[name] = v; }, value);
    return object;
}

// ISO 8601 in UTC with milliseconds: 2025-03-01T12:34:56.789Z.
std::string timestampText(double secondsSince1970)
{
    // Floor keeps the fraction non-negative even for times before 1970, and the min caps the
    // milliseconds at 999 in case the product rounds up to 1000; for example, 12.5 gives whole 12
    // and 500 ms.
    const double whole = std::floor(secondsSince1970);
    const std::time_t seconds = static_cast<std::time_t>(whole);
    const int milliseconds = std::min(999, static_cast<int>((secondsSince1970 - whole) * 1000));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
    return text;
}

// Only these answers mean the batch may be taken later: 429 or 503 keep it, while any other
// status, such as 200 or 404, drops it.
bool keepsBatch(int statusCode)
{
    return statusCode == 429 || (statusCode >= 500 && statusCode <= 599);
}

}  // namespace

// Each byte takes the low 8 bits of one random_device draw; byte 6's high nibble is forced to 4
// and byte 8's top bits to 10, and the 16 bytes print as 32 hex digits in 8-4-4-4-12 groups, 36
// characters plus the terminator of text[37].
std::string makeRandomUUID()
{
    std::random_device source;
    std::uint8_t bytes[16];
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(source());
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

struct PostHogAnalyticsClient::State {
    State(const WallClock& clock, std::shared_ptr<HttpTransport> transport, UserDefaults& defaults)
        : clock(clock), transport(std::move(transport)), defaults(defaults)
    {
    }

    const WallClock& clock;
    std::shared_ptr<HttpTransport> transport;
    UserDefaults& defaults;
    std::optional<AnalyticsConfiguration> configuration;  // sending only with a key and a usable host
    std::string distinctId;
    std::string anonymousId;
    std::deque<Json> queue;
    // True from the moment a batch leaves the queue until its answer or failure, so a second
    // sendBatch or enqueue starts nothing meanwhile.
    bool sending = false;
    TimerHandle timer;

    // setup stores a configuration only when it is usable, so events captured before setup or
    // after an unusable one are dropped rather than queued.
    bool canSend() const { return configuration.has_value(); }

    void storeIds()
    {
        defaults.setString(PostHogAnalyticsClient::distinctIdKey, distinctId);
        defaults.setString(PostHogAnalyticsClient::anonymousIdKey, anonymousId);
    }

    // distinct_id and timestamp are fixed when the event is built, so an event captured before
    // identify() keeps the old id and its capture time, not its send time.
    Json event(std::string name, Json properties) const
    {
        properties["distinct_id"] = distinctId;
        return {{"event", std::move(name)}, {"properties", std::move(properties)}, {"timestamp", timestampText(clock.now())}};
    }

    // Puts `events` back at the front, the oldest beyond the limit going first.
    void requeue(std::vector<Json> events)
    {
        // The batch goes back ahead of newer events so the order is kept; trim then drops from the
        // front, so with 950 queued and 100 returned, the 50 oldest returned events go.
        queue.insert(queue.begin(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
        trim();
    }

    void trim()
    {
        while (queue.size() > PostHogAnalyticsClient::queueLimit)
            queue.pop_front();
    }
};

namespace {

using State = PostHogAnalyticsClient::State;

void armTimer(Executor& executor, const std::shared_ptr<State>& state);

// Sends one batch from the front of the queue and decides what happens to it.
Task<void> sendBatch(std::shared_ptr<State> state, Executor& executor)
{
    // With a send in flight this returns at once, so flush() during a send ends immediately.
    if (state->sending || state->queue.empty() || !state->configuration)
        co_return;
    // This send covers what the timer was waiting for; the timer is rearmed at the end if events
    // remain.
    state->timer.cancel();
    // For example, 250 queued events send 100 now and leave 150.
    const std::size_t count = std::min(state->queue.size(), PostHogAnalyticsClient::batchLimit);
    std::vector<Json> batch(std::make_move_iterator(state->queue.begin()),
                            std::make_move_iterator(state->queue.begin() + static_cast<std::ptrdiff_t>(count)));
    state->queue.erase(state->queue.begin(), state->queue.begin() + static_cast<std::ptrdiff_t>(count));
    state->sending = true;

    HttpRequest request;
    request.method = "POST";
    request.url = appendingPathComponents(state->configuration->host, "batch/");
    request.headers = {{"Content-Type", "application/json"}};
    request.body = Json{{"api_key", state->configuration->apiKey}, {"batch", batch}}.dump();
    bool keep = false;
    try {
        const HttpResponse response = co_await state->transport->send(std::move(request));
        keep = keepsBatch(response.statusCode);
    } catch (...) {
        keep = true;  // no answer: the events were not taken
    }
    // Cleared before requeueing and rearming, so the next timer firing can start a send.
    state->sending = false;
    if (keep)
        state->requeue(std::move(batch));
    // Events captured during the send, and a kept batch, wait for the timer rather than being
    // retried at once, so a failing service is tried about once per flushDelaySeconds.
    if (!state->queue.empty())
        armTimer(executor, state);
}

// The coroutine holds its own shared_ptr copy, so State stays alive until the answer arrives even
// if the client is destroyed.
void startSending(Executor& executor, const std::shared_ptr<State>& state)
{
    if (!state->sending && !state->queue.empty())
        spawn(executor, sendBatch(state, executor));
}

void armTimer(Executor& executor, const std::shared_ptr<State>& state)
{
    if (state->timer.isArmed())
        return;
    // The weak reference keeps the timer from holding State alive; the executor is captured by
    // reference, which the constructor's lifetime rule covers.
    std::weak_ptr<State> weak = state;
    state->timer = executor.postAfter(PostHogAnalyticsClient::flushDelaySeconds, [&executor, weak] {
        if (auto owner = weak.lock())
            startSending(executor, owner);
    });
}

void enqueue(Executor& executor, const std::shared_ptr<State>& state, Json event)
{
    if (!state->canSend())
        return;
    state->queue.push_back(std::move(event));
    state->trim();
    // At 20 events a send starts at once; otherwise the timer is armed, so the first waiting event
    // leaves within 30 seconds. While a send is in flight, neither happens, because sendBatch
    // rearms the timer when it ends.
    if (state->queue.size() >= PostHogAnalyticsClient::flushCount && !state->sending)
        startSending(executor, state);
    else if (!state->sending)
        armTimer(executor, state);
}

}  // namespace

// A stored identifier is reused only when non-empty; a missing anonymous id gets a new UUID, and a
// missing distinct id copies it. Anything that differs from what was read is written back, so a
// first run stores both.
PostHogAnalyticsClient::PostHogAnalyticsClient(Executor& executor, const WallClock& clock,
                                               std::shared_ptr<HttpTransport> transport, UserDefaults& defaults)
    : executor_(executor), state_(std::make_shared<State>(clock, std::move(transport), defaults))
{
    const auto anonymous = defaults.stringValue(anonymousIdKey);
    const auto distinct = defaults.stringValue(distinctIdKey);
    state_->anonymousId = anonymous && !anonymous->empty() ? *anonymous : makeRandomUUID();
    state_->distinctId = distinct && !distinct->empty() ? *distinct : state_->anonymousId;
    if (anonymous != state_->anonymousId || distinct != state_->distinctId)
        state_->storeIds();
}

PostHogAnalyticsClient::~PostHogAnalyticsClient()
{
    state_->timer.cancel();
}

// The opening event is captured after the configuration is stored, so it is queued; if the
// configuration is not usable and none was set before, it is dropped.
void PostHogAnalyticsClient::setup(AnalyticsConfiguration configuration)
{
    // A placeholder host is no analytics service: nothing is queued, so no retry timer wakes.
    const bool usable =
        !configuration.apiKey.empty() && parsesAsURL(configuration.host) && !isPlaceholderURL(configuration.host);
    const bool opened = configuration.captureApplicationLifecycleEvents;
    if (usable)
        state_->configuration = std::move(configuration);
    if (opened)
        capture("Application Opened", {});
}

void PostHogAnalyticsClient::capture(std::string_view event, AnalyticsProperties properties)
{
    enqueue(executor_, state_, state_->event(std::string(event), jsonOf(properties)));
}

// An empty id is ignored. The same id only sends non-empty properties as $set. A new id is stored
// before the event is built, so $identify carries the new distinct_id and links it to the
// anonymous one.
void PostHogAnalyticsClient::identify(std::string distinctId, AnalyticsProperties personProperties)
{
    if (distinctId.empty())
        return;
    if (distinctId == state_->distinctId) {
        if (!personProperties.empty())
            setPersonProperties(std::move(personProperties));
        return;
    }
    Json properties = {{"$anon_distinct_id", state_->anonymousId}, {"$set", jsonOf(personProperties)}};
    state_->distinctId = std::move(distinctId);
    state_->storeIds();
    enqueue(executor_, state_, state_->event("$identify", std::move(properties)));
}

void PostHogAnalyticsClient::setPersonProperties(AnalyticsProperties personProperties)
{
    enqueue(executor_, state_, state_->event("$set", {{"$set", jsonOf(personProperties)}}));
}

// Nothing is sent; events already queued keep the old distinct_id.
void PostHogAnalyticsClient::reset()
{
    state_->anonymousId = makeRandomUUID();
    state_->distinctId = state_->anonymousId;
    state_->storeIds();
}

std::string PostHogAnalyticsClient::distinctId() const
{
    return state_->distinctId;
}

std::string PostHogAnalyticsClient::anonymousId() const
{
    return state_->anonymousId;
}

// Sends at most batchLimit events; anything beyond that waits for the timer that sendBatch arms.
Task<void> PostHogAnalyticsClient::flush()
{
    return sendBatch(state_, executor_);
}

std::size_t PostHogAnalyticsClient::queuedCount() const
{
    return state_->queue.size();
}

}  // namespace zelmor
