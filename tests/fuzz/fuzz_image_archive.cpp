// Bitmap archives: every set the directory names is loaded, each picture is
// checked to lie inside its set's memory and drawn onto a view with a guard
// margin, in every drawing mode and half outside each edge. Nothing may be
// written outside the view.

#include <cstring>
#include <string>

#include "common/ui/draw/image_archive.h"
#include "common/ui/draw/surface.h"
#include "tests/common/ui/surface_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kFile = "sd card/bitmap.arc";
constexpr const char* kPath = "\\sd card\\bitmap.arc";
constexpr int kViewWidth = 48;
constexpr int kViewHeight = 40;

bool within(const ImageSet& set, const uint8_t* p, int64_t n) {
    const uint8_t* base = set.base;
    return p && p >= base && n >= 0 && p - base <= set.bytesUsed && n <= set.bytesUsed - (p - base);
}

void checkSet(CImageArchive& archive, ImageSet& set) {
    FUZZ_CHECK(set.count >= 0);
    for (int32_t i = 0; i < set.count; ++i) {
        // Every picture of a set the header pass took lies inside the file.
        FUZZ_CHECK(archive.Picture(&set, i) == &set.entries[i]);
        const ImageEntry& e = set.entries[i];
        FUZZ_CHECK(e.width >= 0 && e.height >= 0 && e.width <= UI_ARC_MAX_IMAGE_SIDE &&
                   e.height <= UI_ARC_MAX_IMAGE_SIDE);
        FUZZ_CHECK(e.type >= UI_IMAGE_RGB565 && e.type <= UI_IMAGE_RGB565_MASKED);
        const int64_t pixels = int64_t{e.width} * e.height * uiImagePixelBytes(e.type);
        if (pixels) FUZZ_CHECK(within(set, e.pixels, pixels));
        if (uiImageHasMask(e.type) && pixels) FUZZ_CHECK(within(set, e.mask, uiImageMaskRowBytes(e.width) * e.height));
    }
}

void draw(TestView& view, ImageSetHandle handle, int32_t index) {
    int32_t w = 0, h = 0;
    view->GetImageSize(handle, index, &w, &h);
    const int32_t xs[] = {0, -w / 2, kViewWidth - w / 2, -w - 1, kViewWidth - 1};
    const int32_t ys[] = {0, -h / 2, kViewHeight - h / 2, -h - 1, kViewHeight - 1};
    for (int32_t x : xs)
        for (int32_t y : ys) {
            view->DrawImage(x, y, handle, index);
            view->DrawImageBlended(x, y, handle, index);
        }
    view->TileImage(handle, index);
    FUZZ_CHECK(view.guardIntact());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const bool rotated = in.Byte() & 1;
    fuzzWriteFile(kFile, in.data, in.size);
    CImageArchive archive(kPath);
    if (!archive.IsOpen()) return 0;

    // The names as the directory holds them; loading is by name.
    const uint8_t* directory = in.data;
    const int sets = in.size > UI_ARC_SET_COUNT_AT ? directory[UI_ARC_SET_COUNT_AT] : 0;
    TestView view(kViewWidth, kViewHeight, rotated, 8);
    for (int s = 0; s < sets && s < UI_ARC_MAX_SETS; ++s) {
        const size_t at = UI_ARC_ENTRIES_AT + static_cast<size_t>(s) * UI_ARC_ENTRY_SIZE;
        if (at + UI_ARC_NAME_SIZE > in.size) break;
        char name[UI_ARC_NAME_SIZE + 1] = {};
        std::memcpy(name, directory + at, UI_ARC_NAME_SIZE);
        const ImageSetHandle handle = archive.LoadSet(name);
        if (handle < 0) continue;
        FUZZ_CHECK(handle < UI_IMAGE_SLOT_COUNT);
        ImageSet* set = archive.Lock(handle);
        FUZZ_CHECK(set);
        checkSet(archive, *set);
        const int32_t count = set->count;
        archive.Unlock(handle);
        for (int32_t i = 0; i < count && i < 8; ++i) draw(view, handle, i);
        draw(view, handle, count);
        archive.ReleaseSet(handle);
        FUZZ_CHECK(archive.Lock(handle) == nullptr);
    }
    return 0;
}
