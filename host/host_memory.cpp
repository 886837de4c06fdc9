#include "host/host_memory.h"

#include <cstdint>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Every thread that allocates would otherwise get a heap of its own (up to
// eight per core), each keeping the memory its thread has freed; the
// programs run a dozen threads that allocate little, so two heaps serve them
// all and the freed memory is reused instead of held apart.
const bool theArenaLimit = mallopt(M_ARENA_MAX, 2) == 1;

}  // namespace

void* hostMemoryReserve(size_t bytes) {
    if (bytes == 0) bytes = 1;
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void hostMemoryRelease(void* base, size_t bytes) {
    if (base) munmap(base, bytes == 0 ? 1 : bytes);
}

void hostMemoryDiscard(void* at, size_t bytes) {
    const uintptr_t page = hostMemoryPageSize();
    const uintptr_t start = (reinterpret_cast<uintptr_t>(at) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes) / page * page;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

size_t hostMemoryPageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}
