/*
 * Implements the desktop-link client. Six operations call the generated API client and unwrap its
 * answer through dataOf, which turns any undocumented status into an httpStatus error. The
 * notification copy is a raw GET built here: it fetches the install token from the credential
 * store, sends the request through the transport, and walks the JSON envelope by hand. The helpers
 * in the anonymous namespace map server shapes into local types.
 */
#include "link/LiveDesktopLinkClient.h"

#include "api/DesktopLinkAPIError.h"
#include "api/DesktopTokenMiddleware.h"
#include "api/JsonCodec.h"
#include "link/DesktopDeviceNames.h"
#include "platform/http/URLText.h"

#include <stdexcept>
#include <utility>

namespace zelmor {

namespace {

namespace Schemas = Components::Schemas;

// The data of a 200 answer; any other status fails with httpStatus.
template <class Output>
const auto& dataOf(const Output& output)
{
    // A non-null undocumented() means the server sent a status the schema does not describe, and
    // its code becomes the error.
    if (const auto* undocumented = output.undocumented())
        throw DesktopLinkAPIError::httpStatus(undocumented->statusCode);
    // Every documented answer is read as the 200 case. The reference points into output, so
    // callers use it while output is still alive.
    return output.ok()->body.json.result.data;
}

DesktopStatusSnapshot snapshotOf(const Schemas::GetStatusResponse& status)
{
    // Only case2 of the status union is the linked shape; every other case reads as unlinked.
    const auto* linked = status.status.case2();
    if (!linked)
        return {DesktopStatusSnapshot::Unlinked{}};
    const auto& account = linked->account;
    return {DesktopStatusSnapshot::Linked{
        .account = {account.id, account.name, account.email, account.isAdmin.value_or(false)},
        .preferences = mapSalahTimePreferences(linked->salahTimePreferences),
        .identityAction = linked->identityAction,
    }};
}

// A non-object fails in requireObject before any lookup. A missing key fails with the path
// extended by that key, so the error names where decoding stopped.
const Json& requiredMember(const Json& object, const CodingPath& path, std::string_view key)
{
    codec::requireObject(object, path);
    const auto found = object.find(std::string(key));
    if (found == object.end())
        codec::throwMissingKey(codec::appending(path, key));
    return *found;
}

PrayerNotificationCopyPayload decodeCopyEnvelope(std::string_view body)
{
    const Json envelope = parseJSON(body);
    // Example: the body {"result":{"data":{}}} passes the first two lookups and fails at "copy"
    // with the path result, data, copy.
    const Json& result = requiredMember(envelope, {}, "result");
    const Json& data = requiredMember(result, {"result"}, "data");
    return decodePrayerNotificationCopyPayload(requiredMember(data, {"result", "data"}, "copy"));
}

}  // namespace

LiveDesktopLinkClient::LiveDesktopLinkClient(std::shared_ptr<APIProtocol> generatedClient, std::string baseURL,
                                             std::shared_ptr<DesktopCredentialStoring> credentialStore,
                                             std::shared_ptr<HttpTransport> urlSession, SystemNamesReader readNames)
    : generatedClient_(std::move(generatedClient)),
      baseURL_(std::move(baseURL)),
      credentialStore_(std::move(credentialStore)),
      urlSession_(std::move(urlSession)),
      readNames_(std::move(readNames))
{
    // An empty std::function counts as null here, like the three pointers.
    if (!generatedClient_ || !credentialStore_ || !urlSession_ || !readNames_)
        throw std::invalid_argument("the link client needs its API client, credential store, transport and names");
}

// Each operation copies what it uses before its first suspension, so it does not depend on the
// client object staying alive while it waits.

Task<std::string> LiveDesktopLinkClient::registerDevice()
{
    auto client = generatedClient_;
    // readNames_ is called on each registration, so each request carries the names it returns at
    // that moment.
    Operations::desktopLink_registerDevice::Input input{.body = {makeRegisterDeviceRequest(readNames_(), applicationInfo())}};
    const auto output = co_await client->desktopLink_registerDevice(std::move(input));
    co_return dataOf(output).device.id;
}

Task<DesktopPairing> LiveDesktopLinkClient::createPairingSession(std::optional<std::string> analyticsDistinctId)
{
    auto client = generatedClient_;
    Operations::desktopLink_createPairingSession::Input input{.body = {{.posthogDistinctId = analyticsDistinctId}}};
    const auto output = co_await client->desktopLink_createPairingSession(std::move(input));
    const auto& pairing = dataOf(output).pairing;
    // A qrUrl that does not parse is reported as a missing result rather than handed on.
    if (!parsesAsURL(pairing.qrUrl))
        throw DesktopLinkAPIError::missingResult();
    co_return DesktopPairing{pairing.pairingToken, pairing.qrUrl, pairing.expiresAt};
}

Task<DesktopStatusSnapshot> LiveDesktopLinkClient::getStatus()
{
    auto client = generatedClient_;
    const auto output = co_await client->desktopLink_getStatus({});
    co_return snapshotOf(dataOf(output));
}

Task<DesktopPrayerPreferences> LiveDesktopLinkClient::updateDesktopPrayerPreferences(
    Schemas::UpdateDesktopPrayerPreferencesRequest request)
{
    auto client = generatedClient_;
    Operations::desktopLink_updateDesktopPrayerPreferences::Input input{.body = {std::move(request)}};
    const auto output = co_await client->desktopLink_updateDesktopPrayerPreferences(std::move(input));
    co_return mapSalahTimePreferences(dataOf(output).preferences);
}

Task<void> LiveDesktopLinkClient::signOutDevice()
{
    auto client = generatedClient_;
    const auto output = co_await client->desktopLink_signOutDevice({.body = {JsonObject{}}});
    // The data is discarded; the call is there only to fail on a status other than 200.
    dataOf(output);
}

Task<void> LiveDesktopLinkClient::requestDownloadLink(std::string email)
{
    auto client = generatedClient_;
    Operations::desktopLink_requestDownloadLink::Input input{.body = {{.email = std::move(email)}}};
    const auto output = co_await client->desktopLink_requestDownloadLink(std::move(input));
    dataOf(output);
}

Task<PrayerNotificationCopyPayload> LiveDesktopLinkClient::getPrayerNotificationCopy()
{
    auto store = credentialStore_;
    auto transport = urlSession_;
    HttpRequest request;
    request.method = "GET";
    // The path is built from baseURL_ here because this request bypasses the generated client and
    // its middleware.
    request.url = appendingPathComponents(baseURL_, "api/trpc/desktopLink.getPrayerNotificationCopy");
    request.timeoutSeconds = 60;

    // The token is awaited before any header is set, so a failing store ends the call before
    // anything is sent.
    std::string token = co_await store->installToken();
    requireHeaderSafeToken(token);
    request.headers = {{"x-desktop-token", std::move(token)}, {"Accept", "application/json"}};
    const HttpResponse response = co_await transport->send(std::move(request));
    // Only exactly 200 is accepted; any other success code fails too.
    if (response.statusCode != 200)
        throw DesktopLinkAPIError::httpStatus(response.statusCode);
    // A missing body is handed to the decoder as an empty string.
    co_return decodeCopyEnvelope(response.body.value_or(""));
}

}  // namespace zelmor
