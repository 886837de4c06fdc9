// Key/value files: the loader over a file of the input's bytes, and the
// line parser over the same bytes without a terminator, so that a look past
// the characters it was given shows.

#include <cstring>
#include <memory>

#include "common/ui/storage/store_keyvalue.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// kFile goes to fuzzWriteFile and kPath to the loader. Both have to name the same file, or the
// loader would not see the bytes of this input.
constexpr const char* kFile = "sd card/fuzz.inf";
constexpr const char* kPath = "\\sd card\\fuzz.inf";

// The end itself counts as inside, since the lineEnd of a last line may stand just behind the
// text.
bool inside(const KeyValueFile* file, const char* p) { return p >= file->text && p <= file->text + file->length; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    std::memcpy(bytes.get(), data, size);
    for (size_t at = 0; at < size;) {
        KeyValueEntry entry{};
        const int32_t used = storeParseKeyValueLine(bytes.get() + at, static_cast<int32_t>(size - at), &entry);
        // A parser that used nothing would keep this loop going forever, and one that used more
        // than it was given would carry the offset past the end.
        FUZZ_CHECK(used >= 1 && static_cast<size_t>(used) <= size - at);
        at += static_cast<size_t>(used);
    }

    fuzzWriteFile(kFile, data, size);
    KeyValueFile* file = storeLoadKeyValueFile(kPath);
    if (!file) return 0;
    FUZZ_CHECK(file->count >= 0 && file->count <= file->capacity);
    for (int32_t i = 0; i < file->count; ++i) {
        KeyValueEntry* entry = &file->entries[i];
        FUZZ_CHECK(entry->key && inside(file, entry->key) && inside(file, entry->lineEnd));
        FUZZ_CHECK(entry->key[0] != 0 && entry->key[0] != '#' && entry->valueCount > 0);
        int32_t values = 0;
        char* cursor = nullptr;
        while (char* value = storeNextValue(entry, &cursor)) {
            FUZZ_CHECK(inside(file, value) && value < entry->lineEnd && std::strlen(value) > 0);
            // Counting inside the loop stops a cursor that never runs out at the first value too
            // many; the check after the loop catches too few.
            FUZZ_CHECK(++values <= entry->valueCount);
        }
        FUZZ_CHECK(values == entry->valueCount);
        KeyValueEntry* found = storeFindKey(file, entry->key);
        // With a repeated key the lookup may give an earlier entry: for a key held by entries 2
        // and 5, asking with entry 5 may return entry 2, but nothing later than 5.
        FUZZ_CHECK(found && found <= entry && std::strcmp(found->key, entry->key) == 0);
    }
    storeFreeKeyValueFile(file);
    return 0;
}
