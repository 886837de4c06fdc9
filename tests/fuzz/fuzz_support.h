#pragma once
// What every fuzz target shares: a device root of its own on a memory file
// system, files written into it, a cursor over the input for targets that
// take a few choices before their payload, and a check that ends the run
// when a reader breaks one of its own promises.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Points the host layer at a fresh device root (below /dev/shm when the host
// has it, so the many writes per second stay in memory); it is removed when
// the process ends. Every call after the first returns the same folder, and
// the file helpers below make it on their first use.
const std::string& fuzzDeviceRoot();
// Writes a file below the device root ("sd card/x.bin"), making its folders.
void fuzzWriteFile(const std::string& relative, const void* data, size_t size);
// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> fuzzReadFile(const std::string& relative);
void fuzzRemoveFile(const std::string& relative);

// Closes the descriptors still open on a file below the device root. The
// OSM reader library leaves its descriptor open when it refuses a PBF file
// (docs/testing.md); once the reader is gone nobody holds it, and a long
// run would otherwise use up the process' descriptors.
void fuzzCloseDescriptorsOn(const std::string& relative);

[[noreturn]] void fuzzFail(const char* file, int line, const char* what);
#define FUZZ_CHECK(condition)                                       \
    do {                                                            \
        if (!(condition)) fuzzFail(__FILE__, __LINE__, #condition); \
    } while (0)

// Reads every byte of a range a reader handed out, so that a range that
// runs past its memory shows.
inline void fuzzTouch(const void* p, size_t n) {
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < n; ++i) sink = static_cast<uint8_t>(sink ^ static_cast<const uint8_t*>(p)[i]);
}

// An object's bytes, padding included, to tell that a refused load left it
// untouched.
template <typename T>
std::vector<uint8_t> fuzzObjectBytes(const T& object) {
    const auto* p = reinterpret_cast<const uint8_t*>(&object);
    return std::vector<uint8_t>(p, p + sizeof object);
}

// Takes choices off the front of the input; what remains is the payload.
struct FuzzInput {
    const uint8_t* data;
    size_t size;
    // The next byte, or 0 once the input is used up.
    uint8_t Byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
};

// ---- Seeds ----------------------------------------------------------------------

// One seed file of a target: its name inside the target's corpus folder.
struct FuzzSeed {
    std::string name;
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> fuzzBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
// A selector byte followed by the payload.
inline std::vector<uint8_t> fuzzWithChoice(uint8_t choice, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out{choice};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
