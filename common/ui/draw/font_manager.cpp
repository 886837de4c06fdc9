/*
 * Caches host fonts by family and size and lets callers reach them through small integer handles.
 * Open finds a family by key and fills a free record; SetSize and SetAngle repoint that record,
 * and Entry reads it. Family sizes are created on demand by GetSize, while the turned fonts are
 * all created in the constructor, which is when uiRotatedFontSize is read. Records borrow their
 * entries from a family or from the shared turned entry, so they must be cleared before a family's
 * fonts are deleted.
 */
#include "common/ui/draw/font_manager.h"

#include <algorithm>
#include <cstring>

int32_t uiRotatedFontSize = 12;
CFontManager* theFontManager = nullptr;

const char* const uiFontFamilyKeys[UI_FONT_FAMILY_COUNT] = {"VL_GOTHIC_N", "VL_GOTHIC_B", "VERA_SANS_N", "VERA_SANS_B"};

namespace {

// Both tables run parallel to uiFontFamilyKeys: index 1, VL_GOTHIC_B, is 700 upright, and index 2,
// VERA_SANS_N, is 400 italic.
constexpr int32_t kFamilyWeight[UI_FONT_FAMILY_COUNT] = {400, 700, 400, 700};
constexpr bool kFamilyItalic[UI_FONT_FAMILY_COUNT] = {false, false, true, true};
constexpr int32_t kInitialHandles = 8;

}  // namespace

const HostFontSpec& uiSystemFont() {
    // The host's one face stands for the system font; its height is replaced
    // by every size made from it.
    static const HostFontSpec description{16, 400, false, 0};
    return description;
}

CFontManager::CFontManager() {
    for (int32_t i = 0; i < UI_FONT_FAMILY_COUNT; ++i) {
        m_families[i] = std::make_unique<FontFamily>();
        m_families[i]->description = uiSystemFont();
        m_families[i]->description.weight = kFamilyWeight[i];
        m_families[i]->description.italic = kFamilyItalic[i];
    }
    HostFontSpec turned = uiSystemFont();
    turned.weight = 400;
    turned.height = uiRotatedFontSize;
    for (int32_t i = 0; i < UI_ROTATED_FONT_COUNT; ++i) {
        // Escapement counts tenths of a degree: font 9 is turned 45 degrees and gets 450.
        turned.escapement = 10 * UI_ROTATED_FONT_STEP * i;
        m_rotatedFonts[i] = hostFontCreate(turned);
    }
    m_rotatedEntry.width = static_cast<uint16_t>(std::clamp(uiRotatedFontSize, 0, 0xFFFF));
    m_rotatedEntry.height = m_rotatedEntry.width;
    m_rotatedEntry.font = m_rotatedFonts[0];
    m_handles.resize(kInitialHandles);
}

CFontManager::~CFontManager() {
    // The entries hold plain HostFont pointers, which destroying the vectors would not delete.
    for (auto& family : m_families) FreeFamily(family.get());
    for (HostFont*& font : m_rotatedFonts) {
        hostFontDelete(font);
        font = nullptr;
    }
}

FontFamily* CFontManager::Family(int32_t index) const {
    return index >= 0 && index < UI_FONT_FAMILY_COUNT ? m_families[index].get() : nullptr;
}

CFontManager::HandleRecord* CFontManager::Record(FontHandle handle) {
    // A record is open while its family is set. The returned pointer lasts until Open next grows
    // the table.
    if (handle < 0 || handle >= HandleCount() || !m_handles[handle].family) return nullptr;
    return &m_handles[handle];
}

const FontSizeEntry* CFontManager::Entry(FontHandle handle) const {
    if (handle < 0 || handle >= HandleCount()) return nullptr;
    return m_handles[handle].family ? m_handles[handle].entry : nullptr;
}

FontHandle CFontManager::Open(const char* familyKey) {
    if (!familyKey) return -1;
    FontFamily* family = nullptr;
    for (int32_t i = 0; i < UI_FONT_FAMILY_COUNT && !family; ++i)
        if (std::strcmp(familyKey, uiFontFamilyKeys[i]) == 0) family = m_families[i].get();
    if (!family) return -1;
    // Done before a record is taken, so a failure leaves the table unchanged.
    FontSizeEntry* entry = GetSize(family, UI_FONT_OPEN_SIZE, UI_FONT_OPEN_SIZE);
    if (!entry) return -1;
    auto free =
        std::find_if(m_handles.begin(), m_handles.end(), [](const HandleRecord& r) { return !r.entry && !r.family; });
    // With all eight initial records in use, the new handle is 8. Growing may move the records,
    // hence the iterator is taken from insert.
    if (free == m_handles.end()) free = m_handles.insert(m_handles.end(), HandleRecord{});
    free->entry = entry;
    free->family = family;
    return static_cast<FontHandle>(free - m_handles.begin());
}

void CFontManager::Close(FontHandle handle) {
    if (handle < 0 || handle >= HandleCount()) return;
    m_handles[handle] = HandleRecord{};
}

int32_t CFontManager::SetSize(FontHandle handle, int32_t width, int32_t height) {
    HandleRecord* record = Record(handle);
    if (!record) return -1;
    // A turned handle goes back to its family's font even when the turned
    // size happens to match: that is how callers end a label.
    if (record->entry && record->entry != &m_rotatedEntry && record->entry->width == width &&
        record->entry->height == height)
        return 0;
    // Entries are square, so 20 x 14 yields the 14 x 14 entry. Asking for 20 x 14 again fails the
    // match above, finds the cached entry here and returns 1, not 0.
    FontSizeEntry* entry = GetSize(record->family, width, height);
    if (!entry) return -1;
    record->entry = entry;
    return 1;
}

int32_t CFontManager::SetAngle(FontHandle handle, int32_t angle) {
    HandleRecord* record = Record(handle);
    if (!record) return -1;
    // A true modulo: a negative angle (or one of several turns) still picks
    // one of the 72 fonts.
    const int32_t reduced = (angle % 360 + 360) % 360;
    // Keeps the exact degree while the font is rounded down: -7 becomes 353, which picks font 70,
    // turned 350 degrees.
    m_rotatedEntry.angle = static_cast<uint32_t>(reduced);
    m_rotatedEntry.font = m_rotatedFonts[reduced / UI_ROTATED_FONT_STEP];
    record->entry = &m_rotatedEntry;
    return 1;
}

FontSizeEntry* CFontManager::GetSize(FontFamily* family, int32_t width, int32_t height) {
    if (!family) return nullptr;
    const int32_t size = std::min(width, height);
    for (const auto& entry : family->entries)
        if (entry->height == size) return entry.get();
    // Sizes are stored in 16 bits, where 70000 would wrap to 4464 and match the wrong requests.
    if (size < 1 || size > 0xFFFF) return nullptr;
    HostFontSpec description = family->description;
    description.height = size;  // a character height, not a cell height
    HostFont* font = hostFontCreate(description);
    if (!font) return nullptr;
    auto entry = std::make_unique<FontSizeEntry>();
    entry->width = entry->height = static_cast<uint16_t>(size);
    entry->font = font;
    // Growing the vector moves the owning pointers but not the entries, so handles already
    // pointing at them stay valid.
    family->entries.push_back(std::move(entry));
    return family->entries.back().get();
}

void CFontManager::FreeFamily(FontFamily* family) {
    if (!family) return;
    // Matching by family also frees its turned handles. The family keeps its description, so
    // GetSize can fill it again.
    for (HandleRecord& record : m_handles)
        if (record.family == family) record = HandleRecord{};
    for (auto& entry : family->entries) hostFontDelete(entry->font);
    family->entries.clear();
}
