#include "host/host_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_settings.h"

namespace {

struct Glyph {
    int left = 0;  // bitmap offset from the pen, x right
    int top = 0;   // bitmap offset from the pen, y up
    int width = 0;
    int rows = 0;
    int advanceX = 0;  // 26.6, screen x
    int advanceY = 0;  // 26.6, screen y (down)
    std::vector<uint8_t> coverage;
};

// A font file, opened once for the whole process however many fonts use
// it, with one FreeType face over it. The face reads the file through the
// descriptor rather than through a mapping: glyph outlines are a few hundred
// bytes here and there all over the file (a list of kanji names touches
// glyphs from end to end), and each read of a mapping would bring the 64 KB
// around it into the process's resident memory as well.
struct FontFile {
    dev_t device = 0;
    ino_t inode = 0;
    int fd = -1;
    FT_StreamRec stream{};
    FT_Face face = nullptr;
    std::mutex mutex;  // the face serves one thread at a time
    int sizes = 0;     // size objects on the face
};

// One FreeType size object per file and character height. Weight, slant and
// turn are applied to the outlines after loading, so every font of one
// height shares it.
struct SharedSize {
    FontFile* file = nullptr;
    int height = 0;
    FT_Size size = nullptr;
    int fonts = 0;  // HostFonts on it
};

struct Library {
    // Guards the library, the file and size tables and their counts. Taken
    // before a file's mutex, never while holding one.
    std::mutex mutex;
    FT_Library lib = nullptr;
    bool tried = false;
    std::string file;
    std::vector<std::unique_ptr<FontFile>> files;
    std::vector<std::unique_ptr<SharedSize>> sizes;
};

// Never destroyed: a font deleted by another static's destructor at exit
// still finds its library.
Library& library() {
    static Library* l = new Library;
    return *l;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string findFontFile() {
    std::string configured = hostSetting("FONT", "");
    if (!configured.empty() && fileExists(configured)) return configured;
    for (const char* candidate : {"/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
                                  "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
                                  "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        if (fileExists(candidate)) return candidate;
    }
    return {};
}

bool ensureLibrary(Library& l) {
    if (l.tried) return l.lib != nullptr;
    l.tried = true;
    l.file = findFontFile();
    if (FT_Init_FreeType(&l.lib) != 0) l.lib = nullptr;
    return l.lib != nullptr;
}

// FreeType's reads of a font file; a count of 0 asks for a seek, which
// answers 0 when it stays inside the file. Called under the file's mutex.
unsigned long readFontBytes(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1;
    const int fd = static_cast<int>(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void closeFontStream(FT_Stream) {}  // the descriptor goes with its FontFile

void closeFontFile(Library& l, FontFile* file) {
    if (file->face) FT_Done_Face(file->face);
    close(file->fd);
    std::erase_if(l.files, [file](const std::unique_ptr<FontFile>& f) { return f.get() == file; });
}

// The file with its face, opened on its first font; null when it cannot be
// opened or is no font FreeType reads. Files are told apart by device and
// inode, so two spellings of one path (or a link to it) share one face.
// Under the library's mutex.
FontFile* openFontFile(Library& l, const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return nullptr;
    }
    for (const auto& f : l.files) {
        if (f->device == st.st_dev && f->inode == st.st_ino) {
            close(fd);
            return f.get();
        }
    }
    auto owned = std::make_unique<FontFile>();
    FontFile* file = owned.get();
    file->device = st.st_dev;
    file->inode = st.st_ino;
    file->fd = fd;
    file->stream.size = static_cast<unsigned long>(st.st_size);
    file->stream.descriptor.value = fd;
    file->stream.read = readFontBytes;
    file->stream.close = closeFontStream;
    l.files.push_back(std::move(owned));
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &file->stream;
    if (FT_Open_Face(l.lib, &args, 0, &file->face) != 0) {
        file->face = nullptr;
        closeFontFile(l, file);
        return nullptr;
    }
    return file;
}

// The size object of the file at the height, made on first use; null when
// the file cannot be read or the height is refused. Under the library's
// mutex.
SharedSize* acquireSize(Library& l, const char* path, int height) {
    FontFile* file = openFontFile(l, path);
    if (!file) return nullptr;
    for (const auto& s : l.sizes) {
        if (s->file == file && s->height == height) {
            ++s->fonts;
            return s.get();
        }
    }
    FT_Size size = nullptr;
    {
        // Other threads may be loading glyphs of the face at their sizes.
        std::lock_guard<std::mutex> faceLock(file->mutex);
        if (FT_New_Size(file->face, &size) != 0) {
            size = nullptr;
        } else if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(file->face, 0, static_cast<FT_UInt>(height)) != 0) {
            FT_Done_Size(size);
            size = nullptr;
        }
    }
    if (!size) {
        if (file->sizes == 0) closeFontFile(l, file);
        return nullptr;
    }
    auto shared = std::make_unique<SharedSize>();
    shared->file = file;
    shared->height = height;
    shared->size = size;
    shared->fonts = 1;
    ++file->sizes;
    l.sizes.push_back(std::move(shared));
    return l.sizes.back().get();
}

void releaseSize(Library& l, SharedSize* shared) {
    if (--shared->fonts > 0) return;
    FontFile* file = shared->file;
    {
        std::lock_guard<std::mutex> faceLock(file->mutex);
        FT_Done_Size(shared->size);
    }
    std::erase_if(l.sizes, [shared](const std::unique_ptr<SharedSize>& s) { return s.get() == shared; });
    if (--file->sizes == 0) closeFontFile(l, file);
}

inline uint16_t blend565(uint16_t dst, uint16_t src, unsigned a) {
    if (a >= 255) return src;
    // Widen by shifting only, as the rest of the display does.
    unsigned dr = (dst >> 11) << 3, dg = ((dst >> 5) & 0x3F) << 2, db = (dst & 0x1F) << 3;
    unsigned sr = (src >> 11) << 3, sg = ((src >> 5) & 0x3F) << 2, sb = (src & 0x1F) << 3;
    unsigned r = (sr * a + dr * (255 - a)) / 255;
    unsigned g = (sg * a + dg * (255 - a)) / 255;
    unsigned b = (sb * a + db * (255 - a)) / 255;
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

}  // namespace

struct HostFont {
    std::mutex mutex;  // this font's glyphs; taken before the face's mutex
    SharedSize* shared = nullptr;
    HostFontSpec spec{};
    HostFontMetrics metrics{};
    FT_Matrix matrix{};
    bool rotated = false;
    double cosA = 1, sinA = 0;
    std::unordered_map<uint32_t, Glyph> glyphs;

    const Glyph& glyph(uint32_t cp) {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        Glyph g;
        std::lock_guard<std::mutex> faceLock(shared->file->mutex);
        FT_Face face = shared->file->face;
        FT_Activate_Size(shared->size);
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_GlyphSlot slot = face->glyph;
            FT_Pos advance = slot->advance.x;  // unrotated, 26.6
            if (spec.weight >= 600) {
                FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
                FT_Outline_Embolden(&slot->outline, strength);
                advance += strength;
            }
            if (spec.italic) {
                FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
                FT_Outline_Transform(&slot->outline, &shear);
            }
            if (rotated) FT_Outline_Transform(&slot->outline, &matrix);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = static_cast<int>(slot->bitmap.width);
                g.rows = static_cast<int>(slot->bitmap.rows);
                g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
                for (int r = 0; r < g.rows; ++r)
                    for (int c = 0; c < g.width; ++c)
                        g.coverage[static_cast<size_t>(r) * g.width + c] =
                            slot->bitmap.buffer[r * slot->bitmap.pitch + c];
            }
            // Whole pixels per glyph, as the device's text output advances.
            long whole = (advance + 32) >> 6;
            g.advanceX = static_cast<int>(std::lround(whole * 64 * cosA));
            g.advanceY = static_cast<int>(std::lround(-whole * 64 * sinA));
        }
        return glyphs.emplace(cp, std::move(g)).first->second;
    }
};

const char* hostFontFile() {
    Library& l = library();
    std::lock_guard<std::mutex> lock(l.mutex);
    ensureLibrary(l);
    return l.file.c_str();
}

namespace {
HostFont* createFont(const char* file, const HostFontSpec& spec) {
    if (spec.height <= 0 || spec.height > 1000) return nullptr;
    Library& l = library();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!ensureLibrary(l)) return nullptr;
    if (!file) file = l.file.c_str();
    if (!*file) return nullptr;
    SharedSize* shared = acquireSize(l, file, spec.height);
    if (!shared) return nullptr;
    auto* f = new HostFont;
    f->spec = spec;
    f->shared = shared;
    FT_Face face = shared->file->face;
    // Another thread may be loading a glyph of the shared face.
    std::unique_lock<std::mutex> faceLock(shared->file->mutex);
    FT_Activate_Size(shared->size);
    // The cell comes from the face's Windows ascent and descent, as the
    // device's text metrics do, so that every glyph's ink stays inside it.
    int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            long upem = face->units_per_EM;
            ascent = static_cast<int>((os2->usWinAscent * static_cast<long>(spec.height) + upem - 1) / upem);
            descent = static_cast<int>((os2->usWinDescent * static_cast<long>(spec.height) + upem - 1) / upem);
        }
    }
    faceLock.unlock();
    if (ascent + descent < spec.height) ascent = spec.height - descent;
    f->metrics.ascent = ascent;
    f->metrics.descent = descent;
    f->metrics.height = ascent + descent;
    f->metrics.internalLeading = f->metrics.height - spec.height;
    f->metrics.averageWidth = (spec.height + 1) / 2;
    int tenths = ((spec.escapement % 3600) + 3600) % 3600;
    if (tenths) {
        double a = tenths * 3.14159265358979323846 / 1800.0;
        f->rotated = true;
        f->cosA = std::cos(a);
        f->sinA = std::sin(a);
        f->matrix.xx = static_cast<FT_Fixed>(std::lround(f->cosA * 65536));
        f->matrix.xy = static_cast<FT_Fixed>(std::lround(-f->sinA * 65536));
        f->matrix.yx = static_cast<FT_Fixed>(std::lround(f->sinA * 65536));
        f->matrix.yy = static_cast<FT_Fixed>(std::lround(f->cosA * 65536));
    }
    return f;
}
}  // namespace

HostFont* hostFontCreate(const HostFontSpec& spec) { return createFont(nullptr, spec); }

HostFont* hostFontCreateFromFile(const char* path, const HostFontSpec& spec) {
    return path && *path ? createFont(path, spec) : nullptr;
}

bool hostFontHasGlyph(HostFont* font, uint32_t codePoint) {
    if (!font) return false;
    std::lock_guard<std::mutex> lock(font->shared->file->mutex);
    return FT_Get_Char_Index(font->shared->file->face, codePoint) != 0;
}

void hostFontDelete(HostFont* font) {
    if (!font) return;
    {
        Library& l = library();
        std::lock_guard<std::mutex> lock(l.mutex);
        releaseSize(l, font->shared);
    }
    delete font;
}

void hostFontGetMetrics(HostFont* font, HostFontMetrics* metrics) {
    if (font) *metrics = font->metrics;
}

namespace {
// Decodes UTF-16 with surrogate pairs; unpaired surrogates stand for themselves.
template <typename F>
void forEachCodePoint(const char16_t* text, int length, F f) {
    for (int i = 0; i < length; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        f(c);
    }
}
}  // namespace

bool hostTextExtent(HostFont* font, const char16_t* text, int length, int* width, int* height) {
    if (!font) return false;
    std::lock_guard<std::mutex> lock(font->mutex);
    long total = 0;
    // Advances along the baseline, whatever the escapement.
    forEachCodePoint(text, length, [&](uint32_t cp) {
        const Glyph& g = font->glyph(cp);
        double along = g.advanceX * font->cosA - g.advanceY * font->sinA;
        total += std::lround(along / 64.0);
    });
    if (width) *width = static_cast<int>(total);
    if (height) *height = font->metrics.height;
    return true;
}

namespace {
// Calls put(px, py, coverage) for every inked pixel of the text inside the area.
template <typename Put>
void walkText(HostFont* font, int x, int y, const char16_t* text, int length, const HostRect& area, Put put) {
    // The baseline starts one ascent below the reference point, turned with
    // the text: (0, ascent) rotated counter-clockwise on screen.
    double penX = (x + font->metrics.ascent * font->sinA) * 64.0;
    double penY = (y + font->metrics.ascent * font->cosA) * 64.0;
    forEachCodePoint(text, length, [&](uint32_t cp) {
        const Glyph& g = font->glyph(cp);
        int ox = static_cast<int>(std::lround(penX / 64.0)) + g.left;
        int oy = static_cast<int>(std::lround(penY / 64.0)) - g.top;
        for (int r = 0; r < g.rows; ++r) {
            int py = oy + r;
            if (py < area.top || py >= area.bottom) continue;
            for (int c = 0; c < g.width; ++c) {
                int px = ox + c;
                if (px < area.left || px >= area.right) continue;
                unsigned a = g.coverage[static_cast<size_t>(r) * g.width + c];
                if (a) put(px, py, a);
            }
        }
        penX += g.advanceX;
        penY += g.advanceY;
    });
}
}  // namespace

void hostDrawTextAlpha(const HostAlphaTarget& t, HostFont* font, int x, int y, const char16_t* text, int length) {
    if (!font || !t.pixels || length <= 0 || t.width <= 0 || t.height <= 0) return;
    std::lock_guard<std::mutex> lock(font->mutex);
    walkText(font, x, y, text, length, HostRect{0, 0, t.width, t.height}, [&](int px, int py, unsigned a) {
        uint8_t& dst = t.pixels[static_cast<ptrdiff_t>(py) * t.strideBytes + px];
        if (a > dst) dst = static_cast<uint8_t>(a);
    });
}

void hostDrawText(const HostPixelTarget& t, HostFont* font, int x, int y, const char16_t* text, int length,
                  uint16_t colour, const HostRect* clip) {
    if (!font || !t.pixels || length <= 0) return;
    HostRect area{0, 0, t.width, t.height};
    if (clip) {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    if (area.left >= area.right || area.top >= area.bottom) return;
    std::lock_guard<std::mutex> lock(font->mutex);
    walkText(font, x, y, text, length, area, [&](int px, int py, unsigned a) {
        auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.pixels) +
                                                static_cast<ptrdiff_t>(py) * t.strideBytes);
        row[px] = blend565(row[px], colour, a);
    });
}
