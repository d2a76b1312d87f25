/*
 * Feeds broken JSON to the decoders of every answer schema and to the client, and checks that each
 * input ends as either a value that survives a round trip or a typed error. everyDecoder pairs
 * each schema with a valid envelope and a decode callback built from expectValueOrTypedError. The
 * tests derive damaged bodies from that valid JSON by truncation, random byte edits, replacing or
 * removing members, and deep nesting. Any exception other than DecodingError, or a
 * DesktopLinkAPIError of kind invalidDate, escapes the callback and fails the test.
 */
#include "ApiTestSupport.h"

#include "api/Client.h"
#include "api/Operations.h"
#include "async/TaskHandle.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace zelmor;
using namespace zelmor::test;
namespace Ops = zelmor::Operations;
namespace Schemas = zelmor::Components::Schemas;

namespace {

// Decodes `body` as the envelope of Data: either a value that survives encoding and decoding again
// unchanged, or a typed decoding error. Anything else escapes and fails the test.
template <class Data>
void expectValueOrTypedError(const std::string& body)
{
    using Payload = Ops::Envelope<Data>;
    // parseJSON and decodeJSON can both throw DecodingError, so this one handler covers text that
    // is not JSON as well as well-formed JSON of the wrong shape.
    try {
        Payload value = decodeJSON<Payload>(parseJSON(body));
        EXPECT_EQ(decodeJSON<Payload>(encodeJSON(value)), value) << body;
    } catch (const DecodingError&) {
    } catch (const DesktopLinkAPIError& error) {
        // invalidDate is the only API error kind accepted; any other kind fails this expectation,
        // and exception types not caught here propagate and fail the test.
        EXPECT_EQ(error.kind, DesktopLinkAPIError::Kind::invalidDate) << body;
    }
}

// One fuzz target: a label, a valid envelope that the tests mutate, and a callback that decodes a
// body and checks how decoding ended.
struct Decoder {
    const char* name;
    Json valid;
    std::function<void(const std::string&)> decode;
};

std::vector<Decoder> everyDecoder()
{
    Json pairing = {
        {"pairing", {{"pairingToken", "pt"}, {"qrUrl", "https://x/y"}, {"expiresAt", "2025-03-01T12:34:56.789Z"}}}};
    // Each callback is instantiated for the schema that matches its envelope, so every mutation
    // starts from a body that decodes.
    return {
        {"register", envelope({{"status", "created"}, {"device", sampleDevice()}}),
         expectValueOrTypedError<Schemas::RegisterDeviceResponse>},
        {"pairing", envelope(pairing), expectValueOrTypedError<Schemas::CreatePairingSessionResponse>},
        {"linked status", envelope({{"status", sampleLinkedStatus()}}),
         expectValueOrTypedError<Schemas::GetStatusResponse>},
        {"preferences", envelope({{"preferences", samplePreferences()}}),
         expectValueOrTypedError<Schemas::UpdateDesktopPrayerPreferencesResponse>},
        {"sign out", envelope({{"status", "signed_out"}, {"device", sampleDevice()}}),
         expectValueOrTypedError<Schemas::SignOutDeviceResponse>},
        {"download link", envelope({{"status", "already_sent"}}),
         expectValueOrTypedError<Schemas::RequestDownloadLinkResponse>},
    };
}

// Records a pointer for the value itself, then recurses into object members only, so array
// elements are never visited; for {"a":{"b":1}} the list is "", "/a", "/a/b".
void collectPointers(const Json& value, const Json::json_pointer& at, std::vector<Json::json_pointer>& out)
{
    out.push_back(at);
    if (value.is_object())
        for (const auto& [key, member] : value.items())
            collectPointers(member, at / key, out);
}

// Decodes every prefix, from the empty string to the whole body, so a body of n bytes gives n+1
// decode calls per decoder.
TEST(Fuzz, TruncatedAnswersNeverCrashADecoder)
{
    for (const auto& decoder : everyDecoder()) {
        std::string body = decoder.valid.dump();
        for (std::size_t length = 0; length <= body.size(); ++length)
            decoder.decode(body.substr(0, length));
    }
}

TEST(Fuzz, MutatedBytesNeverCrashADecoder)
{
    // A fixed seed makes every run produce the same mutated bodies, so a failure can be
    // reproduced.
    std::mt19937 random(20250301);
    // JSON structural characters and the starts of literals and escapes, plus two bytes that are
    // not valid UTF-8 on their own.
    const std::string interesting = "\"{}[],:0-.eE\\/ntfu\xff\xc3";
    for (const auto& decoder : everyDecoder()) {
        std::string valid = decoder.valid.dump();
        for (int round = 0; round < 400; ++round) {
            std::string body = valid;
            // Each round makes one to four edits; an erase can empty the body, and the loop then
            // stops because random() % body.size() would divide by zero.
            int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits && !body.empty(); ++e) {
                std::size_t at = random() % body.size();
                // Four edit kinds, chosen with equal weight: overwrite one byte, erase up to eight
                // bytes, insert one interesting byte, or duplicate up to fifteen bytes starting at
                // the position.
                switch (random() % 4) {
                case 0:
                    body[at] = interesting[random() % interesting.size()];
                    break;
                case 1:
                    body.erase(at, 1 + random() % 8);
                    break;
                case 2:
                    body.insert(at, 1, interesting[random() % interesting.size()]);
                    break;
                default:
                    body.insert(at, body.substr(at, random() % 16));
                    break;
                }
            }
            decoder.decode(body);
        }
    }
}

TEST(Fuzz, EveryMemberReplacedByAnyJsonNeverCrashesADecoder)
{
    // Covers every JSON type plus numbers that no 64-bit signed integer holds (1e300 and
    // UINT64_MAX), and two strings that probe date parsing.
    const std::vector<Json> replacements = {
        nullptr, true, 0, -1, 1.5, 1e300, Json(UINT64_MAX), "", "x", "2025-03-01", "2025-03-01T12:34:56Z",
        Json::array(), Json::array({1, "a"}), Json::object(), Json{{"status", "linked"}},
    };
    for (const auto& decoder : everyDecoder()) {
        std::vector<Json::json_pointer> pointers;
        // Pointers come from the untouched document, and each replacement copies decoder.valid
        // again, so only one place differs per decode.
        collectPointers(decoder.valid, Json::json_pointer(), pointers);
        for (const auto& pointer : pointers) {
            for (const auto& replacement : replacements) {
                Json mutated = decoder.valid;
                mutated[pointer] = replacement;
                decoder.decode(mutated.dump());
            }
            // The root pointer has no parent, so removal is tried only for members.
            if (pointer.empty())
                continue;
            Json without = decoder.valid;
            // Erasing through the parent drops the member entirely, which tests the missing-key
            // path as well as the wrong-type path.
            without[pointer.parent_pointer()].erase(pointer.back());
            decoder.decode(without.dump());
        }
    }
}

// parseJSON refuses text nested past 512 levels with a DecodingError, so one decoder is enough to
// check unbalanced text, balanced text and nesting placed inside an envelope.
TEST(Fuzz, DeepNestingIsAnErrorNotAStackOverflow)
{
    std::string deep(100'000, '[');
    std::string balanced = deep + std::string(100'000, ']');
    std::string deepInside = R"({"result":{"data":)" + balanced + "}}";
    for (const auto& body : {deep, balanced, deepInside})
        everyDecoder().front().decode(body);
}

TEST(Fuzz, TheClientTurnsBrokenAnswersIntoErrorsOrValues)
{
    ManualExecutor executor;
    auto transport = std::make_shared<FakeHttpTransport>();
    Client client("https://api.zelmor.test", transport, {});
    std::string valid = envelope({{"status", sampleLinkedStatus()}}).dump();
    for (std::size_t length = 0; length <= valid.size(); length += 7) {
        // The prefixes are 0, 7, 14, and so on, so the full body is sent only when its length is a
        // multiple of seven.
        transport->response = HttpResponse{200, {}, valid.substr(0, length)};
        auto handle = spawn(executor, client.desktopLink_getStatus({}));
        executor.runUntilIdle();
        // ManualExecutor runs nothing until asked, so the handle can be done only after
        // runUntilIdle has drained the queued work.
        ASSERT_TRUE(handle.isDone());
        try {
            EXPECT_NE(handle.result().ok(), nullptr);
        } catch (const ClientError& error) {
            // A failed call must come out as a ClientError whose underlying error classify accepts
            // without throwing.
            EXPECT_NO_THROW(classify(error.underlyingError)) << valid.substr(0, length);
        }
    }
}

}  // namespace
