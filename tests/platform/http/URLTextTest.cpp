/*
 * Tests the URL text helpers: whether text parses as a URL, whether its host lies under the
 * reserved invalid domain, when an override address replaces a built-in one, and how path
 * components join.
 */
#include "platform/http/URLText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

using namespace zelmor;

namespace {

struct URLCase {
    const char* text;
    bool parses;
};

class ParsesAsURL : public ::testing::TestWithParam<URLCase> {};

TEST_P(ParsesAsURL, NeedsASchemeAHostAndNoSpaces)
{
    EXPECT_EQ(parsesAsURL(GetParam().text), GetParam().parses) << GetParam().text;
}

// Any scheme followed by :// passes, including wss and a custom scheme. A scheme starting with a
// digit, a missing or empty host, a space or a control byte fail, and so does mailto:, which has
// no //.
INSTANTIATE_TEST_SUITE_P(
    URLText, ParsesAsURL,
    ::testing::Values(URLCase{"https://api.zelmor.test", true}, URLCase{"http://127.0.0.1:8080/api?x=1", true},
                      URLCase{"wss://user:pw@host/path", true}, URLCase{"http://[::1]:80/", true},
                      URLCase{"zelmor://pair?t=1", true}, URLCase{"", false}, URLCase{"not a url", false},
                      URLCase{"api.zelmor.test/path", false}, URLCase{"https://", false},
                      URLCase{"https://:443/", false}, URLCase{"https://host/a b", false},
                      URLCase{"https://host/\x01", false}, URLCase{"1http://host", false},
                      URLCase{"mailto:a@b.test", false}));

TEST(URLText, PlaceholderURLsAreThoseUnderTheReservedInvalidDomain)
{
    // The host is compared after any user part, ignoring case, port and a trailing dot. invalid
    // must be the whole last label, so notinvalid, and invalid as a first label, do not count.
    // Unparsable text is never a placeholder.
    const std::pair<const char*, bool> cases[] = {
        {"https://api.zelmor-prayer.invalid", true},
        {"https://updates.zelmor-prayer.invalid/feed.json", true},
        {"wss://user@realtime.example.INVALID.:443/socket", true},
        {"http://invalid/", true},
        {"https://api.zelmor.example", false},
        {"https://notinvalid/", false},
        {"https://invalid.example/", false},
        {"http://127.0.0.1:9", false},
        {"not a url.invalid", false},
        {"", false},
    };
    for (const auto& [url, placeholder] : cases)
        EXPECT_EQ(isPlaceholderURL(url), placeholder) << url;
}

TEST(URLText, AnOverrideCountsOnlyWhenItIsAWebAddress)
{
    // Only http and https count, in any letter case. Other schemes, empty text and unparsable text
    // fall back to the built-in address.
    const std::pair<std::optional<std::string_view>, bool> cases[] = {
        {std::nullopt, false}, {"", false}, {"not a url", false}, {"ftp://host/", false},
        {"file://localhost/", false}, {"data://text", false}, {"http://127.0.0.1:8080/api", true},
        {"HTTPS://host.example", true},
    };
    for (const auto& [overridden, counts] : cases)
        EXPECT_EQ(overriddenHttpUrl(overridden, "https://built.in"),
                  counts ? std::string(*overridden) : "https://built.in")
            << overridden.value_or("(unset)");
}

// What the log names: a value that was meant to count and did not. Empty is the same as unset.
TEST(URLText, AnOverrideIsIgnoredWhenItIsSetButNoWebAddress)
{
    // Ignored means set, non-empty and not an http or https address. The unset, empty and valid
    // rows are therefore false, and one leading space is enough to be ignored.
    const std::pair<std::optional<std::string_view>, bool> cases[] = {
        {std::nullopt, false}, {"", false}, {"http://127.0.0.1:8080/api", false}, {"HTTPS://host.example", false},
        {"not a url", true}, {"htps://host.example", true}, {"host.example", true}, {"wss://host.example", true},
        {" https://host.example", true},
    };
    for (const auto& [overridden, ignored] : cases)
        EXPECT_EQ(isIgnoredOverride(overridden), ignored) << overridden.value_or("(unset)");
}

TEST(URLText, PathsJoinWithOneSlashAndNoQuery)
{
    EXPECT_EQ(appendingPathComponents("https://h", "api/x"), "https://h/api/x");
    EXPECT_EQ(appendingPathComponents("https://h/", "api/x"), "https://h/api/x");
    // Extra slashes at the base's end and the component's leading slash collapse into one.
    EXPECT_EQ(appendingPathComponents("https://h/base//", "/realtime/v1"), "https://h/base/realtime/v1");
    // The base's query and fragment are dropped, and the component's trailing slash stays.
    EXPECT_EQ(appendingPathComponents("https://h/base?q=1#f", "batch/"), "https://h/base/batch/");
}

}  // namespace
