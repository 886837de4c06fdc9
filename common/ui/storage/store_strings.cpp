/*
 * Loads one language of the string archive into memory and hands out pointers to its texts. A
 * switch frees the old texts, finds the new block through the directory kept from opening, checks
 * its counts and reads the groups in file order into one character pool, which a pointer table
 * then indexes by group start plus text number. The free functions at the end drive one shared
 * archive: the path is set first, the first selection creates and opens it, and later ones only
 * switch. A text pointer is good only until another language is selected or the archive is closed.
 */
#include "common/ui/storage/store_strings.h"

#include <cstring>
#include <string>

CStringArchive* theStringArchive = nullptr;

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 00 10 00 00 gives
// 4096.
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

const char kEmpty[] = "";

std::string gArchivePath;
StoreArcVariant gArchiveVariant = STORE_ARC_CYCLING;

}  // namespace

// Sequential reads through a buffer, never past the end of the file as it
// was measured at open time.
struct CStringArchive::Reader {
    Reader(PlatFile f, int64_t size) : file(f), fileSize(size) {}
    PlatFile file;
    int64_t fileSize;
    // Offset of the next byte to hand out; the file's own position runs ahead of it by whatever is
    // still buffered.
    int64_t position = 0;
    uint8_t buffer[8192];
    uint32_t filled = 0;
    uint32_t used = 0;

    bool Seek(int64_t offset) {
        if (offset < 0 || offset > fileSize || offset > INT32_MAX) return false;
        if (platFileSeek(file, static_cast<int32_t>(offset), HOST_FILE_BEGIN) != offset) return false;
        position = offset;
        // Buffered bytes belong to the old position; dropping them forces the next Read to refill
        // from the new one.
        filled = used = 0;
        return true;
    }
    int64_t Remaining() const { return fileSize - position; }
    bool Read(void* out, uint32_t count) {
        if (count > Remaining()) return false;
        auto* dst = static_cast<uint8_t*>(out);
        while (count > 0) {
            if (used == filled) {
                filled = platFileRead(file, buffer, sizeof buffer);
                used = 0;
                // The measured size promised more bytes, so the read failed or the file shrank
                // since; part of the output may already be filled.
                if (filled == 0) return false;
            }
            uint32_t n = filled - used < count ? filled - used : count;
            std::memcpy(dst, buffer + used, n);
            used += n;
            dst += n;
            count -= n;
            position += n;
        }
        return true;
    }
};

CStringArchive::CStringArchive(StoreArcVariant variant) : m_variant(variant) {}

CStringArchive::~CStringArchive() { Close(); }

int32_t CStringArchive::Open(const char* path, int32_t language) {
    Close();
    m_file = platFileOpenUtf8(path, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING,
                              HOST_FILE_ATTRIBUTE_NORMAL);
    if (m_file == PLAT_INVALID_FILE) {
        platLogLastError(path);
        return 0;
    }
    m_fileSize = hostFileSize(m_file);
    m_directory.assign(STORE_ARC_DIRECTORY_SIZE, 0);
    // The upper limit keeps block seeks and pool offsets within 32 bits.
    if (m_fileSize < STORE_ARC_DIRECTORY_SIZE || m_fileSize > INT32_MAX ||
        platFileRead(m_file, m_directory.data(), STORE_ARC_DIRECTORY_SIZE) != STORE_ARC_DIRECTORY_SIZE) {
        platDebugPrint("%s : string archive directory cut short\n", path);
        Close();
        return 0;
    }
    // The count byte can say up to 255, but the 113th entry ends at 16 + 113 * 36 = 4084 and
    // another would run past 4096.
    if (GetLanguageCount() > STORE_ARC_MAX_LANGUAGES) {
        platDebugPrint("%s : %d languages do not fit the directory\n", path, GetLanguageCount());
        Close();
        return 0;
    }
    // When only the language's block is damaged, the file and directory stay open, so another
    // language can still be selected.
    return SelectLanguage(language) == 0 ? 1 : 0;
}

int32_t CStringArchive::GetLanguageCount() const {
    return m_directory.empty() ? 0 : m_directory[STORE_ARC_LANGUAGE_COUNT_AT];
}

int32_t CStringArchive::SelectLanguage(int32_t language) {
    if (m_directory.empty()) return -1;
    if (language < 0 || language >= GetLanguageCount()) language = 0;
    // A failed load leaves the current language at -1, so asking for the same one again does not
    // stop here.
    if (language == m_language) return 0;
    FreeStrings();
    if (LoadBlock(language) != 0) {
        platDebugPrint("string archive : language %d damaged\n", static_cast<int>(language));
        // A load that failed midway has already set group counts; left in place, they would let
        // GetString index a table that was never filled.
        FreeStrings();
        return -1;
    }
    m_language = language;
    return 0;
}

int32_t CStringArchive::LoadBlock(int32_t language) {
    if (language >= GetLanguageCount()) return -1;  // an archive without languages
    const uint8_t* entry = m_directory.data() + STORE_ARC_LANGUAGES_AT + language * STORE_ARC_LANGUAGE_ENTRY_SIZE;
    int64_t block = readU32(entry + STORE_ARC_LANGUAGE_OFFSET_AT);

    Reader reader(m_file, m_fileSize);
    uint8_t header[STORE_ARC_COUNTS_AT + 4 * STORE_ARC_GROUP_COUNT];
    if (!reader.Seek(block) || !reader.Read(header, sizeof header)) return -1;
    const bool withIds = m_variant == STORE_ARC_CYCLING;
    // Every string takes at least its length word (and its id), so the
    // counts together cannot exceed what the rest of the file can hold.
    int64_t total = 0, least = 0;
    for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g) {
        int32_t count = static_cast<int32_t>(readU32(header + STORE_ARC_COUNTS_AT + 4 * g));
        if (count < 0) return -1;
        m_groupCount[g] = count;
        total += count;
        // Three strings in the id group need at least 3 * 6 = 18 bytes, in a plain group 12.
        // Checking the sum below before any allocation stops a damaged count from asking for huge
        // tables, and keeps slot numbers within 32 bits.
        least += static_cast<int64_t>(count) * ((withIds && g == STORE_ARC_ID_GROUP) ? 6 : 4);
    }
    if (!reader.Seek(block + STORE_ARC_BLOCK_HEADER_SIZE) || least > reader.Remaining()) return -1;

    m_offsets.resize(static_cast<size_t>(total));
    m_pool.clear();
    // Only saves regrowth: it is capped at 1 MiB because the rest of the file may hold other
    // languages too.
    m_pool.reserve(static_cast<size_t>(reader.Remaining() < (1 << 20) ? reader.Remaining() : (1 << 20)));
    int32_t slot = 0;
    for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g) {
        m_groupFirst[g] = slot;
        slot = ReadGroup(reader, slot, m_groupCount[g], withIds && g == STORE_ARC_ID_GROUP);
        if (slot < 0) return -1;
    }
    // The pool has stopped growing: offsets become pointers.
    m_table.resize(m_offsets.size());
    // Pointers taken earlier would dangle, since the pool may move each time it grows.
    for (size_t i = 0; i < m_offsets.size(); ++i) m_table[i] = m_pool.data() + m_offsets[i];
    m_offsets.clear();
    m_offsets.shrink_to_fit();
    return 0;
}

// Appends one group's texts to the pool and returns the slot after its last, where the next group
// starts, or -1 when the data runs out.
int32_t CStringArchive::ReadGroup(Reader& reader, int32_t firstSlot, int32_t count, bool withIds) {
    if (withIds) m_ids.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t word[4];
        if (!reader.Read(word, 4)) return -1;
        uint32_t length = readU32(word);
        if (withIds) {
            uint8_t id[2];
            if (!reader.Read(id, 2)) return -1;
            m_ids[i] = static_cast<uint16_t>(id[0] | id[1] << 8);
        }
        // Checked before the pool grows, so a damaged length cannot cause a huge allocation.
        if (length > reader.Remaining()) return -1;
        size_t at = m_pool.size();
        // The extra byte holds the NUL: texts of 2 and 1 bytes land at offsets 0 and 3, and the
        // pool ends at 5. An empty text still gets its own NUL.
        m_pool.resize(at + length + 1);
        if (!reader.Read(m_pool.data() + at, length)) return -1;
        m_pool[at + length] = 0;
        m_offsets[static_cast<size_t>(firstSlot + i)] = static_cast<uint32_t>(at);
    }
    return firstSlot + count;
}

void CStringArchive::FreeStrings() {
    m_pool.clear();
    m_pool.shrink_to_fit();
    m_table.clear();
    m_table.shrink_to_fit();
    m_offsets.clear();
    m_ids.clear();
    for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g) m_groupFirst[g] = m_groupCount[g] = 0;
    m_language = -1;
}

void CStringArchive::Close() {
    if (m_file != PLAT_INVALID_FILE) platFileClose(m_file);
    m_file = PLAT_INVALID_FILE;
    m_fileSize = 0;
    m_directory.clear();
    m_directory.shrink_to_fit();
    FreeStrings();
}

int32_t CStringArchive::GetCount(int32_t group) const {
    return (group >= 0 && group < STORE_ARC_GROUP_COUNT) ? m_groupCount[group] : 0;
}

const char* CStringArchive::GetString(int32_t group, int32_t index) const {
    // GetCount gives 0 for a group out of range or with nothing loaded, so this one test guards
    // both arrays below.
    if (index < 0 || index >= GetCount(group)) return kEmpty;
    return m_table[static_cast<size_t>(m_groupFirst[group] + index)];
}

uint16_t CStringArchive::GetId(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_ids.size()) return 0;
    return m_ids[static_cast<size_t>(index)];
}

// Takes effect when the next archive is created; one that already exists keeps its file and
// layout.
void storeSetStringArchivePath(const char* path, StoreArcVariant variant) {
    gArchivePath = path ? path : "";
    gArchiveVariant = variant;
}

int32_t storeSelectLanguage(int32_t language) {
    // The object stays even when Open fails, and later calls then go to SelectLanguage without
    // opening the path again.
    if (!theStringArchive) {
        theStringArchive = new CStringArchive(gArchiveVariant);
        return theStringArchive->Open(gArchivePath.c_str(), language) ? 0 : -1;
    }
    return theStringArchive->SelectLanguage(language);
}

const char* storeGetString(int32_t number) {
    return theStringArchive ? theStringArchive->GetString(STORE_ARC_MESSAGE_GROUP, number) : kEmpty;
}

const char* storeGetGroup0String(int32_t number) {
    return theStringArchive ? theStringArchive->GetString(0, number) : kEmpty;
}

const char* storeGetGroup3String(int32_t number) {
    return theStringArchive ? theStringArchive->GetString(3, number) : kEmpty;
}

void storeCloseStringArchive() {
    if (!theStringArchive) return;
    theStringArchive->Close();
    delete theStringArchive;
    // Null makes the getters return the empty text, and lets the next selection create an archive
    // from the stored path.
    theStringArchive = nullptr;
}
