/*
 * Tests how a prayer notification copy document is decoded from JSON or JSON text into
 * `PrayerNotificationCopyPayload`, encoded back to bytes, and compared. Most tests start from the
 * full sample built by `document()`. Parameterized tests apply a single named change to a fresh
 * copy of that sample and expect the decoder to either accept it or throw
 * `PrayerNotificationCopyDecodingError`. Further tests cover text that is not JSON, the
 * nesting-depth limit, the member path named in error messages, compact encoding in field order,
 * rejection of text that is not UTF-8, and Unicode-aware equality.
 */
#include "core/PrayerNotificationCopyPayload.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace zelmor {
namespace {

using Json = nlohmann::json;

// Per-prayer text lists shared by both sections of the sample, covering all seven keys the decoder
// requires.
Json byPrayer()
{
    // Sunrise and Asr are empty lists, while Maghrib holds one empty string; the tests treat these
    // as two different values.
    return Json{{"Fajr", {"f"}}, {"Sunrise", Json::array()}, {"Dhuhr", {"d1", "d2"}}, {"Asr", Json::array()},
                {"Maghrib", {""}},  {"Isha", {"i"}},            {"jumuah", {"j"}}};
}

Json document()
{
    // Holds all four top-level members. Rollout asks for one in 4, and the before15 section has an
    // empty common list, so decoding is checked on both populated and empty lists.
    return Json{
        {"version", "2025-03-a"},
        {"rollout", {{"includeOneIn", 4}}},
        {"start", {{"common", {"s1", "s2"}}, {"byPrayer", byPrayer()}}},
        {"before15", {{"common", Json::array()}, {"byPrayer", byPrayer()}}},
    };
}

TEST(PrayerNotificationCopyPayloadTest, ReadsEveryMember)
{
    const PrayerNotificationCopyPayload copy = decodePrayerNotificationCopyPayload(document());
    EXPECT_EQ(copy.version, "2025-03-a");
    ASSERT_TRUE(copy.rollout);
    EXPECT_EQ(copy.rollout->includeOneIn, 4);
    EXPECT_EQ(copy.start.common, (PrayerNotificationCopyTexts{"s1", "s2"}));
    // Checks that an empty JSON array decodes to an empty list instead of being rejected.
    EXPECT_TRUE(copy.before15.common.empty());
    const PrayerNotificationCopyByPrayerPayload& texts = copy.start.byPrayer;
    EXPECT_EQ(texts.Fajr, PrayerNotificationCopyTexts{"f"});
    EXPECT_TRUE(texts.Sunrise.empty());
    EXPECT_EQ(texts.Dhuhr, (PrayerNotificationCopyTexts{"d1", "d2"}));
    EXPECT_TRUE(texts.Asr.empty());
    EXPECT_EQ(texts.Maghrib, PrayerNotificationCopyTexts{""});
    EXPECT_EQ(texts.Isha, PrayerNotificationCopyTexts{"i"});
    EXPECT_EQ(texts.jumuah, PrayerNotificationCopyTexts{"j"});
}

// A named edit to the sample document. The name becomes both the gtest test suffix and the printed
// parameter.
struct Variant {
    const char* name;
    std::function<void(Json&)> change;

    friend void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }
};

class AcceptedDocumentTest : public testing::TestWithParam<Variant> {};

TEST_P(AcceptedDocumentTest, Reads)
{
    Json json = document();
    // Each run changes its own copy from `document()`, so one variant cannot affect another.
    GetParam().change(json);
    EXPECT_NO_THROW(decodePrayerNotificationCopyPayload(json));
}

// Accepted variants show the rules: rollout may be absent, null or empty; includeOneIn may be
// null, negative or a whole-valued float; unknown members are ignored; empty strings and empty
// lists are allowed.
INSTANTIATE_TEST_SUITE_P(
    PrayerNotificationCopyPayloadTest, AcceptedDocumentTest,
    testing::Values(Variant{"noRollout", [](Json& j) { j.erase("rollout"); }},
                    Variant{"nullRollout", [](Json& j) { j["rollout"] = nullptr; }},
                    Variant{"emptyRollout", [](Json& j) { j["rollout"] = Json::object(); }},
                    Variant{"nullIncludeOneIn", [](Json& j) { j["rollout"]["includeOneIn"] = nullptr; }},
                    Variant{"negativeIncludeOneIn", [](Json& j) { j["rollout"]["includeOneIn"] = -3; }},
                    Variant{"wholeFloatIncludeOneIn", [](Json& j) { j["rollout"]["includeOneIn"] = 3.0; }},
                    Variant{"unknownMembers",
                            [](Json& j) {
                                j["extra"] = {1, 2};
                                // An unknown key inside byPrayer is ignored even when its value is
                                // a number.
                                j["start"]["byPrayer"]["Tahajjud"] = 5;
                            }},
                    Variant{"emptyVersionAndLists",
                            [](Json& j) {
                                j["version"] = "";
                                j["start"]["common"] = Json::array();
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

class RejectedDocumentTest : public testing::TestWithParam<Variant> {};

TEST_P(RejectedDocumentTest, IsUnreadableAsAWhole)
{
    Json json = document();
    GetParam().change(json);
    // The decoder is checked twice, once on the JSON value and once on its serialized text, and
    // both must fail with the same error type.
    EXPECT_THROW(decodePrayerNotificationCopyPayload(json), PrayerNotificationCopyDecodingError);
    EXPECT_THROW(decodePrayerNotificationCopyPayload(json.dump()), PrayerNotificationCopyDecodingError);
}

// Rejected variants show that required members must be present and non-null, every text must be a
// string, and includeOneIn must be an integer that fits.
INSTANTIATE_TEST_SUITE_P(
    PrayerNotificationCopyPayloadTest, RejectedDocumentTest,
    testing::Values(Variant{"notAnObject", [](Json& j) { j = Json::array({j}); }},
                    Variant{"noVersion", [](Json& j) { j.erase("version"); }},
                    Variant{"nullVersion", [](Json& j) { j["version"] = nullptr; }},
                    Variant{"numericVersion", [](Json& j) { j["version"] = 3; }},
                    Variant{"versionWithOtherCase", [](Json& j) {
                                // Member names are matched case-sensitively, so "Version" does not
                                // count as "version".
                                j["Version"] = j["version"];
                                j.erase("version");
                            }},
                    Variant{"rolloutArray", [](Json& j) { j["rollout"] = Json::array(); }},
                    Variant{"textIncludeOneIn", [](Json& j) { j["rollout"]["includeOneIn"] = "3"; }},
                    Variant{"fractionalIncludeOneIn", [](Json& j) { j["rollout"]["includeOneIn"] = 2.5; }},
                    Variant{"booleanIncludeOneIn", [](Json& j) { j["rollout"]["includeOneIn"] = true; }},
                    Variant{"hugeIncludeOneIn",
                            [](Json& j) { j["rollout"]["includeOneIn"] = std::uint64_t{1} << 63; }},
                    Variant{"noStart", [](Json& j) { j.erase("start"); }},
                    Variant{"nullBefore15", [](Json& j) { j["before15"] = nullptr; }},
                    Variant{"noCommon", [](Json& j) { j["before15"].erase("common"); }},
                    Variant{"commonNotAList", [](Json& j) { j["start"]["common"] = "s1"; }},
                    Variant{"numberAmongTexts", [](Json& j) { j["start"]["common"].push_back(7); }},
                    Variant{"nullAmongTexts", [](Json& j) { j["before15"]["byPrayer"]["Isha"].push_back(nullptr); }},
                    Variant{"noByPrayer", [](Json& j) { j["start"].erase("byPrayer"); }},
                    Variant{"noJumuah", [](Json& j) { j["before15"]["byPrayer"].erase("jumuah"); }},
                    Variant{"noSunrise", [](Json& j) { j["start"]["byPrayer"].erase("Sunrise"); }},
                    Variant{"nullFajr", [](Json& j) { j["start"]["byPrayer"]["Fajr"] = nullptr; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The inputs are empty text, an unclosed brace, the valid JSON literal null that is not an object,
// an unterminated object, and a lone high byte.
TEST(PrayerNotificationCopyPayloadTest, TextThatIsNotJSONIsRejected)
{
    for (const char* text : {"", "{", "null", "{\"version\": \"v\"", "\xff"})
        EXPECT_THROW(decodePrayerNotificationCopyPayload(std::string_view(text)), PrayerNotificationCopyDecodingError)
            << text;
}

TEST(PrayerNotificationCopyPayloadTest, TextNestedTooDeepIsRejectedBeforeItIsParsed)
{
    // The document is 100,000 opening brackets followed by 100,000 closing ones, nested under
    // version.
    const std::string deep = "{\"version\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    try {
        decodePrayerNotificationCopyPayload(std::string_view(deep));
        ADD_FAILURE() << "read";
    } catch (const PrayerNotificationCopyDecodingError& error) {
        // The message must say the text is nested too deep, not just report a generic parse
        // failure.
        EXPECT_NE(std::string(error.what()).find("nested too deep"), std::string::npos) << error.what();
    }
}

TEST(PrayerNotificationCopyPayloadTest, TheErrorNamesTheOffendingMember)
{
    Json json = document();
    // Only the second element, the number 5, is invalid, so the error must give the path down to
    // index 1.
    json["start"]["byPrayer"]["Asr"] = {"ok", 5};
    try {
        decodePrayerNotificationCopyPayload(json);
        FAIL() << "decoded";
    } catch (const PrayerNotificationCopyDecodingError& error) {
        EXPECT_NE(std::string(error.what()).find("start.byPrayer.Asr[1]"), std::string::npos) << error.what();
    }
}

TEST(PrayerNotificationCopyPayloadTest, EncodesCompactlyInFieldOrderAndReadsBackEqual)
{
    PrayerNotificationCopyPayload copy = decodePrayerNotificationCopyPayload(document());
    // With rollout cleared, the expected bytes leave the member out entirely instead of writing
    // null.
    copy.rollout.reset();
    copy.start.common = {"Ça va \xF0\x9F\x98\x80", "\"quoted\""};
    const std::optional<std::string> bytes = encodePrayerNotificationCopyPayload(copy);
    ASSERT_TRUE(bytes);
    const std::string byPrayerBytes =
        R"({"Fajr":["f"],"Sunrise":[],"Dhuhr":["d1","d2"],"Asr":[],"Maghrib":[""],"Isha":["i"],"jumuah":["j"]})";
    // The output has no whitespace and lists members in field order: version, start, before15, and
    // within each section common then byPrayer. Non-ASCII text is written as raw UTF-8, while
    // quotes are backslash-escaped.
    EXPECT_EQ(*bytes, R"({"version":"2025-03-a","start":{"common":["Ça va 😀","\"quoted\""],"byPrayer":)" +
                          byPrayerBytes + R"(},"before15":{"common":[],"byPrayer":)" + byPrayerBytes + "}}");
    EXPECT_EQ(decodePrayerNotificationCopyPayload(*bytes), copy);

    copy.rollout = PrayerNotificationCopyRollout{};
    // A default rollout encodes as an empty object placed between version and start, so
    // includeOneIn is left out when unset.
    EXPECT_NE(encodePrayerNotificationCopyPayload(copy)->find(R"("rollout":{},"start")"), std::string::npos);
    EXPECT_EQ(decodePrayerNotificationCopyPayload(*encodePrayerNotificationCopyPayload(copy)), copy);
    // A negative includeOneIn must survive a round trip, matching the decoder's acceptance of
    // negative values.
    copy.rollout->includeOneIn = -9;
    EXPECT_EQ(decodePrayerNotificationCopyPayload(*encodePrayerNotificationCopyPayload(copy)), copy);
}

TEST(PrayerNotificationCopyPayloadTest, TextThatIsNotUTF8CannotBeEncoded)
{
    PrayerNotificationCopyPayload copy = decodePrayerNotificationCopyPayload(document());
    // The second text is not valid UTF-8.
    copy.before15.byPrayer.Isha = {"ok", "bad \xC3"};
    // Encoding reports failure by returning nullopt, not by throwing.
    EXPECT_EQ(encodePrayerNotificationCopyPayload(copy), std::nullopt);
}

TEST(PrayerNotificationCopyPayloadTest, EqualityComparesTextsAsUnicode)
{
    const PrayerNotificationCopyPayload copy = decodePrayerNotificationCopyPayload(document());
    PrayerNotificationCopyPayload other = copy;
    EXPECT_EQ(other, copy);

    // A precomposed é and an e with a combining acute accent are the same text.
    other.start.common[0] = "Caf\xC3\xA9";
    PrayerNotificationCopyPayload decomposed = other;
    decomposed.start.common[0] = "Cafe\xCC\x81";
    EXPECT_EQ(other, decomposed);

    // Each change alters a single aspect of the sample: version text, whether rollout is present,
    // its value, list length, list order, an empty versus filled list, or a single space in place
    // of an empty string. Every one must make the payloads unequal.
    for (const auto& change : std::vector<std::function<void(PrayerNotificationCopyPayload&)>>{
             [](auto& c) { c.version = "2025-03-b"; },
             [](auto& c) { c.rollout.reset(); },
             [](auto& c) { c.rollout->includeOneIn = 5; },
             [](auto& c) { c.start.common.push_back("s3"); },
             [](auto& c) { std::swap(c.start.common[0], c.start.common[1]); },
             [](auto& c) { c.before15.byPrayer.jumuah.clear(); },
             [](auto& c) { c.before15.byPrayer.Sunrise = {"s"}; },
             [](auto& c) { c.start.byPrayer.Maghrib[0] = " "; },
         }) {
        PrayerNotificationCopyPayload changed = copy;
        change(changed);
        EXPECT_NE(changed, copy);
    }
}

}  // namespace
}  // namespace zelmor
