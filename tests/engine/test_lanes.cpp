/*
 * Checks the two-lane arithmetic against the standard library and against hand-worked values, with
 * different numbers in the lanes so that a mix-up shows.
 */
#include "Lanes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis::test
{
namespace
{

TEST (Lanes, BranchFreeTanhMatchesTheLibraryToDoublePrecision)
{
    double worst = 0.0;
    // About 41,000 points; the second lane gets half the argument of the first.
    for (double z = 0.0; z < 30.0; z += 0.000731)
    {
        const Double2 t = tanhNonNegative (Double2::of (z, z * 0.5));
        worst = std::max (worst, std::abs (t.lane0() - std::tanh (z)));
        worst = std::max (worst, std::abs (t.lane1() - std::tanh (z * 0.5)));
    }
    EXPECT_LT (worst, 4e-16);
    // A huge argument must saturate at exactly 1, and a negative one is held at 0.
    EXPECT_EQ (tanhNonNegative (1e6).lane0(), 1.0);
    EXPECT_EQ (tanhNonNegative (-3.0).lane0(), 0.0);
}

TEST (Lanes, MinMaxFollowTheStandardLibraryAndLanesStaySeparate)
{
    const Double2 a = Double2::of (1.0, -2.0);
    const Double2 b = Double2::of (0.5, 3.0);
    EXPECT_EQ (max (a, b).lane0(), 1.0);
    EXPECT_EQ (max (a, b).lane1(), 3.0);
    EXPECT_EQ (min (a, b).lane0(), 0.5);
    EXPECT_EQ (min (a, b).lane1(), -2.0);
    EXPECT_EQ (abs (a).lane1(), 2.0);
    EXPECT_EQ (lanesAbove (a, 0.0), 1);
    // Takes the size from the first argument and the sign from the second: 3 and -2 give -3.
    EXPECT_EQ (copySign (b, a).lane1(), -3.0);
    EXPECT_EQ (selectAbove (a, 0.0, 7.0, b).lane0(), 7.0);
    EXPECT_EQ (selectAbove (a, 0.0, 7.0, b).lane1(), 3.0);
}

} // namespace
} // namespace orvalis::test
