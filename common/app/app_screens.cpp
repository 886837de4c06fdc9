/*
 * Shows a closed child's opener again; a null target is ignored.
 */
#include "common/app/app_screens.h"

#include "common/ui/widgets/screen.h"

void cycShowParentOnChildClose(void* target, const UiEvent&, void*) {
    if (theScreenStack.closingAll || !target) return;
    static_cast<CWidget*>(target)->Show();
}
