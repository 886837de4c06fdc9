#pragma once
// Whole pictures compared with checked-in PNG images in tests/data/golden,
// where the picture is the point. TQ_UPDATE_GOLDEN=1 rewrites the images
// instead of comparing (look at them before committing). A picture that
// differs is written to a temporary folder and named in the failure.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_png.h"
#include "tests/support/test_support.h"

// pixels: the top-left pixel of a width x height picture whose rows lie
// stride pixels apart.
inline void expectGoldenPixels(const std::string& name, const uint16_t* pixels, int width, int height, int stride) {
    const std::string path = testDataDir() + "/golden/" + name;
    const char* update = std::getenv("TQ_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(hostWritePngRgb565(path, pixels, width, height, stride)) << path;
        std::printf("rewrote %s\n", path.c_str());
        return;
    }
    std::vector<uint16_t> golden;
    int goldenWidth = 0, goldenHeight = 0;
    ASSERT_TRUE(hostReadPngRgb565(path, &golden, &goldenWidth, &goldenHeight))
        << path << " is missing: run with TQ_UPDATE_GOLDEN=1 to make it";
    ASSERT_EQ(goldenWidth, width);
    ASSERT_EQ(goldenHeight, height);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) differing += golden[y * width + x] != pixels[y * stride + x];
    if (differing) {
        std::string actual = makeTempDir("golden") + "/" + name;
        hostWritePngRgb565(actual, pixels, width, height, stride);
        ADD_FAILURE() << differing << " pixels differ from " << path << "; this run drew " << actual;
    }
}
