/*
 * Reads enciphered course files into memory and checks them before handing them out. Open bounds
 * the used length, reads header and body, closes the file, deciphers in place and compares the
 * check byte; only then does the object take the body. ReadHeader and ReadImageBlock open the file
 * anew for one piece each. Open and ReadImageBlock share one cipher object, so each sets its own
 * key right before it deciphers.
 */
#include "golf/course/course_data_file.h"

#include <cstring>
#include <new>
#include <string>

#include "golf/course/course_keys.h"
#include "host/host_codepage.h"
#include "host/host_file.h"

namespace {

// A code page 932 path opened for reading; invalid text cannot be opened.
HostFile openCp932(const std::string& path) {
    std::u16string wide;
    if (!hostCp932ToUtf16(path.data(), path.size(), &wide)) return HOST_INVALID_FILE;
    return hostFileOpen(wide.c_str(), HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING,
                        HOST_FILE_ATTRIBUTE_NORMAL);
}

std::string dataPath(const char* root, int kind, uint16_t clubId) {
    std::string path = root ? root : "";
    path += "data\\";
    path += kind == CRS_KIND_INDEX ? std::string("gcindex.sna") : std::to_string(clubId) + ".sny";
    return path;
}

// A short read is a failure even when the host call itself succeeds.
bool readExactly(HostFile f, void* buffer, uint32_t count) {
    uint32_t done = 0;
    return hostFileRead(f, buffer, count, &done) && done == count;
}

void setKey(CRc4& rc4, const std::string& key) {
    rc4.SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()));
}

}  // namespace

void CCourseDataFile::Release() {
    m_body.reset();
    m_bodySize = 0;
}

int CCourseDataFile::OpenIndex(const char* dataRoot) {
    return Open(dataPath(dataRoot, CRS_KIND_INDEX, 0).c_str(), CRS_KIND_INDEX, 0);
}

int CCourseDataFile::OpenClub(const char* dataRoot, uint16_t clubId) {
    return Open(dataPath(dataRoot, CRS_KIND_CLUB, clubId).c_str(), CRS_KIND_CLUB, clubId);
}

int CCourseDataFile::Open(const char* path, int kind, uint16_t clubId) {
    // Done before anything can fail, so a failed Open leaves no body of the previous file behind.
    Release();
    HostFile f = openCp932(path ? path : "");
    if (f == HOST_INVALID_FILE) return CRS_ERR_OPEN;
    if (kind != CRS_KIND_INDEX && kind != CRS_KIND_CLUB) {
        hostFileClose(f);
        return CRS_ERR_RECORD;
    }
    // The used length must leave a header and at least the check byte, and
    // lie inside the file (before a club file's trailing length).
    int64_t fileSize = hostFileSize(f);
    int64_t used = fileSize;
    int64_t limit = fileSize;
    if (kind == CRS_KIND_CLUB) {
        uint8_t tail[4];
        limit = fileSize - 4;
        if (limit < 0 || hostFileSeek(f, limit, HOST_FILE_BEGIN) != limit || !readExactly(f, tail, 4)) {
            hostFileClose(f);
            return CRS_ERR_CHECK;
        }
        // Little-endian; the cast keeps a top byte of 0x80 or more from making the length
        // negative.
        used = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<uint32_t>(tail[3]) << 24);
    }
    if (used < 11 || used > limit || used > UINT32_MAX) {
        hostFileClose(f);
        return CRS_ERR_CHECK;
    }
    // A club file of 1004 bytes with a used length of 1000 has a 990-byte body: 989 data bytes and
    // the check byte.
    uint32_t bodySize = static_cast<uint32_t>(used - 10);
    std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[bodySize]);
    if (!body) {
        hostFileClose(f);
        return CRS_ERR_MEMORY;
    }
    char header[10];
    bool read = hostFileSeek(f, 0, HOST_FILE_BEGIN) == 0 && readExactly(f, header, 10) &&
                readExactly(f, body.get(), bodySize);
    hostFileClose(f);
    if (!read) return CRS_ERR_CHECK;

    std::memcpy(m_header, header, 10);
    m_header[10] = 0;
    std::string key;
    // The index is keyed with its own header, cut at the first NUL, so m_header must be filled by
    // now; a club file is keyed with its id in decimal.
    if (kind == CRS_KIND_INDEX)
        key = crsKeyText(CRS_KEY_INDEX) + std::string(m_header, strnlen(m_header, 10));
    else
        key = crsKeyText(CRS_KEY_CLUB) + std::to_string(clubId);
    setKey(m_rc4, key);
    m_rc4.Crypt(body.get(), body.get(), bodySize);
    uint8_t sum = 0;
    // Data bytes 05 and 03 need a check byte of 06.
    for (uint32_t k = 0; k + 1 < bodySize; ++k) sum ^= body[k];
    if (sum != body[bodySize - 1]) return CRS_ERR_CHECK;
    m_body = std::move(body);
    m_bodySize = bodySize;
    return CRS_OK;
}

int CCourseDataFile::ReadHeader(const char* dataRoot, int kind, uint16_t clubId, char header[11]) {
    header[0] = 0;
    HostFile f = openCp932(dataPath(dataRoot, kind, clubId));
    if (f == HOST_INVALID_FILE) return CRS_ERR_OPEN;
    bool read = readExactly(f, header, 10);
    hostFileClose(f);
    header[read ? 10 : 0] = 0;
    return read ? CRS_OK : CRS_ERR_CHECK;
}

int CCourseDataFile::ReadImageBlock(const char* dataRoot, uint16_t clubId, uint32_t offset, uint32_t size,
                                    uint8_t* out) {
    HostFile f = openCp932(dataPath(dataRoot, CRS_KIND_CLUB, clubId));
    if (f == HOST_INVALID_FILE) return CRS_ERR_OPEN;
    int64_t fileSize = hostFileSize(f);
    // Added in 64 bits, so an offset near 4 GB plus the size cannot wrap round to a small number
    // that passes.
    if (fileSize < 0 || static_cast<int64_t>(offset) + size > fileSize) {
        hostFileClose(f);
        return CRS_ERR_RECORD;
    }
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!block) {
        hostFileClose(f);
        return CRS_ERR_MEMORY;
    }
    bool read = hostFileSeek(f, offset, HOST_FILE_BEGIN) == static_cast<int64_t>(offset) &&
                readExactly(f, block.get(), size);
    hostFileClose(f);
    if (!read) return CRS_ERR_OPEN;
    // From here on a body loaded earlier is gone and GetBody returns null; the failures above
    // leave it in place.
    Release();
    setKey(m_rc4, crsKeyText(CRS_KEY_IMAGE) + std::to_string(clubId));
    m_rc4.Crypt(out, block.get(), size);
    return CRS_OK;
}
