#pragma once
// One line of centred static text, in a font the label keeps for as long as it may draw with it.
#include "ui/component/basecomponent.h"
#include "win32/gdi.h"

namespace ui {

class CenteredLabelComponent : public BaseComponent {
public:
    CenteredLabelComponent();
    // A control that outlives this object goes back to its default font: ours is deleted here.
    ~CenteredLabelComponent() override;

    // Hands the font to the control (redrawn at once) and releases the one it replaces. An empty font
    // puts the control back on its default font.
    void setFont(win32::UniqueFont newFont);
    HFONT getFont() const { return font.get(); }

private:
    win32::UniqueFont font;
};

}  // namespace ui
