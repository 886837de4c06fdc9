// Pictures of the bitmap archive drawn on a surface.

#include <algorithm>
#include <cstring>

#include "common/ui/image_archive.h"
#include "common/ui/surface.h"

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
    // The picture, or null when the set or the index is not there.
    const ImageEntry* Image(int32_t index) const {
        return m_set && index >= 0 && index < m_set->count ? &m_set->entries[index] : nullptr;
    }

private:
    CImageArchive* m_archive;
    ImageSetHandle m_handle;
    ImageSet* m_set;
};

inline const uint16_t* pixels16(const ImageEntry& image) { return reinterpret_cast<const uint16_t*>(image.pixels); }

inline Rgb565 fromBgra(const uint8_t* p) { return static_cast<Rgb565>((p[2] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[0] >> 3); }

// Each 4-bit channel lands in the top bits of its field.
inline Rgb565 from4444(uint16_t c) {
    return static_cast<Rgb565>((c & 0x000F) << 1 | (c & 0x00F0) << 3 | (c & 0x0F00) << 4);
}

enum class MaskUse { Honour, Ignore };

// Walks the part of the picture inside the view, calling put(destination,
// column, row) for each pixel to draw: columns step along the logical x
// (down the buffer on a turned view), rows along the logical y.
template <MaskUse maskUse, class Put>
void walkImage(CSurface& surface, int32_t x, int32_t y, const ImageEntry& image, Put put) {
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
        Rgb565* out = rowStart;
        if constexpr (maskUse == MaskUse::Ignore) {
            for (int64_t column = firstColumn; column < endColumn; ++column, out += columnStep) put(out, column, row);
        } else {
            const uint8_t* mask = image.mask + row * maskRow;
            int64_t column = firstColumn;
            while (column < endColumn) {
                const uint8_t bits = mask[column >> 3];
                // Whole bytes of the mask at once: empty ones are skipped,
                // full ones drawn without looking at each bit.
                if ((column & 7) == 0 && column + 8 <= endColumn && (bits == 0 || bits == 0xFF)) {
                    if (bits)
                        for (int i = 0; i < 8; ++i) put(out + i * columnStep, column + i, row);
                    out += 8 * columnStep;
                    column += 8;
                    continue;
                }
                if (bits >> (column & 7) & 1) put(out, column, row);
                out += columnStep;
                ++column;
            }
        }
    }
}

// The picture converted to RGB565, drawn where its mask allows (or everywhere).
template <MaskUse maskUse>
void copyImage(CSurface& surface, int32_t x, int32_t y, const ImageEntry& image) {
    const int64_t w = image.width;
    switch (image.type) {
        case UI_IMAGE_RGB565:
        case UI_IMAGE_RGB565_MASKED:
            walkImage<maskUse>(surface, x, y, image, [src = pixels16(image), w](Rgb565* out, int64_t c, int64_t r) {
                *out = src[r * w + c];
            });
            break;
        case UI_IMAGE_ARGB4444:
            walkImage<maskUse>(surface, x, y, image, [src = pixels16(image), w](Rgb565* out, int64_t c, int64_t r) {
                *out = from4444(src[r * w + c]);
            });
            break;
        case UI_IMAGE_BGRA32:
            walkImage<maskUse>(surface, x, y, image, [src = image.pixels, w](Rgb565* out, int64_t c, int64_t r) {
                *out = fromBgra(src + (r * w + c) * 4);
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
    const ImageEntry* image = set.Image(index);
    if (width) *width = image ? image->width : 0;
    if (height) *height = image ? image->height : 0;
}

void CSurface::DrawImage(int32_t x, int32_t y, ImageSetHandle handle, int32_t index) {
    if (index < 0) return;
    HeldImageSet set(handle);
    const ImageEntry* image = set.Image(index);
    if (!image) return;
    if (image->mask)
        DrawMaskedImage(x, y, image);
    else
        Blit(x, y, 0, 0, image->width, image->height, pixels16(*image), image->width * 2);
}

void CSurface::DrawImageBlended(int32_t x, int32_t y, ImageSetHandle handle, int32_t index) {
    if (index < 0) return;
    HeldImageSet set(handle);
    const ImageEntry* image = set.Image(index);
    if (!image) return;
    if (image->mask)
        DrawAlphaImage(x, y, image);
    else
        Blit(x, y, 0, 0, image->width, image->height, pixels16(*image), image->width * 2);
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
    const int64_t w = image->width;
    switch (image->type) {
        case UI_IMAGE_ARGB4444:
            walkImage<MaskUse::Honour>(*this, x, y, *image,
                                       [src = pixels16(*image), w](Rgb565* out, int64_t c, int64_t r) {
                                           uiBlendPixel4444(&src[r * w + c], out);
                                       });
            break;
        case UI_IMAGE_BGRA32:
            walkImage<MaskUse::Honour>(*this, x, y, *image, [src = image->pixels, w](Rgb565* out, int64_t c, int64_t r) {
                const uint8_t* p = src + (r * w + c) * 4;
                uiBlendPixel(p[0], p[1], p[2], out, p[3]);
            });
            break;
        case UI_IMAGE_RGB565_MASKED:
            copyImage<MaskUse::Honour>(*this, x, y, *image);
            break;
        default:
            break;
    }
}
