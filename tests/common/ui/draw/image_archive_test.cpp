#include "common/ui/draw/image_archive.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/host_clock.h"
#include "tests/common/ui/image_fixture.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::vector<BitmapArcSet> sampleSets() {
    return {
        {"MENU", {testImage(UI_IMAGE_RGB565, 3, 1), testImage(UI_IMAGE_BGRA32, 2, 2)}},
        {"COMMON",
         {testImage(UI_IMAGE_ARGB4444, 9, 2), testImage(UI_IMAGE_ARGB4444, 8, 3),
          testImage(UI_IMAGE_RGB565_MASKED, 10, 1), testImage(UI_IMAGE_RGB565, 0, 0)}},
        {"EMPTY", {}},
    };
}

using ImageArchive = ArchiveTest;

TEST_F(ImageArchive, LoadsSetsByExactNameAndSharesTheirPictures) {
    open(sampleSets());
    EXPECT_EQ(theImageArchive, archive.get());
    const ImageSetHandle menu = archive->LoadSet("MENU");
    ASSERT_EQ(menu, 0);
    ImageSet* set = archive->Lock(menu);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->handle, 0);
    ASSERT_EQ(set->count, 2);
    const ImageEntry& first = set->entries[0];
    const ImageEntry& second = set->entries[1];
    EXPECT_EQ(first.type, UI_IMAGE_RGB565);
    EXPECT_EQ(first.width, 3);
    EXPECT_EQ(first.height, 1);
    EXPECT_EQ(first.mask, nullptr);
    EXPECT_EQ(first.pixels, set->base.get());
    // 6 bytes of 16-bit pixels, rounded up to 8 for the 32-bit pixels after them.
    EXPECT_EQ(second.pixels - set->base.get(), 8);
    EXPECT_EQ(second.mask, second.pixels + 16);
    EXPECT_EQ(set->bytesUsed, 8 + 16 + 2);
    uint16_t p;
    std::memcpy(&p, first.pixels + 4, 2);
    EXPECT_EQ(p, test16(2, 0));
    uint8_t bgra[4];
    testBgra(1, 1, bgra);
    EXPECT_EQ(std::memcmp(second.pixels + 12, bgra, 4), 0);
    archive->Unlock(menu);

    // Mask rows are (width + 7) / 8 bytes: 2 for 9 pixels, 1 for 8.
    const ImageSetHandle common = archive->LoadSet("COMMON");
    ASSERT_EQ(common, 1);
    set = archive->Lock(common);
    ASSERT_EQ(set->count, 4);
    EXPECT_EQ(set->entries[0].mask - set->entries[0].pixels, 9 * 2 * 2);
    EXPECT_EQ(set->entries[1].pixels - set->entries[0].mask, 2 * 2);
    // A 3-byte mask, rounded up to even for the 16-bit pixels after it.
    EXPECT_EQ(set->entries[2].pixels - set->entries[1].mask, 4);
    // Bit i mod 8 of byte i / 8 is column i: row 0 of the 9-wide picture.
    uint16_t row0 = 0;
    for (int x = 0; x < 9; ++x) row0 |= static_cast<uint16_t>(testDrawn(x, 0)) << x;
    EXPECT_EQ(set->entries[0].mask[0] | set->entries[0].mask[1] << 8, row0);
    EXPECT_EQ(set->entries[3].width, 0);
    archive->Unlock(common);

    // Case counts. A second load of a name gets its own slot over the same
    // pictures, which stay while either slot holds them.
    EXPECT_EQ(archive->LoadSet("menu"), -1);
    EXPECT_EQ(archive->LoadSet("MENU "), -1);
    EXPECT_EQ(archive->LoadSet(""), -1);
    EXPECT_EQ(archive->LoadSet(nullptr), -1);
    const ImageSetHandle again = archive->LoadSet("MENU");
    EXPECT_EQ(again, 2);
    const uint8_t* pixels = archive->Lock(menu)->base.get();
    EXPECT_EQ(archive->Lock(again)->base.get(), pixels);
    EXPECT_EQ(archive->Lock(again)->entries[1].pixels, pixels + 8);
    archive->Unlock(again);
    archive->Unlock(again);
    archive->Unlock(menu);
    archive->ReleaseSet(menu);
    set = archive->Lock(again);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 2);
    EXPECT_EQ(std::memcmp(set->entries[1].pixels + 12, bgra, 4), 0);
    archive->Unlock(again);
    EXPECT_EQ(archive->LoadSet("MENU"), menu);
    archive->ReleaseSet(again);
    EXPECT_EQ(archive->Lock(menu)->entries[1].pixels, pixels + 8);
    archive->Unlock(menu);
    const ImageSetHandle empty = archive->LoadSet("EMPTY");
    ASSERT_EQ(empty, again);
    EXPECT_EQ(archive->Lock(empty)->count, 0);
    archive->Unlock(empty);

    archive.reset();
    EXPECT_EQ(theImageArchive, nullptr);
}

TEST_F(ImageArchive, SixtyFourSlotsAndReleasesThatDoNothing) {
    open(sampleSets());
    for (int i = 0; i < UI_IMAGE_SLOT_COUNT; ++i) ASSERT_EQ(archive->LoadSet(i % 2 ? "MENU" : "COMMON"), i);
    EXPECT_EQ(archive->LoadSet("MENU"), -1);
    for (int i = 0; i < UI_IMAGE_SLOT_COUNT; ++i) {
        ImageSet* set = archive->Lock(i);
        ASSERT_NE(set, nullptr) << i;
        EXPECT_EQ(set->handle, i);
        EXPECT_EQ(set->count, i % 2 ? 2 : 4);
        archive->Unlock(i);
    }
    // The lowest free slot is taken again.
    archive->ReleaseSet(40);
    archive->ReleaseSet(7);
    EXPECT_EQ(archive->Lock(7), nullptr);
    EXPECT_EQ(archive->LoadSet("EMPTY"), 7);
    EXPECT_EQ(archive->LoadSet("EMPTY"), 40);

    // Releasing twice, handles outside the table and unmatched give-backs
    // change nothing.
    archive->ReleaseSet(3);
    for (ImageSetHandle h : {3, -1, -2, 64, 65, INT32_MAX, INT32_MIN}) {
        archive->ReleaseSet(h);
        EXPECT_EQ(archive->Lock(h), nullptr) << h;
        archive->Unlock(h);
    }
    archive->Unlock(5);
    EXPECT_EQ(archive->UseCount(5), 0);
    ASSERT_NE(archive->Lock(5), nullptr);
    EXPECT_EQ(archive->UseCount(5), 1);
    archive->Unlock(5);
    EXPECT_EQ(archive->LoadSet("MENU"), 3);
}

TEST_F(ImageArchive, ReleaseWaitsUntilTheDrawerGivesTheSetBack) {
    open(sampleSets());
    const ImageSetHandle h = archive->LoadSet("COMMON");
    std::atomic<bool> taken{false}, givenBack{false};
    std::thread drawer([&] {
        ImageSet* set = archive->Lock(h);
        taken = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Still readable: the release is waiting for this.
        volatile uint8_t sum = 0;
        for (int i = 0; i < set->count; ++i) sum = static_cast<uint8_t>(sum + set->entries[i].width);
        givenBack = true;
        archive->Unlock(h);
    });
    while (!taken) std::this_thread::yield();
    // A slow device clock stretches the release's one-second look-again to
    // five real seconds, so ending well before that shows the wake-up.
    hostClockSetSpeed(0.2);
    const auto start = std::chrono::steady_clock::now();
    archive->ReleaseSet(h);
    const auto waited = std::chrono::steady_clock::now() - start;
    hostClockReset();
    EXPECT_TRUE(givenBack);
    EXPECT_EQ(archive->Lock(h), nullptr);
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
    drawer.join();
}

TEST_F(ImageArchive, MissingArchiveOpensNothing) {
    CImageArchive missing("\\no such.arc");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.LoadSet("MENU"), -1);
    CImageArchive none(nullptr);
    EXPECT_EQ(none.LoadSet("MENU"), -1);
}

// Damage to one place of a good archive; every case must be refused cleanly
// and leave the slots as they were.
TEST_F(ImageArchive, DamagedArchivesAreRefused) {
    const std::vector<uint8_t> good = toolBuildBitmapArchive(sampleSets());
    const size_t menuEntry = UI_ARC_ENTRIES_AT, commonEntry = UI_ARC_ENTRIES_AT + UI_ARC_ENTRY_SIZE;
    const uint32_t menu = u32(good, menuEntry + UI_ARC_SET_OFFSET_AT);
    const uint32_t common = u32(good, commonEntry + UI_ARC_SET_OFFSET_AT);
    const uint32_t secondImage = menu + 4 + 12 + 6;  // MENU's BGRA picture
    const uint32_t empty = u32(good, UI_ARC_ENTRIES_AT + 2 * UI_ARC_ENTRY_SIZE + UI_ARC_SET_OFFSET_AT);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* set;
        bool loads;
    } cases[] = {
        {"file shorter than the directory", [](auto& b) { b.resize(4000); }, "MENU", false},
        {"69 sets", [](auto& b) { b[UI_ARC_SET_COUNT_AT] = 69; }, "MENU", false},
        {"255 sets", [](auto& b) { b[UI_ARC_SET_COUNT_AT] = 255; }, "COMMON", false},
        {"68 sets is allowed", [](auto& b) { b[UI_ARC_SET_COUNT_AT] = 68; }, "MENU", true},
        {"name without its NUL", [&](auto& b) { std::memset(b.data() + menuEntry, 'M', UI_ARC_NAME_SIZE); }, "MENU",
         false},
        {"...only that name", [&](auto& b) { std::memset(b.data() + menuEntry, 'M', UI_ARC_NAME_SIZE); }, "COMMON",
         true},
        {"set offset past the end", [&](auto& b) { toolPutU32(b, menuEntry + UI_ARC_SET_OFFSET_AT, 0x7FFFFFF0); },
         "MENU", false},
        {"set offset above 2 GB", [&](auto& b) { toolPutU32(b, menuEntry + UI_ARC_SET_OFFSET_AT, 0xFFFFFFFF); }, "MENU",
         false},
        {"image count the file cannot hold", [&](auto& b) { toolPutU32(b, menu, 0xFFFFFFFF); }, "MENU", false},
        {"one image more than there is", [&](auto& b) { toolPutU32(b, common, 5); }, "COMMON", false},
        {"unknown image type", [&](auto& b) { toolPutU32(b, secondImage, 4); }, "MENU", false},
        {"width above 32 bits signed", [&](auto& b) { toolPutU32(b, secondImage + 4, 0x80000000); }, "MENU", false},
        {"size whose bytes overflow 32 bits",
         [&](auto& b) {
             toolPutU32(b, secondImage + 4, 0x10000);
             toolPutU32(b, secondImage + 8, 0x10000);
         },
         "MENU", false},
        {"largest size, far larger than the file",
         [&](auto& b) {
             toolPutU32(b, secondImage + 4, UI_ARC_MAX_IMAGE_SIDE);
             toolPutU32(b, secondImage + 8, UI_ARC_MAX_IMAGE_SIDE);
         },
         "MENU", false},
        {"pixels cut short", [&](auto& b) { b.resize(secondImage + 12 + 10); }, "MENU", false},
        {"mask cut short", [&](auto& b) { b.resize(empty - 1); }, "COMMON", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        openBytes(bytes);
        const bool directoryReadable = archive->IsOpen();
        // A good set first, so that a failed load shows it left the slots alone.
        const char* otherName = std::strcmp(c.set, "MENU") ? "MENU" : "EMPTY";
        const ImageSetHandle other = archive->LoadSet(otherName);
        const ImageSetHandle h = archive->LoadSet(c.set);
        EXPECT_EQ(h >= 0, c.loads);
        if (directoryReadable && other >= 0) {
            EXPECT_EQ(other, 0);
            EXPECT_NE(archive->Lock(0), nullptr);
            archive->Unlock(0);
            EXPECT_EQ(archive->LoadSet(otherName), c.loads ? 2 : 1);
        }
    }
}

}  // namespace
