/*
 * Translates the host's platform identity into thePlatformKind and answers the main window's
 * close, destroy and activate messages. Closing and destroying ignore a null window, and
 * activation does nothing until theFullScreenFn has been set.
 */
#include "common/ui/window/ui_shell.h"

#include "common/platform/dev_wrappers.h"
#include "host/host_settings.h"
#include "host/host_window.h"

UiFullScreenProc theFullScreenFn = nullptr;

void cycDetectPlatform() {
    switch (hostPlatform()) {
    case HOST_PLATFORM_DEVICE: thePlatformKind = CYC_PLATFORM_DEVICE; break;
    case HOST_PLATFORM_EMULATOR: thePlatformKind = CYC_PLATFORM_EMULATOR; break;
    default: thePlatformKind = CYC_PLATFORM_UNKNOWN; break;
    }
}

void cycOnDestroy(HostWindow* window) {
    // Repeating the destroy is harmless; the loop has ended or ends now.
    if (window) hostWindowDestroy(window);
}

void cycOnClose(HostWindow* window) {
    if (window) hostWindowDestroy(window);
}

void cycOnActivate(HostWindow* window, int32_t active) {
    if (active && theFullScreenFn) theFullScreenFn(window, 10);
}
