/*
 * Checks compareVersions and isNumericVersion against value-parameterized gtest tables. Each
 * comparison row runs in both argument orders, so one row also checks that swapping the operands
 * flips the sign. The rows pin down three rules: parts compare as numbers of any length, absent,
 * empty or digitless parts count as zero, and only a part's leading digits matter. The
 * isNumericVersion rows separate strict digit-and-dot strings from everything else.
 */
#include "platform/updates/VersionComparator.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmor {
namespace {

// One comparison row; expected is -1, 0 or 1 so that it can be negated for the reversed call.
struct VersionCase {
    std::string lhs;
    std::string rhs;
    int expected;  // the sign of lhs <=> rhs
};

class CompareVersionsTest : public ::testing::TestWithParam<VersionCase> {};

// Folds std::strong_ordering into -1, 0 or 1, because the ordering itself can't be negated or
// compared with an int expectation.
int sign(std::strong_ordering order)
{
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

TEST_P(CompareVersionsTest, OrdersLikeNumbersPartByPart)
{
    const auto& c = GetParam();
    EXPECT_EQ(sign(compareVersions(c.lhs, c.rhs)), c.expected) << c.lhs << " vs " << c.rhs;
    EXPECT_EQ(sign(compareVersions(c.rhs, c.lhs)), -c.expected) << c.rhs << " vs " << c.lhs;
}

// The two long rows go past 2^64 (18446744073709551616 is one more than the largest 64-bit
// unsigned value), so they pass only if parts too long for a 64-bit integer still compare by
// value.
INSTANTIATE_TEST_SUITE_P(Table, CompareVersionsTest,
                         ::testing::Values(VersionCase{"27", "3", 1},                     // numbers, not text
                                           VersionCase{"28", "27", 1},
                                           VersionCase{"1.10", "1.9", 1},
                                           VersionCase{"1", "1.0", 0},                    // a missing part is 0
                                           VersionCase{"1", "1.0.0.0", 0},
                                           VersionCase{"1.0.1", "1", 1},
                                           VersionCase{"01", "1", 0},                     // leading zeros
                                           VersionCase{"0", "", 0},
                                           VersionCase{"", "", 0},
                                           VersionCase{"2.0", "10", -1},
                                           VersionCase{"99999999999999999999999", "99999999999999999999998", 1},
                                           VersionCase{"18446744073709551616", "18446744073709551615", 1},
                                           VersionCase{"5b", "5", 0},                     // leading digits count
                                           VersionCase{"beta", "0", 0},                   // no digits is 0
                                           VersionCase{"1..2", "1.0.2", 0}));

struct NumericCase {
    std::string version;
    bool numeric;
};

class IsNumericVersionTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(IsNumericVersionTest, AcceptsDigitRunsBetweenSingleDots)
{
    // The rejected rows cover empty input, leading, trailing or doubled dots, letters, a sign and
    // a space; "007" shows that leading zeros are accepted.
    EXPECT_EQ(isNumericVersion(GetParam().version), GetParam().numeric) << GetParam().version;
}

INSTANTIATE_TEST_SUITE_P(Table, IsNumericVersionTest,
                         ::testing::Values(NumericCase{"28", true}, NumericCase{"1.10.2", true},
                                           NumericCase{"007", true}, NumericCase{"", false}, NumericCase{".1", false},
                                           NumericCase{"1.", false}, NumericCase{"1..2", false},
                                           NumericCase{"1.5b", false}, NumericCase{"-1", false},
                                           NumericCase{" 1", false}));

}  // namespace
}  // namespace zelmor
