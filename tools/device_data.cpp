/*
 * Builds both programs' archives in memory from the catalogue, writes them to disk, and draws the
 * pictures onto PNG sheets for viewing. The build sorts entries into texts and image sets, paints
 * each listed picture and fills number gaps, keeping every picture twice: converted for its
 * archive and as plain RGBA for the sheets. The two writers take that result unchanged, so the
 * build must have succeeded first. Index 0 means cycling and 1 golf in each pair of arrays.
 */
#include "tools/device_data.h"

#include <algorithm>
#include <map>

#include "host/host_png.h"
#include "host/host_text.h"
#include "tools/picture_painter.h"

namespace {

int archiveIndex(const std::string& archive) { return archive == "golf" ? 1 : 0; }

// Keeps the top 5, 6 and 5 bits of channels in the range 0 to 255: grey 200 gives 25, 50 and 25,
// or 0xCE59.
uint16_t to565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

}  // namespace

bool toolBuildDeviceArchives(const std::vector<CatalogueEntry>& catalogue, PicturePainter& painter,
                             DeviceArchives* out, std::string* error,
                             const std::function<void(size_t, size_t)>& progress) {
    *out = DeviceArchives{};
    // (archive, set) -> number -> entry, in the order sets first appear.
    std::vector<std::pair<std::string, std::string>> order;
    // The inner map sorts by number, which the lowest and highest lookups below depend on. It
    // points into the catalogue, so that must stay unchanged during the build.
    std::map<std::pair<std::string, std::string>, std::map<int32_t, const CatalogueEntry*>> sets;
    size_t total = 0;
    for (const CatalogueEntry& e : catalogue) {
        if (catalogueIsText(e)) {
            std::vector<std::string>& group = out->strings[archiveIndex(e.archive)].groups[e.group];
            // Numbers the catalogue skips become empty strings: a first text numbered 5 makes six
            // slots, 0 to 4 of them empty.
            if (group.size() <= static_cast<size_t>(e.number)) group.resize(e.number + 1);
            group[e.number] = e.text;
            continue;
        }
        auto key = std::make_pair(e.archive, e.set);
        // Tested before the next line, because indexing the map creates the key.
        if (!sets.count(key)) order.push_back(key);
        sets[key][e.number] = &e;
        ++total;
    }
    size_t done = 0;
    for (const auto& key : order) {
        const auto& numbers = sets[key];
        BitmapArcSet set;
        set.name = key.second;
        // Fillers take the type of the set's lowest-numbered picture.
        const int32_t fillerType = numbers.begin()->second->type;
        const int32_t highest = numbers.rbegin()->first;
        // Starts at 0 so that a picture's position in the set equals its number. With only 2 and 4
        // listed, five images are made, and 0, 1 and 3 are fillers.
        for (int32_t n = 0; n <= highest; ++n) {
            DevicePicture pic;
            pic.archive = key.first;
            pic.set = key.second;
            pic.number = n;
            int32_t type = fillerType;
            auto it = numbers.find(n);
            if (it == numbers.end()) {
                pic.filler = true;
                pic.width = pic.height = 4;
                pic.rgba.assign(4 * 4 * 4, 0);
                // Opaque light grey in every pixel.
                for (size_t i = 0; i < pic.rgba.size(); i += 4) pic.rgba[i] = pic.rgba[i + 1] = pic.rgba[i + 2] = 200, pic.rgba[i + 3] = 255;
            } else {
                const CatalogueEntry& e = *it->second;
                type = e.type;
                pic.width = e.width;
                pic.height = e.height;
                std::string why;
                // A failure here returns with the texts and the sets finished so far still in the
                // output.
                if (!painter.Paint(e, &pic.rgba, &why)) {
                    if (error) *error = "catalogue line " + std::to_string(e.line) + " (" + e.set + " " +
                                        std::to_string(e.number) + "): " + why;
                    return false;
                }
                // Fillers are not counted, so the last call reports done equal to total when no
                // number is repeated within a set.
                if (progress) progress(++done, total);
            }
            // The conversion reads the pixels before the next line moves the picture away.
            set.images.push_back(toolMakeImage(type, pic.width, pic.height, pic.rgba));
            out->pictures.push_back(std::move(pic));
        }
        out->sets[archiveIndex(key.first)].push_back(std::move(set));
    }
    return true;
}

bool toolWriteDeviceArchives(const DeviceArchives& archives, const std::string& cyclingDir,
                             const std::string& golfDir, std::string* error) {
    const std::string dirs[2] = {cyclingDir, golfDir};
    const StoreArcVariant variants[2] = {STORE_ARC_CYCLING, STORE_ARC_GOLF};
    for (int i = 0; i < 2; ++i) {
        std::string why;
        // The order is cycling before golf and bitmaps before strings; files already written stay
        // in place when a later one fails.
        if (!toolWriteBitmapArchive(dirs[i] + "/bitmap.arc", archives.sets[i], &why)) {
            if (error) *error = dirs[i] + "/bitmap.arc: " + (why.empty() ? "cannot be written" : why);
            return false;
        }
        if (!toolWriteStringArchive(dirs[i] + "/string.arc", {archives.strings[i]}, variants[i])) {
            if (error) *error = dirs[i] + "/string.arc: cannot be written";
            return false;
        }
    }
    return true;
}

bool toolWritePictureSheet(const DeviceArchives& archives, const std::string& pngPath, std::string* error) {
    constexpr int kWidth = 1280, kPageHeight = 1400, kGap = 6, kLabel = 14, kHeader = 26;
    struct Placed {
        const DevicePicture* pic;
        int x, y;
    };
    struct Page {
        std::vector<Placed> placed;
        std::vector<std::pair<std::string, int>> headers;
        int height = 0;
    };
    // Layout comes first, because a page's height must be known before its pixel buffer is
    // allocated. Here y is the top of the current row and rowH its tallest picture so far.
    std::vector<Page> pages(1);
    int x = kGap, y = 0, rowH = 0;
    std::string current;
    auto newRow = [&](int extra) {
        y += rowH + extra;
        x = kGap;
        rowH = 0;
    };
    for (const DevicePicture& pic : archives.pictures) {
        if (pic.filler) continue;
        std::string setKey = pic.archive + " / " + pic.set;
        // Narrow pictures still get 24 pixels, leaving room for the number below.
        int cellW = std::max(pic.width, 24);
        // A row ends when the set changes or the cell would cross the right margin, but not for
        // the first cell of a row. The added 20 pixels hold the number labels; the very first row
        // has nothing above it and adds none.
        if (setKey != current || (x + cellW > kWidth - kGap && x > kGap)) newRow(current.empty() ? 0 : kGap + kLabel);
        // A page ends where the next row would not fit.
        if (y + kHeader + pic.height + kLabel > kPageHeight && !pages.back().placed.empty() && x == kGap) {
            // With y at 1300, a picture 60 high just fits (1300 + 26 + 60 + 14 = 1400) and one of
            // 61 opens a new page. A page without pictures is never closed, so an oversized
            // picture gets a taller page instead of leaving a blank one. Clearing the current set
            // repeats its heading on the new page.
            pages.back().height = y;
            pages.emplace_back();
            y = 0;
            current.clear();
        }
        if (setKey != current) {
            pages.back().headers.emplace_back(setKey, y);
            y += kHeader;
            current = setKey;
        }
        pages.back().placed.push_back({&pic, x, y});
        x += cellW + kGap;
        rowH = std::max(rowH, pic.height);
    }
    // Without any pictures this is 20, and one blank sheet is still written.
    pages.back().height = y + rowH + kGap + kLabel;
    HostFontSpec spec{11, 400, false, 0};
    HostFont* small = hostFontCreate(spec);
    spec.height = 16;
    spec.weight = 700;
    HostFont* big = hostFontCreate(spec);
    // Failure is recorded here and ends the loop instead of returning, so both fonts are deleted
    // on every path.
    bool ok = true;
    for (size_t pageNo = 0; pageNo < pages.size() && ok; ++pageNo) {
        const Page& page = pages[pageNo];
        const int height = std::max(page.height, 1);
        std::vector<uint16_t> sheet(static_cast<size_t>(kWidth) * height, to565(255, 255, 255));
        HostPixelTarget target{sheet.data(), kWidth, height, kWidth * 2};
        auto text = [&](HostFont* font, int tx, int ty, const std::string& s, uint16_t colour) {
            // Each byte becomes one UTF-16 unit, which leaves ASCII names unchanged.
            std::u16string u(s.begin(), s.end());
            hostDrawText(target, font, tx, ty, u.data(), static_cast<int>(u.size()), colour, nullptr);
        };
        for (const auto& h : page.headers) {
            // The grey line lies 22 pixels below the heading's top, 4 above the pictures.
            for (int i = 0; i < kWidth; ++i) sheet[static_cast<size_t>(h.second + kHeader - 4) * kWidth + i] = to565(120, 120, 120);
            text(big, kGap, h.second + 2, h.first, to565(0, 0, 0));
        }
        for (const Placed& p : page.placed) {
            const DevicePicture& pic = *p.pic;
            for (int py = 0; py < pic.height; ++py)
                for (int px = 0; px < pic.width; ++px) {
                    // A checked ground shows what the mask and alpha leave out.
                    unsigned ground = ((px / 6 + py / 6) & 1) ? 204 : 160;
                    const uint8_t* s = &pic.rgba[(static_cast<size_t>(py) * pic.width + px) * 4];
                    unsigned a = s[3];
                    // Straight alpha blended over the ground: value 255 with alpha 128 on ground
                    // 160 gives 207, and alpha 0 leaves the ground alone.
                    unsigned r = (s[0] * a + ground * (255 - a)) / 255;
                    unsigned g = (s[1] * a + ground * (255 - a)) / 255;
                    unsigned b = (s[2] * a + ground * (255 - a)) / 255;
                    sheet[static_cast<size_t>(p.y + py) * kWidth + p.x + px] = to565(r, g, b);
                }
            text(small, p.x, p.y + pic.height + 1, std::to_string(pic.number), to565(40, 40, 160));
        }
        // One page keeps the name; more are numbered before the extension.
        std::string path = pngPath;
        if (pages.size() > 1) {
            // With several pages "sheet.png" becomes "sheet-1.png", "sheet-2.png" and so on; a
            // path without a dot gets the suffix at its end.
            size_t dot = path.rfind('.');
            // Appended rather than prefixed: GCC 12 takes the inlined insert for an overlapping copy.
            std::string suffix(1, '-');
            suffix += std::to_string(pageNo + 1);
            path = dot == std::string::npos ? path + suffix : path.substr(0, dot) + suffix + path.substr(dot);
        }
        if (!hostWritePngRgb565(path, sheet.data(), kWidth, height, kWidth)) {
            if (error) *error = path + ": cannot be written";
            ok = false;
        }
    }
    hostFontDelete(small);
    hostFontDelete(big);
    return ok;
}
