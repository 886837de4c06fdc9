/*
 * Converts between RGB565 pixels in memory and 8-bit RGB PNG files through libpng. Writing sends
 * one reused row buffer at a time through the low-level interface, whose errors jump back into the
 * function; reading uses the simplified interface, which decodes the whole picture before it is
 * packed. Both report failure by returning false.
 */
#include "host/host_png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
}  // namespace

bool hostWritePngRgb565(const std::string& path, const uint16_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < width) return false;
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, like the file, so that the return after an error jump still destroys
    // both.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint16_t* src = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint16_t p = src[x];
            // Widened by shifting only, the way the device hands colours on.
            row[x * 3 + 0] = static_cast<png_byte>((p >> 11) << 3);
            // The low bits stay zero, so white, 0xFFFF, is written as 248, 252, 248.
            row[x * 3 + 1] = static_cast<png_byte>(((p >> 5) & 0x3F) << 2);
            row[x * 3 + 2] = static_cast<png_byte>((p & 0x1F) << 3);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool hostReadPngRgb565(const std::string& path, std::vector<uint16_t>* pixels, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set between the two calls because the first one fills in the file's own format; the buffer
    // size and the decoding follow this one.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    pixels->resize(static_cast<size_t>(image.width) * image.height);
    // Drops the low 3, 2 and 3 bits: 248, 252, 248 packs to 0xFFFF again, so a written picture
    // reads back unchanged.
    for (size_t i = 0; i < pixels->size(); ++i) {
        (*pixels)[i] = static_cast<uint16_t>(((rgb[i * 3] >> 3) << 11) | ((rgb[i * 3 + 1] >> 2) << 5) |
                                             (rgb[i * 3 + 2] >> 3));
    }
    return true;
}
