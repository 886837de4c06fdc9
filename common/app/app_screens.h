#pragma once
// Screen plumbing both programs share above the toolkit.

#include "common/ui/widgets/widget.h"

// A handler for the destroy event (code 2) of a child screen: shows the
// target widget (the screen that opened the child) again, unless every
// screen is being closed (the home button), when nothing is reopened.
void cycShowParentOnChildClose(void* target, const UiEvent& event, void* context);
