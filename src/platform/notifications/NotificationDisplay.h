#pragma once

#include "platform/notifications/UserNotificationCenter.h"

#include <functional>
#include <optional>
#include <string>

namespace zelmor {

// Puts a notification on the desktop now. Asynchronous and never blocking: each completion is
// called once, with an error description when the desktop did not answer or refused.
class NotificationDisplay {
public:
    using ErrorCompletion = std::function<void(std::optional<std::string> error)>;

    virtual ~NotificationDisplay() = default;

    // Whether a notification server answers.
    virtual void checkServer(ErrorCompletion completion) = 0;
    virtual void show(const NotificationRequest& request, ErrorCompletion completion) = 0;
    // Hears the default action (a click) on a notification this display showed; replaces the
    // previous handler, none to stop.
    virtual void setResponseHandler(std::function<void(const NotificationResponse&)> handler) = 0;
};

}  // namespace zelmor
