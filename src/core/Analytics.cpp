/*
 * Implements the identity rules over the analytics client and the user defaults. Every public
 * operation returns at once in a test build, before touching the client or the defaults. The
 * defaults record the captured e-mail, the linked account, whether any account was ever linked,
 * and the account a server-requested reset was applied to. identifyLinkedAccount and
 * resetAnalyticsAfterUnlink read these records to decide whether the client must reset first.
 * resetAnalyticsAfterUnlink falls back to identifyAnalyticsEmail for an installation that was
 * never linked.
 */
#include "core/Analytics.h"

#include "core/UnicodeText.h"

namespace zelmor {

AnalyticsConfiguration builtInAnalyticsConfiguration()
{
    // The key and host come from build-time definitions; the third member turns lifecycle events
    // on.
    return {ZELMOR_ANALYTICS_API_KEY, ZELMOR_ANALYTICS_HOST, true};
}

Analytics::Analytics(AnalyticsClient& client, UserDefaults& defaults, AppBuildIdentity identity,
                     NameSource deviceName, NameSource userName, AnalyticsConfiguration configuration)
    : client_(client),
      defaults_(defaults),
      identity_(std::move(identity)),
      deviceName_(std::move(deviceName)),
      userName_(std::move(userName)),
      configuration_(std::move(configuration))
{
}

void Analytics::configureAnalytics()
{
    if (identity_.isTestBuild)
        return;
    client_.setup(configuration_);
}

void Analytics::captureAnalytics(const AnalyticsEvent& event)
{
    if (identity_.isTestBuild)
        return;
    client_.capture(analyticsName(event), analyticsProperties(event));
}

bool Analytics::identifyAnalyticsEmail(std::string email)
{
    if (identity_.isTestBuild)
        return false;
    // With no recorded address this reads as empty, so the first address ever given never resets.
    const auto recorded = defaults_.stringValue(AnalyticsKey::capturedEmail).value_or("");
    const std::string_view previous = trimmingWhitespace(recorded);
    // Only the record is trimmed: a record of " a@x " against "a@x" is no reset, against "b@x" it
    // resets, and against " a@x" it also resets.
    const bool reset = !previous.empty() && previous != email;
    if (reset)
        client_.reset();
    auto properties = devicePersonProperties();
    properties["email"] = email;
    properties["signed_in"] = false;
    client_.setPersonProperties(std::move(properties));
    // Written after the client calls and untrimmed; the next call trims this text before
    // comparing.
    defaults_.setString(AnalyticsKey::capturedEmail, std::move(email));
    return reset;
}

std::optional<std::string> Analytics::currentAnonymousAnalyticsId() const
{
    if (identity_.isTestBuild)
        return std::nullopt;
    const std::string distinct = client_.distinctId();
    // Once the client has identified someone, its distinct id stops matching its anonymous id, so
    // nothing is returned.
    if (distinct != client_.anonymousId())
        return std::nullopt;
    const std::string_view trimmed = trimmingWhitespace(distinct);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

void Analytics::identifyLinkedAccount(const DesktopLinkedAccount& account, bool resetThenIdentify)
{
    if (identity_.isTestBuild)
        return;
    auto properties = devicePersonProperties();
    properties["name"] = account.displayName();
    properties["signed_in"] = true;
    if (account.email) {
        const std::string_view email = trimmingWhitespace(*account.email);
        if (!email.empty())
            properties["email"] = std::string(email);
    }

    // A reset the server asked for is owed until done for this account, whatever else is recorded.
    const bool resetOwed =
        resetThenIdentify && defaults_.stringValue(AnalyticsKey::appliedIdentityReset) != account.id;
    // Example: the server asks twice for account A; the first call resets and records A, and the
    // second finds A recorded and falls to the branches below. A request for account B is owed
    // afresh.
    if (resetOwed) {
        client_.reset();
        defaults_.setString(AnalyticsKey::appliedIdentityReset, account.id);
    } else if (defaults_.stringValue(AnalyticsKey::linkedAccountId) == account.id) {
        client_.setPersonProperties(std::move(properties));
        return;
    } else {
        const std::string distinct = client_.distinctId();
        // Known as somebody else: start afresh rather than merge two people.
        if (distinct != account.id && distinct != client_.anonymousId())
            client_.reset();
    }
    // Reached after a reset, or while the client is anonymous or already this account; recording
    // the id sends the next call to the refresh branch.
    client_.identify(account.id, std::move(properties));
    defaults_.setString(AnalyticsKey::linkedAccountId, account.id);
    defaults_.setBool(AnalyticsKey::hasEverLinked, true);
}

void Analytics::resetAnalyticsAfterUnlink()
{
    if (identity_.isTestBuild)
        return;
    // Only a linked installation resets. The applied reset is forgotten too, so a later server
    // request for the same account resets again.
    if (defaults_.hasValue(AnalyticsKey::linkedAccountId)) {
        client_.reset();
        defaults_.removeValue(AnalyticsKey::linkedAccountId);
        defaults_.removeValue(AnalyticsKey::appliedIdentityReset);
    }
    // Nothing here clears this flag, so once any account was linked the captured address is never
    // identified again.
    if (defaults_.boolValue(AnalyticsKey::hasEverLinked, false))
        return;
    const auto recorded = defaults_.stringValue(AnalyticsKey::capturedEmail).value_or("");
    const std::string_view email = trimmingWhitespace(recorded);
    // The address goes in trimmed, so identifyAnalyticsEmail finds it equal to the record, does
    // not reset, and stores it trimmed.
    if (!email.empty())
        identifyAnalyticsEmail(std::string(email));
}

AnalyticsProperties Analytics::devicePersonProperties() const
{
    // Both name sources are called at each use, so a renamed computer shows up at the next
    // identification.
    return {{"desktop_device_name", deviceName_()}, {"desktop_user_name", userName_()}};
}

}  // namespace zelmor
