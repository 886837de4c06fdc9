#pragma once
// The golf program's two stored records: the user's settings ("golfcfg.ext",
// in the program's main record store) and the favourite and recently played
// clubs ("fvlist.fvr", in a store of their own). Each file holds two records
// of 32768 bytes, primary and backup, both starting with the same 8192-byte
// tagged block; the rest of each record is nobody's and is kept as found.

#include <cstdint>

#include "golf/course/course_object.h"

class CRecordStore;

constexpr int32_t GOLF_BLOCK_SIZE = 8192;
// One tag for both files: only the version bytes tell the blocks apart.
constexpr const char* GOLF_BLOCK_TAG = "KOBRIXCFG CONFIGURE";
constexpr uint8_t GOLF_SETTINGS_VERSION_MAJOR = 1;
constexpr uint8_t GOLF_SETTINGS_VERSION_MINOR = 1;
constexpr uint8_t GOLF_FAVOURITES_VERSION_MAJOR = 1;
constexpr uint8_t GOLF_FAVOURITES_VERSION_MINOR = 0;
constexpr int32_t GOLF_CLUB_LIST_SIZE = 12;

// Block offsets of the settings fields.
enum : int32_t {
    GOLF_SET_OPTIONS = 30,  // distanceRings, directionArrow, distanceUnit, autoHoleChange
    GOLF_SET_WEIGHT = 34,
    GOLF_SET_STRIDE = 38,
    GOLF_SET_STEPS = 42,
    GOLF_SET_CALORIES = 46,
    GOLF_SET_BEEP = 64,
    GOLF_SET_KEYCLICK = 65,
    GOLF_SET_TIMEOUT = 96,
    GOLF_SET_LEVEL = 97,
    GOLF_SET_RESERVED = 98,  // the last three reserved backlight bytes
    GOLF_SET_MEASURE_LAT = 128,
    GOLF_SET_MEASURE_LON = 136,
};
// Block offsets of the favourites fields.
enum : int32_t {
    GOLF_FAV_COUNT = 30,
    GOLF_FAV_IDS = 31,
    GOLF_FAV_RECENT_COUNT = 55,
    GOLF_FAV_RECENT_IDS = 56,
};


struct GolfOptions {
    uint8_t distanceRings;   // 1: rings around the position on the round screen
    uint8_t directionArrow;  // 1: the direction arrow on the round screen
    uint8_t distanceUnit;    // 0 yards, 1 metres
    uint8_t autoHoleChange;  // 0: the session advances by itself, 1: it does not
    uint32_t weightKg;       // 1 .. 1000
    uint32_t strideCm;       // 1 .. 1000
    uint32_t totalSteps;     // walk totals so far
    double totalCalories;
};
static_assert(sizeof(GolfOptions) == 24);

struct GolfSoundOptions {
    uint8_t beepVolume;  // 0 silent; n sounds the buzzer at volume n - 1
    uint8_t keyClick;    // 1: touches and the right key beep
};

struct GolfBacklightOptions {
    uint8_t timeoutSeconds;  // handed to the backlight unchanged; 0 = the list's last choice
    uint8_t levelCode;       // 0 .. 5
    uint8_t reserved[4];
};

class CGolfSettings {
public:
    CGolfSettings();

    void SetDefaults();
    void ClearWalkTotals();
    void ClearMeasureStart();
    void SetOptions(const GolfOptions& options) { options_ = options; }
    void SetSoundOptions(const GolfSoundOptions& sound) { sound_ = sound; }
    void SetBacklightOptions(const GolfBacklightOptions& backlight) { backlight_ = backlight; }
    void SetMeasureStart(double latitude, double longitude) { measureStart_.Set(latitude, longitude); }

    // 1 when a valid copy of the block in record index of theRecordStore
    // was read (its version bytes in the outs), else 0.
    int32_t ReadBlock(int32_t record, uint8_t* block, uint8_t* versionMajor, uint8_t* versionMinor);
    // 1 when a valid block was unpacked (the other record mended when it
    // differed), 0 when neither record holds one: the fields stay as they are.
    int32_t Load();
    // 1 when both records were handed to the store, 0 when not.
    int32_t Save();

    uint8_t versionMajor_;
    uint8_t versionMinor_;
    GolfOptions options_;
    GolfSoundOptions sound_;
    GolfBacklightOptions backlight_;
    CLatLon measureStart_;  // both 0: none

    void Pack(uint8_t* block) const;
    void Unpack(const uint8_t* block);
};

struct ClubIdList {
    uint8_t count;  // 0 .. 12; entries from count on mean nothing
    uint16_t ids[GOLF_CLUB_LIST_SIZE];
};

class CGolfFavourites {
public:
    // Makes its own store and opens it on theFavouritesPath.
    CGolfFavourites();
    // Destroys the store: its writer finishes the waiting writes first.
    ~CGolfFavourites();
    CGolfFavourites(const CGolfFavourites&) = delete;
    CGolfFavourites& operator=(const CGolfFavourites&) = delete;

    int32_t ReadBlock(int32_t record, uint8_t* block, uint8_t* versionMajor, uint8_t* versionMinor);
    int32_t Load();
    int32_t Save();

    CRecordStore* Store() { return store_; }

    uint8_t versionMajor_;
    uint8_t versionMinor_;
    ClubIdList favourites_;
    ClubIdList recent_;

    void Pack(uint8_t* block) const;
    void Unpack(const uint8_t* block);

private:
    CRecordStore* store_;
};

// Device paths of the two files; the program's start-up may change them
// before the objects are made.
extern char theSettingsPath[260];
extern char theFavouritesPath[260];
// The program's main store, on theSettingsPath; holds the settings block.
extern CRecordStore* theRecordStore;
extern CGolfSettings* theGolfSettings;
extern CGolfFavourites* theGolfFavourites;

// The block checks and saves both objects share, on any store.
// 1 when record index holds a valid block of these versions.
int32_t golfReadBlock(CRecordStore* store, int32_t record, uint8_t* block, uint8_t versionMajor,
                      uint8_t versionMinor);
// Takes a valid copy of the block (primary first), mends the other record
// when it differs; 1, or 0 when neither copy is valid or the store is unreadable.
int32_t golfLoadBlock(CRecordStore* store, uint8_t* block, uint8_t versionMajor, uint8_t versionMinor);
// Puts the sealed block over record 0's first bytes, copies record 0 whole
// over record 1 and hands both to the store in one call; 1 or 0.
int32_t golfSaveBlock(CRecordStore* store, const uint8_t* block);
