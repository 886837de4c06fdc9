#pragma once
// The hole drawings of a described club as a person sees them: each one
// fitted into the picture area of the round screen's whole-hole view, as
// PNG files and a contact sheet, for review.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/course_writer.h"

// The area the whole-hole view fits a drawing into (the golf screen less
// its status bar and bottom bar).
constexpr int HOLE_SHEET_VIEW_WIDTH = 240;
constexpr int HOLE_SHEET_VIEW_HEIGHT = 308;

// Renders one hole's drawing into width x height RGB565 pixels on black, as
// the whole-hole view places it in an area of that size. False for a
// drawing that does not load or has no area.
bool toolRenderHoleDrawing(const std::vector<uint8_t>& image, int width, int height, std::vector<uint16_t>* pixels);

// Writes "hole-NN.png" for every hole of the club into folder (NN the number
// the status bar shows) and, unless sheetPath is empty, a contact sheet of
// them all with each hole's number, par and length below it and the note
// (an attribution) at its foot.
bool toolWriteHoleDrawings(const CourseDescClub& club, const std::string& folder, const std::string& sheetPath,
                           const std::string& note, std::string* error);
