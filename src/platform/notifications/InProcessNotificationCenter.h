#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "async/ScopedTimer.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/logging/LogSink.h"
#include "platform/notifications/NotificationDisplay.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "platform/settings/UserDefaults.h"

#include <memory>
#include <string_view>
#include <vector>

namespace zelmor {

// The notification centre of a desktop that has no scheduled notifications: requests wait in
// this process, on one timer for the earliest trigger, and go to the display when due. Nothing
// is shown while the application is not running. Main thread only.
//
// Triggers are wall-clock instants, but timers run on monotonic time, which stops while the
// computer sleeps and does not follow a clock that is set: a timer that fires early re-arms, and
// every wake and every move of the wall clock delivers what became due and re-arms, at once. A
// notification found due at most `lateTolerance` seconds late is shown, a later one is dropped,
// as is a request added with its trigger already past.
//
// There is no permission prompt: asking for authorization checks that a notification server
// answers and records the consent in the user defaults.
class InProcessNotificationCenter final : public UserNotificationCenter {
public:
    static constexpr double lateTolerance = 120;
    static constexpr std::string_view consentKey = "notification_consent_given";

    InProcessNotificationCenter(Executor& executor, const WallClock& wallClock, UserDefaults& defaults,
                                NotificationDisplay& display, SystemEvents& systemEvents, LogSink& log);
    ~InProcessNotificationCenter() override;
    InProcessNotificationCenter(const InProcessNotificationCenter&) = delete;
    InProcessNotificationCenter& operator=(const InProcessNotificationCenter&) = delete;

    void getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) override;
    void requestAuthorization(unsigned options,
                              std::function<void(bool granted, std::optional<std::string> error)> completion) override;
    void getPendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) override;
    void add(NotificationRequest request, ErrorCompletion completion) override;
    void removePendingRequests(const std::vector<std::string>& identifiers) override;
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) override;

private:
    void arm();
    void deliverDue();
    void present(const NotificationRequest& request);
    void show(const NotificationRequest& request);
    void respond(const NotificationResponse& response);

    Executor& executor_;
    const WallClock& wallClock_;
    UserDefaults& defaults_;
    NotificationDisplay& display_;
    LogSink& log_;
    std::vector<NotificationRequest> pending_;
    std::weak_ptr<UserNotificationCenterDelegate> delegate_;
    ScopedTimer timer_;
    Subscription wakeSubscription_;
    Subscription clockMoveSubscription_;
    // Completions that the display or the delegate call after we are gone find it expired.
    std::shared_ptr<InProcessNotificationCenter*> self_ = std::make_shared<InProcessNotificationCenter*>(this);
};

}  // namespace zelmor
