/*
 * Holds the values the widgets share, with their starting settings, and a click call that does
 * nothing while no procedure is installed.
 */
#include "common/ui/widgets/ui_program_hooks.h"

#include "common/platform/dev_wrappers.h"

int32_t theScreenWidth = 240;
int32_t theScreenHeight = 400;

ImageSetHandle theMenuImages = -1;
ImageSetHandle theCommonImages = -1;
ImageSetHandle theMapDecoImages = -1;

UiKeyClickProc theProgramKeyClick = devKeyClickIfEnabled;

void uiPlayProgramKeyClick() {
    if (theProgramKeyClick) theProgramKeyClick();
}

UiKanaVariantProc theKanaVariantHook = nullptr;
