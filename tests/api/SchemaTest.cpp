/*
 * Exercises decoding and encoding of each request and answer schema against the sample JSON from
 * the test support. expectDecodeCases applies DecodeCase rows, each a one-place change to a valid
 * document together with the outcome that decodeFailure must report. The path is checked for every
 * failure except invalidDate. Other tests read decoded values member by member, compare the device
 * object across the answers that carry it, and check the exact bytes that writePrettyJSON writes
 * for encoded requests. The last test checks that answers encode back to the JSON they were
 * decoded from, with dates adjusted by withMilliseconds.
 */
#include "ApiTestSupport.h"

#include "api/DeviceSchemas.h"
#include "api/GetStatusResponse.h"
#include "api/PrayerPreferenceSchemas.h"
#include "api/SignOutSchemas.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace zelmor;
using namespace zelmor::test;
namespace Schemas = zelmor::Components::Schemas;

namespace {

// A valid document, changed in one place, and how decoding it must end.
struct DecodeCase {
    const char* name;
    // Edits the row's copy of the valid document in place.
    std::function<void(Json&)> change;
    Outcome outcome;
    // Expected coding path; it is ignored when the outcome is decoded or invalidDate.
    CodingPath path;
};

// T is the schema to decode; each row gets its own copy of valid, so one row's change never
// carries into the next.
template <class T>
void expectDecodeCases(const Json& valid, const std::vector<DecodeCase>& cases)
{
    for (const auto& c : cases) {
        Json document = valid;
        c.change(document);
        auto failure = decodeFailure<T>(document);
        EXPECT_EQ(failure.outcome, c.outcome) << c.name;
        // invalidDate rows carry an empty path, and their path is not compared.
        if (c.outcome != Outcome::decoded && c.outcome != Outcome::invalidDate) {
            EXPECT_EQ(failure.path, c.path) << c.name;
        }
    }
}

// An answer with the given status word and the sample device.
Json registration(const char* status)
{
    return {{"status", status}, {"device", sampleDevice()}};
}

TEST(RegisterDeviceResponse, DecodesByTheCodingRules)
{
    // Status words must match exactly, so a capital letter is dataCorrupted just like an unknown
    // word. A required key that is absent is keyNotFound and one that is null is valueNotFound.
    // hostName and the four dates are optional, so null or absent decodes but a wrong type still
    // fails. Undeclared members are ignored.
    const std::vector<DecodeCase> cases = {
        {"valid", [](Json&) {}, Outcome::decoded, {}},
        {"status created", [](Json& j) { j["status"] = "created"; }, Outcome::decoded, {}},
        {"status with a capital", [](Json& j) { j["status"] = "Updated"; }, Outcome::dataCorrupted, {"status"}},
        {"status outside the set", [](Json& j) { j["status"] = "deleted"; }, Outcome::dataCorrupted, {"status"}},
        {"status a number", [](Json& j) { j["status"] = 1; }, Outcome::typeMismatch, {"status"}},
        {"no device", [](Json& j) { j.erase("device"); }, Outcome::keyNotFound, {"device"}},
        {"device an array", [](Json& j) { j["device"] = Json::array(); }, Outcome::typeMismatch, {"device"}},
        {"platform in capitals", [](Json& j) { j["device"]["platform"] = "macOS"; }, Outcome::dataCorrupted,
         {"device", "platform"}},
        {"no platform", [](Json& j) { j["device"].erase("platform"); }, Outcome::keyNotFound, {"device", "platform"}},
        {"no localizedName", [](Json& j) { j["device"].erase("localizedName"); }, Outcome::keyNotFound,
         {"device", "localizedName"}},
        {"id null", [](Json& j) { j["device"]["id"] = nullptr; }, Outcome::valueNotFound, {"device", "id"}},
        {"id a number", [](Json& j) { j["device"]["id"] = 7; }, Outcome::typeMismatch, {"device", "id"}},
        {"hostName null", [](Json& j) { j["device"]["hostName"] = nullptr; }, Outcome::decoded, {}},
        {"hostName a number", [](Json& j) { j["device"]["hostName"] = 7; }, Outcome::typeMismatch,
         {"device", "hostName"}},
        {"undeclared member", [](Json& j) { j["device"]["colour"] = {1, 2}; }, Outcome::decoded, {}},
        {"pairedAt unreadable", [](Json& j) { j["device"]["pairedAt"] = "yesterday"; }, Outcome::invalidDate, {}},
        {"pairedAt a number", [](Json& j) { j["device"]["pairedAt"] = 1740832496; }, Outcome::typeMismatch,
         {"device", "pairedAt"}},
        {"optional dates all gone",
         [](Json& j) {
             // Removing all four date members at once shows that each of them is optional.
             for (auto key : {"pairedAt", "lastSeenAt", "createdAt", "updatedAt"})
                 j["device"].erase(key);
         },
         Outcome::decoded, {}},
    };
    // Every row starts from an answer whose status is updated.
    expectDecodeCases<Schemas::RegisterDeviceResponse>(registration("updated"), cases);
}

TEST(RegisterDeviceResponse, KeepsEveryMemberOfTheDevice)
{
    auto response = decodeJSON<Schemas::RegisterDeviceResponse>(registration("updated"));
    EXPECT_EQ(response.status, Schemas::RegisterDeviceResponse::statusPayload::updated);
    const auto& device = response.device;
    EXPECT_EQ(device.id, "device-1");
    EXPECT_EQ(device.displayName, "Studio");
    EXPECT_EQ(device.hostName, "studio.local");
    EXPECT_EQ(device.localizedName, "Amal");
    EXPECT_EQ(device.osVersion, "Debian 12");
    EXPECT_EQ(device.appVersion, "1.0.0");
    EXPECT_EQ(device.appBuild, "42");
    // pairedAt has a fraction and is compared within 1e-6, while lastSeenAt is compared exactly.
    EXPECT_NEAR(*device.pairedAt, 1'740'832'496.789, 1e-6);
    EXPECT_EQ(device.lastSeenAt, 1'740'832'496.0);

    Json withNullHost = registration("created");
    withNullHost["device"]["hostName"] = nullptr;
    EXPECT_EQ(decodeJSON<Schemas::RegisterDeviceResponse>(withNullHost).device.hostName, std::nullopt);
}

TEST(DeviceObject, TheSameJsonDecodesAlikeInEveryAnswer)
{
    // The device from every answer that carries one, including both status cases, must compare
    // equal, so all of them decode the same JSON to the same values.
    auto registered = decodeJSON<Schemas::RegisterDeviceResponse>(registration("created")).device;
    auto signedOut =
        decodeJSON<Schemas::SignOutDeviceResponse>(Json{{"status", "signed_out"}, {"device", sampleDevice()}});
    auto unlinked = decodeJSON<Schemas::GetStatusResponse>(
        Json{{"status", {{"status", "unlinked"}, {"device", sampleDevice()}}}});
    auto linked = decodeJSON<Schemas::GetStatusResponse>(Json{{"status", sampleLinkedStatus()}});
    EXPECT_EQ(signedOut.device, registered);
    EXPECT_EQ(unlinked.status.case1()->device, registered);
    EXPECT_EQ(linked.status.case2()->device, registered);
}

TEST(CreatePairingSessionResponse, DecodesByTheCodingRules)
{
    Json valid = {{"pairing",
                   {{"pairingToken", "pt-1"}, {"qrUrl", "https://zelmor.example/pair/pt-1"},
                    {"expiresAt", "2025-03-01T12:44:56.000Z"}}}};
    // qrUrl is a plain string with no URL check, and expiresAt needs a full timestamp, so a bare
    // date is invalidDate. An absent expiresAt and a null one are told apart as keyNotFound and
    // valueNotFound.
    const std::vector<DecodeCase> cases = {
        {"valid", [](Json&) {}, Outcome::decoded, {}},
        {"qrUrl not a URL", [](Json& j) { j["pairing"]["qrUrl"] = "not a url"; }, Outcome::decoded, {}},
        {"no expiresAt", [](Json& j) { j["pairing"].erase("expiresAt"); }, Outcome::keyNotFound,
         {"pairing", "expiresAt"}},
        {"expiresAt a bare date", [](Json& j) { j["pairing"]["expiresAt"] = "2025-03-01"; }, Outcome::invalidDate, {}},
        {"expiresAt null", [](Json& j) { j["pairing"]["expiresAt"] = nullptr; }, Outcome::valueNotFound,
         {"pairing", "expiresAt"}},
        {"no pairingToken", [](Json& j) { j["pairing"].erase("pairingToken"); }, Outcome::keyNotFound,
         {"pairing", "pairingToken"}},
        {"pairing null", [](Json& j) { j["pairing"] = nullptr; }, Outcome::valueNotFound, {"pairing"}},
    };
    expectDecodeCases<Schemas::CreatePairingSessionResponse>(valid, cases);

    auto pairing = decodeJSON<Schemas::CreatePairingSessionResponse>(valid).pairing;
    EXPECT_EQ(pairing.pairingToken, "pt-1");
    EXPECT_EQ(pairing.qrUrl, "https://zelmor.example/pair/pt-1");
    EXPECT_EQ(pairing.expiresAt, 1'740'833'096.0);
}

TEST(PreferencesObject, DecodesByTheCodingRules)
{
    // calculationMethod and madhab need an exact word, so an empty string fails them.
    // highLatitudeRule has an empty case and is optional, so an empty or absent rule decodes,
    // while the lower-camel spelling fails. Each required member is keyNotFound when erased, and
    // use24HourClock takes only booleans. The adjustments object may be empty and ignores
    // undeclared keys such as sunrise, but each adjustment present must be a whole number.
    const std::vector<DecodeCase> cases = {
        {"valid", [](Json&) {}, Outcome::decoded, {}},
        {"Jafari", [](Json& j) { j["preferences"]["calculationMethod"] = "Jafari"; }, Outcome::decoded, {}},
        {"jafari in lower case", [](Json& j) { j["preferences"]["calculationMethod"] = "jafari"; },
         Outcome::dataCorrupted, {"preferences", "calculationMethod"}},
        {"empty method", [](Json& j) { j["preferences"]["calculationMethod"] = ""; }, Outcome::dataCorrupted,
         {"preferences", "calculationMethod"}},
        {"empty madhab", [](Json& j) { j["preferences"]["madhab"] = ""; }, Outcome::dataCorrupted,
         {"preferences", "madhab"}},
        {"empty high-latitude rule", [](Json& j) { j["preferences"]["highLatitudeRule"] = ""; }, Outcome::decoded, {}},
        {"no high-latitude rule", [](Json& j) { j["preferences"].erase("highLatitudeRule"); }, Outcome::decoded, {}},
        {"the local raw value", [](Json& j) { j["preferences"]["highLatitudeRule"] = "middleOfTheNight"; },
         Outcome::dataCorrupted, {"preferences", "highLatitudeRule"}},
        {"shafaq outside", [](Json& j) { j["preferences"]["shafaq"] = "Red"; }, Outcome::dataCorrupted,
         {"preferences", "shafaq"}},
        {"polar outside", [](Json& j) { j["preferences"]["polarCircleResolution"] = "aqrabBalad"; },
         Outcome::dataCorrupted, {"preferences", "polarCircleResolution"}},
        {"no polar resolution", [](Json& j) { j["preferences"].erase("polarCircleResolution"); },
         Outcome::keyNotFound, {"preferences", "polarCircleResolution"}},
        {"no hasCustomizedPreferences", [](Json& j) { j["preferences"].erase("hasCustomizedPreferences"); },
         Outcome::keyNotFound, {"preferences", "hasCustomizedPreferences"}},
        {"no userId", [](Json& j) { j["preferences"].erase("userId"); }, Outcome::keyNotFound,
         {"preferences", "userId"}},
        {"no updatedAt", [](Json& j) { j["preferences"].erase("updatedAt"); }, Outcome::keyNotFound,
         {"preferences", "updatedAt"}},
        {"use24HourClock a string", [](Json& j) { j["preferences"]["use24HourClock"] = "true"; },
         Outcome::typeMismatch, {"preferences", "use24HourClock"}},
        {"use24HourClock a number", [](Json& j) { j["preferences"]["use24HourClock"] = 1; }, Outcome::typeMismatch,
         {"preferences", "use24HourClock"}},
        {"adjustments empty", [](Json& j) { j["preferences"]["adjustments"] = Json::object(); }, Outcome::decoded, {}},
        {"adjustments with sunrise", [](Json& j) { j["preferences"]["adjustments"]["sunrise"] = 4; }, Outcome::decoded,
         {}},
        {"adjustment not whole", [](Json& j) { j["preferences"]["adjustments"]["asr"] = 1.5; }, Outcome::dataCorrupted,
         {"preferences", "adjustments", "asr"}},
        {"no adjustments", [](Json& j) { j["preferences"].erase("adjustments"); }, Outcome::keyNotFound,
         {"preferences", "adjustments"}},
    };
    // Every row starts from a preferences answer built on the sample preferences.
    expectDecodeCases<Schemas::UpdateDesktopPrayerPreferencesResponse>(Json{{"preferences", samplePreferences()}},
                                                                       cases);
}

TEST(PreferencesObject, TellsAnEmptyRuleFromAnAbsentOne)
{
    using Rule = Schemas::UpdateDesktopPrayerPreferencesRequest::highLatitudeRulePayload;
    // Sets highLatitudeRule to the given JSON, or removes it when given nullopt, and returns the
    // decoded rule.
    auto ruleOf = [](std::optional<Json> rule) {
        Json preferences = samplePreferences();
        if (rule)
            preferences["highLatitudeRule"] = *rule;
        else
            preferences.erase("highLatitudeRule");
        return decodeJSON<Schemas::UpdateDesktopPrayerPreferencesResponse::preferencesPayload>(preferences)
            .highLatitudeRule;
    };
    // Only the empty string keeps the _empty case; null and absence both read as nullopt.
    EXPECT_EQ(ruleOf(""), Rule::_empty);
    EXPECT_EQ(ruleOf(nullptr), std::nullopt);
    EXPECT_EQ(ruleOf(std::nullopt), std::nullopt);
    EXPECT_EQ(ruleOf("TwilightAngle"), Rule::TwilightAngle);

    // An adjustments object that holds only an undeclared key decodes equal to a
    // default-constructed adjustmentsPayload.
    Json preferences = samplePreferences();
    preferences["adjustments"] = {{"sunrise", 9}};
    auto adjustments =
        decodeJSON<Schemas::UpdateDesktopPrayerPreferencesResponse::preferencesPayload>(preferences).adjustments;
    EXPECT_EQ(adjustments, Schemas::UpdateDesktopPrayerPreferencesRequest::adjustmentsPayload{});
}

TEST(SignOutAndDownloadLink, DecodeByTheCodingRules)
{
    // Sign-out wraps the same device object, so a device error surfaces under the device path; the
    // download-link answer has only its status word.
    expectDecodeCases<Schemas::SignOutDeviceResponse>(
        Json{{"status", "signed_out"}, {"device", sampleDevice()}},
        {
            {"valid", [](Json&) {}, Outcome::decoded, {}},
            {"no device", [](Json& j) { j.erase("device"); }, Outcome::keyNotFound, {"device"}},
            {"status outside", [](Json& j) { j["status"] = "signedOut"; }, Outcome::dataCorrupted, {"status"}},
            {"device rejected", [](Json& j) { j["device"]["platform"] = "linux"; }, Outcome::dataCorrupted,
             {"device", "platform"}},
        });
    expectDecodeCases<Schemas::RequestDownloadLinkResponse>(
        Json{{"status", "already_sent"}},
        {
            {"valid", [](Json&) {}, Outcome::decoded, {}},
            {"no status", [](Json& j) { j.erase("status"); }, Outcome::keyNotFound, {"status"}},
            {"status outside", [](Json& j) { j["status"] = "Sent"; }, Outcome::dataCorrupted, {"status"}},
        });
    EXPECT_EQ(decodeJSON<Schemas::RequestDownloadLinkResponse>(Json{{"status", "already_sent"}}).status,
              Schemas::RequestDownloadLinkResponse::statusPayload::already_sent);
}

// A JSON value from encodeJSON and the exact bytes writePrettyJSON must write for it.
struct EncodeCase {
    const char* name;
    Json encoded;
    std::string bytes;
};

TEST(RequestSchemas, EncodePresentMembersOnlyNeverNull)
{
    using Preferences = Schemas::UpdateDesktopPrayerPreferencesRequest;
    // Designated initializers set only the named members; any member left out stays unset and must
    // not appear in the output.
    Schemas::RegisterDeviceRequest full{.displayName = "Studio",
                                        .hostName = "studio",
                                        .localizedName = "Amal",
                                        .platform = Schemas::RegisterDeviceRequest::platformPayload::macos,
                                        .osVersion = "Debian 12",
                                        .appVersion = "1.0",
                                        .appBuild = "7"};
    // Uses the empty highLatitudeRule case to show that it is written as "" rather than dropped.
    Preferences everything{.calculationMethod = Preferences::calculationMethodPayload::Jafari,
                           .madhab = Preferences::madhabPayload::Hanafi,
                           .highLatitudeRule = Preferences::highLatitudeRulePayload::_empty,
                           .polarCircleResolution = Preferences::polarCircleResolutionPayload::AqrabYaum,
                           .shafaq = Preferences::shafaqPayload::Abyad,
                           .use24HourClock = true,
                           .adjustments = Preferences::adjustmentsPayload{.dhuhr = -2, .isha = 10}};
    // Only members that are present are written, and never as null. An empty request gives {}, an
    // empty string is kept, and an empty adjustments object is written as {} while absent
    // adjustments are left out. Keys come out sorted, and slash escaping and UTF-8 replacement
    // apply to request strings too.
    const std::vector<EncodeCase> cases = {
        {"registration with the display name only", encodeJSON(Schemas::RegisterDeviceRequest{.displayName = "Studio"}),
         "{\n  \"displayName\" : \"Studio\"\n}"},
        {"full registration", encodeJSON(full),
         "{\n  \"appBuild\" : \"7\",\n  \"appVersion\" : \"1.0\",\n  \"displayName\" : \"Studio\",\n"
         "  \"hostName\" : \"studio\",\n  \"localizedName\" : \"Amal\",\n  \"osVersion\" : \"Debian 12\",\n"
         "  \"platform\" : \"macos\"\n}"},
        {"pairing without an id", encodeJSON(Schemas::CreatePairingSessionRequest{}), "{}"},
        {"pairing with an empty id", encodeJSON(Schemas::CreatePairingSessionRequest{.posthogDistinctId = ""}),
         "{\n  \"posthogDistinctId\" : \"\"\n}"},
        {"nothing to update", encodeJSON(Preferences{}), "{}"},
        {"only the clock", encodeJSON(Preferences{.use24HourClock = false}), "{\n  \"use24HourClock\" : false\n}"},
        {"only fajr", encodeJSON(Preferences{.adjustments = Preferences::adjustmentsPayload{.fajr = 2}}),
         "{\n  \"adjustments\" : {\n    \"fajr\" : 2\n  }\n}"},
        {"empty adjustments", encodeJSON(Preferences{.adjustments = Preferences::adjustmentsPayload{}}),
         "{\n  \"adjustments\" : {}\n}"},
        {"every preference", encodeJSON(everything),
         "{\n  \"adjustments\" : {\n    \"dhuhr\" : -2,\n    \"isha\" : 10\n  },\n"
         "  \"calculationMethod\" : \"Jafari\",\n  \"highLatitudeRule\" : \"\",\n  \"madhab\" : \"Hanafi\",\n"
         "  \"polarCircleResolution\" : \"AqrabYaum\",\n  \"shafaq\" : \"Abyad\",\n  \"use24HourClock\" : true\n}"},
        {"empty address", encodeJSON(Schemas::RequestDownloadLinkRequest{.email = ""}), "{\n  \"email\" : \"\"\n}"},
        {"address with a slash", encodeJSON(Schemas::RequestDownloadLinkRequest{.email = "a/b@example.com"}),
         "{\n  \"email\" : \"a\\/b@example.com\"\n}"},
        {"host name that is not UTF-8", encodeJSON(Schemas::RegisterDeviceRequest{.displayName = "Caf\xE9"}),
         "{\n  \"displayName\" : \"Caf\xEF\xBF\xBD\"\n}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writePrettyJSON(c.encoded), c.bytes) << c.name;
}

// Dates read without a fraction are written back with one.
Json withMilliseconds(const Json& answer)
{
    // Flattening gives one entry per leaf, keyed by JSON pointer, so the rewrite reaches dates at
    // any depth; only leaves equal to the sample timestamp without a fraction get .000 added.
    Json flat = answer.flatten();
    for (auto& [pointer, value] : flat.items())
        if (value == "2025-03-01T12:34:56Z")
            value = "2025-03-01T12:34:56.000Z";
    return flat.unflatten();
}

TEST(AnswerSchemas, EncodeWhatTheyDecode)
{
    Json registered = registration("created");
    Json signedOut = {{"status", "signed_out"}, {"device", sampleDevice()}};
    Json preferences = {{"preferences", samplePreferences()}};
    Json linked = {{"status", sampleLinkedStatus()}};
    // Decoding and then encoding must give back the input, except that a timestamp without a
    // fraction comes back with .000 added.
    EXPECT_EQ(encodeJSON(decodeJSON<Schemas::RegisterDeviceResponse>(registered)), withMilliseconds(registered));
    EXPECT_EQ(encodeJSON(decodeJSON<Schemas::SignOutDeviceResponse>(signedOut)), withMilliseconds(signedOut));
    // The preferences answer is compared to its input with no date rewriting.
    EXPECT_EQ(encodeJSON(decodeJSON<Schemas::UpdateDesktopPrayerPreferencesResponse>(preferences)), preferences);
    EXPECT_EQ(encodeJSON(decodeJSON<Schemas::GetStatusResponse>(linked)), withMilliseconds(linked));
}

}  // namespace
