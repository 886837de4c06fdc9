/*
 * Checks the reader of string archives, both as a CStringArchive object and through the
 * process-wide functions. Archives are built in memory from sample(), saved under a temporary
 * device root and opened from there, so the same sample also supplies the expected texts. Damaged
 * archives are made by patching or cutting a good one, and must leave the reader with no language
 * and no texts. Lookups that find nothing give an empty string, not a null pointer, so callers can
 * use the result directly.
 */
#include <cstring>
#include <string>
#include <vector>

#include "common/ui/storage/store_strings.h"
#include "tests/support/test_support.h"
#include "tools/string_arc_writer.h"
#include "tools/tool_file.h"

namespace {

const char kPath[] = "\\System\\string.arc";
const char kFile[] = "System/string.arc";

// Two languages of different shape, so that mixing them up shows. Group 2 of language 0 has an
// empty text between others, which must keep its place in the numbering, and a text of bytes above
// 0x7F. The ids go with the texts of group 10, one for each, and 0xFFFF is the largest that fits
// in 16 bits. Groups not set here stay empty.
std::vector<StringArcLanguage> sample() {
    std::vector<StringArcLanguage> langs(2);
    langs[0].groups[0] = {"a row", "ka row"};
    langs[0].groups[2] = {"OK", "", "\xE3\x83\x98\xE3\x83\xAB\xE3\x83\x97", "version "};
    langs[0].groups[3] = {"battery low"};
    langs[0].groups[10] = {"x", "yy"};
    langs[0].ids = {7, 0xFFFF};
    langs[0].groups[11] = {"last"};
    langs[1].groups[2] = {"L1 zero", "L1 one"};
    langs[1].groups[10] = {"z"};
    langs[1].ids = {3};
    return langs;
}

// Reads four bytes, lowest first: 10 02 00 00 in hex gives 0x210. The top byte is cast before its
// shift because as an int a value of 0x80 or more would run into the sign bit.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { toolPutU32(b, at, v); }

class StringArchive : public ::testing::Test {
protected:
    void save(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(toolSaveFile(root.hostPath(kFile), bytes)); }
    TempDeviceRoot root;
};

TEST_F(StringArchive, BothLayoutsReadBackEveryGroup) {
    for (StoreArcVariant variant : {STORE_ARC_CYCLING, STORE_ARC_GOLF}) {
        SCOPED_TRACE(variant);
        save(toolBuildStringArchive(sample(), variant));
        CStringArchive arc(variant);
        ASSERT_EQ(arc.Open(kPath, 0), 1);
        EXPECT_EQ(arc.GetLanguage(), 0);
        EXPECT_EQ(arc.GetLanguageCount(), 2);
        // Kept in a variable of its own because lang refers into it; a reference to an element of
        // the temporary vector would be left dangling.
        const std::vector<StringArcLanguage> langs = sample();
        const StringArcLanguage& lang = langs[0];
        for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g) {
            ASSERT_EQ(arc.GetCount(g), static_cast<int32_t>(lang.groups[g].size())) << "group " << g;
            for (size_t i = 0; i < lang.groups[g].size(); ++i)
                EXPECT_STREQ(arc.GetString(g, static_cast<int32_t>(i)), lang.groups[g][i].c_str());
        }
        // Only the cycling layout gives the ids back. The golf layout answers 0 for the same
        // sample, so 0 there does not mean a damaged archive.
        EXPECT_EQ(arc.GetId(0), variant == STORE_ARC_CYCLING ? 7 : 0);
        EXPECT_EQ(arc.GetId(1), variant == STORE_ARC_CYCLING ? 0xFFFF : 0);
        // Numbers a group lacks give an empty text, never memory beyond it.
        const int32_t outside[][2] = {{2, 4}, {2, -1}, {5, 0}, {12, 0}, {-1, 0}, {2, INT32_MAX}};
        // Group 2 has texts 0 to 3, so 4 is the first number past its end, and {5, 0} asks a group
        // that has no texts.
        for (const auto& o : outside) EXPECT_STREQ(arc.GetString(o[0], o[1]), "") << o[0] << "," << o[1];
        EXPECT_EQ(arc.GetId(2), 0);
    }
}

TEST_F(StringArchive, LanguageSelection) {
    save(toolBuildStringArchive(sample(), STORE_ARC_CYCLING));
    CStringArchive arc;
    ASSERT_EQ(arc.Open(kPath, 1), 1);
    EXPECT_STREQ(arc.GetString(2, 1), "L1 one");
    EXPECT_EQ(arc.GetId(0), 3);
    // A language outside the directory means language 0.
    for (int32_t language : {2, -1, 200, 1, INT32_MIN}) {
        // Success is 0 here, where Open returns 1. The order of the list matters: 1 comes just
        // before INT32_MIN, so the last step shows that a bad number really goes back to language
        // 0 and does not just keep the current one.
        EXPECT_EQ(arc.SelectLanguage(language), 0) << language;
        EXPECT_EQ(arc.GetLanguage(), language == 1 ? 1 : 0) << language;
        EXPECT_STREQ(arc.GetString(2, 0), language == 1 ? "L1 zero" : "OK") << language;
    }
    // The current language again reads nothing: it still works once the
    // file has lost its blocks, while another language fails cleanly.
    std::vector<uint8_t> bytes = toolBuildStringArchive(sample(), STORE_ARC_CYCLING);
    // Only the directory is left: it still lists two languages, but the blocks it points to are
    // gone.
    bytes.resize(STORE_ARC_DIRECTORY_SIZE);
    save(bytes);
    EXPECT_EQ(arc.SelectLanguage(0), 0);
    EXPECT_STREQ(arc.GetString(2, 0), "OK");
    // A failed switch does not keep the old language. Its texts are dropped, the language becomes
    // -1 and the counts become 0, so a caller has to select again before it gets any text.
    EXPECT_EQ(arc.SelectLanguage(1), -1);
    EXPECT_EQ(arc.GetLanguage(), -1);
    EXPECT_EQ(arc.GetCount(2), 0);
    EXPECT_STREQ(arc.GetString(2, 0), "");
    arc.Close();
    EXPECT_EQ(arc.SelectLanguage(0), -1);
}

TEST_F(StringArchive, DamagedArchivesLoadNothing) {
    const std::vector<uint8_t> good = toolBuildStringArchive(sample(), STORE_ARC_CYCLING);
    // The places to patch are worked out from the good archive: the directory entry holds the
    // offset of language 0's block, and the counts and the first text's length lie at fixed
    // distances from that block's start.
    const size_t entry0 = STORE_ARC_LANGUAGES_AT + STORE_ARC_LANGUAGE_OFFSET_AT;
    const size_t block0 = u32(good, entry0);
    const size_t counts = block0 + STORE_ARC_COUNTS_AT;
    const size_t first = block0 + STORE_ARC_BLOCK_HEADER_SIZE;  // length of group 0's first text
    // An archive whose last text is group 10's, to cut it inside an id.
    std::vector<StringArcLanguage> idLast(1);
    idLast[0].groups[10] = {""};
    std::vector<uint8_t> cutId = toolBuildStringArchive(idLast, STORE_ARC_CYCLING);
    cutId.pop_back();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t language;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good archive, so it carries one kind of damage and
    // a failure points at one check.
    auto with = [&](const char* what, auto change, int32_t language = 0) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, b, language});
    };
    with("directory cut short", [](auto& b) { b.resize(STORE_ARC_DIRECTORY_SIZE - 1); });
    with("no languages", [](auto& b) { b[STORE_ARC_LANGUAGE_COUNT_AT] = 0; });
    with("more languages than the directory holds", [](auto& b) { b[STORE_ARC_LANGUAGE_COUNT_AT] = 114; });
    with("block past the end", [&](auto& b) { putU32(b, entry0, static_cast<uint32_t>(b.size() + 10)); });
    // Offsets counted back from the end decide how much is left to read: this one leaves 20 bytes
    // for the block, the next one 100.
    with("block header cut", [&](auto& b) { putU32(b, entry0, static_cast<uint32_t>(b.size() - 20)); });
    with("block too short for its header", [&](auto& b) { putU32(b, entry0, static_cast<uint32_t>(b.size() - 100)); });
    // Counts take four bytes each, so 4 * 2 is the place of group 2's count. 0xFFFFFFFF is -1 when
    // read as a signed number, and the next case uses the largest positive one.
    with("negative count", [&](auto& b) { putU32(b, counts + 4 * 2, 0xFFFFFFFFu); });
    with("impossible count", [&](auto& b) { putU32(b, counts + 4 * 2, 0x7FFFFFFF); });
    with("counts beyond the file together", [&](auto& b) {
        // Each count is 268435456, and eight of them already exceed INT32_MAX, so a total kept in
        // a signed 32-bit number would overflow before it could be compared with the file's size.
        for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g) putU32(b, counts + 4 * g, 0x10000000);
    });
    // Close to the top of 32 bits, so adding it to a read position can wrap round to a place
    // inside the file; as a signed number it is -16.
    with("length past the end", [&](auto& b) { putU32(b, first, 0xFFFFFFF0u); });
    // Opened with language 1, since the archive's last byte belongs to that language's block.
    with("cut inside the last text", [](auto& b) { b.pop_back(); }, 1);
    cases.push_back({"cut inside a group 10 id", cutId, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save(c.bytes);
        CStringArchive arc;
        // Open answers 0 for damage, and the object must stay usable: the lookups below are made
        // on it after the failure.
        EXPECT_EQ(arc.Open(kPath, c.language), 0);
        EXPECT_EQ(arc.GetLanguage(), -1);
        for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g) EXPECT_EQ(arc.GetCount(g), 0);
        EXPECT_STREQ(arc.GetString(2, 0), "");
    }
    // The unharmed archive opens, so the cases above fail for their damage.
    save(good);
    CStringArchive arc;
    EXPECT_EQ(arc.Open(kPath, 0), 1);
}

TEST_F(StringArchive, ProcessArchiveForEitherProgram) {
    save(toolBuildStringArchive(sample(), STORE_ARC_GOLF));
    storeSetStringArchivePath(kPath, STORE_ARC_GOLF);
    // Setting the path loads no texts; they come with the first storeSelectLanguage, which has to
    // succeed before the lookups return anything.
    EXPECT_STREQ(storeGetString(0), "");  // nothing selected yet
    EXPECT_EQ(storeSelectLanguage(0), 0);
    ASSERT_NE(theStringArchive, nullptr);
    EXPECT_EQ(theStringArchive->GetVariant(), STORE_ARC_GOLF);
    EXPECT_STREQ(storeGetString(0), "OK");
    EXPECT_STREQ(storeGetString(1), "");
    // storeGetString reads group 2, whose texts end at number 3, while the group 0 and group 3
    // functions number their own texts from 0.
    EXPECT_STREQ(storeGetString(4), "");
    EXPECT_STREQ(storeGetGroup0String(1), "ka row");
    EXPECT_STREQ(storeGetGroup3String(0), "battery low");
    EXPECT_STREQ(storeGetGroup3String(1), "");
    EXPECT_EQ(storeSelectLanguage(1), 0);
    EXPECT_STREQ(storeGetString(1), "L1 one");
    storeCloseStringArchive();
    EXPECT_EQ(theStringArchive, nullptr);
    EXPECT_STREQ(storeGetString(0), "");

    // A missing archive is reported; the texts stay empty.
    DebugCapture debug;
    storeSetStringArchivePath("\\System\\none.arc");
    // Error 2 is the system's "file not found". A second try below fails in the same way, so the
    // first failure leaves nothing behind that passes for a loaded archive.
    EXPECT_EQ(storeSelectLanguage(0), -1);
    EXPECT_NE(debug.all().find("\\System\\none.arc : GetLastError no (2)"), std::string::npos) << debug.all();
    EXPECT_STREQ(storeGetString(0), "");
    EXPECT_EQ(storeSelectLanguage(0), -1);
    // The archive is shared by the whole process, so it is closed here to keep this test's state
    // from reaching the next one.
    storeCloseStringArchive();
}

}  // namespace
