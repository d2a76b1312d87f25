/*
 * Checks DesktopLinkDateTranscoder's conversion between seconds since the epoch, held in a double,
 * and timestamp text. encode always writes UTC with three fraction digits, rounding to the nearest
 * millisecond. decode accepts Z or a ±hh:mm offset and fractions of any length. Any other text
 * throws DesktopLinkAPIError::invalidDate carrying that text. Round trips check that decoding then
 * encoding gives back the same text.
 */
#include "api/DesktopLinkAPIError.h"
#include "api/DesktopLinkDateTranscoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace zelmor;

namespace {

constexpr double march1st = 1'740'832'496;  // 2025-03-01T12:34:56Z

// Pairs seconds with text; encoding and decoding tests read the same table in opposite directions.
struct Written {
    double seconds;
    const char* text;
};

TEST(DesktopLinkDateTranscoder, WritesUtcWithMilliseconds)
{
    const Written cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {march1st + 0.789, "2025-03-01T12:34:56.789Z"},
        {951'782'400, "2000-02-29T00:00:00.000Z"},
        {-2'208'988'800, "1900-01-01T00:00:00.000Z"},
        {-0.001, "1969-12-31T23:59:59.999Z"},
        {1.9996, "1970-01-01T00:00:02.000Z"},
        {1.0004, "1970-01-01T00:00:01.000Z"},
        // Beyond four-digit years the date is clamped rather than failing.
        {1e20, "9999-12-31T23:59:59.999Z"},
        {-1e20, "0000-01-01T00:00:00.000Z"},
        {std::numeric_limits<double>::infinity(), "9999-12-31T23:59:59.999Z"},
        {std::numeric_limits<double>::quiet_NaN(), "1970-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopLinkDateTranscoder::encode(c.seconds), c.text) << c.seconds;
}

// Offsets are subtracted to reach UTC, so 14:34:56 at +02:00 reads as 12:34:56Z. A fraction of
// .123456 must land within 1e-6 of .123, so digits past the milliseconds are dropped.
TEST(DesktopLinkDateTranscoder, ReadsWithOrWithoutFractionAndWithOffsets)
{
    const Written cases[] = {
        {march1st + 0.789, "2025-03-01T12:34:56.789Z"},
        {march1st, "2025-03-01T12:34:56Z"},
        {march1st + 0.7, "2025-03-01T12:34:56.7Z"},
        {march1st + 0.123, "2025-03-01T12:34:56.123456Z"},
        {march1st + 0.789, "2025-03-01T14:34:56.789+02:00"},
        {march1st, "2025-03-01T07:04:56-05:30"},
        {951'782'400, "2000-02-29T00:00:00Z"},
        {-2'208'988'800, "1900-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DesktopLinkDateTranscoder::decode(c.text), c.seconds, 1e-6) << c.text;
}

// Among the refusals are a missing zone, space or lowercase separators, and dates that do not
// exist such as 30 February. Hour 24 and second 60 are refused too. So are an empty fraction,
// trailing or leading characters, an offset without a colon, and short fields.
TEST(DesktopLinkDateTranscoder, RejectsEverythingElseWithTheText)
{
    const char* texts[] = {
        "2025-03-01",
        "",
        "2025-03-01T12:34:56",
        "2025-03-01 12:34:56Z",
        "2025-03-01t12:34:56z",
        "2025-02-30T00:00:00Z",
        "2025-13-01T00:00:00Z",
        "2025-03-01T24:00:00Z",
        "2025-03-01T12:60:00Z",
        "2025-03-01T12:34:60Z",
        "2025-03-01T12:34:56.Z",
        "2025-03-01T12:34:56.789ZZ",
        " 2025-03-01T12:34:56Z",
        "25-03-01T12:34:56Z",
        "2025-03-01T12:34:56+0200",
        "2025-03-01T12:34:56+24:00",
        "2025-3-01T12:34:56Z",
        "1740832496",
    };
    for (const char* text : texts) {
        try {
            DesktopLinkDateTranscoder::decode(text);
            ADD_FAILURE() << "read \"" << text << "\"";
        } catch (const DesktopLinkAPIError& error) {
            EXPECT_EQ(error, DesktopLinkAPIError::invalidDate(text));
        }
    }
}

// The first loop covers the ends of the four-digit range and the two sides of the epoch.
TEST(DesktopLinkDateTranscoder, WhatItReadsItWritesBackUnchanged)
{
    for (const char* text : {"2025-03-01T12:34:56.789Z", "1969-12-31T23:59:59.999Z", "2038-01-19T03:14:08.001Z",
                             "0001-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z"})
        EXPECT_EQ(DesktopLinkDateTranscoder::encode(DesktopLinkDateTranscoder::decode(text)), text);

    // Every millisecond of a few seconds far apart, where doubles hold milliseconds least exactly.
    for (double second : {-62'167'219'200.0, -1.0, 0.0, 1'740'832'496.0, 253'402'300'798.0}) {
        for (int millisecond = 0; millisecond < 1000; ++millisecond) {
            // encode rounds the sum to a whole millisecond, so the text must survive decode and
            // encode again even where the double is inexact.
            std::string text = DesktopLinkDateTranscoder::encode(second + millisecond / 1000.0);
            ASSERT_EQ(DesktopLinkDateTranscoder::encode(DesktopLinkDateTranscoder::decode(text)), text);
        }
    }
}

}  // namespace
