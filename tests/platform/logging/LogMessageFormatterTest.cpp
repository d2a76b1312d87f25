/*
 * Checks formatLogMessage, which expands printf-like format strings against a list of typed
 * arguments. It also handles brace annotations such as {public} and {bool} and the %@ conversion.
 * Two parameterised tables feed the same test: one with messages shaped like the application's
 * own, and one with malformed formats and mismatched argument types that must still give text. A
 * last test uses the form that takes plain C++ values.
 */
#include "platform/logging/LogMessageFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// name becomes the test's suffix through the lambda given to each instantiation, so it must be
// unique and hold only letters, digits and underscores.
struct FormatCase {
    std::string name;
    std::string format;
    // Arguments are used left to right, one per conversion that is understood; %% and text that is
    // not a conversion take none.
    std::vector<LogArgument> arguments;
    std::string expected;
};

class FormatLogMessageTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatLogMessageTest, Expands)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatLogMessage(c.format, c.arguments), c.expected);
}

// Brace annotations are dropped from the output and %@ prints like %s. %f always gives six
// decimals, rounding 2.0000005 up to 2.000001. %{bool}d prints true or false, with integer 0 as
// false and 7 as true. The signed and unsigned 64-bit limits print in full through %ld. Width,
// precision, left alignment and zero padding follow printf, which rounds the exact tie 2.5 under
// %.0f to the even 2.
INSTANTIATE_TEST_SUITE_P(
    ApplicationMessages, FormatLogMessageTest,
    testing::Values(
        FormatCase{"publicString", "Login item register failed: %{public}s", {std::string("Operation not permitted")},
                   "Login item register failed: Operation not permitted"},
        FormatCase{"object", "Location update failed: %@", {std::string("timed out")}, "Location update failed: timed out"},
        FormatCase{"twoStrings", "Failed to schedule notification %s: %s", {std::string("com.zelmor.prayer.2025-03-01.fajr.start"), std::string("denied")},
                   "Failed to schedule notification com.zelmor.prayer.2025-03-01.fajr.start: denied"},
        FormatCase{"doublesWithSixDecimals", "PrayerTimes init failed for %f,%f", {21.4225, -157.8}, "PrayerTimes init failed for 21.422500,-157.800000"},
        FormatCase{"doubleRounding", "%f", {2.0000005}, "2.000001"},
        FormatCase{"long", "Scheduled %ld prayer notifications", {std::int64_t{12}}, "Scheduled 12 prayer notifications"},
        FormatCase{"longLimits", "%ld %ld", {std::int64_t{INT64_MIN}, std::uint64_t{UINT64_MAX}}, "-9223372036854775808 18446744073709551615"},
        FormatCase{"bools", "notchRect=%s panelRect=%s hasNotch=%{bool}d", {std::string("{0, 0, 200, 32}"), std::string("{0, 0, 375, 352}"), true},
                   "notchRect={0, 0, 200, 32} panelRect={0, 0, 375, 352} hasNotch=true"},
        FormatCase{"boolFalseAndInteger", "%{bool}d %{bool}d %{public, bool}d", {false, std::int64_t{0}, std::int64_t{7}}, "false false true"},
        FormatCase{"percent", "100%% done", {}, "100% done"},
        FormatCase{"widthAndPrecision", "[%5.2f] [%-4ld] [%03d] [%.0f]", {3.14159, std::int64_t{7}, std::int64_t{5}, 2.5}, "[ 3.14] [7   ] [005] [2]"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// A conversion with no argument left stays as written, and extra arguments are dropped. Unknown
// conversions, a * width, a width as large as 999999999 and an unclosed brace are copied as text
// and take no argument, so the next %s still gets the first one. Argument text is never read as a
// format. A value of the wrong type prints in its own form: 1.5 under %ld stays 1.5, and 3 under
// %f becomes 3.000000.
INSTANTIATE_TEST_SUITE_P(
    UnexpectedInput, FormatLogMessageTest,
    testing::Values(
        FormatCase{"missingArgumentKeepsTheSpecifier", "for %f,%f", {1.5}, "for 1.500000,%f"},
        FormatCase{"surplusArgumentsAreIgnored", "done", {std::string("x"), 3.0}, "done"},
        FormatCase{"unknownConversionIsText", "%n%k %s", {std::string("kept")}, "%n%k kept"},
        FormatCase{"starWidthIsText", "%*d %s", {std::string("a")}, "%*d a"},
        FormatCase{"hugeWidthIsText", "%999999999d|%s", {std::string("a")}, "%999999999d|a"},
        FormatCase{"trailingPercent", "50%", {}, "50%"},
        FormatCase{"unterminatedAnnotation", "%{public s", {std::string("a")}, "%{public s"},
        FormatCase{"argumentIsNeverAFormat", "%s", {std::string("%s%n%x")}, "%s%n%x"},
        FormatCase{"stringForANumber", "%ld", {std::string("twelve")}, "twelve"},
        FormatCase{"integerForADouble", "%f", {std::int64_t{3}}, "3.000000"},
        FormatCase{"doubleForAnInteger", "%ld", {1.5}, "1.5"},
        FormatCase{"numberForAString", "%s %@ %s", {0.25, std::int64_t{-4}, true}, "0.25 -4 true"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(FormatLogMessageTemplateTest, TakesPlainValues)
{
    const std::string error = "offline";
    const std::size_t count = 3;
    // Each plain value becomes a LogArgument of its own kind: std::string, a literal, long,
    // size_t, float and bool, with 0.5f printing as 0.500000.
    EXPECT_EQ(formatLogMessage("%s %@ %ld %lu %f %{bool}d", error, "literal", -2L, count, 0.5f, false),
              "offline literal -2 3 0.500000 false");
    EXPECT_EQ(formatLogMessage("plain"), "plain");
    const char* missing = nullptr;
    // A null C string prints as (null) instead of being read.
    EXPECT_EQ(formatLogMessage("[%s]", missing), "[(null)]");
}

}  // namespace
}  // namespace zelmor
