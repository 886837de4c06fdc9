#include "common/ui/draw/image_archive.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "host/host_memory.h"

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

enum PictureState : uint8_t { PICTURE_UNREAD, PICTURE_READ, PICTURE_UNREADABLE };

}  // namespace

struct ImageSetMemory {
    ImageSetMemory() = default;
    ~ImageSetMemory() { hostMemoryRelease(base, static_cast<size_t>(size)); }
    ImageSetMemory(const ImageSetMemory&) = delete;
    ImageSetMemory& operator=(const ImageSetMemory&) = delete;

    uint8_t* base = nullptr;
    int64_t size = 0;
    std::unique_ptr<ImagePlace[]> places;
    // Set with release once the picture's bytes are in place, so a drawer
    // that reads PICTURE_READ with acquire sees them; put back to unread only
    // under the archive's lock while no drawing holds the set.
    std::unique_ptr<std::atomic<uint8_t>[]> states;
    std::unique_ptr<std::atomic<uint32_t>[]> lastUse;  // the archive's clock at the last draw
    int32_t holders = 0;  // drawings holding any slot over this memory (the archive's lock)
};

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

    auto held = std::make_shared<ImageSetMemory>();
    entries.reset(new (std::nothrow) ImageEntry[imageCount]);
    held->places.reset(new (std::nothrow) ImagePlace[imageCount]);
    held->states.reset(new (std::nothrow) std::atomic<uint8_t>[imageCount]);
    held->lastUse.reset(new (std::nothrow) std::atomic<uint32_t>[imageCount]);
    if (!entries || !held->places || !held->states || !held->lastUse) return -1;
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
        held->places[i] = ImagePlace{position, total, pixels + mask};
        held->states[i].store(PICTURE_UNREAD, std::memory_order_relaxed);
        held->lastUse[i].store(0, std::memory_order_relaxed);
        total += pixels + mask;
        position += pixels + mask;
    }
    count = static_cast<int32_t>(imageCount);

    // One region for the whole set, of its exact size, whose pages take
    // memory only as pictures are read into them; the pictures are drawn
    // from it in place. The region starts on a page, so 32-bit pixels are
    // aligned once their offsets are.
    held->base = static_cast<uint8_t*>(hostMemoryReserve(static_cast<size_t>(total)));
    if (!held->base) return -1;
    held->size = total;
    for (uint32_t i = 0; i < imageCount; ++i) {
        ImageEntry& entry = entries[i];
        uint8_t* at = held->base + held->places[i].memoryOffset;
        entry.pixels = at;
        entry.mask = uiImageHasMask(entry.type)
                         ? at + int64_t{entry.width} * entry.height * uiImagePixelBytes(entry.type)
                         : nullptr;
    }
    base = held->base;
    bytesUsed = total;
    fileOffset = offset;
    memory = std::move(held);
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
    memory = loaded.memory;
    return 0;
}

void ImageSet::Free() {
    entries.reset();
    memory.reset();
    base = nullptr;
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
    ImageSet* set = m_slots[handle];
    if (!set) return nullptr;
    ++m_useCounts[handle];
    if (set->memory) ++set->memory->holders;
    return set;
}

void CImageArchive::Unlock(ImageSetHandle handle) {
    if (handle < 0 || handle >= UI_IMAGE_SLOT_COUNT) return;
    CHostLockGuard guard(m_lock);
    if (m_useCounts[handle] <= 0) return;  // an unmatched give-back changes nothing
    ImageSetMemory* held = m_slots[handle] ? m_slots[handle]->memory.get() : nullptr;
    if (held && --held->holders == 0 && m_pictureBytes.load(std::memory_order_relaxed) > UI_ARC_PICTURE_BUDGET)
        GiveBackPictures(UI_ARC_PICTURE_BUDGET);
    if (--m_useCounts[handle] == 0) m_released.Set();
}

const ImageEntry* CImageArchive::Picture(ImageSet* set, int32_t index) {
    if (!set || index < 0 || index >= set->count) return nullptr;
    ImageSetMemory* held = set->memory.get();
    if (!held) return nullptr;
    held->lastUse[index].store(m_clock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    uint8_t state = held->states[index].load(std::memory_order_acquire);
    if (state == PICTURE_UNREAD) {
        // The caller holds the set, so nothing gives this picture back
        // meanwhile; the file lock keeps two readers of it apart.
        CHostLockGuard fileGuard(m_fileLock);
        state = held->states[index].load(std::memory_order_acquire);
        if (state == PICTURE_UNREAD) {
            const ImagePlace& place = held->places[index];
            if (readAt(m_file, place.filePosition, held->base + place.memoryOffset, place.bytes)) {
                state = PICTURE_READ;
                m_pictureBytes.fetch_add(place.bytes, std::memory_order_relaxed);
            } else {
                platDebugPrint("bitmap archive : image %d of the set at %u cannot be read\n", index, set->fileOffset);
                state = PICTURE_UNREADABLE;
            }
            held->states[index].store(state, std::memory_order_release);
        }
    }
    return state == PICTURE_READ ? &set->entries[index] : nullptr;
}

int64_t CImageArchive::PictureBytes() const { return m_pictureBytes.load(std::memory_order_relaxed); }

int64_t CImageArchive::ReadBytes(const ImageSetMemory& held, int32_t count) {
    int64_t bytes = 0;
    for (int32_t i = 0; i < count; ++i)
        if (held.states[i].load(std::memory_order_relaxed) == PICTURE_READ) bytes += held.places[i].bytes;
    return bytes;
}

// Under m_lock. Only memories no drawing holds are touched, so no picture
// of them is being read or drawn meanwhile, and a drawing that takes one of
// them later (under the lock) finds its pictures unread and reads them again.
void CImageArchive::GiveBackPictures(int64_t budget) {
    while (m_pictureBytes.load(std::memory_order_relaxed) > budget) {
        ImageSetMemory* oldest = nullptr;
        int32_t oldestIndex = -1;
        uint32_t oldestAge = 0;
        const uint32_t now = m_clock.load(std::memory_order_relaxed);
        for (const ImageSet* set : m_slots) {
            ImageSetMemory* held = set ? set->memory.get() : nullptr;
            if (!held || held->holders > 0) continue;
            for (int32_t i = 0; i < set->count; ++i) {
                if (held->states[i].load(std::memory_order_relaxed) != PICTURE_READ) continue;
                // Ages by difference, so the clock may wrap.
                const uint32_t age = now - held->lastUse[i].load(std::memory_order_relaxed);
                if (!oldest || age > oldestAge) {
                    oldest = held;
                    oldestIndex = i;
                    oldestAge = age;
                }
            }
        }
        if (!oldest) return;
        const ImagePlace& place = oldest->places[oldestIndex];
        oldest->states[oldestIndex].store(PICTURE_UNREAD, std::memory_order_relaxed);
        hostMemoryDiscard(oldest->base + place.memoryOffset, static_cast<size_t>(place.bytes));
        m_pictureBytes.fetch_sub(place.bytes, std::memory_order_relaxed);
    }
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
    // The memory goes with its last slot, and its pictures out of the count.
    if (set && set->memory) {
        bool sharedStill = false;
        for (const ImageSet* other : m_slots) sharedStill = sharedStill || (other && other->memory == set->memory);
        if (!sharedStill) m_pictureBytes.fetch_sub(ReadBytes(*set->memory, set->count), std::memory_order_relaxed);
    }
    m_lock.Leave();
    delete set;
}
