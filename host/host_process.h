#pragma once
// Programs and processes: starting another program by its device path,
// finding a program's main window by its class, and the program's own file.
//
// The program files under the device root ("\sd card\trevano_s.exe", ...)
// are links to the built executables; starting one runs that executable as a
// new process with the same settings, told its own device path.

#include <cstdint>
#include <string>
#include <vector>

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
// The classes whose owner lives, under the current device root.
std::vector<std::string> hostHeldWindowClasses();

// Switching the device off from outside (the device runner on Ctrl-C or
// SIGTERM): a request in the run folder that stays until one program's
// message loop takes it and holds the right key, as a person would. It
// survives a hand-over, so the program that runs next takes it.
void hostRequestSwitchOff();
bool hostTakeSwitchOffRequest();
bool hostSwitchOffRequested();
void hostClearSwitchOffRequest();

// Ends the own process at once with the exit code, as the device OS's
// termination does: no static destructors or exit handlers run (other
// threads may still be using what they would free). Buffered terminal
// output is written first.
[[noreturn]] void hostEndProcess(uint32_t exitCode);
