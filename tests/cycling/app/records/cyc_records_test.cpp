// The settings, position memos and last info: files written by the tools
// (valid, damaged, other versions, values the program never writes) loaded
// by the program, and what its saves leave in the files.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/storage/store_record.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_settings.h"
#include "tests/support/test_support.h"
#include "tools/cyc_records_writer.h"
#include "tools/tool_file.h"

namespace {

// The config file is two records of this size, one after the other. Record 0 at offset 0 is the
// primary and record 1 at offset kRec its backup, which is why the comparisons below address the
// backup as data() + kRec.
constexpr size_t kRec = STORE_RECORD_SIZE;
const char kCfg[] = "\\bikecfg.ext";
const char kLast[] = "\\lastinfo.lxt";

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Puts a config file into a temporary device root and opens a record store on it. CSettings and
// CPosMemoList are handed no store by the tests; they find it through theRecordStore, so a test
// that skips open() runs them without one.
class Records : public ::testing::Test {
protected:
    void TearDown() override {
        // The global goes first, so that it does not point at a store that reset() has already
        // destroyed.
        theRecordStore = nullptr;
        store.reset();
    }
    // Opens the store on a file of the given bytes.
    void open(const std::vector<uint8_t>& file) {
        // The file must be on the card before the store opens it. Tests may call open()
        // repeatedly: the new bytes replace the old file, and the new store replaces the old one.
        ASSERT_TRUE(toolSaveFile(root.hostPath("bikecfg.ext"), file));
        store = std::make_unique<CRecordStore>();
        ASSERT_EQ(store->Open(kCfg), 1);
        theRecordStore = store.get();
    }
    // Reads the file while the store may still be open, so it shows what has reached the file by
    // then; closedFile() is for the state after closing.
    std::vector<uint8_t> file() const { return bytesOf(root.readFile("bikecfg.ext")); }
    // Closes the store so that everything handed to it is on the card.
    std::vector<uint8_t> closedFile() {
        theRecordStore = nullptr;
        store.reset();
        return file();
    }

    // Declared before store and therefore destroyed after it, so the store can close its file
    // while the root still exists.
    TempDeviceRoot root;
    std::unique_ptr<CRecordStore> store;
};

// Settings that differ from the defaults in every field.
CSettings unusualSettings() {
    CSettings s;
    s.SetDefaults();
    s.clock12h = 1;
    s.headingUp = 0;
    s.backlightAutoOff = 0;
    s.keyClick = 1;
    s.sounds = 0;
    s.option7 = 7;
    s.backlightTimeout = 99;
    s.value64 = 0xA5;
    s.value65 = 0xBEEF;
    s.value67 = 12345;
    // Four different bytes, so a byte order on which Save and Load disagree comes back as
    // 0x04030201 instead of the same number.
    s.bodyWeight = 0x01020304;
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
        // Spreads the value kinds by mode so that none repeats: mode 0 gets 1, 2 and 10 to 19,
        // mode 2 gets 81, 82 and 90 to 99. An entry loaded into the wrong slot or the wrong mode
        // then shows up in the comparison.
        const auto k = static_cast<uint8_t>(40 * m);
        s.display[m] = {static_cast<uint8_t>(m), {static_cast<uint8_t>(k + 1), static_cast<uint8_t>(k + 2)},
                        static_cast<uint8_t>(m + 3), {}, 0, static_cast<uint8_t>(m & 1)};
        for (int i = 0; i < 10; ++i) s.display[m].dataKinds[i] = static_cast<uint8_t>(k + 10 + i);
        s.alarm[m] = {2, 1, 2, 3, 1, static_cast<uint16_t>(0x1234 + m), 1, static_cast<uint16_t>(100 + m), 0xFFFF, };
        s.record[m] = {1, static_cast<uint16_t>(600 + m), static_cast<uint16_t>(0x8001 + m)};
        s.pauseLap[m] = {2, static_cast<uint16_t>(55 + m), 1, 0x4321, 1, 59, static_cast<uint8_t>(58 - m), 1};
    }
    return s;
}

// Compares the leading bytes and each DisplayConfig raw, and the other structures member by
// member. memcmp also looks at padding bytes, whose content C++ does not define, so the raw
// comparison of DisplayConfig holds only while that type has no padding.
void expectSameSettings(const CSettings& a, const CSettings& b) {
    EXPECT_EQ(std::memcmp(a.Bytes(), b.Bytes(), offsetof(CSettings, value64)), 0) << "version and options";
    EXPECT_EQ(a.value64, b.value64);
    EXPECT_EQ(a.value65, b.value65);
    EXPECT_EQ(a.value67, b.value67);
    EXPECT_EQ(a.bodyWeight, b.bodyWeight);
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
        // Names the mode in a failure message, since the same checks run for each one.
        SCOPED_TRACE(m);
        EXPECT_EQ(std::memcmp(&a.display[m], &b.display[m], sizeof(DisplayConfig)), 0);
        const AlarmConfig &x = a.alarm[m], &y = b.alarm[m];
        EXPECT_EQ(std::vector<int>({x.timeAlarm, x.timeHours, x.timeMinutes, x.timeSeconds, x.distanceAlarm,
                                    x.distanceStep, x.speedAlarm, x.speedLow, x.speedHigh}),
                  std::vector<int>({y.timeAlarm, y.timeHours, y.timeMinutes, y.timeSeconds, y.distanceAlarm,
                                    y.distanceStep, y.speedAlarm, y.speedLow, y.speedHigh}));
        const RecordConfig &r = a.record[m], &q = b.record[m];
        EXPECT_EQ(std::vector<int>({r.intervalKind, r.intervalSeconds, r.intervalMetres}),
                  std::vector<int>({q.intervalKind, q.intervalSeconds, q.intervalMetres}));
        const PauseLapConfig &p = a.pauseLap[m], &o = b.pauseLap[m];
        EXPECT_EQ(std::vector<int>({p.autoPause, p.pauseSpeed, p.autoLap, p.lapDistance, p.lapHours, p.lapMinutes,
                                    p.lapSeconds, p.autoStart}),
                  std::vector<int>({o.autoPause, o.pauseSpeed, o.autoLap, o.lapDistance, o.lapHours, o.lapMinutes,
                                    o.lapSeconds, o.autoStart}));
    }
}

// Starts from a zeroed memo, so the members a test does not mention compare equal after a round
// trip. Set takes the length in UTF-16 units, not bytes.
PosMemo memo(const std::u16string& name, int32_t x = 0, int32_t y = 0, uint8_t kind = 0) {
    PosMemo m{};
    m.position = {x, y};
    m.Set(name.data(), static_cast<int32_t>(name.size()), kind);
    return m;
}

// Takes nameLength units instead of searching for a terminator. A null memo becomes a text no test
// uses as a name, so a missing entry fails the comparison rather than crashing the test.
std::u16string nameOf(const PosMemo* m) { return m ? std::u16string(m->name, m->nameLength) : u"<none>"; }

}  // namespace

TEST_F(Records, ToolWrittenFilesLoadOrFallBack) {
    // The damage values are bit masks: 1 damages the copy in record 0, 2 the one in record 1, 3
    // both. One good copy is enough to load, and the load then repairs the other. The two halves
    // are judged separately: settings of version 1.1 are refused while the memos beside them load.
    // A time-out of 0 or 150 does not refuse the block but is replaced by 5, and that correction
    // is not written back.
    struct Case {
        const char* what;
        std::function<void(ToolBikeCfg&)> make;
        int settings, memos;  // Load results
        int timeout;          // loaded time-out (settings loaded)
        bool written;         // the load mends the file
    } cases[] = {
        {"valid", [](ToolBikeCfg&) {}, 1, 1, 30, false},
        {"primary damaged", [](ToolBikeCfg& f) { f.settingsDamaged = 1; f.memosDamaged = 1; }, 1, 1, 30, true},
        {"backup damaged", [](ToolBikeCfg& f) { f.settingsDamaged = 2; }, 1, 1, 30, true},
        {"both damaged", [](ToolBikeCfg& f) { f.settingsDamaged = 3; f.memosDamaged = 3; }, 0, 0, 0, false},
        {"no blocks", [](ToolBikeCfg& f) { f.hasSettings = f.hasMemos = false; }, 0, 0, 0, false},
        {"settings 1.1", [](ToolBikeCfg& f) { f.settings.versionMinor = 1; }, 0, 1, 0, false},
        {"memos 0.5", [](ToolBikeCfg& f) { f.memos.versionMinor = 5; }, 1, 0, 30, false},
        {"time-out 0", [](ToolBikeCfg& f) { f.settings.options[6] = 0; }, 1, 1, 5, false},
        {"time-out 150", [](ToolBikeCfg& f) { f.settings.options[6] = 150; }, 1, 1, 5, false},
        {"time-out 99", [](ToolBikeCfg& f) { f.settings.options[6] = 99; }, 1, 1, 99, false},
        {"101 memos", [](ToolBikeCfg& f) { f.memos.count = 101; }, 1, 0, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolBikeCfg f;
        // The seven option bytes in file order. The first is the 12-hour clock, the sixth option7
        // and the last, index 6, the time-out that several cases change.
        f.settings.options = {1, 0, 0, 1, 0, 7, 30};
        f.settings.bodyWeight = 7250;
        f.settings.modes[2].display[1] = 4;
        // After the kind byte come two 16-bit numbers, low byte first: 0x34, 0x12 loads as 0x1234
        // seconds and 0x78, 0x56 as 0x5678 metres.
        f.settings.modes[1].record = {1, 0x34, 0x12, 0x78, 0x56};
        f.settings.modes[0].pauseLap = {2, 25, 0, 1, 0x10, 0x27, 1, 2, 3, 1};
        // The 16-bit values are low byte first here too: 50, 0 is a distance step of 50, and the
        // closing 0x2C, 1 is a high speed of 0x12C, which is 300.
        f.settings.modes[2].alarm = {1, 0, 30, 0, 2, 50, 0, 1, 100, 0, 0x2C, 1};
        f.memos.memos = {{140000000, 36000000, 3, u"Home"}, {-1000000, 1500000, 7, u"Far"}};
        f.memos.destinationSet = true;
        f.memos.destination = {139500000, 35500000, 2, u"Goal"};
        // Has to follow the common values above, which would otherwise overwrite what the case
        // changes, such as options[6].
        c.make(f);
        const std::vector<uint8_t> before = toolBuildBikeCfg(f);
        ASSERT_FALSE(before.empty());
        open(before);

        // What each copy holds, before any load mends it.
        std::vector<uint8_t> block(CYC_MEMO_SIZE);
        // Starts at 9, a version no case uses, so the checks prove that ReadBlock writes its
        // outputs. It does so even when it returns 0: a damaged block still reports its version,
        // and a missing one reports 0.
        uint8_t major = 9, minor = 9, count = 0;
        CSettings s;
        // Reads the settings from record 0 alone, so bit 1 of the damage mask makes it fail even
        // where Load would succeed from the backup. The memo check below does the same with record
        // 1 and bit 2.
        EXPECT_EQ(s.ReadBlock(0, block.data(), &major, &minor), c.settings && !(f.settingsDamaged & 1));
        EXPECT_EQ(minor, f.hasSettings ? f.settings.versionMinor : 0);
        CPosMemoList list;
        EXPECT_EQ(list.ReadBlock(1, block.data(), &major, &minor, &count), c.memos && !(f.memosDamaged & 2));
        EXPECT_EQ(minor, f.hasMemos ? f.memos.versionMinor : 0);
        // A negative count in the tool's data means the number of memos listed, two here; 101 is
        // written as it stands and reported unchanged.
        EXPECT_EQ(count, !f.hasMemos ? 0 : f.memos.count < 0 ? 2 : f.memos.count);

        ASSERT_EQ(s.Load(), c.settings);
        ASSERT_EQ(list.Load(), c.memos);
        if (c.settings) {
            EXPECT_EQ(s.clock12h, 1);
            EXPECT_EQ(s.headingUp, 0);
            EXPECT_EQ(s.option7, 7);
            EXPECT_EQ(s.backlightTimeout, c.timeout);
            EXPECT_EQ(s.bodyWeight, 7250u);
            EXPECT_EQ(s.display[2].mapKinds[0], 4);
            EXPECT_EQ(s.display[0].mapLayout, 2);
            EXPECT_EQ(s.record[1].intervalKind, 1);
            EXPECT_EQ(s.record[1].intervalSeconds, 0x1234);
            EXPECT_EQ(s.record[1].intervalMetres, 0x5678);
            EXPECT_EQ(s.pauseLap[0].autoPause, 2);
            EXPECT_EQ(s.pauseLap[0].pauseSpeed, 25);
            EXPECT_EQ(s.pauseLap[0].lapDistance, 0x2710);
            EXPECT_EQ(s.pauseLap[0].lapSeconds, 3);
            EXPECT_EQ(s.pauseLap[0].autoStart, 1);
            EXPECT_EQ(s.alarm[2].timeMinutes, 30);
            EXPECT_EQ(s.alarm[2].distanceStep, 50);
            EXPECT_EQ(s.alarm[2].speedHigh, 0x12C);
        } else {
            // s was constructed without SetDefaults, so its time-out is still the cleared 0. A
            // failed load must leave that alone rather than fill in the default 5.
            EXPECT_EQ(s.backlightTimeout, 0) << "nothing changes";
        }
        if (c.memos) {
            ASSERT_EQ(list.Count(), 2);
            EXPECT_EQ(nameOf(list.Get(0)), u"Home");
            EXPECT_EQ(list.Get(0)->kind, 3);
            // The file holds millionths of a degree; a map unit is a hundred-thousandth, counted
            // from 120 east and 28 north. So x is (140000000 - 120000000) / 10 = 2000000 and y is
            // (36000000 - 28000000) / 10 = 800000. The second memo lies west and south of that
            // origin and comes out negative.
            EXPECT_EQ(list.Get(0)->position.x, 2000000);
            EXPECT_EQ(list.Get(0)->position.y, 800000);
            EXPECT_EQ(list.Get(1)->position.x, -12100000);
            EXPECT_EQ(list.Get(1)->position.y, -2650000);
            EXPECT_EQ(list.destinationSet, 1);
            EXPECT_EQ(nameOf(&list.destination), u"Goal");
        } else {
            EXPECT_EQ(list.Count(), 0);
            EXPECT_EQ(list.destinationSet, 0);
        }
        // Read with the store still open, so a repair has to be in the file as soon as Load
        // returns.
        const std::vector<uint8_t> after = file();
        if (c.written) {
            EXPECT_EQ(std::memcmp(after.data(), after.data() + kRec, kRec), 0) << "the damaged copy is mended";
        } else {
            // Covers the refused files too: a block of another version or with both copies damaged
            // stays byte for byte as it was.
            EXPECT_EQ(after, before) << "nothing written";
        }
    }
}

// Record 0 carries no damage mark, just a count one above the limit. It must still lose to the
// backup, because a repair in the other direction would destroy the one usable list.
TEST_F(Records, MemoBlockWithTooManyMemosDoesNotOverwriteItsBackup) {
    ToolBikeCfg bad, good;
    bad.memos.count = 101;
    good.memos.memos = {{140000000, 36000000, 1, u"Kept"}};
    std::vector<uint8_t> bytes = toolBuildBikeCfg(bad);
    const std::vector<uint8_t> backup = toolBuildBikeCfg(good);
    // Both records of each built file hold the same list, so this leaves the 101 count in record 0
    // and the memo "Kept" in record 1.
    std::memcpy(bytes.data() + kRec, backup.data() + kRec, kRec);
    open(bytes);
    CPosMemoList list;
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(nameOf(list.Get(0)), u"Kept");
    const std::vector<uint8_t> after = file();
    EXPECT_EQ(std::memcmp(after.data() + CYC_MEMO_OFFSET, backup.data() + kRec + CYC_MEMO_OFFSET, CYC_MEMO_SIZE), 0)
        << "record 0 mended from the backup";
    EXPECT_EQ(std::memcmp(after.data() + kRec, backup.data() + kRec, kRec), 0);
}

TEST_F(Records, SettingsSaveKeepsTheRestOfTheRecordAndCopiesItToTheBackup) {
    ToolBikeCfg f;
    f.memos.memos = {{140000000, 36000000, 3, u"Home"}};
    // Fills the space between the settings and the memos with a recognisable byte, so that a save
    // that clears or shifts it is noticed.
    f.middle.assign(8192, 0x5A);
    f.memosDamaged = 2;  // the backup's memo half is damaged: the save copies the whole primary over it
    const std::vector<uint8_t> before = toolBuildBikeCfg(f);
    open(before);
    // Save works on the copy s, while saved stays untouched as the reference for the later
    // comparison.
    const CSettings saved = unusualSettings();
    CSettings s = saved;
    ASSERT_EQ(s.Save(), 1);
    const std::vector<uint8_t> after = closedFile();
    ASSERT_EQ(after.size(), 2 * kRec);
    EXPECT_EQ(std::memcmp(after.data(), after.data() + kRec, kRec), 0) << "record 1 is record 0";
    EXPECT_EQ(std::memcmp(after.data() + CYC_SETTINGS_SIZE, before.data() + CYC_SETTINGS_SIZE,
                          kRec - CYC_SETTINGS_SIZE), 0)
        << "the middle and the memo half stay";

    // Loads from a newly opened store, so the values must come from the file and not from anything
    // the first store kept in memory.
    open(after);
    CSettings loaded;
    ASSERT_EQ(loaded.Load(), 1);
    expectSameSettings(loaded, saved);
    CPosMemoList list;
    EXPECT_EQ(list.Load(), 1);
    EXPECT_EQ(nameOf(list.Get(0)), u"Home");
}

// open() is not called here, so theRecordStore is null. Saving and loading must both return 0, and
// the failed load must not disturb the defaults set before it.
TEST_F(Records, SavesFailWithoutAReadableStore) {
    CSettings s;
    s.SetDefaults();
    CPosMemoList list;
    EXPECT_EQ(s.Save(), 0);
    EXPECT_EQ(list.Save(), 0);
    EXPECT_EQ(s.Load(), 0);
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(s.backlightTimeout, CYC_BACKLIGHT_TIMEOUT_DEFAULT) << "memory keeps its values";
}

TEST_F(Records, DefaultsAndTheBytesTheWrappersRead) {
    CSettings s;
    // A new object already carries version 1.0 in its first two bytes, before defaults or a load.
    EXPECT_EQ(s.Bytes()[0], 1);
    EXPECT_EQ(s.Bytes()[1], 0);
    EXPECT_EQ(s.sounds, 0) << "cleared until defaults or a load";
    s.runWords[0] = 9;
    s.SetDefaults();
    EXPECT_EQ(s.runWords[0], 0);
    // These bytes start at offset 2, right after the version, which puts the time-out at offset 8.
    // Code outside the class indexes the raw bytes, so the order of the options must not change.
    const uint8_t options[7] = {0, 1, 1, 0, 1, 0, 5};
    EXPECT_EQ(std::memcmp(s.Bytes() + 2, options, 7), 0);
    EXPECT_EQ(s.Bytes()[DEV_OPTION_BACKLIGHT_TIMEOUT], 5);
    // The defaults are what the tool writes by default.
    open(toolBuildBikeCfg(ToolBikeCfg{}));
    CSettings fromFile;
    ASSERT_EQ(fromFile.Load(), 1);
    expectSameSettings(fromFile, s);
}

TEST_F(Records, MemoSaveAndLoadKeepsEveryField) {
    open(toolBuildBikeCfg(ToolBikeCfg{}));
    CPosMemoList list;
    // Positions in map units, west and south of the origin too.
    const PosMemo memos[] = {memo(u"A", 1982431, 766853, 1), memo(u"B", -12345, -67891, 200),
                             memo(u"C", 0, 0, 0), memo(std::u16string(50, u'\u30A2'), 99999, 1)};
    // The names are inserted in ascending order, so entry i of the list is memos[i], which the
    // loop after the load relies on.
    for (const PosMemo& m : memos) ASSERT_GE(list.Insert(m, 0), 0);
    list.destinationSet = 1;
    list.destination = memo(u"Dest", 123456, -654321, 9);
    ASSERT_EQ(list.Save(), 1);
    const std::vector<uint8_t> after = closedFile();
    EXPECT_EQ(std::memcmp(after.data(), after.data() + kRec, kRec), 0);

    open(after);
    CPosMemoList loaded;
    ASSERT_EQ(loaded.Load(), 1);
    ASSERT_EQ(loaded.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A map unit is ten file units, so the conversion loses nothing: 1982431 is stored as
        // 139824310 and comes back as 1982431.
        EXPECT_EQ(loaded.Get(i)->position.x, memos[i].position.x);
        EXPECT_EQ(loaded.Get(i)->position.y, memos[i].position.y);
        EXPECT_EQ(loaded.Get(i)->kind, memos[i].kind);
        EXPECT_EQ(nameOf(loaded.Get(i)), nameOf(&memos[i]));
    }
    EXPECT_EQ(loaded.destinationSet, 1);
    EXPECT_EQ(loaded.destination.position.y, -654321);
    EXPECT_EQ(nameOf(&loaded.destination), u"Dest");
    CSettings s;
    EXPECT_EQ(s.Load(), 1) << "the settings half stays";
}

TEST(PosMemoList, NamesInsertionAndLimits) {
    // A 60-unit name keeps its first 50, the rest of the field zero.
    std::u16string sixty;
    for (int i = 0; i < 60; ++i) sixty += static_cast<char16_t>(u'a' + i % 26);
    PosMemo m{};
    // Fills the field with 0xFF first, so leftovers would be visible if Set did not clear what
    // lies behind the name.
    std::memset(m.name, 0xFF, sizeof m.name);
    m.Set(sixty.data(), 60, 4);
    EXPECT_EQ(m.nameLength, 50);
    EXPECT_EQ(nameOf(&m), sixty.substr(0, 50));
    // A short name over a long one: without clearing, name[2] would still be the "c" and name[49]
    // the "x" of the first name.
    m.Set(u"ab", 2, 4);
    EXPECT_EQ(m.name[2], 0);
    EXPECT_EQ(m.name[49], 0);

    CPosMemoList list;
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Remove(0), 0);
    // Insert returns the index the memo got. With 1 as second argument the list is sorted by name:
    // "apple" moves "mango" up to 1, and "peach" then lands at 2.
    EXPECT_EQ(list.Insert(memo(u"mango"), 1), 0);
    EXPECT_EQ(list.Insert(memo(u"apple"), 1), 0);
    EXPECT_EQ(list.Insert(memo(u"peach"), 1), 2);
    // An equal name goes before the one it equals; so does a name that is
    // a prefix of an existing one (compared over the new name's length).
    EXPECT_EQ(list.Insert(memo(u"mango", 0, 0, 9), 1), 1);
    EXPECT_EQ(list.Get(1)->kind, 9);
    // "pea" equals the first three letters of "peach" at index 3, so it takes that place and
    // pushes "peach" to 4.
    EXPECT_EQ(list.Insert(memo(u"pea"), 1), 3);
    EXPECT_EQ(list.Insert(memo(u"zz"), 0), 5);
    std::vector<std::u16string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(nameOf(list.Get(i)));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"apple", u"mango", u"mango", u"pea", u"peach", u"zz"}));
    // Takes out the newer "mango" of kind 9; the older one of kind 0 moves down into index 1. Five
    // memos remain, so index 5 is out of range afterwards.
    EXPECT_EQ(list.Remove(1), 1);
    EXPECT_EQ(list.Get(1)->kind, 0);
    EXPECT_EQ(list.Remove(5), 0);
    EXPECT_EQ(list.Get(5), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);

    // The 101st memo is refused and leaves the list as it was.
    while (list.Count() < CYC_MEMO_MAX) ASSERT_GE(list.Insert(memo(u"x"), 1), 0);
    // Sorted, "a" would belong at index 0. The full list has to be detected before any entry is
    // moved, which "apple" still being first confirms.
    EXPECT_EQ(list.Insert(memo(u"a"), 1), -1);
    EXPECT_EQ(list.Insert(memo(u"a"), 0), -1);
    EXPECT_EQ(list.Count(), CYC_MEMO_MAX);
    EXPECT_EQ(nameOf(list.Get(0)), u"apple");
}

// One bad value refuses the whole file, even if it belongs to a mode not in use; nothing is
// corrected as the settings' time-out is. Zoom 13 is the highest accepted and 64 bytes the full
// size, so the table tests the nearest value beyond each.
TEST(LastInfo, ToolWrittenFilesLoadOrFallBack) {
    struct Case {
        const char* what;
        std::function<void(ToolLastInfo&)> make;
        int result;
    } cases[] = {
        {"valid", [](ToolLastInfo&) {}, 1},
        {"zoom 13", [](ToolLastInfo& i) { i.modes[1].zoom = 13; }, 1},
        {"damaged", [](ToolLastInfo& i) { i.damaged = true; }, 0},
        {"63 bytes", [](ToolLastInfo& i) { i.size = 63; }, 0},
        {"empty", [](ToolLastInfo& i) { i.size = 0; }, 0},
        {"version 0.4", [](ToolLastInfo& i) { i.versionMinor = 4; }, 0},
        {"mode 3", [](ToolLastInfo& i) { i.mode = 3; }, 0},
        {"zoom 14", [](ToolLastInfo& i) { i.modes[2].zoom = 14; }, 0},
        {"zoom 255", [](ToolLastInfo& i) { i.modes[0].zoom = 255; }, 0},
    };
    TempDeviceRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolLastInfo t;
        t.mode = 2;
        t.modes[2] = {1, 7, 135000000, -1000000};
        c.make(t);
        ASSERT_TRUE(toolWriteLastInfo(root.hostPath("lastinfo.lxt"), t));
        CLastInfo info;
        ASSERT_EQ(info.Load(kLast), c.result);
        if (c.result) {
            EXPECT_EQ(info.mode, 2);
            EXPECT_EQ(info.dataScreen[2], 1);
            EXPECT_EQ(info.zoom[2], 7);
            // Same units as the memos: (135000000 - 120000000) / 10 = 1500000, and for y (-1000000
            // - 28000000) / 10 = -2900000.
            EXPECT_EQ(info.position[2].x, 1500000);
            EXPECT_EQ(info.position[2].y, -2900000);
            EXPECT_EQ(info.zoom[0], 11);
        } else {
            EXPECT_EQ(info.mode, 0);
            EXPECT_EQ(info.zoom[2], 0) << "nothing changes";
        }
        uint8_t major = 9, minor = 9;
        const std::vector<uint8_t> image = toolBuildLastInfo(t);
        // Check is given no length, so the cut and empty images must not be passed to it. For the
        // full ones it has to agree with Load and report the version even when it refuses.
        if (image.size() == 64) {
            EXPECT_EQ(info.Check(image.data(), &major, &minor), c.result);
            EXPECT_EQ(minor, t.versionMinor);
        }
    }
}

TEST(LastInfo, SaveLoadDefaultsAndAMissingFile) {
    TempDeviceRoot root;
    CLastInfo info;
    EXPECT_EQ(info.versionMinor, 3);
    EXPECT_EQ(info.Load(kLast), 0);
    EXPECT_TRUE(root.exists("lastinfo.lxt")) << "created empty by the open";
    EXPECT_EQ(root.readFile("lastinfo.lxt").size(), 0u);
    info.SetDefaults();
    EXPECT_EQ(info.zoom[1], CYC_ZOOM_DEFAULT);
    // (139.82431944 - 120) * 100000 is 1982431.944, so the expected value needs rounding; cutting
    // off the fraction would give 1982431.
    EXPECT_EQ(info.position[0].x, 1982432);  // 139.82431944 E
    EXPECT_EQ(info.position[2].y, 766853);   // 35.66853333 N
    // The defaults are what the tool writes by default.
    ASSERT_EQ(info.Save(kLast), 1);
    EXPECT_EQ(bytesOf(root.readFile("lastinfo.lxt")), toolBuildLastInfo(ToolLastInfo{}));

    info.mode = 1;
    info.dataScreen[1] = 1;
    info.zoom[1] = 13;
    info.position[1] = {-5, 123456};
    ASSERT_EQ(info.Save(kLast), 1);
    EXPECT_EQ(root.readFile("lastinfo.lxt").size(), 64u);
    CLastInfo back;
    ASSERT_EQ(back.Load(kLast), 1);
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.dataScreen[1], 1);
    EXPECT_EQ(back.zoom[1], 13);
    EXPECT_EQ(back.position[1].x, -5);
    EXPECT_EQ(back.position[1].y, 123456);
    EXPECT_EQ(back.position[0].x, 1982432);
    // A path that cannot be opened.
    DebugCapture debug;
    // The capture is created just before these calls, so the message looked for below comes from
    // them and not from the earlier load of the missing file.
    EXPECT_EQ(back.Save("\\no such\\..\\x"), 0);
    EXPECT_EQ(back.Load("\\no such\\..\\x"), 0);
    EXPECT_NE(debug.all().find("GetLastError no"), std::string::npos);
}
