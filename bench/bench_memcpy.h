#pragma once
// Drawing timed beside a plain memory copy of a number of bytes, measured
// in the same run: the counter "x_memcpy" is the drawing's time over the
// copy's (1.0 = as fast as copying those bytes).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

// Nanoseconds for one memcpy of the given size, measured once per size.
inline double memcpyNanoseconds(size_t bytes) {
    static std::map<size_t, double> measured;
    auto found = measured.find(bytes);
    if (found != measured.end()) return found->second;
    std::vector<char> from(bytes, 1), to(bytes);
    using Clock = std::chrono::steady_clock;
    int64_t copies = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        for (int i = 0; i < 64; ++i) {
            from[static_cast<size_t>(copies) % bytes] = static_cast<char>(copies);
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
            ++copies;
        }
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(200));
    const double ns = std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(copies);
    measured[bytes] = ns;
    return ns;
}

// Runs draw in the benchmark loop and reports it against memcpy of bytes.
template <class Draw>
inline void runAgainstMemcpy(benchmark::State& state, size_t bytes, Draw draw) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["memcpy_ns"] = memcpyNanoseconds(bytes);
    state.counters["x_memcpy"] = ns / memcpyNanoseconds(bytes);
}

