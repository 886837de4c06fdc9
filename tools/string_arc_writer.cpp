/*
 * Lays out a string archive in one growing buffer: a zeroed directory first, then one block per
 * language holding its group counts and its texts. Each block's offset is the buffer's length when
 * the block begins, and it is patched into the directory by index, so later growth does not
 * disturb it.
 */
#include "tools/string_arc_writer.h"

#include "tools/tool_file.h"

std::vector<uint8_t> toolBuildStringArchive(const std::vector<StringArcLanguage>& languages,
                                            StoreArcVariant variant) {
    // This is the one refusal. An empty list still yields a directory, so an empty result means
    // too many languages.
    if (languages.size() > static_cast<size_t>(STORE_ARC_MAX_LANGUAGES)) return {};
    std::vector<uint8_t> out(STORE_ARC_DIRECTORY_SIZE, 0);
    out[STORE_ARC_LANGUAGE_COUNT_AT] = static_cast<uint8_t>(languages.size());
    for (size_t l = 0; l < languages.size(); ++l) {
        const StringArcLanguage& lang = languages[l];
        size_t block = out.size();
        toolPutU32(out, STORE_ARC_LANGUAGES_AT + l * STORE_ARC_LANGUAGE_ENTRY_SIZE + STORE_ARC_LANGUAGE_OFFSET_AT,
                   static_cast<uint32_t>(block));
        out.resize(block + STORE_ARC_BLOCK_HEADER_SIZE, 0);
        for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g)
            toolPutU32(out, block + STORE_ARC_COUNTS_AT + 4 * g, static_cast<uint32_t>(lang.groups[g].size()));
        for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g) {
            // Ids are written for one group, and just in the cycling layout; other texts go
            // straight from length to bytes.
            const bool withIds = variant == STORE_ARC_CYCLING && g == STORE_ARC_ID_GROUP;
            for (size_t i = 0; i < lang.groups[g].size(); ++i) {
                const std::string& text = lang.groups[g][i];
                // The length counts UTF-8 bytes, not characters, and leaves out the id: "é" is
                // stored with length 2.
                toolAppendU32(out, static_cast<uint32_t>(text.size()));
                if (withIds) toolAppendU16(out, i < lang.ids.size() ? lang.ids[i] : 0);
                out.insert(out.end(), text.begin(), text.end());
            }
        }
    }
    return out;
}

bool toolWriteStringArchive(const std::string& hostPath, const std::vector<StringArcLanguage>& languages,
                            StoreArcVariant variant) {
    std::vector<uint8_t> bytes = toolBuildStringArchive(languages, variant);
    return !bytes.empty() && toolSaveFile(hostPath, bytes);
}
