#pragma once
// Builders of the golf program's stored blocks ("golfcfg.ext" settings,
// "fvlist.fvr" favourites) for toolBuildRecordStoreFile, laid out from the
// offsets the program reads them by.

#include <cstdint>

#include "golf/app/records/golf_settings.h"
#include "tools/record_store_writer.h"

struct ToolGolfSettings {
    uint8_t versionMajor = GOLF_SETTINGS_VERSION_MAJOR;
    uint8_t versionMinor = GOLF_SETTINGS_VERSION_MINOR;
    GolfOptions options = {1, 1, 0, 0, 60, 60, 0, 0.0};
    GolfSoundOptions sound = {2, 0};
    GolfBacklightOptions backlight = {5, 3, {0, 0, 0, 0}};
    double measureLatitude = 0;
    double measureLongitude = 0;
};

struct ToolGolfFavourites {
    uint8_t versionMajor = GOLF_FAVOURITES_VERSION_MAJOR;
    uint8_t versionMinor = GOLF_FAVOURITES_VERSION_MINOR;
    ClubIdList favourites = {};
    ClubIdList recent = {};
};

// The block at offset 0 of each record; damagedRecords as RecordStoreBlock's.
RecordStoreBlock toolGolfSettingsBlock(const ToolGolfSettings& settings, uint32_t damagedRecords = 0);
RecordStoreBlock toolGolfFavouritesBlock(const ToolGolfFavourites& favourites, uint32_t damagedRecords = 0);
