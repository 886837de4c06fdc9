/*
 * Renders hole drawings to pixels, saves one PNG per hole and can combine them into a labelled
 * contact sheet. toolWriteHoleDrawings calls toolRenderHoleDrawing for each hole and keeps the
 * pixels and label in memory, because the sheet's size depends on how many there are. The first
 * hole that cannot be drawn or saved ends the run, and files written before it remain.
 */
#include "tools/hole_sheet.h"

#include <algorithm>
#include <cstdio>

#include "common/ui/draw/surface.h"
#include "golf/app/holes/hole_image.h"
#include "golf/course/course_object.h"
#include "host/host_png.h"
#include "host/host_text.h"

bool toolRenderHoleDrawing(const std::vector<uint8_t>& image, int width, int height, std::vector<uint16_t>* pixels) {
    // Cleared before the checks, so on failure the caller still gets a buffer of the full size,
    // all black.
    pixels->assign(static_cast<size_t>(width) * height, 0);
    CHoleImage drawing;
    if (image.empty() || !drawing.Load(image.data(), static_cast<uint32_t>(image.size())) || !drawing.HasBox())
        return false;
    // The view keeps a 60-pixel band free at the bottom of its canvas.
    drawing.SetCanvasSize(width, height + 60);
    drawing.FitToCanvas();
    HoleScreenPoint p0, p1, p2;
    drawing.ViewCorners(&p0, &p1, &p2);
    drawing.Render(pixels->data(), width, height, width * 2, p0, p1, p2);
    return true;
}

bool toolWriteHoleDrawings(const CourseDescClub& club, const std::string& folder, const std::string& sheetPath,
                           const std::string& note, std::string* error) {
    constexpr int kW = HOLE_SHEET_VIEW_WIDTH, kH = HOLE_SHEET_VIEW_HEIGHT, kGap = 8, kLabel = 22, kColumns = 6;
    const int foot = note.empty() ? 0 : kLabel;
    struct Drawn {
        std::vector<uint16_t> pixels;
        std::string label;
    };
    std::vector<Drawn> drawn;
    for (const CourseDescCourse& course : club.courses)
        for (size_t k = 0; k < course.holes.size(); ++k) {
            const CourseDescHole& hole = course.holes[k];
            // Numbers run on across courses: with an offset of 9 the first hole is 10, saved as
            // hole-10.png.
            const int number = course.holeOffset + static_cast<int>(k) + 1;
            Drawn d;
            if (!toolRenderHoleDrawing(hole.image, kW, kH, &d.pixels)) {
                *error = "hole " + std::to_string(number) + ": no drawing";
                return false;
            }
            char name[32];
            std::snprintf(name, sizeof name, "/hole-%02d.png", number);
            if (!hostWritePngRgb565(folder + name, d.pixels.data(), kW, kH, kW)) {
                *error = folder + name + ": cannot be written";
                return false;
            }
            // The length from the tee (the entrance) to the green centre.
            d.label = std::to_string(number) + "  par " + std::to_string(hole.par);
            // Each point of type 102 adds its own distance, so a hole with two of them shows two.
            // Distances run from the first entrance and are cut to whole metres, 142.9 becoming
            // 142; without an entrance none is shown.
            for (const CourseDescPoint& p : hole.points)
                if (p.type == 102 && !hole.entrances.empty())
                    d.label += "  " + std::to_string(static_cast<int>(crsDistance(
                                          hole.entrances[0].lat, hole.entrances[0].lon, p.lat, p.lon))) +
                               " m";
            drawn.push_back(std::move(d));
        }
    // An empty path means no sheet is wanted, and a club without holes succeeds without one.
    if (sheetPath.empty() || drawn.empty()) return true;
    // Fewer than six holes narrow the sheet rather than leave empty columns. The row count rounds
    // up: 18 holes take 3 rows, 9 take 2.
    const int columns = std::min<int>(kColumns, static_cast<int>(drawn.size()));
    const int rows = (static_cast<int>(drawn.size()) + columns - 1) / columns;
    const int width = kGap + columns * (kW + kGap), height = kGap + rows * (kH + kLabel + kGap) + foot;
    std::vector<uint16_t> sheet(static_cast<size_t>(width) * height, uiPackRgb565(255, 255, 255));
    HostFont* font = hostFontCreate(HostFontSpec{14, 700, false, 0});
    // Points into the sheet's own storage, so the vector must not be resized while text is being
    // drawn. The row length here is in bytes, two per pixel, whereas the PNG writer is given it in
    // pixels.
    const HostPixelTarget target{sheet.data(), width, height, width * 2};
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int x = kGap + static_cast<int>(i) % columns * (kW + kGap);
        const int y = kGap + static_cast<int>(i) / columns * (kH + kLabel + kGap);
        for (int row = 0; row < kH; ++row)
            std::copy_n(drawn[i].pixels.begin() + static_cast<ptrdiff_t>(row) * kW, kW,
                        sheet.begin() + static_cast<ptrdiff_t>(y + row) * width + x);
        // The label holds only ASCII, so each char becomes one UTF-16 unit.
        const std::u16string text(drawn[i].label.begin(), drawn[i].label.end());
        if (font)
            hostDrawText(target, font, x, y + kH + 3, text.data(), static_cast<int>(text.size()),
                         uiPackRgb565(0, 0, 0), nullptr);
    }
    const std::u16string footText(note.begin(), note.end());
    // Without a font the sheet is still written, just with no text.
    if (font && !note.empty())
        hostDrawText(target, font, kGap, height - foot, footText.data(), static_cast<int>(footText.size()),
                     uiPackRgb565(60, 60, 60), nullptr);
    // Released before the file is written, so the failure return below does not leak it.
    if (font) hostFontDelete(font);
    if (!hostWritePngRgb565(sheetPath, sheet.data(), width, height, width)) {
        *error = sheetPath + ": cannot be written";
        return false;
    }
    return true;
}
