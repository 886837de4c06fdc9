#pragma once
// The fonts text is drawn with. Widgets and the map painter hold a
// FontHandle, a small number naming a family and a size; the font objects
// themselves live here, made on first use and kept until the manager goes.
// Map labels use 72 turned fonts (every 5 degrees) of one fixed size.
//
// The manager takes no lock of its own: the surface's font and text
// operations hold GetLock() around every call and every handle look-up.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/platform/platform.h"
#include "host/host_text.h"

// Index into the manager's handle table; -1 for none.
typedef int32_t FontHandle;

// Character height in pixels of the turned label fonts; each program sets it
// before the canvas (and with it the manager) is made.
extern int32_t uiRotatedFontSize;

constexpr int32_t UI_FONT_FAMILY_COUNT = 4;
constexpr int32_t UI_ROTATED_FONT_COUNT = 72;
constexpr int32_t UI_ROTATED_FONT_STEP = 5;  // degrees
constexpr int32_t UI_FONT_OPEN_SIZE = 14;

// The family keys, in family order: weight 400 or 700, and italic for the
// two VERA keys, all on the system's font face.
extern const char* const uiFontFamilyKeys[UI_FONT_FAMILY_COUNT];

// The description of the system font that every family copies.
const HostFontSpec& uiSystemFont();

struct FontSizeEntry {
    uint32_t angle = 0;  // degrees 0 .. 359; 0 in family entries
    uint16_t width = 0;
    uint16_t height = 0;
    HostFont* font = nullptr;
};

struct FontFamily {
    HostFontSpec description{};
    std::vector<std::unique_ptr<FontSizeEntry>> entries;  // only grows
};

class CFontManager {
public:
    CFontManager();
    ~CFontManager();
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    CHostLock& GetLock() { return m_lock; }

    // A new handle of the family at 14 x 14; -1 for an unknown key (or when
    // no font face can be loaded at all).
    FontHandle Open(const char* familyKey);
    // Frees the handle; its fonts stay cached.
    void Close(FontHandle handle);
    // 0 when the handle already has exactly this size, 1 when it now has
    // the family's font of size min(width, height), -1 when none could be
    // made or the handle is not open.
    int32_t SetSize(FontHandle handle, int32_t width, int32_t height);
    // Points the handle at the turned font of the angle (any integer, in
    // degrees counter-clockwise), rounded down to 5 degrees. All turned
    // handles share one entry: the last angle set holds for all of them.
    // 1, or -1 for a handle that is not open.
    int32_t SetAngle(FontHandle handle, int32_t angle);
    // The family's entry for min(width, height), made on first use; null
    // when no font of that size can be made.
    FontSizeEntry* GetSize(FontFamily* family, int32_t width, int32_t height);
    // Deletes every font of the family; handles on it become free.
    void FreeFamily(FontFamily* family);

    // The handle's entry; null for a handle that is not open.
    const FontSizeEntry* Entry(FontHandle handle) const;
    FontFamily* Family(int32_t index) const;
    int32_t HandleCount() const { return static_cast<int32_t>(m_handles.size()); }

private:
    struct HandleRecord {
        FontSizeEntry* entry = nullptr;
        FontFamily* family = nullptr;
    };
    HandleRecord* Record(FontHandle handle);

    CHostLock m_lock;
    std::unique_ptr<FontFamily> m_families[UI_FONT_FAMILY_COUNT];
    std::vector<HandleRecord> m_handles;
    FontSizeEntry m_rotatedEntry;  // shared by every handle with an angle
    HostFont* m_rotatedFonts[UI_ROTATED_FONT_COUNT] = {};
};

extern CFontManager* theFontManager;
