#pragma once
// The golf program's file handle: one open file at a time, every write
// checked against the free space of its folder first and flushed to the card.

#include <cstdint>

#include "host/host_file.h"

class CGolfFileHandle {
public:
    CGolfFileHandle() = default;
    ~CGolfFileHandle();
    CGolfFileHandle(const CGolfFileHandle&) = delete;
    CGolfFileHandle& operator=(const CGolfFileHandle&) = delete;

    // Reading opens an existing file; writing creates it empty. 1 or 0. A
    // handle still open is closed first.
    int Open(const char16_t* path, bool read);
    // The close result; 0 when nothing was open.
    int Close();
    bool IsOpen() const { return m_file != HOST_INVALID_FILE; }
    // The new position from the start, or 0xFFFFFFFF.
    uint32_t Seek(uint32_t position);
    // File size + offset as a position from the start, or 0xFFFFFFFF.
    uint32_t SeekFromEnd(int32_t offset);
    // 1 when exactly length bytes were read.
    int Read(void* data, uint32_t length);
    // 1 when folder has room for the bytes, all were written and flushed.
    int Write(const char16_t* folder, const void* data, uint32_t length);

    // 1 when the bytes available on folder's volume exceed length.
    static int HasFreeSpace(const char16_t* folder, uint32_t length);
    // 0 nothing there, 1 a folder, -1 a file.
    static int Probe(const char16_t* path);
    // 1 deleted or not there, 0 otherwise.
    static int Delete(const char16_t* path);

private:
    HostFile m_file = HOST_INVALID_FILE;
};
