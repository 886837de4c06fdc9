#pragma once
// The screen gallery: every screen of both programs as a person reaches it,
// driven by one input script per program (tools/gallery/<program>.walk, the
// headless window's "shot" lines naming the pictures), checked and shown on
// one HTML page. tools/gallery/gallery.sh runs the programs; this part reads
// what they saved.

#include <cstdint>
#include <string>
#include <vector>

struct GalleryShot {
    std::string program;  // the walk's name: its file name without ".walk"
    std::string file;     // as the walk names it, relative to the gallery folder
    std::string caption;  // the comment after the shot line, or empty
    int line = 0;
};

// The shots of one walk in their order; the caption is the "#" comment of
// the shot's own line.
std::vector<GalleryShot> galleryReadWalk(const std::string& program, const std::string& script);

// What is wrong with one frame, or empty: it must be the display's size,
// show more than one colour over nearly all of it, and differ from the
// frame before it (an input that changed nothing reached no new screen).
std::string galleryJudgeFrame(const std::vector<uint16_t>& pixels, int width, int height,
                              const std::vector<uint16_t>* previous);

struct GalleryResult {
    GalleryShot shot;
    std::string fault;  // empty when the frame is fine
};

// Every shot's file read from the folder and judged in walk order.
std::vector<GalleryResult> galleryCheck(const std::string& folder, const std::vector<GalleryShot>& shots);

// The index page: each program's frames in walk order with their names and
// captions, the faults listed first.
std::string galleryIndexHtml(const std::vector<GalleryResult>& results);
