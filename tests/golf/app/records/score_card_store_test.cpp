// The score-card store: cards written by the store and by the tools' writer
// agree byte for byte, damaged cards are refused without a handle left open,
// the list takes only "scc" and "SCC", a save replaces a card whole or not
// at all, and club names from the course data stay inside the save folder.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "golf/app/records/score_card_store.h"
#include "host/host_file.h"
#include "tests/support/test_support.h"
#include "tools/score_card_writer.h"
#include "tools/tool_file.h"

namespace {

const char* kSave = "Storage Card/orvgolf/save";
const char* kClub = "Fixture GC";
// The date comes first, two digits each for year, month and day, then the club and the ending: 24,
// 6, 15 and "Fixture GC" give this name. Cards made by date and cards opened by name meet in the
// same file only while the two agree.
const char16_t* kCardName = u"240615Fixture GC.scc";

// Compares raw memory, any padding included, so a field lost or altered on the way to the card and
// back shows up without being named here.
bool sameRecord(const RoundRecord& a, const RoundRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs the whole save in the order the store is used: record, create, save, close. The checks are
// EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::unique_ptr<CScoreCardStore> savedStore(const RoundRecord& record, const char* club = kClub) {
    auto store = std::make_unique<CScoreCardStore>();
    store->SetRecord(record);
    EXPECT_EQ(store->CreateForDate(theSaveFolder, record.year, record.month, record.day, club, 0), 1);
    EXPECT_EQ(store->Save(), 1);
    store->Close();
    return store;
}

// Reads through a new store, so the result comes from the card and not from the memory of the
// store that saved it. The record is fetched after Close, which must leave it in place. On a
// result other than 1 the output does not hold the card's round.
int resume(const RoundRecord& when, RoundRecord* out, const char* club = kClub) {
    CScoreCardStore store;
    const int result = store.OpenForDate(theSaveFolder, when.year, when.month, when.day, club);
    store.Close();
    store.GetRecord(out);
    return result;
}

// The card of the record's club and day reads back as the record.
void expectCard(const RoundRecord& record, const char* club = kClub) {
    RoundRecord back;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(resume(record, &back, club), 1);
    EXPECT_TRUE(sameRecord(back, record));
}

// Gives bare names, folders included, in whatever order the iterator yields. Callers therefore
// compare against a single expected entry.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

TEST(ScoreCardStore, SavedRoundResumesWhole) {
    TempDeviceRoot root;
    const RoundRecord sample = toolSampleRound();
    savedStore(sample);
    // The store and the writer pack the same bytes.
    const std::string bytes = root.readFile(std::string(kSave) + "/240615Fixture GC.scc");
    const std::vector<uint8_t> written = toolScoreCardBytes(sample);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), written);
    expectCard(sample);
}

TEST(ScoreCardStore, FurtherShotFieldsOfAnotherWriterSurviveASave) {
    TempDeviceRoot root;
    const RoundRecord sample = toolSampleRound();
    std::filesystem::create_directories(root.hostPath(kSave));
    ASSERT_TRUE(toolWriteScoreCard(root.hostPath(std::string(kSave) + "/240615Fixture GC.scc"), sample));
    CScoreCardStore store;
    ASSERT_EQ(store.OpenByName(theSaveFolder, kCardName), 1);
    store.Close();
    RoundRecord record;
    store.GetRecord(&record);
    // Checked against the sample itself, because expectCard below compares with the loaded record
    // and would not notice a field already dropped while loading.
    EXPECT_EQ(record.blocks[1].shots[8][31].further[1], sample.blocks[1].shots[8][31].further[1]);
    record.blocks[0].strokes[0] = 9;
    savedStore(record);
    expectCard(record);
}

TEST(ScoreCardStore, DamagedCardsAreRefusedAndClosed) {
    struct Case {
        const char* name;
        ScoreCardDamage damage;
        // What OpenByName must return: 1 for an accepted card, -1 for most damage, 0 for a wrong
        // first body byte. A missing file gives 0 as well.
        int result;
    };
    // Limits are tried on both sides: block 7 opens and 8 does not, course 4 opens and 5 does not.
    // The length must match exactly, since one byte less and 100 bytes more are both refused.
    const Case cases[] = {
        {"whole", {}, 1},
        {"header CRC", {.headerCrc = true}, -1},
        {"body CRC", {.bodyCrc = true}, -1},
        {"end mark", {.endMark = true}, -1},
        {"first body byte", {.bodyMark = 0xC1}, 0},
        {"header only", {.length = 9}, -1},
        {"empty", {.length = 0}, -1},
        {"one byte short", {.length = SCC_FILE_SIZE - 1}, -1},
        {"grown", {.length = SCC_FILE_SIZE + 100}, -1},
        {"block in play 8", {.blockIndex = 8}, -1},
        {"block in play never set", {.blockIndex = 255}, -1},
        {"block in play 7", {.blockIndex = 7}, 1},
        {"course index 5", {.courseIndex = 5}, -1},
        {"course index 4", {.courseIndex = 4}, 1},
        {"last hole 10", {.lastHole = 10}, -1},
        {"last hole 0", {.lastHole = 0}, 1},
    };
    TempDeviceRoot root;
    std::filesystem::create_directories(root.hostPath(kSave));
    const std::string path = root.hostPath(std::string(kSave) + "/240615Fixture GC.scc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(toolWriteScoreCard(path, toolSampleRound(), c.damage));
        CScoreCardStore store;
        // A refused card leaves the round in memory as it was.
        auto round = std::make_unique<RoundRecord>();
        sccClearRecord(round.get());
        // A marker for the round in memory: it must survive a refusal and give way to the sample's
        // gcid on success. This tells the two apart only while the sample's gcid is not 4242.
        round->gcid = 4242;
        store.SetRecord(*round);
        EXPECT_EQ(store.OpenByName(theSaveFolder, kCardName), c.result);
        // Asked before Close, so a refused card must have been closed by the failing open itself.
        EXPECT_EQ(store.IsOpen(), c.result == 1);
        store.GetRecord(round.get());
        EXPECT_EQ(round->gcid, c.result == 1 ? toolSampleRound().gcid : 4242);
        store.Close();
    }
    CScoreCardStore store;
    EXPECT_EQ(store.OpenByName(theSaveFolder, u"missing.scc"), 0);
}

TEST(ScoreCardStore, ListTakesOnlyCardNames) {
    TempDeviceRoot root;
    const std::string save = root.hostPath(kSave);
    // A folder with a card's ending must not be listed. The call also creates the save folder
    // above it.
    std::filesystem::create_directories(save + "/folder.scc");
    // The match is on the last three letters, in one case throughout, and needs no dot: "gscc" is
    // listed, "c.Scc" and "e.scc.new" are not. The content "x" is no valid card, so listing goes
    // by name alone.
    for (const char* name : {"a.scc", "b.SCC", "c.Scc", "d.sCC", "sc", "e.scc.new", "f.txt", "gscc"})
        root.writeFile(std::string(kSave) + "/" + name, "x");
    CScoreCardStore store;
    ASSERT_EQ(store.List(theSaveFolder), 1);
    ASSERT_EQ(store.GetCount(), 3);
    std::vector<std::u16string> names;
    for (int i = 0; i < store.GetCount(); ++i) {
        // GetName hands over an array that the caller must free with delete[].
        std::unique_ptr<char16_t[]> name(store.GetName(i));
        names.emplace_back(name.get());
    }
    // Compared position by position, so the order of the list counts too.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.scc", u"b.SCC", u"gscc"}));
    EXPECT_EQ(store.GetName(3), nullptr);
    // A folder that cannot be searched leaves the list; an empty one empties it.
    EXPECT_EQ(store.List(u"\\Storage Card\\nothing"), 0);
    EXPECT_EQ(store.GetCount(), 3);
    std::filesystem::create_directories(root.hostPath("Storage Card/empty"));
    EXPECT_EQ(store.List(u"\\Storage Card\\empty"), 1);
    EXPECT_EQ(store.GetCount(), 0);
}

TEST(ScoreCardStore, ListStopsAtAThousand) {
    TempDeviceRoot root;
    const std::string save = root.hostPath(kSave);
    std::filesystem::create_directories(save);
    // Names run from 10000.scc to 11199.scc, more than the list holds. The surplus is dropped and
    // List still reports 1.
    for (int k = 0; k < 1200; ++k) toolSaveFile(save + "/" + std::to_string(10000 + k) + ".scc", {});
    CScoreCardStore store;
    ASSERT_EQ(store.List(theSaveFolder), 1);
    EXPECT_EQ(store.GetCount(), SCC_MAX_LISTED);
}

TEST(ScoreCardStore, SameClubAndDayKeepsOneCardWithTheLastRound) {
    TempDeviceRoot root;
    RoundRecord record = toolSampleRound();
    savedStore(record);
    // Hour and putts are not part of the file name, so the second save lands on the same card.
    record.hour = 14;
    record.blocks[1].putts[8] = 3;
    savedStore(record);
    // One entry also means that no working file of the save is left beside the card.
    EXPECT_EQ(filesIn(root.hostPath(kSave)), std::vector<std::string>{"240615Fixture GC.scc"});
    expectCard(record);
}

TEST(ScoreCardStore, AFullCardKeepsThePreviousRound) {
    TempDeviceRoot root;
    const RoundRecord first = toolSampleRound();
    savedStore(first);
    RoundRecord second = first;
    second.hour = 15;
    CScoreCardStore store;
    store.SetRecord(second);
    ASSERT_EQ(store.CreateForDate(theSaveFolder, 24, 6, 15, kClub, 0), 1);
    // Leaves 1000 bytes too few for a card, and only after the create has succeeded, so the
    // failure falls in Save.
    hostSetFreeSpaceOverride(SCC_FILE_SIZE - 1000);
    // EXPECT rather than ASSERT, so that a failure here still reaches the line that resets the
    // free space.
    EXPECT_EQ(store.Save(), -1);
    hostSetFreeSpaceOverride(-1);
    store.Close();
    EXPECT_EQ(filesIn(root.hostPath(kSave)), std::vector<std::string>{"240615Fixture GC.scc"});
    expectCard(first);
    // A save begun and never finished leaves the card as well.
    ASSERT_EQ(store.CreateForDate(theSaveFolder, 24, 6, 15, kClub, 0), 1);
    // The store still holds the second round; if Close completed the save, hour 15 would be on the
    // card.
    store.Close();
    expectCard(first);
}

TEST(ScoreCardStore, ClubNameWithSeparatorsStaysInTheSaveFolder) {
    TempDeviceRoot root;
    const RoundRecord record = toolSampleRound();
    savedStore(record, "..\\Up/Down");
    // Opening with the same raw name shows that create and open turn the separators into the same
    // file name.
    expectCard(record, "..\\Up/Down");
    CScoreCardStore store;
    ASSERT_EQ(store.List(theSaveFolder), 1);
    EXPECT_EQ(store.GetCount(), 1);
    // A file that ended up one level above the save folder would appear here beside "save".
    EXPECT_EQ(filesIn(root.hostPath("Storage Card/orvgolf")), std::vector<std::string>{"save"});
}

TEST(ScoreCardStore, FoldersThatAreFilesOrMissing) {
    TempDeviceRoot root;
    RoundRecord back;
    const RoundRecord record = toolSampleRound();
    // Must run before the file below is written: with no folder at all, the answer is 0, as for a
    // missing card.
    EXPECT_EQ(resume(record, &back), 0);
    root.writeFile("Storage Card/orvgolf", "a file where a folder belongs");
    CScoreCardStore store;
    // The save folder lies below "orvgolf", which is now a file, so it cannot be created.
    EXPECT_EQ(store.CreateForDate(theSaveFolder, 24, 6, 15, kClub, 0), -1);
    // A folder path that names a file is an error, -1, unlike the 0 for a folder that does not
    // exist.
    EXPECT_EQ(store.OpenForDate(u"\\Storage Card\\orvgolf", 24, 6, 15, kClub), -1);
}

TEST(ScoreCardStore, DeleteRemovesACardAndAcceptsAMissingOne) {
    TempDeviceRoot root;
    savedStore(toolSampleRound());
    CScoreCardStore store;
    EXPECT_EQ(store.Delete(theSaveFolder, kCardName), 1);
    EXPECT_FALSE(root.exists(std::string(kSave) + "/240615Fixture GC.scc"));
    // The card is already gone, and the result is still 1: it says that no such card remains, not
    // that one was removed.
    EXPECT_EQ(store.Delete(theSaveFolder, kCardName), 1);
}

}  // namespace
