/*
 * Tests decodeUpdateFeed, which turns a feed's JSON text into an UpdateItem of build number,
 * display version and download address, together with the checks it relies on. A good feed decodes
 * in full. Missing or mistyped keys and bad addresses throw UpdaterError with code feedFailed and
 * a reason, and text that is too large or nested too deeply is refused at its limits. isHttpUrl is
 * tested on its own, and a fuzz test mutates a good feed at random to show that any item that
 * decodes still has a numeric version and a web address.
 */
#include "platform/http/URLText.h"
#include "platform/updates/UpdateFeed.h"
#include "platform/updates/UpdaterError.h"
#include "platform/updates/VersionComparator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace zelmor {
namespace {

TEST(UpdateFeedTest, ReadsAFullFeed)
{
    const auto item =
        decodeUpdateFeed(R"({"version": "28", "displayVersion": "1.5", "downloadUrl": "https://example.org/get"})");
    EXPECT_EQ(item, (UpdateItem{"28", "1.5", "https://example.org/get"}));
}

TEST(UpdateFeedTest, WithoutADisplayVersionShowsTheBuildNumberAndIgnoresOtherKeys)
{
    // Without displayVersion the build number is shown. "1.10" counts as a build number, and
    // unknown keys such as notes are skipped.
    const auto item = decodeUpdateFeed(R"({"version": "1.10", "downloadUrl": "http://x.org", "notes": [1, 2]})");
    EXPECT_EQ(item, (UpdateItem{"1.10", "1.10", "http://x.org"}));
}

// A usable feed whose ignored "notes" nest `depth` arrays, padded with spaces to at least `size` bytes.
std::string feedWithNotes(std::size_t depth, std::size_t size = 0)
{
    // feedWithNotes(2) ends with "notes": [[]]}, so each level of depth adds two bytes.
    std::string feed = R"({"version": "28", "downloadUrl": "https://x.org", "notes": )" + std::string(depth, '[') +
                       std::string(depth, ']') + "}";
    // Padding goes after the closing brace as JSON whitespace, and a size below the text's length
    // changes nothing.
    feed.resize(std::max(feed.size(), size), ' ');
    return feed;
}

TEST(UpdateFeedTest, ReadsAFeedAtTheLimitsOfSizeAndNesting)
{
    // The feed's own object and 511 arrays make 512 levels.
    const auto item = decodeUpdateFeed(feedWithNotes(511, maximumUpdateFeedBytes));
    // The limit is exactly 65536 bytes, and this feed reaches it and still decodes.
    EXPECT_EQ(item, (UpdateItem{"28", "28", "https://x.org"}));
    EXPECT_EQ(maximumUpdateFeedBytes, 65536u);
}

struct BadFeed {
    std::string name;
    std::string body;
    std::string reason;  // the end of the error's description
};

class UnusableFeedTest : public ::testing::TestWithParam<BadFeed> {};

TEST_P(UnusableFeedTest, FailsWithTheReason)
{
    try {
        // Decoding must throw. An exception other than UpdaterError escapes and fails the test
        // too.
        decodeUpdateFeed(GetParam().body);
        FAIL() << "decoded";
    } catch (const UpdaterError& error) {
        EXPECT_EQ(error.code, UpdaterError::feedFailed);
        // The message is the fixed prefix, then the case's reason, then a full stop.
        EXPECT_EQ(std::string(error.what()), "The update feed is not usable: " + GetParam().reason + ".");
    }
}

// Syntax faults, an empty body and invalid UTF-8 all read "it is not JSON", while an array is
// valid JSON but not an object. 512 arrays plus the object make 513 levels. 30,000 arrays take
// about 60 KB, under the size limit, so the nesting check answers. A million arrays take about 2
// MB, so the size check answers first.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableFeedTest,
    ::testing::Values(
        BadFeed{"NotJson", "<html>", "it is not JSON"},
        BadFeed{"Empty", "", "it is not JSON"},
        BadFeed{"TruncatedObject", R"({"version": "28")", "it is not JSON"},
        BadFeed{"AnArray", R"(["28"])", "it is not a JSON object"},
        BadFeed{"NoVersion", R"({"downloadUrl": "https://x.org"})", "\"version\" is missing"},
        BadFeed{"NumberVersion", R"({"version": 28, "downloadUrl": "https://x.org"})", "\"version\" is not text"},
        BadFeed{"WordVersion", R"({"version": "latest", "downloadUrl": "https://x.org"})",
                "\"version\" is not a build number"},
        BadFeed{"NoUrl", R"({"version": "28"})", "\"downloadUrl\" is missing"},
        BadFeed{"NullUrl", R"({"version": "28", "downloadUrl": null})", "\"downloadUrl\" is not text"},
        BadFeed{"JavascriptUrl", R"json({"version": "28", "downloadUrl": "javascript:alert(1)"})json",
                "\"downloadUrl\" is not an http or https URL"},
        BadFeed{"FileUrl", R"({"version": "28", "downloadUrl": "file:///etc/passwd"})",
                "\"downloadUrl\" is not an http or https URL"},
        BadFeed{"NumberDisplayVersion", R"({"version": "28", "downloadUrl": "https://x.org", "displayVersion": 1.5})",
                "\"displayVersion\" is not text"},
        BadFeed{"InvalidUtf8", "{\"version\": \"28\", \"downloadUrl\": \"https://x.org/\xff\"}", "it is not JSON"},
        // Refused before a tree is built: a feed nested a million levels deep took some 50 MB to parse.
        BadFeed{"NestedOneLevelTooDeep", feedWithNotes(512), "it nests deeper than 512 levels"},
        BadFeed{"NestedDeepWithinTheSize", feedWithNotes(30'000), "it nests deeper than 512 levels"},
        BadFeed{"NestedAMillionLevels", feedWithNotes(1'000'000), "it is larger than 65536 bytes"},
        BadFeed{"OneByteTooLarge", feedWithNotes(1, maximumUpdateFeedBytes + 1), "it is larger than 65536 bytes"}),
    [](const auto& info) { return info.param.name; });

struct UrlCase {
    std::string url;
    bool accepted;
};

class IsHttpUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(IsHttpUrlTest, AcceptsOnlyWebAddressesWithAHost)
{
    EXPECT_EQ(isHttpUrl(GetParam().url), GetParam().accepted) << GetParam().url;
}

// Schemes match regardless of case, and a host is required; userinfo, a port and an IPv6 literal
// are allowed. Spaces, control characters, other schemes and text without a scheme are refused.
INSTANTIATE_TEST_SUITE_P(Table, IsHttpUrlTest,
                         ::testing::Values(UrlCase{"https://example.org", true},
                                           UrlCase{"HTTP://example.org/a?b#c", true},
                                           UrlCase{"http://127.0.0.1:8080/feed.json", true},
                                           UrlCase{"https://user@host.org", true}, UrlCase{"http://[::1]:80/", true},
                                           UrlCase{"javascript:alert(1)", false}, UrlCase{"javascript://x.org", false},
                                           UrlCase{"file:///etc/passwd", false}, UrlCase{"ftp://x.org", false},
                                           UrlCase{"https://", false}, UrlCase{"https://:443/", false},
                                           UrlCase{"https:///path", false}, UrlCase{"https://x.org/a b", false},
                                           UrlCase{"https://x.org/\n", false}, UrlCase{"x.org", false},
                                           UrlCase{"", false}));

// Mutated feeds either decode to an item that keeps the feed's rules or fail with an UpdaterError.
TEST(UpdateFeedFuzzTest, AnyInputDecodesToAValidItemOrAnUpdaterError)
{
    const std::string valid = R"({"version": "28", "displayVersion": "1.5", "downloadUrl": "https://example.org/get"})";
    // The alphabet mixes JSON punctuation, digits, letters, slash and backslash, a control byte,
    // the UTF-8 bytes of é, and the byte 0xff, which never occurs in UTF-8.
    const std::string alphabet = "{}[]\":,.0123456789 abcxyz/\\\x01\xc3\xa9\xff";
    // A fixed seed repeats the same 20000 mutated feeds on every run.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        std::string body = valid;
        const int edits = 1 + int(random() % 4);
        // Each round makes one to four edits: delete one to three bytes, insert one, or replace
        // one. erase stops at the end of the text, and editing stops if the text becomes empty.
        for (int edit = 0; edit < edits && !body.empty(); ++edit) {
            const std::size_t at = random() % body.size();
            switch (random() % 3) {
            case 0: body.erase(at, 1 + random() % 3); break;
            case 1: body.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            default: body[at] = alphabet[random() % alphabet.size()]; break;
            }
        }
        try {
            const auto item = decodeUpdateFeed(body);
            // Any item that decodes must still keep the feed's rules.
            EXPECT_TRUE(isNumericVersion(item.version)) << body;
            EXPECT_TRUE(isHttpUrl(item.downloadUrl)) << body;
        } catch (const UpdaterError& error) {
            // Every failure must carry the feed error code.
            EXPECT_EQ(error.code, UpdaterError::feedFailed) << body;
        }
    }
}

}  // namespace
}  // namespace zelmor
