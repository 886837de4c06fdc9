#pragma once
// Memory as the device's virtual memory hands it out: an address range
// reserved at once, whose pages take memory only when first written and can
// be given back while the range stays reserved.

#include <cstddef>

// A range of the given size, reading as zeros; null when none can be had.
void* hostMemoryReserve(size_t bytes);
// Gives back a range hostMemoryReserve made (the same size).
void hostMemoryRelease(void* base, size_t bytes);
// The pages lying wholly inside [at, at + bytes) of a reserved range take no
// memory any more and read as zeros again; the partial pages at either end
// keep their bytes.
void hostMemoryDiscard(void* at, size_t bytes);
// Bytes of one page.
size_t hostMemoryPageSize();
