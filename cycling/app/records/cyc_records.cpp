#include "cycling/app/records/cyc_records.h"

#include <cstring>
#include <vector>

#include "common/ui/storage/store_record.h"
#include "cycling/map/archive/map_point.h"

CRecordStore* theRecordStore = nullptr;
char theSettingsPath[PLAT_MAX_PATH] = {};
char theLastInfoPath[PLAT_MAX_PATH] = {};

bool cycReadStoreBlock(int32_t record, int32_t offset, uint8_t* block, int32_t size) {
    CRecordStore* store = theRecordStore;
    if (!store || !block || record < 0 || record >= STORE_RECORD_COUNT) return false;
    const int32_t recordSize = store->GetRecordSize();
    if (offset < 0 || size <= 0 || recordSize <= 0 || static_cast<int64_t>(offset) + size > recordSize) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(recordSize));
    if (store->Read(record, 1, bytes.data()) != 1) return false;
    std::memcpy(block, bytes.data() + offset, static_cast<size_t>(size));
    return true;
}

int32_t cycSaveStoreBlock(int32_t offset, const uint8_t* block, int32_t size) {
    CRecordStore* store = theRecordStore;
    if (!store || !block) return 0;
    const int32_t recordSize = store->GetRecordSize();
    if (offset < 0 || size <= 0 || recordSize <= 0 || static_cast<int64_t>(offset) + size > recordSize) return 0;
    std::vector<uint8_t> records(static_cast<size_t>(recordSize) * 2);
    if (store->Read(0, 1, records.data()) != 1) return 0;
    std::memcpy(records.data() + offset, block, static_cast<size_t>(size));
    std::memcpy(records.data() + recordSize, records.data(), static_cast<size_t>(recordSize));
    return store->Write(0, 2, records.data()) == -1 ? 0 : 1;
}

namespace {

// Rounds to the nearest unit on both sides of the origin. Adding 0.5 and
// truncating, as the map's own conversion does, moves a point south or west
// of the origin by one unit on every save and load, and the last position
// and the memos are saved and loaded again on every run.
int32_t nearestUnit(double degrees, double origin) {
    const double units = (degrees - origin) * 1e5;
    return mapTruncToInt32(units < 0 ? units - 0.5 : units + 0.5);
}

}  // namespace

MapPoint cycMicroDegreesToPoint(int32_t longitude, int32_t latitude) {
    return {nearestUnit(longitude * 1e-6, theMapOrigin.lon), nearestUnit(latitude * 1e-6, theMapOrigin.lat)};
}

void cycPointToMicroDegrees(MapPoint point, int32_t* longitude, int32_t* latitude) {
    double lon = 0, lat = 0;
    mapPointToDegrees(point, &lon, &lat);
    *longitude = mapTruncToInt32(lon * 1e6);
    *latitude = mapTruncToInt32(lat * 1e6);
}
