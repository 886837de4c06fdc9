/*
 * Brings the opener back when its child closes, if there is one.
 */
#include "common/app/show_parent.h"

#include "common/ui/widgets/screen.h"

void cycShowParentOnChildClose(void* target, const UiEvent&, void*) {
    if (!target || theScreenStack.closingAll) return;
    static_cast<CWidget*>(target)->Show();
}
