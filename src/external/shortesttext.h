#pragma once
// The shortest text that reads back as the same float or double, laid out exactly as std::to_chars
// (plain form) does: fixed or scientific, whichever is shorter, fixed on a tie; "inf", "-inf", "nan",
// "-nan". Built on exact decimal digits and comparisons: the float tables of std::to_chars are a large
// part of the program.
#include <string>

namespace external {

std::string shortestText(float value);
std::string shortestText(double value);

}  // namespace external
