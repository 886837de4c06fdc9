#pragma once
// The string archive "string.arc": numbered UTF-8 texts, one block of twelve
// groups per language, of which one language is held in memory at a time.
//
// File layout (integers little-endian; the offsets below are shared with
// the writer in tools/):
//   directory, the first 4096 bytes: language count (u8) at 12, then from
//     16 one 36-byte entry per language holding its block offset (u32) at 28;
//   language block: 12 string counts (i32) at 4, the strings from 256 on,
//     group 0 first, each a length n (u32) followed by n bytes of text. In
//     the cycling program's archive every string of group 10 carries a u16
//     id between its length and its text; the golf program's has no ids.

#include <cstdint>
#include <vector>

#include "common/platform/platform.h"

constexpr int32_t STORE_ARC_DIRECTORY_SIZE = 4096;
constexpr int32_t STORE_ARC_LANGUAGE_COUNT_AT = 12;
constexpr int32_t STORE_ARC_LANGUAGES_AT = 16;
constexpr int32_t STORE_ARC_LANGUAGE_ENTRY_SIZE = 36;
constexpr int32_t STORE_ARC_LANGUAGE_OFFSET_AT = 28;  // inside an entry
constexpr int32_t STORE_ARC_MAX_LANGUAGES =
    (STORE_ARC_DIRECTORY_SIZE - STORE_ARC_LANGUAGES_AT) / STORE_ARC_LANGUAGE_ENTRY_SIZE;  // 113
constexpr int32_t STORE_ARC_COUNTS_AT = 4;  // inside a block
constexpr int32_t STORE_ARC_BLOCK_HEADER_SIZE = 256;
constexpr int32_t STORE_ARC_GROUP_COUNT = 12;
constexpr int32_t STORE_ARC_ID_GROUP = 10;
constexpr int32_t STORE_ARC_MESSAGE_GROUP = 2;

// Which program's archive layout a reader expects.
enum StoreArcVariant : int32_t {
    STORE_ARC_CYCLING = 0,  // group 10 strings carry an id
    STORE_ARC_GOLF = 1,     // all groups plain
};

class CStringArchive {
public:
    explicit CStringArchive(StoreArcVariant variant = STORE_ARC_CYCLING);
    ~CStringArchive();
    CStringArchive(const CStringArchive&) = delete;
    CStringArchive& operator=(const CStringArchive&) = delete;

    // Opens the archive (an existing file, read only), reads its directory
    // and selects the language. 1 when the language's texts are loaded; 0
    // when the file is missing or its directory or block is damaged (the
    // reason goes to the debug output).
    int32_t Open(const char* path, int32_t language);
    // Loads a language's block; a language outside the directory means
    // language 0, and the current language again reads nothing. 0 when
    // loaded; -1 when there is no archive or the block is damaged, in which
    // case every group is empty and a later call tries again.
    int32_t SelectLanguage(int32_t language);
    // Closes the file and frees the directory and every loaded text.
    void Close();

    // Text i of a group of the current language (NUL-terminated UTF-8,
    // owned by the archive); an empty text for a number the group lacks.
    const char* GetString(int32_t group, int32_t index) const;
    int32_t GetCount(int32_t group) const;
    // The id of text i of group 10 (cycling layout), 0 when there is none.
    uint16_t GetId(int32_t index) const;
    int32_t GetLanguage() const { return m_language; }
    int32_t GetLanguageCount() const;
    StoreArcVariant GetVariant() const { return m_variant; }

private:
    struct Reader;
    int32_t LoadBlock(int32_t language);
    int32_t ReadGroup(Reader& reader, int32_t firstSlot, int32_t count, bool withIds);
    void FreeStrings();

    StoreArcVariant m_variant;
    PlatFile m_file = PLAT_INVALID_FILE;
    int64_t m_fileSize = 0;
    std::vector<uint8_t> m_directory;
    int32_t m_language = -1;
    int32_t m_groupFirst[STORE_ARC_GROUP_COUNT] = {};
    int32_t m_groupCount[STORE_ARC_GROUP_COUNT] = {};
    std::vector<uint16_t> m_ids;        // group 10, cycling layout
    std::vector<uint32_t> m_offsets;    // pool offset of every text while loading
    std::vector<const char*> m_table;   // every group's texts, in file order
    std::vector<char> m_pool;           // the texts, each with its NUL
};

// The process's one archive, made by the first storeSelectLanguage.
extern CStringArchive* theStringArchive;

// Where the program's "string.arc" is (UTF-8 device path) and which layout
// it has; the program sets it before the first storeSelectLanguage.
void storeSetStringArchivePath(const char* path, StoreArcVariant variant = STORE_ARC_CYCLING);
// Makes theStringArchive on the first call, then selects the language.
// 0 when the language's texts are loaded, -1 when not.
int32_t storeSelectLanguage(int32_t language);
// Text i of group 2 of the current language; "" for a number the group
// lacks or when there is no archive.
const char* storeGetString(int32_t number);
// The golf program's getters of groups 0 and 3, checked the same way.
const char* storeGetGroup0String(int32_t number);
const char* storeGetGroup3String(int32_t number);
// Closes and deletes theStringArchive (the golf program at its end).
void storeCloseStringArchive();
