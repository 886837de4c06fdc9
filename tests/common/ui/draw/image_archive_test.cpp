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
    EXPECT_EQ(archive->PictureBytes(), 0) << "pictures are read when first drawn";
    ASSERT_EQ(archive->Picture(set, 0), &set->entries[0]);
    ASSERT_EQ(archive->Picture(set, 1), &set->entries[1]);
    EXPECT_EQ(archive->Picture(set, 2), nullptr);
    EXPECT_EQ(archive->Picture(set, -1), nullptr);
    EXPECT_EQ(archive->PictureBytes(), 6 + 16 + 2);
    const ImageEntry& first = set->entries[0];
    const ImageEntry& second = set->entries[1];
    EXPECT_EQ(first.type, UI_IMAGE_RGB565);
    EXPECT_EQ(first.width, 3);
    EXPECT_EQ(first.height, 1);
    EXPECT_EQ(first.mask, nullptr);
    EXPECT_EQ(first.pixels, set->base);
    // 6 bytes of 16-bit pixels, rounded up to 8 for the 32-bit pixels after them.
    EXPECT_EQ(second.pixels - set->base, 8);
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
    ASSERT_NE(archive->Picture(set, 0), nullptr);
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
    const uint8_t* pixels = archive->Lock(menu)->base;
    EXPECT_EQ(archive->Lock(again)->base, pixels);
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

// Pictures past the budget give their memory back, the one drawn longest
// ago first, and come back whole when drawn again; a set a drawing holds
// keeps every picture, so what it was handed stays good.
TEST_F(ImageArchive, PicturesBeyondTheBudgetAreGivenBackAndReadAgain) {
    // Four pictures of 400 000 bytes (two with a mask); a fifth, small one.
    constexpr int32_t kWide = 500, kHigh = 400, kBytes = kWide * kHigh * 2;
    static_assert(3 * kBytes > UI_ARC_PICTURE_BUDGET && 2 * kBytes < UI_ARC_PICTURE_BUDGET);
    open({{"BIG",
           {testImage(UI_IMAGE_RGB565, kWide, kHigh), testImage(UI_IMAGE_RGB565_MASKED, kWide, kHigh),
            testImage(UI_IMAGE_RGB565, kWide, kHigh), testImage(UI_IMAGE_ARGB4444, kWide, kHigh),
            testImage(UI_IMAGE_RGB565, 3, 1)}}});
    const ImageSetHandle big = archive->LoadSet("BIG");
    ASSERT_GE(big, 0);
    auto draw = [&](int32_t index) {
        ImageSet* set = archive->Lock(big);
        const ImageEntry* picture = archive->Picture(set, index);
        uint16_t corner = 0;
        if (picture) std::memcpy(&corner, picture->pixels + (kWide * kHigh - 1) * 2, 2);
        archive->Unlock(big);
        return corner;
    };
    const uint16_t last = test16(kWide - 1, kHigh - 1);
    const int64_t mask = uiImageMaskRowBytes(kWide) * kHigh;
    EXPECT_EQ(draw(0), last);
    EXPECT_EQ(draw(1), last);
    EXPECT_EQ(archive->PictureBytes(), 2 * kBytes + mask);
    EXPECT_EQ(draw(0), last);  // now 1 is the one drawn longest ago
    EXPECT_EQ(draw(2), last);
    EXPECT_EQ(archive->PictureBytes(), 2 * kBytes);
    EXPECT_EQ(draw(1), last) << "read again after giving its memory back";
    EXPECT_EQ(archive->PictureBytes(), 2 * kBytes + mask);

    // Held across several pictures: nothing of the set goes while it is held.
    ImageSet* set = archive->Lock(big);
    std::vector<const ImageEntry*> held;
    for (int32_t i = 0; i < 5; ++i) held.push_back(archive->Picture(set, i));
    EXPECT_EQ(archive->PictureBytes(), 4 * kBytes + 2 * mask + 6);
    for (int32_t i = 0; i < 4; ++i) {
        uint16_t corner;
        std::memcpy(&corner, held[i]->pixels + (kWide * kHigh - 1) * 2, 2);
        EXPECT_EQ(corner, i == 3 ? test4444(kWide - 1, kHigh - 1) : last) << i;
    }
    archive->Unlock(big);
    EXPECT_LE(archive->PictureBytes(), UI_ARC_PICTURE_BUDGET) << "given back once the set is";
    EXPECT_EQ(draw(3), test4444(kWide - 1, kHigh - 1));
    archive->ReleaseSet(big);
    EXPECT_EQ(archive->PictureBytes(), 0) << "the set's memory went with it";
}

// Two threads drawing from two sets, together far over the budget: each
// picture a drawing is handed stays whole until it gives its set back.
TEST_F(ImageArchive, DrawersOnTwoThreadsOverTheBudgetSeeWholePictures) {
    constexpr int32_t kWide = 400, kHigh = 400;
    const BitmapArcImage picture = testImage(UI_IMAGE_RGB565, kWide, kHigh);
    open({{"LEFT", {picture, picture, picture}}, {"RIGHT", {picture, picture, picture}}});
    const ImageSetHandle sets[2] = {archive->LoadSet("LEFT"), archive->LoadSet("RIGHT")};
    ASSERT_GE(sets[0], 0);
    ASSERT_GE(sets[1], 0);
    std::atomic<int> wrong{0};
    auto drawer = [&](ImageSetHandle handle) {
        for (int round = 0; round < 20; ++round) {
            for (int32_t i = 0; i < 3; ++i) {
                ImageSet* set = archive->Lock(handle);
                const ImageEntry* image = archive->Picture(set, i);
                uint16_t first = 0, last = 0;
                if (image) {
                    std::memcpy(&first, image->pixels, 2);
                    std::this_thread::yield();
                    std::memcpy(&last, image->pixels + (kWide * kHigh - 1) * 2, 2);
                }
                if (first != test16(0, 0) || last != test16(kWide - 1, kHigh - 1)) ++wrong;
                archive->Unlock(handle);
            }
        }
    };
    std::thread left(drawer, sets[0]), right(drawer, sets[1]);
    left.join();
    right.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(archive->PictureBytes(), UI_ARC_PICTURE_BUDGET);
}

// A picture the file no longer holds is not drawn, and the rest of the set
// still is.
TEST_F(ImageArchive, APictureThatCannotBeReadIsLeftOut) {
    const std::vector<uint8_t> bytes = toolBuildBitmapArchive(sampleSets());
    openBytes(bytes);
    const ImageSetHandle common = archive->LoadSet("COMMON");
    ASSERT_GE(common, 0);
    // Cut within COMMON's last picture with pixels (index 2) after the load.
    const uint32_t offset = u32(bytes, UI_ARC_ENTRIES_AT + UI_ARC_ENTRY_SIZE + UI_ARC_SET_OFFSET_AT);
    const size_t lastPixels = offset + 4 + 12 + 9 * 2 * 2 + 2 * 2 + 12 + 8 * 3 * 2 + 3 + 12;
    ASSERT_TRUE(toolSaveFile(root.hostPath(kArchiveFile),
                             std::vector<uint8_t>(bytes.begin(), bytes.begin() + lastPixels + 4)));
    ImageSet* set = archive->Lock(common);
    EXPECT_NE(archive->Picture(set, 0), nullptr);
    EXPECT_EQ(archive->Picture(set, 2), nullptr);
    EXPECT_EQ(archive->Picture(set, 2), nullptr) << "and is not tried again";
    EXPECT_NE(archive->Picture(set, 1), nullptr);
    archive->Unlock(common);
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
