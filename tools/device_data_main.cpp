// tq_device_data: draws both programs' pictures and writes their bitmap and
// string archives from the device data catalogue.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/device_data.h"
#include "tools/picture_painter.h"

namespace {

const char kUsage[] =
    "usage: tq_device_data --catalogue FILE (--root DIR | --cycling DIR --golf DIR) [--sheet FILE.png]\n"
    "\n"
    "Draws every picture and collects every text the catalogue lists and writes\n"
    "bitmap.arc and string.arc for each program:\n"
    "  --catalogue FILE  the catalogue (tools/data/catalogue.tsv)\n"
    "  --root DIR        a device root: the cycling program's files go to\n"
    "                    DIR/sd card, the golf program's to DIR/System\n"
    "  --cycling DIR     the cycling program's folder instead\n"
    "  --golf DIR        the golf program's folder instead\n"
    "  --sheet FILE.png  also a contact sheet of every picture, for review\n"
    "  --fonts-japanese, --fonts-latin, --fonts-latin-bold, --fonts-icons FILE\n"
    "                    other font files than the system's\n";

}  // namespace

// Exits 0 on success or help, 2 when the command line is wrong and 1 when a step of the work
// fails. The steps share one error string, and the first failure prints it and stops, so each
// later step can rely on the results of those before it.
int main(int argc, char** argv) {
    std::string catalogue, root, cycling, golf, sheet;
    PictureFontFiles fonts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Maps an option's name to the string its value goes into; a null target means the name is
        // unknown. An option given twice keeps its last value, because the target is simply
        // assigned again.
        std::string* target = a == "--catalogue"          ? &catalogue
                              : a == "--root"             ? &root
                              : a == "--cycling"          ? &cycling
                              : a == "--golf"             ? &golf
                              : a == "--sheet"            ? &sheet
                              : a == "--fonts-japanese"   ? &fonts.japanese
                              : a == "--fonts-latin"      ? &fonts.latin
                              : a == "--fonts-latin-bold" ? &fonts.latinBold
                              : a == "--fonts-icons"      ? &fonts.icons
                                                          : nullptr;
        if (!target) {
            std::fprintf(stderr, "tq_device_data: unknown argument '%s'\n\n%s", argv[i], kUsage);
            return 2;
        }
        // Must come before argv[++i] below, which would otherwise step past the last argument.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tq_device_data: %s needs a value\n", argv[i]);
            return 2;
        }
        *target = argv[++i];
    }
    // Runs after all arguments are read, so an explicit folder wins wherever it stands: "--root
    // out --golf g" gives "out/sd card" and "g".
    if (!root.empty()) {
        if (cycling.empty()) cycling = root + "/sd card";
        if (golf.empty()) golf = root + "/System";
    }
    if (catalogue.empty() || cycling.empty() || golf.empty()) {
        std::fprintf(stderr, "tq_device_data: give --catalogue and --root (or --cycling and --golf)\n\n%s", kUsage);
        return 2;
    }
    std::vector<CatalogueEntry> entries;
    std::string error;
    if (!toolReadCatalogue(catalogue, &entries, &error)) {
        std::fprintf(stderr, "tq_device_data: %s\n", error.c_str());
        return 1;
    }
    PicturePainter painter;
    if (!painter.Open(fonts, &error)) {
        std::fprintf(stderr, "tq_device_data: %s\n", error.c_str());
        return 1;
    }
    DeviceArchives archives;
    // The carriage return redraws one progress line. With 120 pictures it shows 50, 100 and 120.
    bool ok = toolBuildDeviceArchives(entries, painter, &archives, &error, [](size_t done, size_t total) {
        if (done % 50 == 0 || done == total) std::fprintf(stderr, "\rpictures %zu/%zu", done, total);
    });
    // Ends the progress line on failure too, so that the message after it starts on a line of its
    // own.
    std::fputc('\n', stderr);
    // The short circuit keeps a failed build from writing anything. The sheet comes last, so when
    // it fails the archives are already written, though the exit code is still 1.
    if (!ok || !toolWriteDeviceArchives(archives, cycling, golf, &error) ||
        (!sheet.empty() && !toolWritePictureSheet(archives, sheet, &error))) {
        std::fprintf(stderr, "tq_device_data: %s\n", error.c_str());
        return 1;
    }
    // Sums the group sizes over every language, so a number present in two languages counts twice.
    size_t texts = 0;
    for (const auto& lang : archives.strings)
        for (const auto& g : lang.groups) texts += g.size();
    std::fprintf(stderr, "wrote %zu pictures and %zu text numbers to %s and %s\n", archives.pictures.size(), texts,
                 cycling.c_str(), golf.c_str());
    return 0;
}
