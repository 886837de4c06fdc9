/*
 * Wraps the host's file calls for track logs and GPX exports, turning their outcomes into small
 * integer results, and builds the zero-padded names of folders and files. cycOpenLogFile puts a
 * handle in the caller's holder; the read, write and seek steps work on that holder, and closing
 * it is left to the caller.
 */
#include "cycling/app/logs/cyc_log_file.h"

#include <cstdio>

const char16_t* cycActivityFolderName(int32_t activity) {
    switch (activity) {
        case 0: return u"walk";
        case 1: return u"run";
        case 2: return u"bike";
        default: return nullptr;
    }
}

int32_t cycPathIsDirectory(const char16_t* path) {
    const uint32_t attributes = hostFileAttributes(path);
    if (attributes == HOST_INVALID_ATTRIBUTES) return 0;
    return (attributes & HOST_FILE_ATTRIBUTE_DIRECTORY) ? 1 : -1;
}

// A failed query counts as no space, and exactly `bytes` free is not enough.
bool cycHasFreeSpace(const char16_t* path, uint64_t bytes) {
    uint64_t freeToCaller = 0;
    if (!hostDiskFreeSpace(path, &freeToCaller, nullptr, nullptr)) return false;
    return freeToCaller > bytes;
}

int32_t cycEnsureFolder(const char16_t* path) {
    const int32_t kind = cycPathIsDirectory(path);
    if (kind == 1) return 1;
    if (kind == -1) return 0;
    return hostCreateFolder(path) ? 1 : 0;
}

// `write` wins over `readOnly`: with both set, the file is created for reading and writing.
int32_t cycOpenLogFile(PlatFile* holder, const char16_t* path, bool write, bool readOnly) {
    uint32_t access = HOST_GENERIC_READ;
    uint32_t creation = HOST_OPEN_EXISTING;
    if (write) {
        access |= HOST_GENERIC_WRITE;
        creation = HOST_CREATE_NEW;
    } else if (!readOnly) {
        access |= HOST_GENERIC_WRITE;
    }
    *holder = hostFileOpen(path, access, 0, creation, HOST_FILE_ATTRIBUTE_NORMAL);
    return *holder == PLAT_INVALID_FILE ? 0 : 1;
}

// A short write counts as a failure, and the flush runs only after a complete write.
int32_t cycWriteFlush(PlatFile* holder, const void* data, uint32_t n) {
    uint32_t done = 0;
    if (!hostFileWrite(*holder, data, n, &done) || done != n) return 0;
    return hostFileFlush(*holder) ? 1 : 0;
}

int32_t cycReadExact(PlatFile* holder, void* buffer, uint32_t n) {
    uint32_t done = 0;
    return hostFileRead(*holder, buffer, n, &done) && done == n ? 1 : 0;
}

int32_t cycSeekTo(PlatFile* holder, int64_t position) {
    return hostFileSeek(*holder, position, HOST_FILE_BEGIN) == position ? 1 : 0;
}

// An offset of -8 in a 1000-byte file moves to 992; a target before the first byte gives -1
// without seeking.
int64_t cycSeekFromEnd(PlatFile* holder, int64_t offset) {
    const int64_t size = hostFileSize(*holder);
    if (size < 0 || size + offset < 0) return -1;
    return hostFileSeek(*holder, size + offset, HOST_FILE_BEGIN);
}

// `digits` is a least width: 5 with 2 digits gives "05", while 2024 with 2 stays "2024".
void cycAppendNumber(std::u16string* path, int32_t value, int32_t digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", static_cast<int>(digits), static_cast<int>(value));
    for (const char* c = text; *c; ++c) path->push_back(static_cast<char16_t>(*c));
}

void cycAppendLogName(std::u16string* path, int32_t year, int32_t month, int32_t day, int32_t hour,
                      int32_t minute, int32_t second, const char* extension) {
    cycAppendNumber(path, year, 4);
    const int32_t rest[5] = {month, day, hour, minute, second};
    for (int32_t v : rest) cycAppendNumber(path, v, 2);
    for (const char* c = extension; *c; ++c) path->push_back(static_cast<char16_t>(*c));
}
