/*
 * Loads a small text file and splits it in place into lines of a key and its values. The loader
 * passes the text line by line to the parser, which turns separators into NULs, so keys and values
 * are C strings inside one buffer. The entries point into that buffer and are valid only until
 * storeFreeKeyValueFile releases it.
 */
#include "common/ui/storage/store_keyvalue.h"

#include <cstdlib>
#include <cstring>

#include "common/platform/platform.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == ';' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

constexpr int32_t kEntryGrowth = 64;
// A version file is a few lines; anything this big is not one.
constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

}  // namespace

// Returns the characters used, 0 only when there is no text. Blank and comment lines leave key
// null. "a b/c;d" with a line feed gives key "a", two values, "b\c" and "d", and returns 8.
int32_t storeParseKeyValueLine(char* text, int32_t remaining, KeyValueEntry* entry) {
    entry->key = nullptr;
    entry->valueCount = 0;
    entry->lineEnd = nullptr;
    if (!text || remaining <= 0) return 0;
    int32_t i = 0;
    while (i < remaining && isSeparator(text[i])) text[i++] = 0;
    if (i == remaining) return remaining;
    if (text[i] == '#') {
        // Up to the line feed, which the next call takes as a separator; a
        // comment on the last line without one ends the text.
        while (i < remaining && text[i] != '\n') text[i++] = 0;
        return i;
    }
    entry->key = text + i;
    bool gap = false;
    for (; i < remaining; ++i) {
        char c = text[i];
        if (c == '\n') {
            text[i] = 0;
            entry->lineEnd = text + i;
            return i + 1;
        }
        if (isSeparator(c)) {
            text[i] = 0;
            gap = true;
            continue;
        }
        // Applies to keys as well, so a key written with a slash must be looked up with a
        // backslash.
        if (c == '/') text[i] = '\\';
        // A value is counted at its first character, so a run of separators counts once.
        if (gap) {
            ++entry->valueCount;
            gap = false;
        }
    }
    entry->lineEnd = text + remaining;
    return remaining;
}

KeyValueFile* storeLoadKeyValueFile(const char* path) {
    PlatFile f = platFileOpenUtf8(path, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING,
                                  HOST_FILE_ATTRIBUTE_NORMAL);
    if (f == PLAT_INVALID_FILE) {
        platLogLastError(path);
        return nullptr;
    }
    int64_t size = hostFileSize(f);
    if (size <= 0 || size > kMaxFileSize) {
        platFileClose(f);
        return nullptr;
    }
    auto* file = static_cast<KeyValueFile*>(std::calloc(1, sizeof(KeyValueFile)));
    // The extra zero byte ends a last value that has no line feed after it.
    char* text = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!file || !text) {
        std::free(file);
        std::free(text);
        platFileClose(f);
        return nullptr;
    }
    // The file may have shrunk since it was measured: parse what arrived.
    int32_t length = static_cast<int32_t>(platFileRead(f, text, static_cast<uint32_t>(size)));
    platFileClose(f);
    file->text = text;
    file->length = length;

    for (int32_t pos = 0; pos < length;) {
        if (file->count == file->capacity) {
            void* grown = std::realloc(file->entries, sizeof(KeyValueEntry) * (file->capacity + kEntryGrowth));
            if (!grown) {
                storeFreeKeyValueFile(file);
                return nullptr;
            }
            file->entries = static_cast<KeyValueEntry*>(grown);
            file->capacity += kEntryGrowth;
        }
        // Taken after the growth, which may move the array. A line without a key or values does
        // not raise count, so the next line reuses its slot.
        KeyValueEntry* entry = &file->entries[file->count];
        int32_t used = storeParseKeyValueLine(text + pos, length - pos, entry);
        if (used <= 0) break;
        pos += used;
        if (entry->key && entry->valueCount > 0) ++file->count;
    }
    return file;
}

void storeFreeKeyValueFile(KeyValueFile* file) {
    if (!file) return;
    std::free(file->entries);
    std::free(file->text);
    std::free(file);
}

// Case matters, and of duplicate keys the first in the file wins.
KeyValueEntry* storeFindKey(KeyValueFile* file, const char* key) {
    if (!file || !key) return nullptr;
    for (int32_t i = 0; i < file->count; ++i)
        if (std::strcmp(file->entries[i].key, key) == 0) return &file->entries[i];
    return nullptr;
}

// Start with *cursor null; each call leaves it at the end of the value returned. Without a cursor
// the answer is always the first value. lineEnd keeps the walk from running into the next line.
char* storeNextValue(KeyValueEntry* entry, char** cursor) {
    if (!entry || !entry->key || !entry->lineEnd) return nullptr;
    char* p = (cursor && *cursor) ? *cursor : entry->key + std::strlen(entry->key);
    while (p < entry->lineEnd && *p == 0) ++p;
    if (p >= entry->lineEnd) return nullptr;
    char* value = p;
    while (p < entry->lineEnd && *p) ++p;
    if (cursor) *cursor = p;
    return value;
}
