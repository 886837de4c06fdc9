#include "golf/app/golf_shell.h"
#include "golf/app/widgets/golf_screen.h"

// Until the main menu exists the program runs a plain root golf screen.
CWidget* golfCreateFirstScreen() { return new CGolfScreen(nullptr, 1); }
