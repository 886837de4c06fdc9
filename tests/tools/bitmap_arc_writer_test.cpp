/*
 * Checks the archive writer from both sides: the exact bytes it lays out, and what the archive
 * reader gets back from a written file. In between come the conversion of RGBA pixels into the
 * four picture types and the input that must be refused. The layout test calculates each position
 * from the sizes before it, so a change to the format shifts everything behind the changed part.
 */
#include "tools/bitmap_arc_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/ui/draw/image_archive.h"
#include "tests/support/test_support.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    // Low byte first. The top byte is widened to unsigned before its shift, because a value of
    // 0x80 or more would not fit a signed int after moving up 24 bits.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Takes sizes, pixels and mask as given without matching them, so it can also build pictures that
// are wrong.
BitmapArcImage image16(int32_t type, int32_t w, int32_t h, std::vector<uint16_t> pixels, std::vector<uint8_t> drawn) {
    BitmapArcImage i;
    i.type = type;
    i.width = w;
    i.height = h;
    i.pixels = std::move(pixels);
    i.drawn = std::move(drawn);
    return i;
}

TEST(BitmapArcWriter, LaysOutDirectoryImagesAndMasks) {
    BitmapArcImage bgra;
    bgra.type = UI_IMAGE_BGRA32;
    bgra.width = 1;
    bgra.height = 1;
    bgra.bgra = {1, 2, 3, 4};
    // 9 wide: mask rows of 2 bytes; bit i mod 8 of byte i / 8 is column i.
    std::vector<uint8_t> drawn(18, 1);
    // The mask has one entry per pixel, 9 * 2 = 18, row after row; an entry of 0 leaves the pixel
    // out.
    drawn[0] = drawn[3] = 0;  // row 0: columns 0 and 3 left out
    drawn[9 + 8] = 0;         // row 1: column 8 left out
    const std::vector<BitmapArcSet> sets = {
        {"MENU", {image16(UI_IMAGE_RGB565, 2, 1, {0x1234, 0xABCD}, {}), bgra}},
        {"COMMON",
         {image16(UI_IMAGE_ARGB4444, 9, 2, std::vector<uint16_t>(18, 0xF00F), drawn),
          image16(UI_IMAGE_RGB565_MASKED, 3, 1, {1, 2, 3}, {})}},
    };
    std::string error;
    const std::vector<uint8_t> b = toolBuildBitmapArchive(sets, &error);
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_EQ(b[12], 2);
    // Directory entries start at 16 and are 60 bytes long, so the second name is at 76.
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[16]), "MENU");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[76]), "COMMON");
    // Everything else in the directory is zero: the unread bytes, the rest
    // of each name field, the unused entries.
    for (size_t i = 0; i < 4096; ++i) {
        // Bytes 16 to 135 are the two used entries. Six bytes cover the longer name, COMMON; the
        // offset takes bytes 52 to 55 of an entry. The last four bytes of each entry must be zero
        // like the rest.
        const bool name = i >= 16 && i < 136 && (i - 16) % 60 < 6;
        const bool offset = i >= 16 && i < 136 && (i - 16) % 60 >= 52 && (i - 16) % 60 < 56;
        if (i != 12 && !name && !offset) {
            ASSERT_EQ(b[i], 0) << i;
        }
    }
    const uint32_t menu = u32(b, 16 + 52), common = u32(b, 76 + 52);
    // The first set follows directly after the directory of 4096 bytes.
    EXPECT_EQ(menu, 4096u);
    EXPECT_EQ(u32(b, 16 + 56), 0u);
    // A set starts with its picture count. Then each picture has a 12-byte header, its pixels and,
    // except for type 0, its mask.
    EXPECT_EQ(u32(b, menu), 2u);
    EXPECT_EQ(u32(b, menu + 4), 0u);  // type, width, height
    EXPECT_EQ(u32(b, menu + 8), 2u);
    EXPECT_EQ(u32(b, menu + 12), 1u);
    EXPECT_EQ(b[menu + 16], 0x34);  // little-endian pixels, no mask for type 0
    EXPECT_EQ(b[menu + 19], 0xAB);
    // The second picture starts at 4 + 12 + 2 * 2 = 20. Its pixels follow the header at 32.
    EXPECT_EQ(u32(b, menu + 20), 2u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + menu + 32, b.begin() + menu + 36), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(b[menu + 36], 0x01);  // its mask: all drawn
    // 32 + 4 bytes of pixels + 1 byte of mask = 37. Sets follow each other without padding, so
    // this one starts at an odd position.
    EXPECT_EQ(common, menu + 37);
    // Count 4, header 12, then 9 * 2 pixels of two bytes each = 36.
    const size_t mask = common + 4 + 12 + 36;
    EXPECT_EQ(b[mask], 0xF6);  // 1111 0110: columns 0 and 3 clear
    // Column 8 is bit 0 of the row's second byte; the seven bits behind the last column stay
    // clear.
    EXPECT_EQ(b[mask + 1], 0x01);
    EXPECT_EQ(b[mask + 2], 0xFF);
    EXPECT_EQ(b[mask + 3], 0x00);
    // Past the mask of 2 rows * 2 bytes, the next header of 12 and 3 pixels of 2 bytes. Three
    // columns set bits 0 to 2, which is 7.
    EXPECT_EQ(b[mask + 4 + 12 + 6], 0x07);  // the 3-wide picture's mask, all drawn
    EXPECT_EQ(b.size(), mask + 4 + 12 + 6 + 1);
}

TEST(BitmapArcWriter, MakesEveryTypeFromRgba) {
    // Red-ish opaque, half-transparent green, fully transparent blue.
    const std::vector<uint8_t> rgba = {0xF8, 0x10, 0x08, 0xFF, 0x20, 0xFC, 0x40, 0x80, 0x00, 0x00, 0xFF, 0x00};
    // The first pixel, F8 10 08, becomes 31, 4 and 1 in 565, which is 0xF881; in 4444 the top
    // halves of alpha, red, green and blue give 0xFF10. Half transparency still counts as drawn
    // and just alpha 0 is left out, yet the colour of that pixel is kept.
    struct Row {
        int32_t type;
        std::vector<uint16_t> pixels;
        std::vector<uint8_t> bgra;
        std::vector<uint8_t> drawn;
    } table[] = {
        {UI_IMAGE_RGB565, {0xF881, 0x27E8, 0x001F}, {}, {}},
        {UI_IMAGE_RGB565_MASKED, {0xF881, 0x27E8, 0x001F}, {}, {1, 1, 0}},
        {UI_IMAGE_ARGB4444, {0xFF10, 0x82F4, 0x000F}, {}, {1, 1, 0}},
        {UI_IMAGE_BGRA32, {}, {0x08, 0x10, 0xF8, 0xFF, 0x40, 0xFC, 0x20, 0x80, 0xFF, 0x00, 0x00, 0x00}, {1, 1, 0}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.type);
        const BitmapArcImage i = toolMakeImage(r.type, 3, 1, rgba);
        EXPECT_EQ(i.pixels, r.pixels);
        EXPECT_EQ(i.bgra, r.bgra);
        EXPECT_EQ(i.drawn, r.drawn);
    }
}

TEST(BitmapArcWriter, RefusesWhatTheFormatCannotHold) {
    const BitmapArcImage good = image16(UI_IMAGE_RGB565, 1, 1, {7}, {});
    // Copies the valid picture and changes it for one case, so the refusal can be traced to that
    // change. A width of 2, for example, leaves its single pixel one short.
    auto with = [&](auto change) {
        BitmapArcImage i = good;
        change(i);
        return std::vector<BitmapArcSet>{{"SET", {i}}};
    };
    struct Case {
        const char* what;
        std::vector<BitmapArcSet> sets;
    } cases[] = {
        {"69 sets", std::vector<BitmapArcSet>(69, BitmapArcSet{"S", {}})},
        {"a name of 52 bytes", {{std::string(52, 'N'), {}}}},
        {"a NUL inside the name", {{std::string("A\0B", 3), {}}}},
        {"type 4", with([](BitmapArcImage& i) { i.type = 4; })},
        {"type -1", with([](BitmapArcImage& i) { i.type = -1; })},
        {"width 32768", with([](BitmapArcImage& i) { i.width = 32768; })},
        {"negative height", with([](BitmapArcImage& i) { i.height = -1; })},
        {"too few pixels", with([](BitmapArcImage& i) { i.width = 2; })},
        {"32-bit pixels missing", with([](BitmapArcImage& i) { i.type = UI_IMAGE_BGRA32; })},
        {"a mask of the wrong size", with([](BitmapArcImage& i) {
             i.type = UI_IMAGE_RGB565_MASKED;
             // Two mask entries for a picture of one pixel.
             i.drawn = {1, 1};
         })},
    };
    for (const Case& c : cases) {
        // A fresh text for each case, so a message from an earlier refusal cannot pass for this
        // one.
        std::string error;
        EXPECT_TRUE(toolBuildBitmapArchive(c.sets, &error).empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The accepted side of the limits: 16 + 68 * 60 = 4096 fills the directory exactly, and a name
    // of 51 bytes leaves room for its terminator in the 52-byte field.
    EXPECT_EQ(toolBuildBitmapArchive(std::vector<BitmapArcSet>(68, BitmapArcSet{"S", {}}))[12], 68);
    EXPECT_FALSE(toolBuildBitmapArchive({{std::string(51, 'N'), {good}}}).empty());
}

TEST(BitmapArcWriter, ReadsBackThroughTheArchive) {
    TempDeviceRoot root;
    std::vector<uint8_t> rgba;
    // Alpha is 0 for every fourth pixel and not 0 for the others, so the masks have gaps. A width
    // of 11 makes each mask row spill into a second byte.
    for (int i = 0; i < 11 * 3; ++i)
        rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 3),
                                 static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i % 4 ? i * 8 : 0)});
    std::vector<BitmapArcSet> sets(1, BitmapArcSet{"ALL", {}});
    for (int32_t type : {UI_IMAGE_RGB565, UI_IMAGE_ARGB4444, UI_IMAGE_BGRA32, UI_IMAGE_RGB565_MASKED})
        sets[0].images.push_back(toolMakeImage(type, 11, 3, rgba));
    std::string error;
    ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath("System/bitmap.arc"), sets, &error)) << error;
    // The device path names the file just written below the temporary root.
    CImageArchive archive("\\System\\bitmap.arc");
    const ImageSetHandle h = archive.LoadSet("ALL");
    ImageSet* set = archive.Lock(h);
    // Stops here on a failed load, since everything below reads through this pointer.
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const BitmapArcImage& written = sets[0].images[i];
        ASSERT_NE(archive.Picture(set, i), nullptr);
        const ImageEntry& read = *archive.Picture(set, i);
        EXPECT_EQ(read.type, written.type);
        EXPECT_EQ(read.width, 11);
        EXPECT_EQ(read.height, 3);
        if (written.type == UI_IMAGE_BGRA32)
            EXPECT_EQ(std::memcmp(read.pixels, written.bgra.data(), written.bgra.size()), 0);
        else
            EXPECT_EQ(std::memcmp(read.pixels, written.pixels.data(), written.pixels.size() * 2), 0);
        // The plain 565 type is the one without a mask, and the loop below is skipped for it.
        EXPECT_EQ(read.mask != nullptr, written.type != UI_IMAGE_RGB565);
        // Rows take 2 bytes. Column 10 of row 1, for example, is bit 2 of byte 1 * 2 + 10 / 8 = 3,
        // compared with entry 1 * 11 + 10 = 21 of the written mask.
        for (int y = 0; y < 3 && read.mask; ++y)
            for (int x = 0; x < 11; ++x)
                EXPECT_EQ((read.mask[y * 2 + x / 8] >> (x % 8)) & 1, written.drawn[y * 11 + x] ? 1 : 0)
                    << x << "," << y;
    }
    // Comes after the last use of the pixels and masks, which are read while the set is locked.
    archive.Unlock(h);
}

}  // namespace
