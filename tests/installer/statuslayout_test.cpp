/*
 * Compares computed window, label and bar rectangles with worked-out numbers, then checks the
 * general rules over a range of DPI values and text heights. The table fixes exact rounding, and
 * the sweep catches combinations the table leaves out.
 */
#include "installer/statuslayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace installer {
// Readable failures.
std::ostream& operator<<(std::ostream& out, const Bounds& b) {
    return out << "(" << b.x << ", " << b.y << ") " << b.width << "x" << b.height;
}
// Both operators live in the namespace of their types so that GoogleTest finds them by
// argument-dependent lookup. This one prints its rectangles through the one above.
std::ostream& operator<<(std::ostream& out, const StatusLayout& l) {
    return out << "window " << l.windowWidth << "x" << l.windowHeight << ", label " << l.label << ", bar "
               << l.progress;
}
}  // namespace installer

namespace {

using installer::StatusLayout;

struct LayoutCase {
    const char* what;
    int width;
    unsigned dpi;
    int textHeight;
    StatusLayout expected;
};

TEST(StatusLayout, ScaledFromTheDesignAtNinetySixDpi) {
    // At 150 % the margin 5 becomes 7.5 and rounds to 8, so the label is 780 - 2 * 8 = 764 wide.
    // Text taller than the label pushes the rest down by the excess: 41 against 30 adds 11, giving
    // window height 161 and bar top 56.
    const LayoutCase cases[] = {
        {"the built-in width at 96 DPI: the fixed layout",
         520,
         96,
         13,
         {520, 100, {5, 5, 510, 20}, {160, 30, 200, 20}}},
        {"a font exactly as tall as the label", 520, 96, 20, {520, 100, {5, 5, 510, 20}, {160, 30, 200, 20}}},
        {"no text height known", 520, 96, 0, {520, 100, {5, 5, 510, 20}, {160, 30, 200, 20}}},
        {"an odd width truncates the bar's place", 301, 96, 13, {301, 100, {5, 5, 291, 20}, {50, 30, 200, 20}}},
        {"150 %", 520, 144, 20, {780, 150, {8, 8, 764, 30}, {240, 45, 300, 30}}},
        {"200 %", 520, 192, 26, {1040, 200, {10, 10, 1020, 40}, {320, 60, 400, 40}}},
        {"125 %", 520, 120, 16, {650, 125, {6, 6, 638, 25}, {200, 38, 250, 25}}},
        {"a font taller than the label at 96 DPI", 520, 96, 27, {520, 107, {5, 5, 510, 27}, {160, 37, 200, 20}}},
        {"a font taller than the label at 150 %", 520, 144, 41, {780, 161, {8, 8, 764, 41}, {240, 56, 300, 30}}},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(installer::statusLayout(c.width, c.dpi, c.textHeight), c.expected) << c.what;
}

TEST(StatusLayout, BarStaysCentredAndBelowTheLabelAtEveryDpi) {
    for (unsigned dpi = 96; dpi <= 288; dpi += 24) {
        for (int text : {0, 10, 30, 60}) {
            StatusLayout l = installer::statusLayout(520, dpi, text);
            // Halving an odd remainder loses one pixel, hence the tolerance of 1.
            EXPECT_LE(std::abs(l.windowWidth - (2 * l.progress.x + l.progress.width)), 1) << dpi << " DPI";
            EXPECT_GE(l.label.height, text) << "the label holds a line of text at " << dpi << " DPI";
            EXPECT_GT(l.progress.y, l.label.y + l.label.height) << "a gap below the label at " << dpi << " DPI";
            EXPECT_EQ(l.label.x + l.label.width + l.label.x, l.windowWidth) << "equal margins at " << dpi << " DPI";
        }
    }
}

}  // namespace
