/*
 * Wraps one host file in an object whose calls answer 1 or 0, or a position with 0xFFFFFFFF for
 * failure. The calls on an open file share m_file: Open closes what is there before it replaces
 * it, and the destructor closes the last one. Probe, Delete and the free-space check work on paths
 * alone.
 */
#include "golf/app/records/golf_file_handle.h"

#include "host/host_debug.h"

CGolfFileHandle::~CGolfFileHandle() { Close(); }

int CGolfFileHandle::Open(const char16_t* path, bool read) {
    Close();
    m_file = read ? hostFileOpen(path, HOST_GENERIC_READ, 0, HOST_OPEN_EXISTING, HOST_FILE_ATTRIBUTE_NORMAL)
                  : hostFileOpen(path, HOST_GENERIC_WRITE, 0, HOST_CREATE_ALWAYS, HOST_FILE_ATTRIBUTE_NORMAL);
    return IsOpen() ? 1 : 0;
}

int CGolfFileHandle::Close() {
    if (!IsOpen()) return 0;
    const bool closed = hostFileClose(m_file);
    m_file = HOST_INVALID_FILE;
    return closed ? 1 : 0;
}

uint32_t CGolfFileHandle::Seek(uint32_t position) {
    const int64_t at = IsOpen() ? hostFileSeek(m_file, position, HOST_FILE_BEGIN) : -1;
    return at < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(at);
}

uint32_t CGolfFileHandle::SeekFromEnd(int32_t offset) {
    const int64_t size = IsOpen() ? hostFileSize(m_file) : -1;
    // The sum is made in 64 bits, so a negative result shows: size 100 with offset -4 gives 96,
    // with -101 it fails. 0xFFFFFFFF itself is refused because it is the failure value.
    if (size < 0 || size + offset < 0 || size + offset >= 0xFFFFFFFFll) return 0xFFFFFFFFu;
    return Seek(static_cast<uint32_t>(size + offset));
}

int CGolfFileHandle::Read(void* data, uint32_t length) {
    uint32_t done = 0;
    return IsOpen() && hostFileRead(m_file, data, length, &done) && done == length ? 1 : 0;
}

int CGolfFileHandle::Write(const char16_t* folder, const void* data, uint32_t length) {
    if (!IsOpen() || !HasFreeSpace(folder, length)) return 0;
    uint32_t done = 0;
    if (!hostFileWrite(m_file, data, length, &done) || done != length) return 0;
    return hostFileFlush(m_file) ? 1 : 0;
}

int CGolfFileHandle::HasFreeSpace(const char16_t* folder, uint32_t length) {
    uint64_t available = 0, total = 0, free = 0;
    if (!hostDiskFreeSpace(folder, &available, &total, &free)) return 0;
    // Exactly length bytes available is not enough: 512 free refuses a write of 512.
    return available > length ? 1 : 0;
}

int CGolfFileHandle::Probe(const char16_t* path) {
    const uint32_t attributes = hostFileAttributes(path);
    if (attributes == HOST_INVALID_ATTRIBUTES) return 0;
    return attributes & HOST_FILE_ATTRIBUTE_DIRECTORY ? 1 : -1;
}

int CGolfFileHandle::Delete(const char16_t* path) {
    // The error code is read only after a failed delete, when it belongs to that call.
    return hostFileDelete(path) || hostGetLastError() == HOST_ERROR_FILE_NOT_FOUND ? 1 : 0;
}
