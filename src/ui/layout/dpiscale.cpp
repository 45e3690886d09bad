/*
 * Scales in 64 bits so the product cannot overflow: 5 at 144 DPI gives 8, -5 gives -8.
 */
#include "ui/layout/dpiscale.h"

#include <cstdint>

namespace ui {

int scaleForDpi(int value, unsigned dpi) {
    const int64_t product = static_cast<int64_t>(value) * dpi;
    const int64_t half = kDefaultDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kDefaultDpi : -((-product + half) / kDefaultDpi));
}

}  // namespace ui
