// String archives: the first byte picks the layout and the language, the
// rest is the file. Every text the archive hands out is read whole.

#include <cstring>

#include "common/ui/storage/store_strings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Both constants name one file: the host helper takes this path below the device root, while the
// archive opens it by the device path underneath, so they must change together.
constexpr const char* kFile = "sd card/string.arc";
constexpr const char* kPath = "\\sd card\\string.arc";

void readAll(const CStringArchive& archive) {
    for (int32_t g = 0; g < STORE_ARC_GROUP_COUNT; ++g) {
        const int32_t count = archive.GetCount(g);
        FUZZ_CHECK(count >= 0);
        // Runs one past the end on purpose: index count, like -1 below, must give an empty string,
        // never null.
        for (int32_t i = 0; i <= count; ++i) {
            const char* text = archive.GetString(g, i);
            FUZZ_CHECK(text);
            const size_t n = std::strlen(text);
            if (i == count) FUZZ_CHECK(n == 0);
        }
        FUZZ_CHECK(archive.GetString(g, -1)[0] == 0);
    }
    for (int32_t i = 0; i <= archive.GetCount(STORE_ARC_ID_GROUP); ++i) archive.GetId(i);
    archive.GetId(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    // Bit 0 picks the layout and bits 1 to 3 the language: 0x05 gives golf and language 2.
    const uint8_t choice = in.Byte();
    fuzzWriteFile(kFile, in.data, in.size);
    CStringArchive archive((choice & 1) ? STORE_ARC_GOLF : STORE_ARC_CYCLING);
    const int32_t language = (choice >> 1) & 7;
    const int32_t opened = archive.Open(kPath, language);
    FUZZ_CHECK(opened == 0 || opened == 1);
    // Read whether or not the open succeeded, so a refused file must still answer with counts and
    // strings.
    readAll(archive);
    const int32_t languages = archive.GetLanguageCount();
    FUZZ_CHECK(languages >= 0 && languages <= STORE_ARC_MAX_LANGUAGES);
    for (int32_t l = 0; l < languages && l < 4; ++l) {
        const int32_t r = archive.SelectLanguage(l);
        FUZZ_CHECK(r == 0 || r == -1);
        readAll(archive);
    }
    archive.Close();
    // A closed archive is held to the same promises.
    readAll(archive);
    return 0;
}
