/*
 * Checks the scaling of a layout length to a screen's DPI against a table of worked values, then
 * that the default DPI changes nothing.
 */
#include "ui/layout/dpiscale.h"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
    int value;
    unsigned dpi;
    int expected;
};

TEST(DpiScale, RoundsHalfAwayFromZeroLikeMulDiv) {
    // Halves move away from zero on both sides: 5 at 144 is 7.5 and gives 8, -5 gives -8, while 5
    // at 120 is 6.25 and gives 6.
    const ScaleCase cases[] = {
        {520, 96, 520},
        {100, 96, 100},
        {5, 96, 5},
        {0, 144, 0},
        {520, 144, 780},
        {5, 144, 8},
        {5, 120, 6},
        {1, 144, 2},
        {3, 144, 5},
        {-11, 144, -17},
        {-5, 144, -8},
        {-3, 144, -5},
        {420, 192, 840},
        {20, 168, 35},
        {301, 120, 376},
        {7, 72, 5},
        {1, 48, 1},
        {-1, 48, -1},
        {20000000, 192, 40000000},  // the product overflows 32 bits
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(ui::scaleForDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi << " DPI";
}

TEST(DpiScale, TheDesignDpiLeavesEveryValueAlone) {
    for (int v : {-1000, -1, 0, 1, 99, 100, 101, 1 << 20})
        EXPECT_EQ(ui::scaleForDpi(v, ui::kDefaultDpi), v);
}

}  // namespace
