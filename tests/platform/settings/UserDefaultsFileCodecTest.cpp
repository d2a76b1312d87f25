/*
 * Tests the codec that turns a JSON settings text into typed values and back. A file is an object
 * whose "values" object maps each key to a one-member object naming the value's kind. Decoding
 * returns the readable values plus a list of dropped entries, each with a reason, and throws
 * UserDefaultsFileError only when the text as a whole is unusable. The first tests pin exact
 * results. The rest pass truncated, mutated, replaced and deeply nested input through
 * expectValuesOrFileError, which accepts either outcome as long as what decodes also re-encodes
 * stably.
 */
#include "platform/settings/UserDefaultsFileCodec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using Json = nlohmann::json;

// Holds one entry of each of the seven kinds. Tests add a broken entry to it and compare against
// its decoded values rather than restating them.
Json validFile()
{
    return Json{{"format", 1},
                {"values",
                 {{"calculation_method", {{"string", "karachi"}}},
                  {"madhab", {{"integer", 2}}},
                  {"use_24_hour_clock", {{"bool", true}}},
                  {"latitude", {{"double", 21.4225}}},
                  {"far", {{"double", "-inf"}}},
                  {"last_update_probe_at", {{"date", 1700000000.5}}},
                  {"token", {{"data", "AP8="}}}}}};
}

// Decodes `text`: either values that encode to a file decoding to the same values, or the codec's
// own error. Anything else escapes and fails the test. Encoded texts are compared, as NaN is
// unequal to itself.
void expectValuesOrFileError(const std::string& text)
{
    try {
        // Encoding whatever was accepted shows that every value the decoder lets through can be
        // written. The second decode then shows that the encoder's own output reads back with
        // nothing dropped.
        const auto encoded = encodeUserDefaultsFile(decodeUserDefaultsFile(text).values);
        const auto again = decodeUserDefaultsFile(encoded);
        EXPECT_TRUE(again.dropped.empty()) << text;
        EXPECT_EQ(encodeUserDefaultsFile(again.values), encoded) << text;
    } catch (const UserDefaultsFileError&) {
    }
}

// Collects pointers depth-first in preorder: the root first, then every object member and that
// member's members. Arrays are not entered, and validFile has none.
void collectPointers(const Json& value, const Json::json_pointer& at, std::vector<Json::json_pointer>& out)
{
    out.push_back(at);
    if (value.is_object())
        for (const auto& [key, member] : value.items())
            collectPointers(member, at / key, out);
}

TEST(UserDefaultsFileCodecTest, TheValidFileDecodesToItsValues)
{
    const auto [values, dropped] = decodeUserDefaultsFile(validFile().dump());
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(values.size(), 7u);
    EXPECT_EQ(values.at("calculation_method"), UserDefaultsValue(std::string("karachi")));
    // The text "-inf" must come back as negative infinity, as JSON has no literal for it.
    EXPECT_EQ(values.at("far"), UserDefaultsValue(-HUGE_VAL));
    EXPECT_EQ(values.at("last_update_probe_at"), UserDefaultsValue(UserDefaultsDate{1700000000.5}));
    EXPECT_EQ(values.at("token"), UserDefaultsValue(UserDefaultsData{0x00, 0xFF}));
    EXPECT_EQ(decodeUserDefaultsFile(encodeUserDefaultsFile(values)).values, values);
}

TEST(UserDefaultsFileCodecTest, AnUnreadableEntryIsDroppedByNameAndTheOthersKept)
{
    // Each entry fails differently: an unknown kind, a kind with the wrong JSON type, a fractional
    // integer, two kinds, no kind, not an object, bad base64 characters, misplaced padding, a
    // non-numeric double and an unsigned value above the int64 range.
    const std::vector<std::pair<std::string, Json>> unreadable = {
        {"unknownKind", {{"colour", "red"}}},
        {"kindMismatch", {{"integer", "2"}}},
        {"notAnInteger", {{"integer", 2.5}}},
        {"twoKinds", {{"integer", 2}, {"bool", true}}},
        {"noKind", Json::object()},
        {"notAnObject", 2},
        {"badBase64", {{"data", "a*=="}}},
        {"badPadding", {{"data", "A=A="}}},
        {"notANumber", {{"double", "two"}}},
        {"integerTooLarge", {{"integer", UINT64_MAX}}},
    };
    for (const auto& [name, entry] : unreadable) {
        SCOPED_TRACE(name);
        Json file = validFile();
        // Adding the bad entry to an otherwise valid file checks that one unreadable entry costs
        // only itself.
        file["values"]["zz.broken"] = entry;
        const auto [values, dropped] = decodeUserDefaultsFile(file.dump());
        EXPECT_EQ(values, decodeUserDefaultsFile(validFile().dump()).values);
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(dropped[0].key, "zz.broken");
        EXPECT_FALSE(dropped[0].reason.empty());
    }
}

TEST(UserDefaultsFileCodecTest, AnEntryTheCheckRefusesIsDroppedWithItsReason)
{
    Json file = validFile();
    file["values"]["zz.limited"] = {{"integer", 100}};
    // The check sees a decoded key and value and returns a reason to refuse the entry, or nullopt
    // to keep it.
    const auto check = [](std::string_view key, const UserDefaultsValue& value) -> std::optional<std::string> {
        if (key == "zz.limited" && value == UserDefaultsValue(std::int64_t{100}))
            return "too many";
        return std::nullopt;
    };
    const auto [values, dropped] = decodeUserDefaultsFile(file.dump(), check);
    EXPECT_EQ(values, decodeUserDefaultsFile(validFile().dump()).values);
    EXPECT_EQ(dropped, (std::vector<DroppedUserDefaultsEntry>{{"zz.limited", "too many"}}));
}

TEST(UserDefaultsFileCodecTest, ATextWithoutAValuesObjectIsAnError)
{
    // Covers empty text, non-JSON, an unterminated object, a top-level array, an object without
    // "values", a "values" that is not an object, and null. Each must throw rather than give an
    // empty map.
    for (const std::string text : {"", "calculation_method=karachi", "{\"values\": {\"madhab\": {\"integer\": 2}",
                                   "[1, 2]", "{\"format\": 1}", "{\"values\": [1]}", "null"})
        EXPECT_THROW(decodeUserDefaultsFile(text), UserDefaultsFileError) << text;
}

TEST(UserDefaultsFileCodecTest, TruncatedFilesNeverCrashTheDecoder)
{
    // Indented output gives more cut points, including cuts inside whitespace. Every prefix from
    // empty to whole is tried, and only the whole text is valid.
    const std::string text = validFile().dump(2);
    for (std::size_t length = 0; length <= text.size(); ++length)
        expectValuesOrFileError(text.substr(0, length));
}

TEST(UserDefaultsFileCodecTest, MutatedBytesNeverCrashTheDecoder)
{
    // A fixed seed keeps all 2000 rounds repeatable.
    std::mt19937 random(20250301);
    // Covers JSON punctuation, escape letters, base64 letters and padding, and two high bytes that
    // break UTF-8.
    const std::string interesting = "\"{}[],:0-.eE\\/ntfu=+AZ\xff\xc3";
    const std::string valid = validFile().dump();
    for (int round = 0; round < 2000; ++round) {
        std::string text = valid;
        // Makes 1 to 4 edits per round. The loop stops early if the edits empty the text.
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            // Four edits: replace one character, erase 1 to 8 characters (erase clamps at the
            // end), insert one character, or duplicate up to 15 characters starting at at (substr
            // clamps, and 0 inserts nothing).
            switch (random() % 4) {
            case 0:
                text[at] = interesting[random() % interesting.size()];
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            case 2:
                text.insert(at, 1, interesting[random() % interesting.size()]);
                break;
            default:
                text.insert(at, text.substr(at, random() % 16));
                break;
            }
        }
        expectValuesOrFileError(text);
    }
}

TEST(UserDefaultsFileCodecTest, EveryMemberReplacedByAnyJsonNeverCrashesTheDecoder)
{
    // Covers every JSON type, extreme numbers, strings shaped like special doubles or like base64
    // with odd padding, and an object that is itself a valid entry.
    const std::vector<Json> replacements = {
        nullptr, true, 0, -1, 1.5, 1e300, Json(UINT64_MAX), Json(INT64_MIN), "", "x", "nan", "inf", "====",
        "AP8", "AP==", "A===", Json::array(), Json::array({1, "a"}), Json::object(), Json{{"integer", 1}},
    };
    const Json valid = validFile();
    std::vector<Json::json_pointer> pointers;
    collectPointers(valid, Json::json_pointer(), pointers);
    for (const auto& pointer : pointers) {
        for (const auto& replacement : replacements) {
            Json mutated = valid;
            // This reaches the root, "format", "values", each entry and each entry's kind member
            // in turn.
            mutated[pointer] = replacement;
            expectValuesOrFileError(mutated.dump());
        }
        // The root has no parent to be erased from, so only replacement applies to it.
        if (pointer.empty())
            continue;
        Json without = valid;
        // Erasing one member at a time gives files without "format" or "values", without a single
        // entry, or with an entry that has no kind.
        without[pointer.parent_pointer()].erase(pointer.back());
        expectValuesOrFileError(without.dump());
    }
}

TEST(UserDefaultsFileCodecTest, DeepNestingIsAnErrorNotAStackOverflow)
{
    // Builds 100000 unclosed brackets, then the same depth balanced. deepInside places the nesting
    // where a string is expected, so the outer shape looks right. Only UserDefaultsFileError is
    // caught, so any other exception from the parser also fails the test.
    const std::string deep(100'000, '[');
    const std::string balanced = deep + std::string(100'000, ']');
    const std::string deepInside = R"({"values":{"k":{"string":)" + balanced + "}}}";
    for (const auto& text : {deep, balanced, deepInside})
        expectValuesOrFileError(text);
}

}  // namespace
}  // namespace zelmor
