// The QR encoder on its two paths: the largest symbol with the mask chosen
// by score (all eight masks scored over 177 x 177 modules), and the point
// screen's link symbol (5-L, mask 2 given).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cycling/app/qr/qr_encoder.h"

namespace {

std::string mixed(size_t length) {
    std::string s;
    const char* pieces[] = {"https://map.example.jp/?lat=", "35.681236", "&lon=", "139.767125", "&z=16&n=", "POINT 42 "};
    for (size_t i = 0; s.size() < length; ++i) s += pieces[i % 6];
    s.resize(length);
    return s;
}

void BM_Version40AutomaticMask(benchmark::State& state) {
    auto qr = std::make_unique<CQrEncoder>();
    const std::string data = mixed(2900);
    for (auto _ : state) {
        if (!qr->Encode(QR_LEVEL_L, 40, 0, QR_MASK_AUTO, reinterpret_cast<const uint8_t*>(data.data()),
                        static_cast<int32_t>(data.size())))
            state.SkipWithError("did not fit");
        benchmark::DoNotOptimize(qr->Matrix());
    }
}
BENCHMARK(BM_Version40AutomaticMask)->Unit(benchmark::kMillisecond);

void BM_PointLink5LMask2(benchmark::State& state) {
    auto qr = std::make_unique<CQrEncoder>();
    const std::string data = mixed(100);
    for (auto _ : state) {
        if (!qr->Encode(QR_LEVEL_L, 5, 0, 2, reinterpret_cast<const uint8_t*>(data.data()),
                        static_cast<int32_t>(data.size())))
            state.SkipWithError("did not fit");
        benchmark::DoNotOptimize(qr->Matrix());
    }
}
BENCHMARK(BM_PointLink5LMask2)->Unit(benchmark::kMicrosecond);

}  // namespace
