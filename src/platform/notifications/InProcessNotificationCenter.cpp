/*
 * Keeps notification requests in memory and hands them to the display when they are due. add and
 * removePendingRequests edit the pending list and call arm, which sets one timer for the earliest
 * trigger. The timer, a wake and a wall-clock move all run deliverDue, which takes out every due
 * request, re-arms, and passes the recent ones to present. present lets a live delegate decide
 * whether each is shown, and show sends it to the display. Callbacks given to the display or the
 * delegate reach the centre through the weak self_ handle, so those arriving after destruction do
 * nothing.
 */
#include "platform/notifications/InProcessNotificationCenter.h"

#include <algorithm>

namespace zelmor {

namespace {

// Calls `fn` with the centre if it still exists.
template <class Fn>
auto whileAlive(const std::shared_ptr<InProcessNotificationCenter*>& self, Fn fn)
{
    // Only the centre's self_ member owns this shared pointer, so the weak copy expires when the
    // centre is destroyed and the wrapped call is skipped.
    return [weak = std::weak_ptr<InProcessNotificationCenter*>(self), fn = std::move(fn)](auto&&... args) mutable {
        if (auto strong = weak.lock())
            fn(**strong, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace

InProcessNotificationCenter::InProcessNotificationCenter(Executor& executor, const WallClock& wallClock,
                                                         UserDefaults& defaults, NotificationDisplay& display,
                                                         SystemEvents& systemEvents, LogSink& log)
    : executor_(executor), wallClock_(wallClock), defaults_(defaults), display_(display), log_(log)
{
    display_.setResponseHandler([this](const NotificationResponse& response) { respond(response); });
    // Within the call: a refresh that follows the wake or the move re-plans the pending requests,
    // and must not find one still waiting that became due meanwhile.
    wakeSubscription_ = systemEvents.onWake([this] { deliverDue(); });
    clockMoveSubscription_ = systemEvents.onClockMove([this] { deliverDue(); });
}

InProcessNotificationCenter::~InProcessNotificationCenter()
{
    // The response handler captures this, so it is cleared here; a click arriving later finds no
    // handler.
    display_.setResponseHandler({});
}

void InProcessNotificationCenter::getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion)
{
    // Consent is only ever recorded as given, so the status is authorized or notDetermined, never
    // denied.
    completion(defaults_.boolValue(consentKey, false) ? NotificationAuthorizationStatus::authorized
                                                      : NotificationAuthorizationStatus::notDetermined);
}

void InProcessNotificationCenter::requestAuthorization(
    unsigned, std::function<void(bool granted, std::optional<std::string> error)> completion)
{
    // The options are ignored. The completion runs even if the centre is gone, but the consent is
    // stored only while it is alive.
    display_.checkServer([self = std::weak_ptr<InProcessNotificationCenter*>(self_),
                          completion = std::move(completion)](std::optional<std::string> error) {
        if (!error) {
            if (auto strong = self.lock())
                (*strong)->defaults_.setBool(consentKey, true);
        }
        completion(!error, std::move(error));
    });
}

void InProcessNotificationCenter::getPendingRequests(std::function<void(std::vector<NotificationRequest>)> completion)
{
    completion(pending_);
}

void InProcessNotificationCenter::add(NotificationRequest request, ErrorCompletion completion)
{
    // A request with the same identifier is removed first, so a replacement that is already past
    // still cancels the earlier one.
    std::erase_if(pending_, [&](const auto& p) { return p.identifier == request.identifier; });
    // Already past: a reschedule racing its delivery would otherwise show it twice.
    if (request.triggerDate > wallClock_.now())
        pending_.push_back(std::move(request));
    // arm runs even when nothing was added, because the removal above may have taken out the
    // earliest trigger.
    arm();
    completion(std::nullopt);
}

void InProcessNotificationCenter::removePendingRequests(const std::vector<std::string>& identifiers)
{
    std::erase_if(pending_, [&](const auto& p) {
        return std::find(identifiers.begin(), identifiers.end(), p.identifier) != identifiers.end();
    });
    arm();
}

void InProcessNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void InProcessNotificationCenter::arm()
{
    timer_.cancel();
    if (pending_.empty())
        return;
    const auto earliest = std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
        return a.triggerDate < b.triggerDate;
    });
    // The delay is the wall-clock time left when arming: trigger 1000.0 at now 970.5 gives 29.5 s.
    // Sleep or a clock change makes it drift, which deliverDue corrects.
    timer_ = executor_.postAfter(earliest->triggerDate - wallClock_.now(), [this] { deliverDue(); });
}

void InProcessNotificationCenter::deliverDue()
{
    const double now = wallClock_.now();
    // Due requests by trigger; equal triggers in the order they were added.
    std::vector<std::pair<double, std::size_t>> order;
    std::vector<NotificationRequest> due;
    std::erase_if(pending_, [&](const auto& p) {
        if (p.triggerDate > now)
            return false;
        // The index into due records the order of pending_, which erase_if visits from the front.
        // Sorting (trigger, index) pairs therefore keeps equal triggers in that order.
        order.emplace_back(p.triggerDate, due.size());
        due.push_back(p);
        return true;
    });
    std::sort(order.begin(), order.end());
    arm();  // a timer that fired before its trigger (the clock was set back) only re-arms
    // With lateTolerance 120, a request due at 1000 is shown if found by 1120. At 1121 it is
    // dropped, and it is already gone from pending.
    for (auto [trigger, index] : order) {
        if (now - trigger <= lateTolerance)
            present(due[index]);
    }
}

void InProcessNotificationCenter::present(const NotificationRequest& request)
{
    auto delegate = delegate_.lock();
    if (!delegate) {
        show(request);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    // answered makes the delegate's handler act once, so a repeated call with banner cannot show
    // the request twice.
    delegate->willPresentNotification(request, whileAlive(self_, [request, answered](InProcessNotificationCenter& center,
                                                                                    unsigned options) {
        if (std::exchange(*answered, true))
            return;
        if (options & (NotificationPresentationOption::banner | NotificationPresentationOption::list))
            center.show(request);
    }));
}

void InProcessNotificationCenter::show(const NotificationRequest& request)
{
    display_.show(request, whileAlive(self_, [identifier = request.identifier](InProcessNotificationCenter& center,
                                                                             std::optional<std::string> error) {
        // A display failure is only logged; the request has already left pending and is not
        // retried.
        if (error)
            center.log_.write({"com.zelmor.prayer", "prayer", LogLevel::error,
                               "Failed to show notification " + identifier + ": " + *error});
    }));
}

void InProcessNotificationCenter::respond(const NotificationResponse& response)
{
    if (auto delegate = delegate_.lock())
        delegate->didReceiveNotificationResponse(response, [] {});
}

}  // namespace zelmor
