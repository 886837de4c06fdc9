#pragma once
// What both programs' screens register for UI_MSG_DESTROY on a child they
// opened after hiding themselves: the opener shows itself again.

#include "common/ui/widgets/widget.h"

// target is the opener. While every screen is being closed (the home
// button or key) nothing is shown again: the opener is going too.
void cycShowParentOnChildClose(void* target, const UiEvent& event, void* context);
