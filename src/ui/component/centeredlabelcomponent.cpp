#include "ui/component/centeredlabelcomponent.h"

namespace ui {

CenteredLabelComponent::CenteredLabelComponent() {
    className = L"STATIC";
    addStyle(SS_CENTER);
}

}  // namespace ui
