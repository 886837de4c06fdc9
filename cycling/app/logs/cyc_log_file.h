#pragma once
// File steps of the track logs and GPX exports, on UTF-16 device paths.

#include <cstdint>
#include <string>

#include "common/platform/platform.h"

constexpr int32_t CYC_LOG_ERROR = -1;
constexpr int32_t CYC_LOG_NO_SPACE = -2;
constexpr uint64_t CYC_LOG_BLOCK_SPACE = 2097152;  // free bytes a new block or lap needs
constexpr uint64_t CYC_LOG_START_SPACE = 4194304;  // free bytes a recording needs to start

// "walk", "run", "bike" for activities 0, 1, 2; null otherwise.
const char16_t* cycActivityFolderName(int32_t activity);
// 1 directory, -1 file, 0 absent.
int32_t cycPathIsDirectory(const char16_t* path);
// True when the volume of the path has more than `bytes` free for the caller.
bool cycHasFreeSpace(const char16_t* path, uint64_t bytes);
// 1 when the folder exists or was made; 0 when a plain file is in the way or
// making it failed.
int32_t cycEnsureFolder(const char16_t* path);
// For writing: creates a new file, and fails when the name is taken, so a
// stored track is never truncated. For reading: opens an existing file,
// read-only or read/write by the flag. 1 with the handle in *holder.
int32_t cycOpenLogFile(PlatFile* holder, const char16_t* path, bool write, bool readOnly);
// 1 when all n bytes were written and flushed.
int32_t cycWriteFlush(PlatFile* holder, const void* data, uint32_t n);
// 1 only when exactly n bytes were read.
int32_t cycReadExact(PlatFile* holder, void* buffer, uint32_t n);
// Moves to the position; 1 or 0.
int32_t cycSeekTo(PlatFile* holder, int64_t position);
// Moves to file size + offset; the new position, or -1.
int64_t cycSeekFromEnd(PlatFile* holder, int64_t offset);

// "%04d", "%02d" and the file name of a date-time, appended to a path.
void cycAppendNumber(std::u16string* path, int32_t value, int32_t digits);
void cycAppendLogName(std::u16string* path, int32_t year, int32_t month, int32_t day, int32_t hour,
                      int32_t minute, int32_t second, const char* extension);
