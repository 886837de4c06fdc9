// The golf program's settings and favourites files: loading with repair,
// defaults, version and tag checks, list counts, saving over both records.

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"
#include "golf/app/records/golf_settings.h"
#include "host/host_clock.h"
#include "tests/common/ui/store_test_util.h"
#include "tools/golf_records_writer.h"

namespace {

// Checks that golf settings and favourites survive loading and saving in files that hold every
// record twice. Each test puts a file image from the tools, or none, under the temporary root,
// starts the program's own objects on it, and compares their fields and the raw file bytes with
// what was stored. The settings work through the global theRecordStore, which has to be open
// before they load; the favourites bring their own store. All three objects live in globals, so a
// test that starts twice has to delete and null them in between.
const char kSettingsFile[] = "System/golfcfg.ext";
const char kFavouritesFile[] = "System/fvlist.fvr";

// The root's file helpers deal in strings and the record builder in byte vectors. Both conversions
// go by range, so zero bytes inside a block survive.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string stringOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Owns the three globals for the length of a test. startSettings assigns them without freeing what
// was there, and fileBytes flushes whichever are set, so a deleted object must also be nulled.
class GolfRecordsTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::filesystem::create_directories(root.hostPath("System"));
    }
    void TearDown() override {
        // Deleting null does nothing, so a test may leave any of the three unset. The settings go
        // before the store they work through, and all go before the base class's TearDown.
        delete theGolfFavourites;
        theGolfFavourites = nullptr;
        delete theGolfSettings;
        theGolfSettings = nullptr;
        delete theRecordStore;
        theRecordStore = nullptr;
        StoreTest::TearDown();
    }
    // ASSERT needs a function returning void. It ends this helper on an empty image, not the test
    // that called it.
    void writeFile(const char* file, const std::vector<RecordStoreBlock>& blocks) {
        std::vector<uint8_t> bytes = toolBuildRecordStoreFile(blocks);
        ASSERT_FALSE(bytes.empty());
        root.writeFile(file, stringOf(bytes));
    }
    // The program's start order: store, settings with defaults on failure.
    int32_t startSettings() {
        // Load reads through this store, so opening it comes first.
        theRecordStore = new CRecordStore;
        EXPECT_EQ(theRecordStore->Open(theSettingsPath), 1);
        theGolfSettings = new CGolfSettings;
        int32_t loaded = theGolfSettings->Load();
        if (!loaded) {
            // SetDefaults alone leaves the walk totals and the measuring start as they are; the
            // two clears complete the reset.
            theGolfSettings->SetDefaults();
            theGolfSettings->ClearWalkTotals();
            theGolfSettings->ClearMeasureStart();
        }
        return loaded;
    }
    std::vector<uint8_t> fileBytes(const char* file) {
        // Save hands its record to the store, and only a flush makes sure that it is in the file.
        // Without this the bytes read could be older than the last save.
        if (theRecordStore) theRecordStore->Flush();
        if (theGolfFavourites) theGolfFavourites->Store()->Flush();
        return bytesOf(root.readFile(file));
    }
};

// The fractions are quarters and halves, which a double holds exactly, so expectSettings can
// compare for equality after a trip through the file.
ToolGolfSettings someSettings() {
    ToolGolfSettings s;
    s.options = {0, 1, 1, 1, 82, 74, 12345, 678.25};
    s.sound = {1, 1};
    // The first reserved byte is 0 because the block does not carry it; 7, 8 and 9 must come back.
    s.backlight = {30, 5, {0, 7, 8, 9}};
    s.measureLatitude = 35.5;
    s.measureLongitude = 139.25;
    return s;
}

void expectSettings(const CGolfSettings& g, const ToolGolfSettings& s) {
    EXPECT_EQ(g.options_.distanceRings, s.options.distanceRings);
    EXPECT_EQ(g.options_.directionArrow, s.options.directionArrow);
    EXPECT_EQ(g.options_.distanceUnit, s.options.distanceUnit);
    EXPECT_EQ(g.options_.autoHoleChange, s.options.autoHoleChange);
    EXPECT_EQ(g.options_.weightKg, s.options.weightKg);
    EXPECT_EQ(g.options_.strideCm, s.options.strideCm);
    EXPECT_EQ(g.options_.totalSteps, s.options.totalSteps);
    EXPECT_EQ(g.options_.totalCalories, s.options.totalCalories);
    EXPECT_EQ(g.sound_.beepVolume, s.sound.beepVolume);
    EXPECT_EQ(g.sound_.keyClick, s.sound.keyClick);
    EXPECT_EQ(g.backlight_.timeoutSeconds, s.backlight.timeoutSeconds);
    EXPECT_EQ(g.backlight_.levelCode, s.backlight.levelCode);
    // The first reserved byte has no place in the block and stays 0.
    EXPECT_EQ(0, g.backlight_.reserved[0]);
    EXPECT_EQ(0, std::memcmp(g.backlight_.reserved + 1, s.backlight.reserved + 1, 3));
    EXPECT_EQ(g.measureStart_.Lat(), s.measureLatitude);
    EXPECT_EQ(g.measureStart_.Lon(), s.measureLongitude);
}

TEST_F(GolfRecordsTest, WithoutAFileTheDefaultsHoldAndNothingIsWrittenUntilTheFirstSave) {
    EXPECT_EQ(startSettings(), 0);
    ToolGolfSettings defaults;  // the tool's defaults are the program's
    expectSettings(*theGolfSettings, defaults);
    EXPECT_EQ(theGolfSettings->versionMajor_, 1);
    EXPECT_EQ(theGolfSettings->versionMinor_, 1);
    // Opening the store may leave a file behind, but no settings in it: each byte present is still
    // zero. An empty file would pass as well.
    std::vector<uint8_t> before = fileBytes(kSettingsFile);
    for (uint8_t b : before) ASSERT_EQ(b, 0);

    ASSERT_EQ(theGolfSettings->Save(), 1);
    std::vector<uint8_t> after = fileBytes(kSettingsFile);
    ASSERT_EQ(after.size(), 2u * STORE_RECORD_SIZE);
    // The first record is checked for its tag and version 1.1; the comparison after it then
    // vouches for the second, so one save has filled both.
    EXPECT_EQ(storeCheckBlock(after.data(), GOLF_BLOCK_SIZE, GOLF_BLOCK_TAG, 1, 1), 1);
    EXPECT_EQ(0, std::memcmp(after.data(), after.data() + STORE_RECORD_SIZE, STORE_RECORD_SIZE));
}

TEST_F(GolfRecordsTest, SettingsFilesAsTheToolsWriteThem) {
    const ToolGolfSettings stored = someSettings();
    // 999 steps instead of 12345 tell this set from the stored one when the repaired case is
    // compared.
    ToolGolfSettings backupOnly = stored;
    backupOnly.options.totalSteps = 999;
    ToolGolfSettings oldVersion = stored;
    oldVersion.versionMinor = 0;
    ToolGolfFavourites favouritesBlock;
    favouritesBlock.favourites.count = 1;

    // The number given to the block builder picks the damaged copies: 1 the primary, 2 the backup,
    // 3 both. mendsRecord0 says that loading must change the first block in the file.
    struct Case {
        const char* name;
        std::vector<RecordStoreBlock> blocks;
        int32_t loaded;
        bool mendsRecord0;
    } cases[] = {
        {"valid", {toolGolfSettingsBlock(stored)}, 1, false},
        {"primary damaged, backup valid", {toolGolfSettingsBlock(backupOnly, 1u)}, 1, true},
        {"backup damaged", {toolGolfSettingsBlock(stored, 2u)}, 1, false},
        {"both damaged", {toolGolfSettingsBlock(stored, 3u)}, 0, false},
        {"version 1.0", {toolGolfSettingsBlock(oldVersion)}, 0, false},
        {"the favourites block", {toolGolfFavouritesBlock(favouritesBlock)}, 0, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(kSettingsFile, c.blocks);
        // Taken before the start, because loading may already repair the file.
        const std::vector<uint8_t> written = bytesOf(root.readFile(kSettingsFile));
        EXPECT_EQ(startSettings(), c.loaded);
        std::vector<uint8_t> now = fileBytes(kSettingsFile);
        if (c.loaded) {
            expectSettings(*theGolfSettings, c.mendsRecord0 ? backupOnly : stored);
            // Both copies agree once loaded.
            EXPECT_EQ(0, std::memcmp(now.data(), now.data() + STORE_RECORD_SIZE, GOLF_BLOCK_SIZE));
            // Record 0 may differ from the written image only where it was the damaged copy. With
            // a damaged backup it stays byte for byte, and the mending shows in record 1.
            EXPECT_EQ(c.mendsRecord0, 0 != std::memcmp(now.data(), written.data(), GOLF_BLOCK_SIZE));
        } else {
            // Load refused the file, so startSettings has filled in the defaults. They stay in
            // memory: even two damaged copies are left as found.
            expectSettings(*theGolfSettings, ToolGolfSettings{});
            EXPECT_EQ(now, written);  // nothing written
        }
        delete theGolfSettings;
        theGolfSettings = nullptr;
        delete theRecordStore;
        theRecordStore = nullptr;
    }
}

TEST_F(GolfRecordsTest, SaveKeepsRecordZerosTailAndGivesItToTheBackup) {
    std::vector<uint8_t> file = toolBuildRecordStoreFile({toolGolfSettingsBlock(someSettings())});
    // Fills the bytes behind the block, which the settings do not use, with a different pattern in
    // each record. At i = 100 the formulas give 188 (700 mod 256) and 44 (300 mod 256), so the two
    // tails can be told apart.
    for (int i = GOLF_BLOCK_SIZE; i < STORE_RECORD_SIZE; ++i) {
        file[i] = static_cast<uint8_t>(i * 7);
        file[STORE_RECORD_SIZE + i] = static_cast<uint8_t>(i * 3);
    }
    root.writeFile(kSettingsFile, stringOf(file));
    ASSERT_EQ(startSettings(), 1);
    theGolfSettings->options_.totalSteps = 4242;
    ASSERT_EQ(theGolfSettings->Save(), 1);
    std::vector<uint8_t> now = fileBytes(kSettingsFile);
    EXPECT_EQ(0, std::memcmp(now.data() + GOLF_BLOCK_SIZE, file.data() + GOLF_BLOCK_SIZE,
                             STORE_RECORD_SIZE - GOLF_BLOCK_SIZE));
    // The whole records match, so the backup has lost its own tail and taken over that of record
    // 0.
    EXPECT_EQ(0, std::memcmp(now.data(), now.data() + STORE_RECORD_SIZE, STORE_RECORD_SIZE));

    // Every field survives a save and a new start.
    delete theGolfSettings;
    theGolfSettings = nullptr;
    delete theRecordStore;
    theRecordStore = nullptr;
    ASSERT_EQ(startSettings(), 1);
    ToolGolfSettings expected = someSettings();
    expected.options.totalSteps = 4242;
    expectSettings(*theGolfSettings, expected);
}

TEST_F(GolfRecordsTest, SaveWithoutAFileChangesNothing) {
    theRecordStore = new CRecordStore;  // never opened
    // A local object is enough, since it finds the store through theRecordStore. With defaults
    // set, the 0 from Save comes from the unopened store and not from missing values.
    CGolfSettings settings;
    settings.SetDefaults();
    EXPECT_EQ(settings.Save(), 0);
    EXPECT_EQ(settings.Load(), 0);
    EXPECT_FALSE(root.exists(kSettingsFile));
}

// Needs no store: these calls change only the object in memory. The latitude is the first argument
// of SetMeasureStart, hence 1 for Lat().
TEST_F(GolfRecordsTest, SetDefaultsLeavesWalkTotalsAndMeasuringStart) {
    CGolfSettings s;
    s.options_.totalSteps = 77;
    s.options_.totalCalories = 1.5;
    s.SetMeasureStart(1, 2);
    s.SetDefaults();
    EXPECT_EQ(s.options_.totalSteps, 77u);
    EXPECT_EQ(s.options_.totalCalories, 1.5);
    EXPECT_EQ(s.measureStart_.Lat(), 1);
    s.ClearWalkTotals();
    s.ClearMeasureStart();
    EXPECT_EQ(s.options_.totalSteps, 0u);
    EXPECT_EQ(s.options_.totalCalories, 0);
    EXPECT_EQ(s.measureStart_.Lon(), 0);
}

TEST_F(GolfRecordsTest, FavouritesFiles) {
    ToolGolfFavourites full;
    full.favourites.count = 12;
    full.recent.count = 12;
    for (int i = 0; i < 12; ++i) {
        // The ids run from 1000 to 1407 and from 65535 down to 65524. All differ, so a swapped
        // list or a moved entry shows, and the second list needs the full 16 bits.
        full.favourites.ids[i] = static_cast<uint16_t>(1000 + i * 37);
        full.recent.ids[i] = static_cast<uint16_t>(65535 - i);
    }
    ToolGolfFavourites tooMany = full;
    // Only the counts are out of range; the twelve ids behind them stay valid and must still be
    // read.
    tooMany.favourites.count = 13;
    tooMany.recent.count = 200;
    ToolGolfSettings settingsBlock;

    // A null stored marks the block that must be refused; its ids are not compared, only the
    // counts of 0.
    struct Case {
        const char* name;
        ToolGolfFavourites* stored;
        RecordStoreBlock block;
        int32_t loaded;
        uint8_t favourites, recent;
    } cases[] = {
        {"twelve and twelve", &full, toolGolfFavouritesBlock(full), 1, 12, 12},
        {"counts above twelve read as twelve", &tooMany, toolGolfFavouritesBlock(tooMany), 1, 12, 12},
        {"the settings block", nullptr, toolGolfSettingsBlock(settingsBlock), 0, 0, 0},
        {"primary damaged", &full, toolGolfFavouritesBlock(full, 1u), 1, 12, 12},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(kFavouritesFile, {c.block});
        const std::string written = root.readFile(kFavouritesFile);
        // No theRecordStore is opened here: a new object and its Load are enough, and its own
        // store is reached through Store().
        theGolfFavourites = new CGolfFavourites;
        EXPECT_EQ(theGolfFavourites->Load(), c.loaded);
        EXPECT_EQ(theGolfFavourites->favourites_.count, c.favourites);
        EXPECT_EQ(theGolfFavourites->recent_.count, c.recent);
        if (c.stored) {
            for (int i = 0; i < 12; ++i) {
                EXPECT_EQ(theGolfFavourites->favourites_.ids[i], c.stored->favourites.ids[i]);
                EXPECT_EQ(theGolfFavourites->recent_.ids[i], c.stored->recent.ids[i]);
            }
        }
        // Comparing the address picks out the case with counts 13 and 200. The limit of twelve
        // applies in memory, and the file keeps the larger counts.
        if (c.stored == &tooMany) {
            EXPECT_EQ(stringOf(fileBytes(kFavouritesFile)), written);  // not rewritten for it
        }
        delete theGolfFavourites;
        theGolfFavourites = nullptr;
    }

    // A round trip through save and a second start keeps the order.
    writeFile(kFavouritesFile, {toolGolfFavouritesBlock(full)});
    theGolfFavourites = new CGolfFavourites;
    ASSERT_EQ(theGolfFavourites->Load(), 1);
    ASSERT_EQ(theGolfFavourites->Save(), 1);
    // The program writes the very block the tool wrote.
    const std::vector<uint8_t> saved = fileBytes(kFavouritesFile);
    const std::vector<uint8_t> toolFile = toolBuildRecordStoreFile({toolGolfFavouritesBlock(full)});
    EXPECT_EQ(0, std::memcmp(saved.data(), toolFile.data(), GOLF_BLOCK_SIZE));
    delete theGolfFavourites;
    // A fresh object, so that the ids compared below come from the file and not from memory.
    theGolfFavourites = new CGolfFavourites;
    ASSERT_EQ(theGolfFavourites->Load(), 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(theGolfFavourites->recent_.ids[i], full.recent.ids[i]);
    uint8_t block[GOLF_BLOCK_SIZE];
    // Starting values that differ from the expected version 1.0, so both numbers must really have
    // been filled in by ReadBlock.
    uint8_t major = 0, minor = 9;
    EXPECT_EQ(theGolfFavourites->ReadBlock(1, block, &major, &minor), 1);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    // The copies are numbered 0 and 1, so 2 lies past the last one and is refused.
    EXPECT_EQ(theGolfFavourites->ReadBlock(2, block, &major, &minor), 0);
}

}  // namespace
