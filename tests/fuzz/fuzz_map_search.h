#pragma once
// Every search reader over one archive, opened as the search screens open
// them, and walks over what each hands out. The place, name-index and
// point-of-interest targets each replace one of the sections and walk all
// readers, since the readers lean on each other (the name search reads the
// point table, the point table decodes readings through section 22).

#include <cstdint>
#include <memory>

#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/search/map_name_index.h"
#include "cycling/map/search/map_places.h"
#include "cycling/map/search/map_poi.h"
#include "tests/fuzz/fuzz_maps.h"

// Runs one input: the first byte picks one of the sections, the rest
// replaces it in the base map, every reader is opened and walked.
int fuzzSearchInput(const uint32_t* sections, size_t sectionCount, const uint8_t* data, size_t size);
