/*
 * Computes the status window's geometry by scaling each 96-DPI measure separately, then adding
 * whatever extra height the label's text needs.
 */
#include "installer/statuslayout.h"

#include <algorithm>

#include "ui/layout/dpiscale.h"

namespace installer {

StatusLayout statusLayout(int width, unsigned dpi, int textHeight) {
    auto scaled = [dpi](int value) { return ui::scaleForDpi(value, dpi); };
    const int margin = scaled(5);
    const int designedLabelHeight = scaled(20);
    const int labelHeight = std::max(designedLabelHeight, textHeight);
    // At 96 DPI a text height of 26 gives growth 6: the window becomes 106 high and the bar starts
    // at 36.
    const int growth = labelHeight - designedLabelHeight;
    const int barWidth = scaled(200);

    StatusLayout layout;
    layout.windowWidth = scaled(width);
    layout.windowHeight = scaled(kStatusWindowHeight) + growth;
    layout.label = {margin, margin, layout.windowWidth - 2 * margin, labelHeight};
    // Halves truncate towards zero: at 96 DPI this is W / 2 - 100 exactly.
    layout.progress = {layout.windowWidth / 2 - barWidth / 2, scaled(30) + growth, barWidth, scaled(20)};
    return layout;
}

}  // namespace installer
