/*
 * Turns walk scripts into a list of expected pictures, judges the saved files and renders the
 * verdicts as HTML. galleryReadWalk makes the shots, galleryCheck loads each one's file and passes
 * it to galleryJudgeFrame together with the frame before it, and galleryIndexHtml prints the
 * results. A fault is a sentence fragment that reads on after the file name, and an empty one
 * means the frame passed. Shots have to stay in walk order and grouped by program, since both the
 * comparison and the page's sections depend on their neighbours.
 */
#include "tools/gallery/gallery.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "common/ui/draw/canvas.h"
#include "host/host_png.h"

namespace {

// Strips the carriage return as well, so scripts with Windows line ends give clean captions. Text
// of blanks alone gives an empty string; past that test a last non-blank character must exist.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Works character by character, so the ampersands it writes are not escaped again. The double
// quote is included because the page puts this text inside quoted attributes.
std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<GalleryShot> galleryReadWalk(const std::string& program, const std::string& script) {
    std::vector<GalleryShot> shots;
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counts every line, including blank ones and other commands, so that a fault can name the
        // script's real line.
        ++number;
        const size_t hash = line.find('#');
        // Without a '#', hash is npos and substr takes the whole line. "shot a/menu.png # Main
        // menu" gives the file "a/menu.png" and the caption "Main menu".
        std::istringstream in(line.substr(0, hash));
        std::string command, file;
        if (!(in >> command) || command != "shot" || !(in >> file)) continue;
        GalleryShot shot;
        shot.program = program;
        shot.file = file;
        shot.caption = hash == std::string::npos ? "" : trim(line.substr(hash + 1));
        shot.line = number;
        shots.push_back(shot);
    }
    return shots;
}

// Returns the first fault found. Size and pixel count are checked before the contents, so the
// later tests work on a whole frame.
std::string galleryJudgeFrame(const std::vector<uint16_t>& pixels, int width, int height,
                              const std::vector<uint16_t>* previous) {
    int32_t deviceW = 0, deviceH = 0;
    uiDisplaySize(&deviceW, &deviceH);
    if (width != deviceW || height != deviceH)
        return "is " + std::to_string(width) + " x " + std::to_string(height) + ", not the display's " +
               std::to_string(deviceW) + " x " + std::to_string(deviceH);
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return "cannot be read whole";
    std::unordered_map<uint16_t, size_t> counts;
    for (uint16_t p : pixels) ++counts[p];
    size_t most = 0;
    for (const auto& c : counts) most = std::max(most, c.second);
    // A screen of one colour with a stray pixel or two shows nothing a
    // person could read; a real screen's words and frames cover far more.
    if (most * 100 >= pixels.size() * 99) return "is blank";
    if (previous && *previous == pixels) return "is the same as the frame before: the input before it reached nothing";
    return "";
}

std::vector<GalleryResult> galleryCheck(const std::string& folder, const std::vector<GalleryShot>& shots) {
    std::vector<GalleryResult> results;
    std::vector<uint16_t> previous;
    std::string previousProgram;
    bool havePrevious = false;
    for (const GalleryShot& shot : shots) {
        GalleryResult r{shot, ""};
        // The first frame of a program has no predecessor, so it may look like the last frame of
        // another program.
        if (shot.program != previousProgram) havePrevious = false;
        previousProgram = shot.program;
        std::vector<uint16_t> pixels;
        int w = 0, h = 0;
        if (!hostReadPngRgb565(folder + "/" + shot.file, &pixels, &w, &h)) {
            r.fault = "was not saved: the walk did not get there";
            // After a missing picture the next one is not compared, because the frame on hand
            // would be from two shots back.
            havePrevious = false;
        } else {
            r.fault = galleryJudgeFrame(pixels, w, h, havePrevious ? &previous : nullptr);
            // Replaced only after judging, which still needs the old frame. A frame with a fault
            // also becomes the predecessor, so a repeat of it is compared with it.
            previous = std::move(pixels);
            havePrevious = true;
        }
        results.push_back(r);
    }
    return results;
}

std::string galleryIndexHtml(const std::vector<GalleryResult>& results) {
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>Screen gallery</title>\n<style>\n"
         << "body { font-family: sans-serif; margin: 16px; background: #eceff1; color: #1e2a38; }\n"
         << "section { display: flex; flex-wrap: wrap; gap: 16px; }\n"
         << "figure { margin: 0; width: 240px; }\n"
         << "img { display: block; width: 240px; height: 400px; background: #fff; "
            "box-shadow: 0 1px 4px rgba(0, 0, 0, 0.3); }\n"
         << "figcaption { font-size: 13px; margin-top: 4px; }\n"
         << "figcaption b { display: block; }\n"
         << ".fault { color: #b71c1c; }\n</style>\n</head>\n<body>\n<h1>Screen gallery</h1>\n"
         << "<p>Every screen both programs reach on the demo data, at the display's own size "
            "(one picture pixel is one display pixel).</p>\n";
    // Counted first because the heading gives the total before the list, and the whole block is
    // left out when nothing is wrong.
    size_t faults = 0;
    for (const GalleryResult& r : results) faults += r.fault.empty() ? 0 : 1;
    if (faults) {
        html << "<h2 class=\"fault\">" << faults << " of " << results.size() << " frames are wrong</h2>\n<ul>\n";
        for (const GalleryResult& r : results)
            if (!r.fault.empty())
                html << "<li class=\"fault\">" << escapeHtml(r.shot.program + ".walk line " + std::to_string(r.shot.line) +
                                                             ": " + r.shot.file + " " + r.fault)
                     << "</li>\n";
        html << "</ul>\n";
    }
    std::string program;
    for (const GalleryResult& r : results) {
        // Opens a section whenever the program changes and closes the one before; the last is
        // closed after the loop.
        if (r.shot.program != program) {
            if (!program.empty()) html << "</section>\n";
            program = r.shot.program;
            html << "<h2>" << escapeHtml(program) << "</h2>\n<section>\n";
        }
        // The shown name drops folder and extension, "a/menu.png" becoming "menu", while the image
        // source keeps the path relative to the gallery folder.
        std::string name = r.shot.file;
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
        html << "<figure><img src=\"" << escapeHtml(r.shot.file) << "\" alt=\"" << escapeHtml(name)
             << "\" width=\"240\" height=\"400\"><figcaption><b>" << escapeHtml(name) << "</b>"
             << escapeHtml(r.shot.caption);
        if (!r.fault.empty()) html << " <span class=\"fault\">(" << escapeHtml(r.fault) << ")</span>";
        html << "</figcaption></figure>\n";
    }
    if (!program.empty()) html << "</section>\n";
    html << "</body>\n</html>\n";
    return html.str();
}
