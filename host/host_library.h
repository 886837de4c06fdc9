#pragma once
// Shared libraries loaded at run time and their exports found by name, as
// the start-up program binds the device library.

#include <string>

struct HostLibrary;  // opaque
typedef void (*HostProc)();

// The running program's executable, and its folder with a trailing '/'.
std::string hostProgramFile();
std::string hostProgramFolder();

// Loads a library by host path. The device's file name "X.dll" stands for
// "libX.so" in the same folder, so callers may name libraries as the device
// does. Null (last error HOST_ERROR_FILE_NOT_FOUND, the loader's reason on
// the debug output) when it is missing or cannot be loaded.
HostLibrary* hostLoadLibrary(const std::string& path);
// The export of that exact name, or null.
HostProc hostGetProcAddress(HostLibrary* library, const char* name);
void hostFreeLibrary(HostLibrary* library);
