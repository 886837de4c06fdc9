// The device data set: every picture and text of the catalogue, built with
// the real fonts and read back through the programs' own archive readers.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ui/draw/image_archive.h"
#include "common/ui/storage/store_strings.h"
#include "tests/support/test_support.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/picture_painter.h"

namespace {

// The tests run from the tests folder.
const char kCatalogue[] = "../tools/data/catalogue.tsv";

// The catalogue supplies both the input and the expected values here: one suite-wide build turns
// its entries into archives, and the fixture's tests read those shared statics without changing
// them. Two tests write the archives under a temporary device root and compare what the picture
// and text readers return with the entries; another inspects the built pictures in memory. The
// plain tests need no build and feed malformed lines to the parser and unknown names to the
// painter. A failed read is recorded here without stopping, so the caller still gets a vector.
std::vector<CatalogueEntry> readCatalogue() {
    std::vector<CatalogueEntry> entries;
    std::string error;
    EXPECT_TRUE(toolReadCatalogue(kCatalogue, &entries, &error)) << error;
    return entries;
}

// One build of the whole data set for every test of this file.
class DeviceDataSet : public ::testing::Test {
protected:
    // Both objects are allocated before the first ASSERT, which returns from this function on
    // failure. The shared pointers are therefore set even when the painter does not open or the
    // build stops halfway.
    static void SetUpTestSuite() {
        s_entries = new std::vector<CatalogueEntry>(readCatalogue());
        s_archives = new DeviceArchives;
        PicturePainter painter;
        std::string error;
        ASSERT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
        ASSERT_TRUE(toolBuildDeviceArchives(*s_entries, painter, s_archives, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_entries;
        delete s_archives;
        s_entries = nullptr;
        s_archives = nullptr;
    }
    static std::vector<CatalogueEntry>* s_entries;
    static DeviceArchives* s_archives;
};

std::vector<CatalogueEntry>* DeviceDataSet::s_entries = nullptr;
DeviceArchives* DeviceDataSet::s_archives = nullptr;

TEST_F(DeviceDataSet, EveryPictureOpensThroughTheArchiveReaderAtItsSizeAndType) {
    TempDeviceRoot root;
    std::string error;
    // The first folder receives the cycling archives and the second the golf ones, matching the
    // device paths opened below.
    ASSERT_TRUE(toolWriteDeviceArchives(*s_archives, root.hostPath("sd card"), root.hostPath("System"), &error))
        << error;
    const std::map<std::string, std::string> paths{{"cycling", "\\sd card\\bitmap.arc"},
                                                   {"golf", "\\System\\bitmap.arc"}};
    // Counts the comparisons made, because an empty catalogue or a program name that matches
    // nothing would otherwise let the loops pass without testing a picture.
    size_t checked = 0;
    for (const auto& [program, path] : paths) {
        CImageArchive archive(path.c_str());
        ASSERT_TRUE(archive.IsOpen()) << path;
        // Many entries share a set, so the names are collected first and each set is loaded once
        // per program.
        std::set<std::string> sets;
        for (const CatalogueEntry& e : *s_entries)
            if (!catalogueIsText(e) && e.archive == program) sets.insert(e.set);
        for (const std::string& name : sets) {
            ImageSetHandle h = archive.LoadSet(name.c_str());
            ASSERT_GE(h, 0) << program << " " << name;
            ImageSet* set = archive.Lock(h);
            ASSERT_NE(set, nullptr);
            for (const CatalogueEntry& e : *s_entries) {
                if (catalogueIsText(e) || e.archive != program || e.set != name) continue;
                // The bound is fatal because the next line indexes the set's entries with this
                // number; number 5 needs a count of at least 6.
                ASSERT_LT(e.number, set->count) << name << " " << e.number;
                const ImageEntry& img = set->entries[e.number];
                EXPECT_EQ(img.width, e.width) << name << " " << e.number;
                EXPECT_EQ(img.height, e.height) << name << " " << e.number;
                EXPECT_EQ(img.type, e.type) << name << " " << e.number;
                ++checked;
            }
            // The entries read above belong to the locked set, so unlocking waits until the last
            // comparison, and the handle is released after that.
            archive.Unlock(h);
            archive.ReleaseSet(h);
        }
    }
    EXPECT_GT(checked, 900u);
}

TEST_F(DeviceDataSet, EveryNumberUpToTheHighestHasAPictureAndEveryDrawnPictureShowsSomething) {
    // A key seen for the first time starts at 0, so each set must begin with picture 0. With
    // numbers 0, 1, 3 the third picture fails against 2, and the expectation then moves to 4, so
    // one gap is reported once. Different sets may be interleaved, but within a set the numbers
    // must ascend.
    std::map<std::string, int32_t> next;  // set -> the number expected next
    for (const DevicePicture& pic : s_archives->pictures) {
        const std::string key = pic.archive + "/" + pic.set;
        EXPECT_EQ(pic.number, next[key]) << key;
        next[key] = pic.number + 1;
        // A filler takes part in the numbering above, but it is neither looked up in the catalogue
        // nor required to show anything.
        if (pic.filler) continue;
        const CatalogueEntry* entry = nullptr;
        for (const CatalogueEntry& e : *s_entries) {
            if (e.archive == pic.archive && e.set == pic.set && e.number == pic.number) entry = &e;
        }
        ASSERT_NE(entry, nullptr);
        // The 1-bit mask of the masked type draws alpha 128 and above.
        const unsigned drawn = entry->type == UI_IMAGE_RGB565_MASKED ? 128 : 1;
        bool visible = false;
        // Pixels take four bytes with alpha last, so the scan visits offsets 3, 7, 11 and stops at
        // the first alpha that reaches the threshold. A masked picture whose highest alpha is 127
        // counts as empty, while for another type alpha 1 is enough.
        for (size_t i = 3; i < pic.rgba.size() && !visible; i += 4) visible = pic.rgba[i] >= drawn;
        // Only the size references are meant to be empty.
        if (entry->draw != "none") {
            EXPECT_TRUE(visible) << key << " " << pic.number << " (" << entry->draw << ")";
        }
    }
}

TEST_F(DeviceDataSet, EveryTextNumberHasAWordingInItsProgramsArchive) {
    TempDeviceRoot root;
    std::string error;
    ASSERT_TRUE(toolWriteDeviceArchives(*s_archives, root.hostPath("sd card"), root.hostPath("System"), &error))
        << error;
    CStringArchive cycling(STORE_ARC_CYCLING), golf(STORE_ARC_GOLF);
    ASSERT_EQ(cycling.Open("\\sd card\\string.arc", 0), 1);
    ASSERT_EQ(golf.Open("\\System\\string.arc", 0), 1);
    size_t checked = 0;
    for (const CatalogueEntry& e : *s_entries) {
        if (!catalogueIsText(e)) continue;
        const CStringArchive& arc = e.archive == "golf" ? golf : cycling;
        // Numbers count from 0 within a group, so a number equal to the count is already out of
        // range and stops the test before the text is fetched.
        ASSERT_LT(e.number, arc.GetCount(e.group)) << e.archive << " group " << e.group;
        EXPECT_STREQ(arc.GetString(e.group, e.number), e.text.c_str()) << e.archive << " " << e.number;
        // The comparison above would also succeed with an empty wording on both sides, so
        // emptiness is checked separately.
        EXPECT_FALSE(e.text.empty());
        ++checked;
    }
    EXPECT_GT(checked, 100u);
    // The getters the programs call reach the same texts.
    EXPECT_STRNE(cycling.GetString(STORE_ARC_MESSAGE_GROUP, 1), "");
    EXPECT_STRNE(golf.GetString(0, 118), "");
    EXPECT_STRNE(golf.GetString(3, 23), "");
}

TEST(DeviceCatalogue, MalformedLinesAreReportedWithTheirLine) {
    // A valid line that precedes each bad one, which shows that parsing gets past it and gives the
    // duplicate case something to collide with.
    const std::string good = "cycling\tMENU\t1\t10\t10\t3\tbutton\t-\tOK\trole\n";
    struct Case {
        std::string line;
        std::string expect;
    };
    // The full-length bad lines use number 2, or an unreadable one, so they do not trip the
    // duplicate check; only the last case repeats the set and number of the valid line. A lone
    // dash stands for no value, which is why it is refused as the wording of a text.
    const Case cases[] = {
        {"cycling\tMENU\t1\t10\t10\t3\tbutton\n", "10 tab-separated"},
        {"bike\tMENU\t2\t10\t10\t3\tbutton\t-\tOK\tr\n", "archive"},
        {"cycling\tMENU\tx\t10\t10\t3\tbutton\t-\tOK\tr\n", "bad number"},
        {"cycling\tMENU\t2\t0\t10\t3\tbutton\t-\tOK\tr\n", "size"},
        {"cycling\tMENU\t2\t10\t10\t4\tbutton\t-\tOK\tr\n", "type"},
        {"cycling\tstring.12\t2\t-\t-\t-\tstring\t-\tText\tr\n", "group"},
        {"cycling\tstring.2\t2\t-\t-\t-\tstring\t-\t-\tr\n", "wording"},
        {"cycling\tMENU\t1\t10\t10\t3\tbutton\t-\tOK\trole\n", "twice"},
    };
    for (const Case& c : cases) {
        std::vector<CatalogueEntry> entries;
        std::string error;
        EXPECT_FALSE(toolParseCatalogue("# header\n" + good + c.line, "cat.tsv", &entries, &error)) << c.line;
        EXPECT_NE(error.find("cat.tsv:3: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    std::vector<CatalogueEntry> entries;
    std::string error;
    // The group comes from the number after the dot in the set name, and the backslash and n in
    // the file become one real line break in the text.
    ASSERT_TRUE(toolParseCatalogue(good + "golf\tstring.0\t5\t-\t-\t-\tstring\t-\tTwo\\nlines\tr\n", "c", &entries,
                                   &error))
        << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].group, 0);
    EXPECT_EQ(entries[1].text, "Two\nlines");
    EXPECT_FALSE(toolReadCatalogue("/nonexistent/catalogue.tsv", &entries, &error));
}

TEST(PicturePainter, UnknownDrawingsIconsAndFontsAreErrors) {
    PicturePainter painter;
    std::string error;
    PictureFontFiles missing;
    missing.icons = "/nonexistent/icons.ttf";
    // The failed opening comes first and the same painter is then opened with the default fonts,
    // so a failure must not prevent a later success.
    EXPECT_FALSE(painter.Open(missing, &error));
    EXPECT_NE(error.find("/nonexistent/icons.ttf"), std::string::npos);
    ASSERT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
    CatalogueEntry e;
    e.archive = "cycling";
    e.set = "MENU";
    e.width = e.height = 20;
    e.type = UI_IMAGE_RGB565_MASKED;
    std::vector<uint8_t> rgba;
    e.draw = "sparkle";
    EXPECT_FALSE(painter.Paint(e, &rgba, &error));
    // The same error string is reused throughout, so each check looks for the name that only the
    // latest call could have reported.
    EXPECT_NE(error.find("sparkle"), std::string::npos);
    // The drawing is now a known one, which leaves the icon as the only reason for the next
    // refusal.
    e.draw = "button";
    e.icon = "no_such_icon";
    EXPECT_FALSE(painter.Paint(e, &rgba, &error));
    EXPECT_NE(error.find("no_such_icon"), std::string::npos);
}

}  // namespace
