#pragma once
// Writer of the string archive "string.arc" in either program's layout
// (see common/ui/storage/store_strings.h for the format).

#include <cstdint>
#include <string>
#include <vector>

#include "common/ui/storage/store_strings.h"

struct StringArcLanguage {
    std::vector<std::string> groups[STORE_ARC_GROUP_COUNT];  // UTF-8 texts by number
    std::vector<uint16_t> ids;  // ids of group 10's texts (cycling layout); missing ones are 0
};

// The archive's bytes: the directory, then each language's block in order.
// Empty when the languages do not fit the directory.
std::vector<uint8_t> toolBuildStringArchive(const std::vector<StringArcLanguage>& languages,
                                            StoreArcVariant variant);
bool toolWriteStringArchive(const std::string& hostPath, const std::vector<StringArcLanguage>& languages,
                            StoreArcVariant variant);
