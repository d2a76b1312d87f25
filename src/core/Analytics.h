#pragma once

#include "core/AnalyticsCapturing.h"
#include "core/AnalyticsEvent.h"
#include "core/AppBuildIdentity.h"
#include "core/DesktopLinkedAccount.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/settings/UserDefaults.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// The identity keys in the user defaults; only Analytics writes them.
namespace AnalyticsKey {
inline constexpr std::string_view capturedEmail = "analytics.capturedEmail";
inline constexpr std::string_view linkedAccountId = "analytics.linkedAccountId";
inline constexpr std::string_view hasEverLinked = "analytics.hasEverLinked";
inline constexpr std::string_view appliedIdentityReset = "analytics.appliedIdentityReset";
}  // namespace AnalyticsKey

// The project's key and collection host as configured at build time, lifecycle events on.
AnalyticsConfiguration builtInAnalyticsConfiguration();

// The application's product analytics over the analytics client: events, and who the installation
// is (anonymous, known by a download-link e-mail address, or the linked phone account). In a test
// build every operation returns at once and touches neither the client nor the defaults. Nothing
// here fails: the client delivers on its own. Main thread only.
class Analytics final : public AnalyticsCapturing {
public:
    using NameSource = std::function<std::string()>;

    // `deviceName` and `userName` give the computer's and the user's names for the person
    // properties, read at each identification.
    Analytics(AnalyticsClient& client, UserDefaults& defaults, AppBuildIdentity identity, NameSource deviceName,
              NameSource userName, AnalyticsConfiguration configuration = builtInAnalyticsConfiguration());

    // Sets the client up; once, at launch, before any event.
    void configureAnalytics();
    void captureAnalytics(const AnalyticsEvent& event) override;

    // Records the address with the person. True when that first reset the identity, because
    // another address had been recorded before (compared with the stored one trimmed).
    bool identifyAnalyticsEmail(std::string email);
    // The distinct identifier, trimmed, while the installation is still anonymous; else none.
    std::optional<std::string> currentAnonymousAnalyticsId() const;
    // Ties the installation to the account. `resetThenIdentify`: the server asked for a fresh
    // identity, carried out once per account.
    void identifyLinkedAccount(const DesktopLinkedAccount& account, bool resetThenIdentify);
    // Forgets the account; an installation never linked goes back to its recorded address.
    void resetAnalyticsAfterUnlink();

private:
    AnalyticsProperties devicePersonProperties() const;

    AnalyticsClient& client_;
    UserDefaults& defaults_;
    AppBuildIdentity identity_;
    NameSource deviceName_;
    NameSource userName_;
    AnalyticsConfiguration configuration_;
};

}  // namespace zelmor
