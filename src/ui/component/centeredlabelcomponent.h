#pragma once
// One line of centred static text.
#include "ui/component/basecomponent.h"

namespace ui {

class CenteredLabelComponent : public BaseComponent {
public:
    CenteredLabelComponent();
};

}  // namespace ui
