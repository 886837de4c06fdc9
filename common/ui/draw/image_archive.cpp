#include "common/ui/draw/image_archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

// Pixels are read from the file straight into the memory they are drawn from.
static_assert(std::endian::native == std::endian::little, "the archive's pixels are little-endian");

CImageArchive* theImageArchive = nullptr;

namespace {

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool readAt(PlatFile file, int64_t position, void* out, int64_t count) {
    if (position < 0 || position > INT32_MAX || count < 0 || count > INT32_MAX) return false;
    if (platFileSeek(file, static_cast<int32_t>(position), HOST_FILE_BEGIN) != position) return false;
    return count == 0 || platFileRead(file, out, static_cast<uint32_t>(count)) == static_cast<uint32_t>(count);
}

// Where one picture's bytes are in the file and in the set's memory.
struct ImagePlace {
    int64_t filePosition;  // its pixels
    int64_t memoryOffset;
    int64_t bytes;  // pixels and mask
};

}  // namespace

// ---- One set ------------------------------------------------------------------

int32_t ImageSet::Load(PlatFile file, uint32_t offset) {
    Free();
    if (Read(file, offset) == 0) return 0;
    Free();
    return -1;
}

int32_t ImageSet::Read(PlatFile file, uint32_t offset) {
    const int64_t fileSize = hostFileSize(file);
    uint8_t word[4];
    if (fileSize < 0 || offset > fileSize || !readAt(file, offset, word, 4)) return -1;
    const uint32_t imageCount = readU32(word);
    int64_t position = int64_t{offset} + 4;
    // Every picture takes at least its header: a count the rest of the file
    // cannot hold is damage, not a reason to allocate.
    if (imageCount > (fileSize - position) / UI_ARC_IMAGE_HEADER_SIZE) return -1;

    entries.reset(new (std::nothrow) ImageEntry[imageCount]);
    std::unique_ptr<ImagePlace[]> places(new (std::nothrow) ImagePlace[imageCount]);
    if (!entries || !places) return -1;
    int64_t total = 0;
    for (uint32_t i = 0; i < imageCount; ++i) {
        uint8_t header[UI_ARC_IMAGE_HEADER_SIZE];
        if (!readAt(file, position, header, sizeof header)) return -1;
        const uint32_t type = readU32(header), width = readU32(header + 4), height = readU32(header + 8);
        if (type > UI_IMAGE_RGB565_MASKED || width > UI_ARC_MAX_IMAGE_SIDE || height > UI_ARC_MAX_IMAGE_SIDE) {
            platDebugPrint("bitmap archive : image %u of the set at %u is damaged\n", i, offset);
            return -1;
        }
        const int32_t pixelBytes = uiImagePixelBytes(static_cast<int32_t>(type));
        const int64_t pixels = int64_t{width} * height * pixelBytes;
        const int64_t mask = uiImageHasMask(static_cast<int32_t>(type)) ? uiImageMaskRowBytes(width) * height : 0;
        position += UI_ARC_IMAGE_HEADER_SIZE;
        if (pixels + mask > fileSize - position) {
            platDebugPrint("bitmap archive : image %u of the set at %u runs past the end\n", i, offset);
            return -1;
        }
        total = (total + pixelBytes - 1) / pixelBytes * pixelBytes;
        ImageEntry& entry = entries[i];
        entry.width = static_cast<int32_t>(width);
        entry.height = static_cast<int32_t>(height);
        entry.type = static_cast<int32_t>(type);
        places[i] = ImagePlace{position, total, pixels + mask};
        total += pixels + mask;
        position += pixels + mask;
    }
    count = static_cast<int32_t>(imageCount);

    // One region for the whole set, of its exact size; the pictures are
    // drawn from it in place. The default alignment of new keeps 32-bit
    // pixels aligned once their offsets are.
    uint8_t* memory = new (std::nothrow) uint8_t[total > 0 ? total : 1];
    if (!memory) return -1;
    try {
        base = std::shared_ptr<const uint8_t[]>(memory);
    } catch (const std::bad_alloc&) {
        return -1;  // the memory is freed by the failed shared pointer
    }
    bytesUsed = total;
    fileOffset = offset;
    for (uint32_t i = 0; i < imageCount; ++i) {
        const ImagePlace& place = places[i];
        ImageEntry& entry = entries[i];
        uint8_t* at = memory + place.memoryOffset;
        if (!readAt(file, place.filePosition, at, place.bytes)) return -1;
        entry.pixels = at;
        entry.mask = uiImageHasMask(entry.type)
                         ? at + int64_t{entry.width} * entry.height * uiImagePixelBytes(entry.type)
                         : nullptr;
    }
    return 0;
}

int32_t ImageSet::Share(const ImageSet& loaded) {
    Free();
    entries.reset(new (std::nothrow) ImageEntry[loaded.count]);
    if (!entries) return -1;
    std::copy(loaded.entries.get(), loaded.entries.get() + loaded.count, entries.get());
    count = loaded.count;
    bytesUsed = loaded.bytesUsed;
    base = loaded.base;
    fileOffset = loaded.fileOffset;
    return 0;
}

void ImageSet::Free() {
    entries.reset();
    base.reset();
    count = 0;
    bytesUsed = 0;
}

// ---- The archive ----------------------------------------------------------------

CImageArchive::CImageArchive(const char* path) {
    theImageArchive = this;
    if (!path) return;
    m_file =
        platFileOpenUtf8(path, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING, HOST_FILE_ATTRIBUTE_NORMAL);
    if (m_file == PLAT_INVALID_FILE) {
        platLogLastError(path);
        return;
    }
    const int64_t size = hostFileSize(m_file);
    std::unique_ptr<uint8_t[]> directory(new uint8_t[UI_ARC_DIRECTORY_SIZE]);
    if (size < UI_ARC_DIRECTORY_SIZE || size > INT32_MAX ||
        !readAt(m_file, 0, directory.get(), UI_ARC_DIRECTORY_SIZE)) {
        platDebugPrint("%s : bitmap archive directory cut short\n", path);
        return;
    }
    // The entries that fit end exactly at the directory's end; a larger
    // count would read entries out of the pixels that follow.
    if (directory[UI_ARC_SET_COUNT_AT] > UI_ARC_MAX_SETS) {
        platDebugPrint("%s : %d sets do not fit the directory\n", path, directory[UI_ARC_SET_COUNT_AT]);
        return;
    }
    m_directory = std::move(directory);
}

CImageArchive::~CImageArchive() {
    {
        CHostLockGuard guard(m_lock);
        for (ImageSet*& slot : m_slots) {
            delete slot;
            slot = nullptr;
        }
    }
    if (m_file != PLAT_INVALID_FILE) platFileClose(m_file);
    if (theImageArchive == this) theImageArchive = nullptr;
}

ImageSetHandle CImageArchive::LoadSet(const char* name) {
    if (!IsOpen() || !name) return -1;
    const int32_t setCount = m_directory[UI_ARC_SET_COUNT_AT];
    const uint8_t* found = nullptr;
    for (int32_t i = 0; i < setCount && !found; ++i) {
        const uint8_t* entry = m_directory.get() + UI_ARC_ENTRIES_AT + i * UI_ARC_ENTRY_SIZE;
        // A name that does not end inside its field matches nothing.
        if (std::memchr(entry, 0, UI_ARC_NAME_SIZE) && std::strcmp(reinterpret_cast<const char*>(entry), name) == 0)
            found = entry;
    }
    if (!found) return -1;

    auto firstFreeSlot = [this] {
        for (int32_t slot = 0; slot < UI_IMAGE_SLOT_COUNT; ++slot)
            if (!m_slots[slot]) return slot;
        return -1;
    };
    {
        // Cheap to ask first: a full table should not cost a load.
        CHostLockGuard guard(m_lock);
        if (firstFreeSlot() < 0) return -1;
    }
    std::unique_ptr<ImageSet> set(new (std::nothrow) ImageSet);
    if (!set) return -1;
    const uint32_t offset = readU32(found + UI_ARC_SET_OFFSET_AT);
    bool shared = false;
    {
        // Screens open the sets their parents hold open already; a second
        // copy of the same pictures would only cost memory.
        CHostLockGuard guard(m_lock);
        for (const ImageSet* loaded : m_slots) {
            if (loaded && loaded->fileOffset == offset) {
                if (set->Share(*loaded) != 0) return -1;
                shared = true;
                break;
            }
        }
    }
    if (!shared) {
        CHostLockGuard guard(m_fileLock);
        if (set->Load(m_file, offset) != 0) {
            platDebugPrint("bitmap archive : set %s cannot be read\n", name);
            return -1;
        }
    }
    CHostLockGuard guard(m_lock);
    const int32_t slot = firstFreeSlot();
    if (slot < 0) return -1;
    set->handle = slot;
    m_slots[slot] = set.release();
    m_useCounts[slot] = 0;
    return slot;
}

ImageSet* CImageArchive::Lock(ImageSetHandle handle) {
    if (handle < 0 || handle >= UI_IMAGE_SLOT_COUNT) return nullptr;
    CHostLockGuard guard(m_lock);
    if (!m_slots[handle]) return nullptr;
    ++m_useCounts[handle];
    return m_slots[handle];
}

void CImageArchive::Unlock(ImageSetHandle handle) {
    if (handle < 0 || handle >= UI_IMAGE_SLOT_COUNT) return;
    CHostLockGuard guard(m_lock);
    if (m_useCounts[handle] > 0 && --m_useCounts[handle] == 0) m_released.Set();
}

int32_t CImageArchive::UseCount(ImageSetHandle handle) {
    if (handle < 0 || handle >= UI_IMAGE_SLOT_COUNT) return 0;
    CHostLockGuard guard(m_lock);
    return m_useCounts[handle];
}

void CImageArchive::ReleaseSet(ImageSetHandle handle) {
    if (handle < 0 || handle >= UI_IMAGE_SLOT_COUNT) return;
    m_lock.Enter();
    // A drawer gives the set back within one picture; the wake-up makes the
    // wait that short, and the one-second limit keeps a missed wake-up (two
    // releasers) from stalling.
    while (m_slots[handle] && m_useCounts[handle] > 0) {
        m_lock.Leave();
        m_released.Wait(1000);
        m_lock.Enter();
    }
    ImageSet* set = m_slots[handle];
    m_slots[handle] = nullptr;
    m_useCounts[handle] = 0;
    m_lock.Leave();
    delete set;
}
