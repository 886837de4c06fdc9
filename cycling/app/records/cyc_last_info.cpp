/*
 * Keeps the mode in use and each mode's map position, zoom level and data-screen flag in one
 * 64-byte checksummed file. Save packs the object into an image, seals it and writes it from
 * offset 0. Load goes the other way and assigns members only after Check accepts the image, so a
 * failed load leaves the object as it was. The constructor leaves zoom levels and positions at
 * zero, so SetDefaults has to run when no load succeeds.
 */
#include "cycling/app/records/cyc_last_info.h"

#include <cstring>

#include "common/ui/storage/store_block.h"

CLastInfo* theLastInfo = nullptr;

namespace {

PlatFile openLastInfo(const char* path) {
    PlatFile file = platFileOpenUtf8(path, HOST_GENERIC_READ | HOST_GENERIC_WRITE, HOST_FILE_SHARE_READ,
                                     HOST_OPEN_ALWAYS, HOST_FILE_ATTRIBUTE_NORMAL);
    // A file that cannot be opened for writing can still be loaded; a Save on this read-only
    // handle fails at the write and returns 0.
    if (file == PLAT_INVALID_FILE)
        file = platFileOpenUtf8(path, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING,
                                HOST_FILE_ATTRIBUTE_NORMAL);
    if (file == PLAT_INVALID_FILE) platLogLastError(path);
    return file;
}

}  // namespace

CLastInfo::CLastInfo() {
    // Clearing raw bytes needs every member to stay plain data, and the versions must be set after
    // it.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    versionMajor = CYC_LAST_INFO_MAJOR;
    versionMinor = CYC_LAST_INFO_MINOR;
    storageWarningPending = 1;
}

void CLastInfo::SetDefaults() {
    mode = CYC_ACTIVITY_WALK;
    MapPoint home{};
    mapDegreesToPoint(CYC_HOME_LONGITUDE, CYC_HOME_LATITUDE, &home);
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
        zoom[m] = CYC_ZOOM_DEFAULT;
        dataScreen[m] = 0;
        position[m] = home;
    }
}

int32_t CLastInfo::Check(const uint8_t* image, uint8_t* major, uint8_t* minor) {
    if (!image) return 0;
    if (major) *major = image[24];
    if (minor) *minor = image[25];
    if (!storeCheckBlock(image, CYC_LAST_INFO_SIZE, CYC_LAST_INFO_TAG, versionMajor, versionMinor)) return 0;
    // Values the program never writes would index past the per-mode tables
    // and the map's scale ladder.
    if (image[CYC_LAST_INFO_MODE_AT] >= CYC_ACTIVITY_COUNT) return 0;
    // The + 1 skips the data-screen byte: the zoom bytes sit at 32, 42 and 52, and 13 is the
    // highest accepted.
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m)
        if (image[CYC_LAST_INFO_MODES_AT + CYC_LAST_INFO_MODE_STRIDE * m + 1] >= CYC_ZOOM_LEVELS) return 0;
    return 1;
}

void CLastInfo::Pack(uint8_t* image) const {
    storeInitBlock(image, CYC_LAST_INFO_SIZE, CYC_LAST_INFO_TAG, versionMajor, versionMinor);
    image[CYC_LAST_INFO_MODE_AT] = mode;
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
        uint8_t* p = image + CYC_LAST_INFO_MODES_AT + CYC_LAST_INFO_MODE_STRIDE * m;
        p[0] = dataScreen[m];
        p[1] = zoom[m];
        int32_t lon = 0, lat = 0;
        cycPointToMicroDegrees(position[m], &lon, &lat);
        cycPutU32(p + 2, static_cast<uint32_t>(lon));
        cycPutU32(p + 6, static_cast<uint32_t>(lat));
    }
    // The checksum covers the fields above, so sealing comes last.
    storeSealBlock(image, CYC_LAST_INFO_SIZE);
}

int32_t CLastInfo::Load(const char* path) {
    PlatFile file = openLastInfo(path);
    if (file == PLAT_INVALID_FILE) return 0;
    uint8_t image[CYC_LAST_INFO_SIZE];
    const uint32_t got = platFileRead(file, image, sizeof image);
    platFileClose(file);
    // A file just created by the open gives 0 bytes and is refused here.
    if (got != CYC_LAST_INFO_SIZE || !Check(image, nullptr, nullptr)) return 0;
    mode = image[CYC_LAST_INFO_MODE_AT];
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
        const uint8_t* p = image + CYC_LAST_INFO_MODES_AT + CYC_LAST_INFO_MODE_STRIDE * m;
        dataScreen[m] = p[0];
        zoom[m] = p[1];
        position[m] = cycMicroDegreesToPoint(static_cast<int32_t>(cycGetU32(p + 2)),
                                             static_cast<int32_t>(cycGetU32(p + 6)));
    }
    return 1;
}

int32_t CLastInfo::Save(const char* path) {
    PlatFile file = openLastInfo(path);
    if (file == PLAT_INVALID_FILE) return 0;
    uint8_t image[CYC_LAST_INFO_SIZE];
    Pack(image);
    const bool written =
        platFileSeek(file, 0, HOST_FILE_BEGIN) == 0 && platFileWrite(file, image, sizeof image) == sizeof image;
    platFileClose(file);
    return written ? 1 : 0;
}
