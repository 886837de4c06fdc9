#pragma once
// The pieces of a program's shell that both navigation programs share: the
// recognition of the platform and the window handlers for activation,
// closing and destruction of the main window.

#include <cstdint>

struct HostWindow;

constexpr int32_t CYC_PLATFORM_DEVICE = 1;
constexpr int32_t CYC_PLATFORM_EMULATOR = -1;
constexpr int32_t CYC_PLATFORM_UNKNOWN = 0;

// Sets thePlatformKind from the platform identity (the board, its emulator,
// or unknown).
void cycDetectPlatform();

// Hides the system's task bar over the main window (argument 10: the task
// bar and the input-panel button). The host has no task bar: null, and the
// programs run without full-screen calls.
typedef int32_t (*UiFullScreenProc)(HostWindow* window, uint32_t flags);
extern UiFullScreenProc theFullScreenFn;

// The main window's destroy message: the message loop ends.
void cycOnDestroy(HostWindow* window);
// A request to close the main window: it is destroyed.
void cycOnClose(HostWindow* window);
// The window was activated (active nonzero): full screen again.
void cycOnActivate(HostWindow* window, int32_t active);
