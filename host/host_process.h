#pragma once
// Programs and processes: starting another program by its device path,
// finding a program's main window by its class, and the program's own file.
//
// The program files under the device root ("\sd card\trevano_s.exe", ...)
// are links to the built executables; starting one runs that executable as a
// new process with the same settings, told its own device path.

#include <cstdint>
#include <string>

// Starts the program at the device path with an optional parameter (null or
// empty: none). True when the process was started.
bool hostStartProgram(const char16_t* devicePath, const char16_t* parameter);

// The device path this program was started as (TQ_MODULE, set by
// hostStartProgram), else "\Windows\<executable name>.exe".
std::u16string hostModuleDevicePath();

// Main windows by class. A process holds its class while its main window
// lives (a lock in the device root's run folder); another process, or the
// same one, finds it there. Bringing it to the front leaves a request that
// the owner's message loop answers.
bool hostClaimWindowClass(const char* windowClass);
void hostReleaseWindowClass(const char* windowClass);
bool hostWindowClassExists(const char* windowClass);
void hostBringWindowClassToFront(const char* windowClass);
// True once per request made for this class (the owner polls it).
bool hostTakeFrontRequest(const char* windowClass);

// Ends the own process at once with the exit code: no destructors, no
// handlers; buffered output is flushed first so that its last words reach
// the terminal. What the program keeps must be saved before.
[[noreturn]] void hostExitProcess(int exitCode);
