#pragma once
// The debugger output of the stand-in OS and the per-thread last error code.

#include <cstdint>
#include <functional>
#include <string>

// Writes one debug text (UTF-16, NUL-terminated). It goes to stderr when
// TQ_DEBUG=1 and to the capture sink when one is installed.
void hostDebugOutput(const char16_t* text);
// The same for UTF-8 text.
void hostDebugOutputUtf8(const std::string& text);
// True when debug text goes anywhere (TQ_DEBUG=1, or a sink): lets a
// caller skip building a long dump nobody reads.
bool hostDebugEnabled();

// One line for the person at the terminal (stderr), whatever TQ_DEBUG says:
// what the device does when it matters, such as switching off.
void hostTerminalLine(const std::string& line);

// A message box: on this host it cannot be answered, so it is one line on
// the terminal ("<title>: <text>") and the same text on the debug output
// (where tests read it). The flags are the device OS's style bits; they
// only colour the line.
constexpr uint32_t HOST_MB_ICONHAND = 0x10;
void hostMessageBox(const char16_t* text, const char16_t* title, uint32_t flags);

// Installs a sink that receives every debug text as UTF-8 (tests); an empty
// function removes it. The sink may be called from any thread.
void hostSetDebugSink(std::function<void(const std::string&)> sink);

// The last error of this thread, in the device OS's numbering.
uint32_t hostGetLastError();
void hostSetLastError(uint32_t code);

// The device OS's error numbers that the host layer reports.
constexpr uint32_t HOST_ERROR_SUCCESS = 0;
constexpr uint32_t HOST_ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t HOST_ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t HOST_ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr uint32_t HOST_ERROR_ACCESS_DENIED = 5;
constexpr uint32_t HOST_ERROR_INVALID_HANDLE = 6;
constexpr uint32_t HOST_ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t HOST_ERROR_GEN_FAILURE = 31;
constexpr uint32_t HOST_ERROR_SHARING_VIOLATION = 32;
constexpr uint32_t HOST_ERROR_FILE_EXISTS = 80;
constexpr uint32_t HOST_ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t HOST_ERROR_DISK_FULL = 112;
constexpr uint32_t HOST_ERROR_INVALID_NAME = 123;
constexpr uint32_t HOST_ERROR_DIR_NOT_EMPTY = 145;
constexpr uint32_t HOST_ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t HOST_ERROR_FILENAME_EXCED_RANGE = 206;
constexpr uint32_t HOST_ERROR_NO_MORE_FILES = 18;
constexpr uint32_t HOST_ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t HOST_ERROR_MORE_DATA = 234;

// Maps a POSIX errno value to the numbers above (host internal use).
uint32_t hostErrorFromErrno(int err);

// UTF-16 <-> UTF-8 for the host's own use (paths, debug text). Invalid
// input gives false.
bool hostUtf16ToUtf8(const char16_t* text, std::string& out);
bool hostUtf8ToUtf16(const std::string& text, std::u16string& out);
