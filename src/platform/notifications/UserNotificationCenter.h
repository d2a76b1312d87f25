#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop's notification centre as the application sees it: permission, requests pending
// until their moment, and a delegate that decides how a due notification is shown and hears clicks.
// Main thread only. Every completion is called once, on the main thread, possibly before the call
// returns; an error is a description for the log.

namespace zelmor {

enum class NotificationAuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

// Raw option bits, as the system's numbering has them.
namespace NotificationAuthorizationOption {
inline constexpr unsigned badge = 1;
inline constexpr unsigned sound = 2;
inline constexpr unsigned alert = 4;
}  // namespace NotificationAuthorizationOption

namespace NotificationPresentationOption {
inline constexpr unsigned badge = 1;
inline constexpr unsigned sound = 2;
inline constexpr unsigned list = 8;
inline constexpr unsigned banner = 16;
}  // namespace NotificationPresentationOption

// One notification to show at an instant (seconds since the Unix epoch), whatever the zone.
struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body;
    double triggerDate = 0;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

// A click on a shown notification.
struct NotificationResponse {
    static constexpr std::string_view defaultActionIdentifier = "default";

    std::string requestIdentifier;
    std::string actionIdentifier;
};

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;

    // A notification is due while the application runs: answer with presentation options;
    // banner or list shows it.
    virtual void willPresentNotification(const NotificationRequest& request,
                                         std::function<void(unsigned options)> completionHandler) = 0;
    virtual void didReceiveNotificationResponse(const NotificationResponse& response,
                                                std::function<void()> completionHandler) = 0;
};

class UserNotificationCenter {
public:
    using ErrorCompletion = std::function<void(std::optional<std::string> error)>;

    virtual ~UserNotificationCenter() = default;

    virtual void getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) = 0;
    virtual void requestAuthorization(unsigned options,
                                      std::function<void(bool granted, std::optional<std::string> error)> completion) = 0;
    // The pending requests in the order they were added.
    virtual void getPendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) = 0;
    // Adds a request; one with the same identifier is replaced.
    virtual void add(NotificationRequest request, ErrorCompletion completion) = 0;
    virtual void removePendingRequests(const std::vector<std::string>& identifiers) = 0;
    // Held weakly; none means every due notification is shown.
    virtual void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) = 0;
};

}  // namespace zelmor
