/*
 * Turns in-memory pictures into the bytes of one archive and saves them. Two helpers make images,
 * from RGBA bytes or a single colour; the builder then reserves a zeroed directory, walks the sets
 * in order, and fills each directory entry just before appending that set's image count and
 * images. Each image is checked immediately before it is appended, so a bad one abandons the whole
 * build. An empty byte vector is the failure signal between building and saving, which works
 * because even an archive without sets contains the directory.
 */
#include "tools/bitmap_arc_writer.h"

#include <cstring>

#include "tools/tool_file.h"

namespace {

// Returns false so that a caller can report and leave in one statement; a null error pointer just
// drops the text.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool checkImage(const BitmapArcImage& image, const std::string& where, std::string* error) {
    if (image.type < UI_IMAGE_RGB565 || image.type > UI_IMAGE_RGB565_MASKED)
        return fail(error, where + ": unknown image type");
    // Bounding both sides first keeps negative values out of the size_t product below. Zero is
    // accepted and needs zero pixels.
    if (image.width < 0 || image.height < 0 || image.width > UI_ARC_MAX_IMAGE_SIDE ||
        image.height > UI_ARC_MAX_IMAGE_SIDE)
        return fail(error, where + ": size out of range");
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // A 3 x 2 image needs 24 bytes in bgra for the 32-bit type, or 6 entries in pixels for the
    // others; the vector that the type does not use is not looked at.
    if (image.type == UI_IMAGE_BGRA32 ? image.bgra.size() != count * 4 : image.pixels.size() != count)
        return fail(error, where + ": pixel count does not match the size");
    if (!image.drawn.empty() && image.drawn.size() != count)
        return fail(error, where + ": mask does not match the size");
    return true;
}

void appendImage(std::vector<uint8_t>& out, const BitmapArcImage& image) {
    toolAppendU32(out, static_cast<uint32_t>(image.type));
    toolAppendU32(out, static_cast<uint32_t>(image.width));
    toolAppendU32(out, static_cast<uint32_t>(image.height));
    if (image.type == UI_IMAGE_BGRA32)
        out.insert(out.end(), image.bgra.begin(), image.bgra.end());
    else
        for (uint16_t p : image.pixels) toolAppendU16(out, p);
    if (!uiImageHasMask(image.type)) return;
    // Mask rows start on a byte boundary, so bits left over at the end of a row stay zero. Within
    // a byte the lowest bit is the leftmost pixel: x = 10 sets bit 2 of the row's byte 1.
    const size_t rowBytes = static_cast<size_t>(uiImageMaskRowBytes(image.width));
    for (int32_t y = 0; y < image.height; ++y) {
        const size_t row = out.size();
        out.resize(row + rowBytes, 0);
        for (int32_t x = 0; x < image.width; ++x) {
            const bool drawn = image.drawn.empty() || image.drawn[static_cast<size_t>(y) * image.width + x];
            if (drawn) out[row + x / 8] |= static_cast<uint8_t>(1u << (x % 8));
        }
    }
}

}  // namespace

BitmapArcImage toolSolidImage(int32_t type, int32_t width, int32_t height, uint16_t colour) {
    BitmapArcImage image;
    image.type = type;
    image.width = width;
    image.height = height;
    // The mask is left empty, which appendImage writes as all pixels drawn if the type has one.
    image.pixels.assign(static_cast<size_t>(width) * height, colour);
    return image;
}

BitmapArcImage toolMakeImage(int32_t type, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    BitmapArcImage image;
    image.type = type;
    image.width = width;
    image.height = height;
    const size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
    if (rgba.size() < count * 4) return image;  // the writer refuses the size mismatch
    for (size_t i = 0; i < count; ++i) {
        const uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
        switch (type) {
            case UI_IMAGE_ARGB4444:
                // Keeps the top four bits of each channel, alpha highest: r 128, g 64, b 32, a 255
                // becomes 0xF842.
                image.pixels.push_back(static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4));
                image.drawn.push_back(a > 0);
                break;
            case UI_IMAGE_BGRA32:
                image.bgra.insert(image.bgra.end(), {b, g, r, a});
                image.drawn.push_back(a > 0);
                break;
            default:
                // Drops the low 3, 2 and 3 bits: r 255, g 128, b 0 becomes 0xFC00. Alpha survives
                // only as the mask bit of the masked type.
                image.pixels.push_back(static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3));
                if (type == UI_IMAGE_RGB565_MASKED) image.drawn.push_back(a >= 128);
                break;
        }
    }
    return image;
}

std::vector<uint8_t> toolBuildBitmapArchive(const std::vector<BitmapArcSet>& sets, std::string* error) {
    if (sets.size() > static_cast<size_t>(UI_ARC_MAX_SETS)) {
        fail(error, "more sets than the directory holds");
        return {};
    }
    std::vector<uint8_t> out(UI_ARC_DIRECTORY_SIZE, 0);
    out[UI_ARC_SET_COUNT_AT] = static_cast<uint8_t>(sets.size());
    for (size_t s = 0; s < sets.size(); ++s) {
        const BitmapArcSet& set = sets[s];
        // The length must stay below the field size so that a zero from the directory fill still
        // ends the name. An embedded zero would cut it short.
        if (set.name.size() >= static_cast<size_t>(UI_ARC_NAME_SIZE) || set.name.find('\0') != std::string::npos) {
            fail(error, "set name \"" + set.name + "\" does not fit its 52 bytes");
            return {};
        }
        const size_t entry = UI_ARC_ENTRIES_AT + s * UI_ARC_ENTRY_SIZE;
        std::memcpy(out.data() + entry, set.name.data(), set.name.size());
        // The offset counts from the start of the archive and must be taken before the image count
        // is appended, as it points at that count.
        toolPutU32(out, entry + UI_ARC_SET_OFFSET_AT, static_cast<uint32_t>(out.size()));
        toolAppendU32(out, static_cast<uint32_t>(set.images.size()));
        for (size_t i = 0; i < set.images.size(); ++i) {
            if (!checkImage(set.images[i], set.name + " image " + std::to_string(i), error)) return {};
            appendImage(out, set.images[i]);
            // The reader seeks with 32-bit signed offsets.
            if (out.size() > static_cast<size_t>(INT32_MAX)) {
                fail(error, "archive larger than 2 GB");
                return {};
            }
        }
    }
    return out;
}

bool toolWriteBitmapArchive(const std::string& hostPath, const std::vector<BitmapArcSet>& sets, std::string* error) {
    // A failed build has already put its reason in error, so nothing is added and no file is
    // written.
    std::vector<uint8_t> bytes = toolBuildBitmapArchive(sets, error);
    if (bytes.empty()) return false;
    if (!toolSaveFile(hostPath, bytes)) return fail(error, "cannot write " + hostPath);
    return true;
}
