/*
 * Makes a byte stream from a key and XORs data with it. SetKey must run before each new stream,
 * because NextByte changes the table it sets up.
 */
#include "golf/course/crs_rc4.h"

#include <utility>

void CRc4::SetKey(const uint8_t* key, int length) {
    static const uint8_t kZero = 0;
    if (!key || length <= 0) {
        key = &kZero;
        length = 1;
    }
    for (int k = 0; k < 256; ++k) m_s[k] = static_cast<uint8_t>(k);
    uint8_t j = 0;
    int at = 0;
    for (int k = 0; k < 256; ++k) {
        j = static_cast<uint8_t>(j + m_s[k] + key[at]);
        std::swap(m_s[k], m_s[j]);
        if (++at == length) at = 0;
    }
    m_i = m_j = 0;
}

uint8_t CRc4::NextByte() {
    m_i = static_cast<uint8_t>(m_i + 1);
    m_j = static_cast<uint8_t>(m_j + m_s[m_i]);
    std::swap(m_s[m_i], m_s[m_j]);
    return m_s[static_cast<uint8_t>(m_s[m_i] + m_s[m_j])];
}

void CRc4::Crypt(uint8_t* out, const uint8_t* in, uint32_t count) {
    // The same key and starting point turn the output back into the input, so one method serves
    // both directions.
    for (uint32_t k = 0; k < count; ++k) out[k] = in[k] ^ NextByte();
}
