// tq_gallery: checks the frames the gallery's walks saved and writes the
// gallery's index page beside them.
//
//   tq_gallery --out <gallery folder> <walk file>...
//
// Each walk's shots are read from the folder in the walk's order; a shot
// that is missing, blank, not at the display's size or the same as the one
// before it is a fault. Writes <folder>/index.html; exits 1 on any fault.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gallery/gallery.h"

namespace {

const char kUsage[] = "usage: tq_gallery --out <gallery folder> <walk file>...\n";

std::string programOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.rfind(".walk");
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::vector<std::string> walks;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (!a.empty() && a[0] != '-')
            walks.push_back(a);
        else {
            std::fprintf(stderr, "tq_gallery: unknown argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (out.empty() || walks.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<GalleryShot> shots;
    for (const std::string& walk : walks) {
        std::ifstream in(walk);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "tq_gallery: cannot read %s\n", walk.c_str());
            return 2;
        }
        std::vector<GalleryShot> own = galleryReadWalk(programOf(walk), text.str());
        shots.insert(shots.end(), own.begin(), own.end());
    }
    std::vector<GalleryResult> results = galleryCheck(out, shots);
    const std::string index = out + "/index.html";
    std::ofstream page(index);
    page << galleryIndexHtml(results);
    if (!page.flush()) {
        std::fprintf(stderr, "tq_gallery: cannot write %s\n", index.c_str());
        return 2;
    }
    size_t faults = 0;
    for (const GalleryResult& r : results) {
        if (r.fault.empty()) continue;
        ++faults;
        std::fprintf(stderr, "%s.walk line %d: %s %s\n", r.shot.program.c_str(), r.shot.line, r.shot.file.c_str(),
                     r.fault.c_str());
    }
    std::printf("%zu screens, %zu wrong: %s\n", results.size(), faults, index.c_str());
    return faults ? 1 : 0;
}
