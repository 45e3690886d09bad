#pragma once
// Where the status window's parts go at a given DPI: the 96-DPI layout (a W x 100 window, the label at
// (5, 5) sized (W - 10) x 20, the 200 x 20 bar at (W / 2 - 100, 30)) scaled to physical pixels. A message
// font taller than the scaled label makes the label as tall as the font, and the bar and the window
// grow by the same amount, so the text is never cut. Pure: also built natively.
namespace installer {

// The status window's height at 96 DPI, whatever height it is given.
inline constexpr int kStatusWindowHeight = 100;

struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

struct StatusLayout {
    int windowWidth = 0;
    int windowHeight = 0;
    Bounds label;  // in the window's client coordinates, as the bar
    Bounds progress;
    bool operator==(const StatusLayout&) const = default;
};

// width: the window width at 96 DPI; textHeight: the label font's line height in physical pixels.
StatusLayout statusLayout(int width, unsigned dpi, int textHeight);

}  // namespace installer
