// Pictures of the bitmap archive drawn on a surface.

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/ui/draw/image_archive.h"
#include "common/ui/draw/surface.h"

namespace {

// Holds a set for the length of one drawing, so that closing it on another
// thread waits until the drawing is done.
class HeldImageSet {
public:
    explicit HeldImageSet(ImageSetHandle handle)
        : m_archive(theImageArchive), m_handle(handle), m_set(m_archive ? m_archive->Lock(handle) : nullptr) {}
    ~HeldImageSet() {
        if (m_set) m_archive->Unlock(m_handle);
    }
    HeldImageSet(const HeldImageSet&) = delete;
    HeldImageSet& operator=(const HeldImageSet&) = delete;
    // The picture ready to draw, or null when the set or the index is not
    // there or the picture cannot be read.
    const ImageEntry* Image(int32_t index) const { return m_set ? m_archive->Picture(m_set, index) : nullptr; }
    // Its size and type only, without reading it.
    const ImageEntry* Header(int32_t index) const {
        return m_set && index >= 0 && index < m_set->count ? &m_set->entries[index] : nullptr;
    }

private:
    CImageArchive* m_archive;
    ImageSetHandle m_handle;
    ImageSet* m_set;
};

inline const uint16_t* pixels16(const ImageEntry& image) { return reinterpret_cast<const uint16_t*>(image.pixels); }

inline Rgb565 fromBgra(const uint8_t* p) {
    return static_cast<Rgb565>((p[2] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[0] >> 3);
}

// Each 4-bit channel lands in the top bits of its field.
inline Rgb565 from4444(uint16_t c) {
    return static_cast<Rgb565>((c & 0x000F) << 1 | (c & 0x00F0) << 3 | (c & 0x0F00) << 4);
}

enum class MaskUse { Honour, Ignore };

// One row of a mask, read many bits at a time: bit i mod 8 of byte i / 8 is
// column i, which is a little-endian word's bit order.
struct MaskRow {
    const uint8_t* bytes;
    int64_t size;       // bytes in the row
    int64_t endColumn;  // columns from here on count as not drawn

    // Columns that Bits(column) covers.
    int64_t Window(int64_t column) const { return std::min<int64_t>(64 - (column & 7), endColumn - column); }
    // The drawn bits of the window from column, bit 0 first; 0 beyond it.
    uint64_t Bits(int64_t column) const {
        const int64_t at = column >> 3;
        uint64_t word = 0;
        if (size - at >= 8)
            std::memcpy(&word, bytes + at, 8);
        else
            std::memcpy(&word, bytes + at, static_cast<size_t>(size - at));
        word >>= column & 7;
        const int64_t window = Window(column);
        return window < 64 ? word & ((uint64_t{1} << window) - 1) : word;
    }
};

// Walks the part of the picture inside the view, calling run(destination,
// step, source index, count) for each run of pixels to draw in a row: the
// picture's pixels index .. index + count - 1 go to destination, destination
// + step, ... Columns step along the logical x (down the buffer on a turned
// view), rows along the logical y.
template <MaskUse maskUse, class Run>
void walkImage(CSurface& surface, int32_t x, int32_t y, const ImageEntry& image, Run run) {
    const int64_t width = surface.LogicalWidth(), height = surface.LogicalHeight();
    if (x >= width || y >= height || !surface.Pixels()) return;
    const int64_t firstColumn = x < 0 ? -int64_t{x} : 0, firstRow = y < 0 ? -int64_t{y} : 0;
    const int64_t endColumn = std::min<int64_t>(image.width, width - x);
    const int64_t endRow = std::min<int64_t>(image.height, height - y);
    if (firstColumn >= endColumn || firstRow >= endRow) return;
    const intptr_t columnStep = surface.IsRotated() ? surface.Stride() : 1;
    const intptr_t rowStep = surface.IsRotated() ? 1 : surface.Stride();
    const int64_t maskRow = uiImageMaskRowBytes(image.width);
    Rgb565* rowStart = surface.PixelAddress(static_cast<int32_t>(x + firstColumn), static_cast<int32_t>(y + firstRow));
    for (int64_t row = firstRow; row < endRow; ++row, rowStart += rowStep) {
        const int64_t source = row * image.width;
        if constexpr (maskUse == MaskUse::Ignore) {
            run(rowStart, columnStep, source + firstColumn, endColumn - firstColumn);
        } else {
            const MaskRow mask{image.mask + row * maskRow, maskRow, endColumn};
            int64_t column = firstColumn;
            while (column < endColumn) {
                // Up to the next drawn pixel, then to the end of its run,
                // up to 57 columns a step.
                for (uint64_t bits; column < endColumn; column += mask.Window(column)) {
                    if ((bits = mask.Bits(column)) != 0) {
                        column += std::countr_zero(bits);
                        break;
                    }
                }
                const int64_t runStart = column;
                while (column < endColumn) {
                    const int64_t window = mask.Window(column), ones = std::countr_one(mask.Bits(column));
                    column += ones;
                    if (ones < window) break;
                }
                if (column > runStart)
                    run(rowStart + (runStart - firstColumn) * columnStep, columnStep, source + runStart,
                        column - runStart);
            }
        }
    }
}

// Calls pixel(destination, i) for the count pixels of a run; a run along a
// buffer row (step 1) is a plain loop the compiler can widen.
template <class Pixel>
inline void eachPixel(Rgb565* out, intptr_t step, int64_t count, Pixel pixel) {
    if (step == 1) {
        for (int64_t i = 0; i < count; ++i) pixel(out[i], i);
    } else {
        for (int64_t i = 0; i < count; ++i) pixel(out[i * step], i);
    }
}

// The picture converted to RGB565, drawn where its mask allows (or everywhere).
template <MaskUse maskUse>
void copyImage(CSurface& surface, int32_t x, int32_t y, const ImageEntry& image) {
    switch (image.type) {
        case UI_IMAGE_RGB565:
        case UI_IMAGE_RGB565_MASKED:
            walkImage<maskUse>(surface, x, y, image,
                               [src = pixels16(image)](Rgb565* out, intptr_t step, int64_t at, int64_t count) {
                                   if (step == 1)
                                       std::memcpy(out, src + at, static_cast<size_t>(count) * sizeof(Rgb565));
                                   else
                                       eachPixel(out, step, count, [&](Rgb565& o, int64_t i) { o = src[at + i]; });
                               });
            break;
        case UI_IMAGE_ARGB4444:
            walkImage<maskUse>(
                surface, x, y, image, [src = pixels16(image)](Rgb565* out, intptr_t step, int64_t at, int64_t count) {
                    eachPixel(out, step, count, [&](Rgb565& o, int64_t i) { o = from4444(src[at + i]); });
                });
            break;
        case UI_IMAGE_BGRA32:
            walkImage<maskUse>(
                surface, x, y, image, [src = image.pixels](Rgb565* out, intptr_t step, int64_t at, int64_t count) {
                    eachPixel(out, step, count, [&](Rgb565& o, int64_t i) { o = fromBgra(src + (at + i) * 4); });
                });
            break;
        default:
            break;
    }
}

}  // namespace

ImageSetHandle CSurface::OpenImageSet(const char* name) {
    return theImageArchive ? theImageArchive->LoadSet(name) : -1;
}

void CSurface::CloseImageSet(ImageSetHandle handle) {
    if (theImageArchive) theImageArchive->ReleaseSet(handle);
}

void CSurface::GetImageSize(ImageSetHandle handle, int32_t index, int32_t* width, int32_t* height) {
    HeldImageSet set(handle);
    const ImageEntry* image = set.Header(index);
    if (width) *width = image ? image->width : 0;
    if (height) *height = image ? image->height : 0;
}

namespace {

// A picture of a set: without mask as a block copy, with one by the given
// masked drawing; the set is held while it is drawn.
void drawPicture(CSurface& surface, int32_t x, int32_t y, ImageSetHandle handle, int32_t index,
                 void (CSurface::*drawMasked)(int32_t, int32_t, const ImageEntry*)) {
    if (index < 0) return;
    HeldImageSet set(handle);
    const ImageEntry* image = set.Image(index);
    if (!image) return;
    if (image->mask)
        (surface.*drawMasked)(x, y, image);
    else
        surface.Blit(x, y, 0, 0, image->width, image->height, pixels16(*image), image->width * 2);
}

}  // namespace

void CSurface::DrawImage(int32_t x, int32_t y, ImageSetHandle handle, int32_t index) {
    drawPicture(*this, x, y, handle, index, &CSurface::DrawMaskedImage);
}

void CSurface::DrawImageBlended(int32_t x, int32_t y, ImageSetHandle handle, int32_t index) {
    drawPicture(*this, x, y, handle, index, &CSurface::DrawAlphaImage);
}

void CSurface::TileImage(ImageSetHandle handle, int32_t index) {
    HeldImageSet set(handle);
    const ImageEntry* image = set.Image(index);
    if (!image || image->width < 1 || image->height < 1) return;
    for (int64_t y = 0; y < LogicalHeight(); y += image->height) {
        for (int64_t x = 0; x < LogicalWidth(); x += image->width) {
            // 16-bit pictures are copied as they are; the others have to be
            // converted, or their bytes would show as colours.
            if (image->type == UI_IMAGE_RGB565 || image->type == UI_IMAGE_RGB565_MASKED)
                Blit(static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0, image->width, image->height,
                     pixels16(*image), image->width * 2);
            else
                copyImage<MaskUse::Ignore>(*this, static_cast<int32_t>(x), static_cast<int32_t>(y), *image);
        }
    }
}

void CSurface::DrawMaskedImage(int32_t x, int32_t y, const ImageEntry* image) {
    // A picture without mask has nothing to draw here.
    if (!image || !image->mask) return;
    copyImage<MaskUse::Honour>(*this, x, y, *image);
}

void CSurface::DrawAlphaImage(int32_t x, int32_t y, const ImageEntry* image) {
    if (!image || !image->mask) return;
    switch (image->type) {
        case UI_IMAGE_ARGB4444:
            walkImage<MaskUse::Honour>(
                *this, x, y, *image, [src = pixels16(*image)](Rgb565* out, intptr_t step, int64_t at, int64_t count) {
                    eachPixel(out, step, count, [&](Rgb565& o, int64_t i) { uiBlendPixel4444(&src[at + i], &o); });
                });
            break;
        case UI_IMAGE_BGRA32:
            walkImage<MaskUse::Honour>(*this, x, y, *image,
                                       [src = image->pixels](Rgb565* out, intptr_t step, int64_t at, int64_t count) {
                                           eachPixel(out, step, count, [&](Rgb565& o, int64_t i) {
                                               const uint8_t* p = src + (at + i) * 4;
                                               uiBlendPixel(p[0], p[1], p[2], &o, p[3]);
                                           });
                                       });
            break;
        case UI_IMAGE_RGB565_MASKED:
            copyImage<MaskUse::Honour>(*this, x, y, *image);
            break;
        default:
            break;
    }
}
