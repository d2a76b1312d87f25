/*
 * Pins down the JSON layer beneath the schemas. It covers the exact byte layout of writePrettyJSON
 * and its nesting bound, the depth bound of parseJSON and the error kind it gives for text that is
 * not JSON, and the raw strings of each value set with their exact-match parsing. It also covers
 * which numbers an integer member accepts and that members are read in declaration order. Most
 * tests run a table of rows and stream each row's name or input into the failure message.
 */
#include "ApiTestSupport.h"

#include "api/GetStatusResponse.h"
#include "api/JsonCodec.h"
#include "api/PrayerPreferenceSchemas.h"
#include "api/SignOutSchemas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelmor;
using namespace zelmor::test;
namespace Schemas = zelmor::Components::Schemas;

namespace {

// A value to write and the exact bytes writePrettyJSON must produce for it.
struct WriteCase {
    const char* name;
    Json value;
    std::string bytes;
};

TEST(WritePrettyJSON, WritesTheLayoutTheServerKnows)
{
    const std::vector<WriteCase> cases = {
        {"empty object", Json::object(), "{}"},
        {"empty array", Json::array(), "[]"},
        {"sorted keys, space colon space", {{"b", 1}, {"a", true}}, "{\n  \"a\" : true,\n  \"b\" : 1\n}"},
        {"nested containers",
         {{"o", {{"k", Json::array()}}}, {"l", {1, Json::object()}}},
         "{\n  \"l\" : [\n    1,\n    {}\n  ],\n  \"o\" : {\n    \"k\" : []\n  }\n}"},
        {"slashes escaped", {{"url", "https://x/y"}}, "{\n  \"url\" : \"https:\\/\\/x\\/y\"\n}"},
        {"escapes", Json("tab\t quote\" backslash\\ bell\x07"), "\"tab\\t quote\\\" backslash\\\\ bell\\u0007\""},
        {"UTF-8 as it is", Json("Zelmör ٱلله"), "\"Zelmör ٱلله\""},
        {"malformed UTF-8 replaced", Json("Caf\xE9 \xFF"), "\"Caf\xEF\xBF\xBD \xEF\xBF\xBD\""},
        {"malformed UTF-8 in a key", {{"k\xC3", 1}}, "{\n  \"k\xEF\xBF\xBD\" : 1\n}"},
        {"64-bit integers", {{"max", INT64_MAX}, {"min", INT64_MIN}},
         "{\n  \"max\" : 9223372036854775807,\n  \"min\" : -9223372036854775808\n}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writePrettyJSON(c.value), c.bytes) << c.name;
}

TEST(WritePrettyJSON, RefusesNestingBeyondItsBoundInsteadOfOverflowingTheStack)
{
    // Built here: the parser refuses such a text.
    auto nested = [](int depth) {
        Json outermost = Json::array();
        Json* innermost = &outermost;
        // Each step appends an empty array to the innermost one and moves into it through the
        // reference that emplace_back returns, so depth n gives n nested arrays.
        for (int level = 1; level < depth; ++level)
            innermost = &innermost->emplace_back(Json::array());
        return outermost;
    };
    // 512 levels is the deepest accepted; one level more throws std::invalid_argument instead of
    // recursing further.
    EXPECT_NO_THROW(writePrettyJSON(nested(512)));
    EXPECT_THROW(writePrettyJSON(nested(513)), std::invalid_argument);
    EXPECT_THROW(writePrettyJSON(nested(100'000)), std::invalid_argument);
}

// The tree of a deeply nested answer takes many times the memory of its text.
TEST(ParseJSON, TextNestedDeeperThanTheBoundIsRefusedBeforeItsTreeIsBuilt)
{
    // Depth n gives n opening brackets followed by n closing ones, so nested(512) is 1024 bytes.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(parseJSON(nested(512)));
    // One level past the bound and a million levels both fail with dataCorrupted, and the message
    // names the 512-level bound.
    for (const int depth : {513, 1'000'000}) {
        try {
            parseJSON(nested(depth));
            ADD_FAILURE() << depth;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind, DecodingError::Kind::dataCorrupted);
            EXPECT_NE(std::string(error.what()).find("nests deeper than 512 levels"), std::string::npos) << error.what();
        }
    }
}

TEST(ParseJSON, TextThatIsNotJsonIsCorruptedData)
{
    // The texts are empty text, a bare word, a truncated object, single quotes, a trailing comma,
    // an invalid byte inside a string, two top-level values and a comment. The parser must reject
    // each one as dataCorrupted.
    for (const char* text : {"", "not json", "{\"a\":", "{'a':1}", "[1,]", "\"\xFF\"", "{} {}", "/* c */ {}"}) {
        try {
            parseJSON(text);
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind, DecodingError::Kind::dataCorrupted) << text;
        }
    }
}

// Every value set: its raw strings in declaration order, each parsing back to its own value.
template <ValueSet E>
void expectValueSet(std::vector<std::string_view> raws)
{
    // allCases lists the cases in declaration order; requiring the same count as raws ensures no
    // case goes unchecked.
    auto cases = allCases<E>();
    ASSERT_EQ(cases.size(), raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) {
        // Checks both directions: each case writes its raw string, and that string parses back to
        // the same case.
        EXPECT_EQ(rawValue(cases[i]), raws[i]);
        EXPECT_EQ(parseRawValue<E>(raws[i]), cases[i]);
    }
}

TEST(ValueSets, ListTheirRawStringsInOrder)
{
    using Request = Schemas::UpdateDesktopPrayerPreferencesRequest;
    using Case2 = Schemas::GetStatusResponse::statusPayload::Case2Payload;
    expectValueSet<Request::calculationMethodPayload>({"MuslimWorldLeague", "Egyptian", "Karachi", "UmmAlQura", "Dubai",
                                                       "MoonsightingCommittee", "NorthAmerica", "Kuwait", "Qatar",
                                                       "Singapore", "Tehran", "Jafari", "Turkey"});
    expectValueSet<Request::madhabPayload>({"Shafi", "Hanafi"});
    // highLatitudeRule has an empty raw string as a real case, named _empty.
    expectValueSet<Request::highLatitudeRulePayload>({"MiddleOfTheNight", "SeventhOfTheNight", "TwilightAngle", ""});
    expectValueSet<Request::polarCircleResolutionPayload>({"AqrabBalad", "AqrabYaum", "Unresolved"});
    expectValueSet<Request::shafaqPayload>({"General", "Ahmer", "Abyad"});
    expectValueSet<Schemas::RegisterDeviceRequest::platformPayload>({"macos"});
    expectValueSet<Schemas::RegisterDeviceResponse::statusPayload>({"created", "updated"});
    expectValueSet<Schemas::GetStatusResponse::statusPayload::Case1Payload::statusPayload>({"unlinked"});
    expectValueSet<Case2::statusPayload>({"linked"});
    expectValueSet<Case2::identityActionPayload>({"reset_then_identify"});
    expectValueSet<Schemas::SignOutDeviceResponse::statusPayload>({"signed_out"});
    expectValueSet<Schemas::RequestDownloadLinkResponse::statusPayload>({"sent", "already_sent"});
}

TEST(ValueSets, ParseOnlyExactStrings)
{
    using Request = Schemas::UpdateDesktopPrayerPreferencesRequest;
    // Matching is exact, so an empty string, a different letter case or a trailing space gives
    // nullopt; "" parses only in a set that has an empty case.
    EXPECT_EQ(parseRawValue<Request::calculationMethodPayload>(""), std::nullopt);
    EXPECT_EQ(parseRawValue<Request::calculationMethodPayload>("jafari"), std::nullopt);
    EXPECT_EQ(parseRawValue<Request::calculationMethodPayload>("Jafari "), std::nullopt);
    EXPECT_EQ(parseRawValue<Request::highLatitudeRulePayload>(""), Request::highLatitudeRulePayload::_empty);
    EXPECT_EQ(parseRawValue<Request::highLatitudeRulePayload>("middleOfTheNight"), std::nullopt);
    EXPECT_EQ(parseRawValue<Request::madhabPayload>(""), std::nullopt);
}

// value is checked only when outcome is decoded.
struct IntegerCase {
    const char* json;
    Outcome outcome;
    std::int64_t value;
};

TEST(JsonCodec, IntegersAreWholeAnd64Bit)
{
    using Adjustments = Schemas::UpdateDesktopPrayerPreferencesRequest::adjustmentsPayload;
    // A number decodes when it is whole and fits int64, even when written with a zero fraction or
    // an exponent; 2.5 and out-of-range values are dataCorrupted, and non-numbers are
    // typeMismatch. With a fraction, magnitudes up to 9007199254740991 (2^53 - 1) decode and 2^53
    // and above fail, yet 9007199254740993 written without a fraction decodes exactly.
    const IntegerCase cases[] = {
        {"0", Outcome::decoded, 0},
        {"-15", Outcome::decoded, -15},
        {"9223372036854775807", Outcome::decoded, INT64_MAX},
        {"-9223372036854775808", Outcome::decoded, INT64_MIN},
        {"5.0", Outcome::decoded, 5},
        {"1e2", Outcome::decoded, 100},
        {"9223372036854775808", Outcome::dataCorrupted, 0},
        {"18446744073709551615", Outcome::dataCorrupted, 0},
        {"-9223372036854775809", Outcome::dataCorrupted, 0},
        {"2.5", Outcome::dataCorrupted, 0},
        {"1e300", Outcome::dataCorrupted, 0},
        {"9007199254740991.0", Outcome::decoded, 9'007'199'254'740'991},
        {"-9007199254740991.0", Outcome::decoded, -9'007'199'254'740'991},
        {"9007199254740992.0", Outcome::dataCorrupted, 0},
        {"9007199254740993.0", Outcome::dataCorrupted, 0},
        {"-9007199254740993.0", Outcome::dataCorrupted, 0},
        {"9007199254740993", Outcome::decoded, 9'007'199'254'740'993},
        {"\"2\"", Outcome::typeMismatch, 0},
        {"true", Outcome::typeMismatch, 0},
        {"[]", Outcome::typeMismatch, 0},
    };
    for (const auto& c : cases) {
        // Each row becomes a one-member object, so only the fajr adjustment is decoded.
        Json document = Json::parse(std::string("{\"fajr\":") + c.json + "}");
        auto failure = decodeFailure<Adjustments>(document);
        EXPECT_EQ(failure.outcome, c.outcome) << c.json;
        // decodeFailure reports decoded on success, and only then is the value compared; any
        // failure must sit at the path fajr.
        if (c.outcome == Outcome::decoded)
            EXPECT_EQ(decodeJSON<Adjustments>(document).fajr, c.value) << c.json;
        else
            EXPECT_EQ(failure.path, CodingPath{"fajr"}) << c.json;
    }
}

TEST(JsonCodec, MembersAreReadInDeclarationOrderWhateverTheirOrderOnTheWire)
{
    // Both `id` and `platform` are wrong; `id` comes first in the device object.
    Json device = Json::parse(R"({"platform": "windows", "displayName": "x", "localizedName": "y"})");
    // id is missing and platform is wrong, and the reported failure is id's, so decoding stops at
    // the first declared member that fails, whatever order the text uses.
    auto failure = decodeFailure<Schemas::RegisterDeviceResponse::devicePayload>(device);
    EXPECT_EQ(failure.outcome, Outcome::keyNotFound);
    EXPECT_EQ(failure.path, CodingPath{"id"});

    // Once id is present, the next failure is platform, whose value lies outside its set.
    device["id"] = "device-1";
    failure = decodeFailure<Schemas::RegisterDeviceResponse::devicePayload>(device);
    EXPECT_EQ(failure.outcome, Outcome::dataCorrupted);
    EXPECT_EQ(failure.path, CodingPath{"platform"});
}

}  // namespace
