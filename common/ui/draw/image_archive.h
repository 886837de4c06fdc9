#pragma once
// The bitmap archive "bitmap.arc": named sets of pictures, loaded on request
// into memory of their own and handed out as small set handles. A set stays
// alive while any drawing holds it, so closing a screen on one thread never
// frees pictures the map renderer is drawing on another. A set's memory is
// reserved at load and each picture read into its place when first drawn,
// so the pictures a program never shows take no memory; past a budget, the
// pictures drawn longest ago give theirs back.
//
// File layout (integers little-endian; the constants below are shared with
// the writer in tools/):
//   directory, the first 4096 bytes: set count (u8) at 12, then from 16 one
//     60-byte entry per set: a NUL-terminated name in the first 52 bytes and
//     the set's file offset (u32) at 52;
//   set, at its offset: image count n (u32), then n images, each a header of
//     type, width and height (u32 each), the pixels row by row from the top
//     (2 bytes each, 4 for type 2: blue, green, red, alpha), and for every
//     type but 0 a mask of (width + 7) / 8 bytes per row, bit 0 of a byte
//     being its leftmost column; a set bit means the pixel is drawn.

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/platform/platform.h"

enum UiImageType : int32_t {
    UI_IMAGE_RGB565 = 0,         // opaque, no mask
    UI_IMAGE_ARGB4444 = 1,       // alpha in bits 15-12, then red, green, blue
    UI_IMAGE_BGRA32 = 2,         // bytes blue, green, red, alpha
    UI_IMAGE_RGB565_MASKED = 3,  // opaque where the mask says so
};

constexpr int32_t UI_ARC_DIRECTORY_SIZE = 4096;
constexpr int32_t UI_ARC_SET_COUNT_AT = 12;
constexpr int32_t UI_ARC_ENTRIES_AT = 16;
constexpr int32_t UI_ARC_ENTRY_SIZE = 60;
constexpr int32_t UI_ARC_NAME_SIZE = 52;      // the name and its NUL
constexpr int32_t UI_ARC_SET_OFFSET_AT = 52;  // inside an entry
constexpr int32_t UI_ARC_MAX_SETS = (UI_ARC_DIRECTORY_SIZE - UI_ARC_ENTRIES_AT) / UI_ARC_ENTRY_SIZE;  // 68
constexpr int32_t UI_ARC_IMAGE_HEADER_SIZE = 12;
// Larger pictures are taken for a damaged file: no screen or map needs them,
// and sizes this small keep every coordinate sum of the drawing code in range.
constexpr int32_t UI_ARC_MAX_IMAGE_SIDE = 32767;
constexpr int32_t UI_IMAGE_SLOT_COUNT = 64;

// Bytes per pixel of an image type, and of one mask row.
inline int32_t uiImagePixelBytes(int32_t type) { return type == UI_IMAGE_BGRA32 ? 4 : 2; }
inline int64_t uiImageMaskRowBytes(int64_t width) { return (width + 7) / 8; }
inline bool uiImageHasMask(int32_t type) { return type != UI_IMAGE_RGB565; }

// A slot number 0 .. 63; -1 for none.
typedef int32_t ImageSetHandle;

// One picture of a loaded set; pixels and mask point into the set's memory.
// They hold the picture once CImageArchive::Picture has handed it out.
struct ImageEntry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t type = UI_IMAGE_RGB565;
    const uint8_t* pixels = nullptr;
    const uint8_t* mask = nullptr;  // null for UI_IMAGE_RGB565
};

// The memory of a loaded set and what is read into it; shared by every slot
// that holds the set, freed with the last of them.
struct ImageSetMemory;

struct ImageSet {
    ImageSet() = default;
    ~ImageSet() { Free(); }
    ImageSet(const ImageSet&) = delete;
    ImageSet& operator=(const ImageSet&) = delete;

    // Reads the set's picture headers at the file offset and reserves its
    // memory; 0, or -1 for a short read, a set that does not fit the file or
    // no memory (the half-loaded set is then freed). The pictures themselves
    // are read when they are first drawn (CImageArchive::Picture).
    int32_t Load(PlatFile file, uint32_t offset);
    void Free();

    // A second load of a set already in a slot: its own entries and slot,
    // over the same memory. 0, or -1 when memory is missing.
    int32_t Share(const ImageSet& loaded);

    std::unique_ptr<ImageEntry[]> entries;
    int32_t count = 0;
    ImageSetHandle handle = -1;
    int64_t bytesUsed = 0;
    // Every image's pixels and mask, in file order.
    const uint8_t* base = nullptr;
    uint32_t fileOffset = 0;
    std::shared_ptr<ImageSetMemory> memory;

private:
    int32_t Read(PlatFile file, uint32_t offset);
};

// Bytes of pictures read into the loaded sets beyond which, whenever a
// drawing gives its set back, the pictures drawn longest ago in sets no
// drawing holds give their memory back (and are read again when next drawn).
constexpr int64_t UI_ARC_PICTURE_BUDGET = 1 << 20;

class CImageArchive {
public:
    // Opens the archive read-only and reads its directory; an archive that
    // cannot be opened, or whose directory is damaged, opens no set. Becomes
    // theImageArchive.
    explicit CImageArchive(const char* path);
    ~CImageArchive();
    CImageArchive(const CImageArchive&) = delete;
    CImageArchive& operator=(const CImageArchive&) = delete;

    // Loads the named set (case-sensitive) into the lowest free slot; -1
    // when the name is not in the directory, the set cannot be read or all
    // 64 slots are in use. Loading a name twice gives two slots over one
    // memory.
    ImageSetHandle LoadSet(const char* name);
    // Takes the set for drawing (use count + 1); null for a handle that
    // holds none. Every set taken is given back with Unlock.
    ImageSet* Lock(ImageSetHandle handle);
    void Unlock(ImageSetHandle handle);
    // Picture i of a set taken with Lock, its pixels and mask read in: they
    // stay until the set is given back. Null for an index outside the set or
    // a picture that cannot be read.
    const ImageEntry* Picture(ImageSet* set, int32_t index);
    // Waits until no drawing holds the set, then frees it and empties the
    // slot. Nothing for a handle that holds no set (released already).
    void ReleaseSet(ImageSetHandle handle);

    bool IsOpen() const { return m_file != PLAT_INVALID_FILE && m_directory != nullptr; }
    int32_t UseCount(ImageSetHandle handle);
    // Bytes of pictures read in and not given back, over every loaded set.
    int64_t PictureBytes() const;

private:
    static int64_t ReadBytes(const ImageSetMemory& held, int32_t count);
    void GiveBackPictures(int64_t budget);

    PlatFile m_file = PLAT_INVALID_FILE;
    std::unique_ptr<uint8_t[]> m_directory;  // null when unreadable
    CHostLock m_lock;                        // slots, use counts and holders; taken after m_fileLock
    CHostLock m_fileLock;                    // the file position while a set or picture is read
    CHostEvent m_released;                   // a use count fell to 0
    ImageSet* m_slots[UI_IMAGE_SLOT_COUNT] = {};
    int32_t m_useCounts[UI_IMAGE_SLOT_COUNT] = {};
    std::atomic<uint32_t> m_clock{0};  // pictures handed out, for the order of giving back
    std::atomic<int64_t> m_pictureBytes{0};
};

extern CImageArchive* theImageArchive;
