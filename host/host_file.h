#pragma once
// Files and folders on device paths. A device path ("\sd card\log\a.blg",
// either slash accepted) names a file below the device root; each element is
// looked up case-insensitively, as on the device's file system, and a path
// that would leave the root ("..") is refused.

#include <cstdint>
#include <string>

typedef int32_t HostFile;
constexpr HostFile HOST_INVALID_FILE = -1;

// Access, share, creation and attribute values as the device OS numbers them.
constexpr uint32_t HOST_GENERIC_READ = 0x80000000u;
constexpr uint32_t HOST_GENERIC_WRITE = 0x40000000u;
constexpr uint32_t HOST_FILE_SHARE_READ = 1;
constexpr uint32_t HOST_FILE_SHARE_WRITE = 2;
constexpr uint32_t HOST_CREATE_NEW = 1;
constexpr uint32_t HOST_CREATE_ALWAYS = 2;
constexpr uint32_t HOST_OPEN_EXISTING = 3;
constexpr uint32_t HOST_OPEN_ALWAYS = 4;
constexpr uint32_t HOST_TRUNCATE_EXISTING = 5;
constexpr uint32_t HOST_FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t HOST_FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t HOST_INVALID_ATTRIBUTES = 0xFFFFFFFFu;
constexpr int HOST_FILE_BEGIN = 0;
constexpr int HOST_FILE_CURRENT = 1;
constexpr int HOST_FILE_END = 2;

// Maps a device path to a host path below the device root. False (last error
// set) for a path that leaves the root or is not valid text. With
// createFolders, the folders leading to the last element are created.
bool hostMapPath(const char16_t* devicePath, std::string* hostPath, bool createFolders = false);
bool hostMapPathUtf8(const char* devicePath, std::string* hostPath, bool createFolders = false);

HostFile hostFileOpen(const char16_t* path, uint32_t access, uint32_t share, uint32_t creation,
                      uint32_t attributes);
bool hostFileClose(HostFile file);
// Reads or writes up to count bytes; *done receives the bytes moved.
bool hostFileRead(HostFile file, void* buffer, uint32_t count, uint32_t* done);
bool hostFileWrite(HostFile file, const void* buffer, uint32_t count, uint32_t* done);
// The new position, or -1 (last error set).
int64_t hostFileSeek(HostFile file, int64_t offset, int origin);
int64_t hostFileSize(HostFile file);
// Makes the written data durable (the device's flush of file buffers).
bool hostFileFlush(HostFile file);
// Cuts the file at the current position.
bool hostFileSetEnd(HostFile file);

bool hostFileDelete(const char16_t* path);
bool hostFileMove(const char16_t* from, const char16_t* to);
// Puts from in the place of to in one step (to may exist, and is never seen
// half-written): the way to replace a file whole across a power cut.
bool hostFileReplace(const char16_t* from, const char16_t* to);
// One level, as the device OS does: fails when the folder exists already
// (HOST_ERROR_ALREADY_EXISTS) or its parent is missing.
bool hostCreateFolder(const char16_t* path);
bool hostRemoveFolder(const char16_t* path);
uint32_t hostFileAttributes(const char16_t* path);

// Free space of the volume holding the path. TQ_FREE_SPACE or the override
// replaces the free figures (tests of "disk full" paths).
bool hostDiskFreeSpace(const char16_t* path, uint64_t* freeToCaller, uint64_t* totalBytes,
                       uint64_t* totalFree);
void hostSetFreeSpaceOverride(int64_t bytes);  // -1 removes the override
// A slow card (tests of power cuts): every write goes out in pieces of
// chunkBytes with a pause between them, so a cut can fall inside one
// write as on the device. 0 restores whole writes.
void hostSetSlowWrites(uint32_t chunkBytes, uint32_t pauseMicroseconds);
// A failing card (tests of write errors): writes and seeks on files below
// the device folder fail (HOST_ERROR_GEN_FAILURE) while it is set; null
// removes it. Opening, reading and closing still work.
void hostSetFailingFolder(const char16_t* folder);

// Folder listing with a wildcard pattern in the last element ("*", "?";
// "*.*" matches every name). Entries come sorted by name, without "." and "..".
struct HostFindData {
    char16_t name[260];
    uint32_t attributes;
    uint64_t size;
    int64_t writeTimeUnixMs;
};
typedef int32_t HostFind;
constexpr HostFind HOST_INVALID_FIND = -1;
HostFind hostFindFirst(const char16_t* pattern, HostFindData* data);
bool hostFindNext(HostFind find, HostFindData* data);
void hostFindClose(HostFind find);
// Case-insensitive wildcard match of one name (exposed for tests).
bool hostWildcardMatch(const char16_t* pattern, const char16_t* name);

// Makes a name taken from data safe to use as one path element: separators,
// drive colons and control characters become '_', and "." or ".." become "_".
std::u16string hostSafeName(const std::u16string& name);
