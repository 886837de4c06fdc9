#pragma once
// The device from power-up to switch-off, for a person at a terminal.
//
// On the device the start-up program runs at power-up, starts a navigation
// program and ends; the navigation programs hand over by starting each
// other and ending, and the device is on until one of them switches it off.
// Here each program is a process of its own, so the device runner stands in
// for the device itself: it starts the start-up program, stays in the
// foreground while any of the programs it (indirectly) started runs, and
// returns when the last has ended, with that program's exit status.
//
// Ctrl-C (SIGINT), SIGTERM or a closed terminal (SIGHUP) switch the device
// off as holding the right key does (hostRequestSwitchOff): the program
// that runs saves, exports and powers down through its own quit path. A
// second such signal ends the programs at once.
//
// One device per root: a second runner on a root whose device runs says
// so, asks that device's window to the front and returns 1 without
// starting anything.

#include <string>

// Runs the device; returns its exit status (the last program's exit code,
// 128 + the signal for a program ended by a signal, 1 when it could not
// start).
int hostRunDevice(const std::string& startupProgram);

// True (and said on the terminal, with the device's window asked to the
// front) when a device already runs on the current device root.
bool hostDeviceAlreadyRunning();
