#pragma once
// The RC4 stream cipher of the course files and score exports.

#include <cstdint>

#include "golf/course/course_object.h"

class CRc4 : public CCourseObject {
public:
    // The key schedule; a key of length 0 is taken as one zero byte.
    void SetKey(const uint8_t* key, int length);
    uint8_t NextByte();
    // out[k] = in[k] XOR the stream, continuing from the last call; out may be in.
    void Crypt(uint8_t* out, const uint8_t* in, uint32_t count);

private:
    uint8_t m_i = 0;
    uint8_t m_j = 0;
    uint8_t m_s[256] = {};
};
