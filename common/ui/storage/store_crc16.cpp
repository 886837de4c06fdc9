/*
 * Computes a checksum in one call, answering 0 for null data.
 */
#include "common/ui/storage/store_crc16.h"

uint16_t storeCrc16(const void* data, uint32_t length) {
    if (!data) return 0;
    return storeCrc16Update(0, static_cast<const uint8_t*>(data), length);
}

void storeCrc16Init() {}
