/*
 * Turns the map scale into a step of a fixed ladder and keeps the tables of styles that are asked
 * for by class. Load allocates the tables, opens the label fonts, fills the label styles and
 * measures the pictures; the getters then hand out pointers to the styles. SetScale picks the step
 * that the road getters read from. The colours of areas, shapes, lines and roads stay blank until
 * a derived style fills them, which must happen after each Load, since Load starts from empty
 * records.
 */
#include "cycling/map/render/map_style.h"

#include <new>

#include "common/ui/draw/font_manager.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_genre_icons.h"
#include "cycling/map/render/map_style_tables.h"

// SizePictures copies these handles during Load, so a set opened afterwards does not reach the
// icon styles already made.
ImageSetHandle theMapIconImages = -1;
ImageSetHandle theTextSymbolImages = -1;

// ---- Scale ladder -------------------------------------------------------------------

CMapStyle::~CMapStyle() = default;

// Bird's-eye view counts as twice the scale, so it can land on a coarser step: 5000 is looked up
// as 10000.
int32_t CMapStyle::SetScale(uint32_t scale, int32_t viewMode) {
    // Doubling saturates: the coarsest step already covers every larger scale.
    m_scale = viewMode == MAP_VIEW_BIRDS_EYE ? (scale > UINT32_MAX / 2 ? UINT32_MAX : scale * 2) : scale;
    m_ladderIndex = LadderIndex(m_scale);
    return 1;
}

uint32_t CMapStyle::GetDetailLevel() { return DetailLevelAt(m_ladderIndex); }

void CMapStyle::InitLadder(const MapStyleCounts& counts) {
    m_ladderLength = MAP_LADDER_LENGTH;
    for (int32_t i = 0; i < MAP_LADDER_LENGTH; ++i) {
        m_ladder[i] = MAP_LADDER[i].scale;
        // The last step has no finer neighbour and gets 0.
        m_midpoints[i] = i + 1 < MAP_LADDER_LENGTH ? (MAP_LADDER[i].scale + MAP_LADDER[i + 1].scale) / 2 : 0;
        m_detailLevels[i] = MAP_LADDER[i].detailLevel;
    }
    m_counts = counts;
}

uint32_t CMapStyle::ScaleAt(int32_t index) {
    // An index off either end is answered by the nearest step.
    if (index < 0) return MAP_LADDER[0].scale;
    return MAP_LADDER[index < MAP_LADDER_LENGTH ? index : MAP_LADDER_LENGTH - 1].scale;
}

// Steps run from coarse to fine, and the first midpoint below the scale decides. With steps of
// 400, 200 and 100 the midpoints are 300 and 150: 301 gives index 0, 300 gives 1 and 150 gives 2.
int32_t CMapStyle::LadderIndex(uint32_t scale) {
    // A scale on a midpoint belongs to the finer step.
    for (int32_t i = 0; i + 1 < MAP_LADDER_LENGTH; ++i)
        if ((MAP_LADDER[i].scale + MAP_LADDER[i + 1].scale) / 2 < scale) return i;
    return MAP_LADDER_LENGTH - 1;
}

uint32_t CMapStyle::DetailLevelAt(int32_t index) {
    if (index < 0) index = 0;
    return MAP_LADDER[index < MAP_LADDER_LENGTH ? index : MAP_LADDER_LENGTH - 1].detailLevel;
}

// ---- Style sheet --------------------------------------------------------------------

template <class Record>
bool CMapStyleSheet::Table<Record>::Alloc(int32_t n) {
    fallback = Record{};
    // The count goes to 0 before the allocation, so a failure leaves an empty table rather than a
    // count without records. With n of 0 the old records are simply freed, which is how FreeTables
    // works.
    count = 0;
    records.reset(n > 0 ? new (std::nothrow) Record[static_cast<size_t>(n)]() : nullptr);
    if (n > 0 && !records) return false;
    count = n > 0 ? n : 0;
    return true;
}

CMapStyleSheet::~CMapStyleSheet() {
    // The count includes fonts that failed to open; CloseFont passes over their negative handles.
    for (int32_t i = 0; i < m_labelFontCount; ++i) CloseFont(m_labelFonts[i]);
}

void CMapStyleSheet::CloseFont(FontHandle font) {
    if (font < 0 || !theFontManager) return;
    CHostLockGuard guard(theFontManager->GetLock());
    theFontManager->Close(font);
}

void CMapStyleSheet::FreeTables() {
    // A braced list needs one element type, so the tables are grouped by their record type.
    for (auto* table : {&m_areas, &m_shapeFills}) table->Alloc(0);
    for (auto* table : {&m_shapeOutlines, &m_lines}) table->Alloc(0);
    for (RoadTables& roads : m_roads) {
        roads.inner.Alloc(0);
        roads.outer.Alloc(0);
    }
    m_labelFrames.Alloc(0);
    m_labelTexts.Alloc(0);
    m_icons.Alloc(0);
    m_textStyles.Alloc(0);
    m_symbols.Alloc(0);
}

int32_t CMapStyleSheet::AllocTables(CSurface* surface, const MapStyleCounts& counts) {
    m_surface = surface;
    InitLadder(counts);
    m_background = MapFillStyle{};
    m_roadDefault = MapLineStyle{};
    // The chain stops at the first failed table, and the road loop below then allocates nothing
    // more.
    bool ok = m_areas.Alloc(counts.areas) && m_shapeFills.Alloc(counts.shapes) &&
              m_shapeOutlines.Alloc(counts.shapes) && m_lines.Alloc(counts.lines) &&
              m_labelFrames.Alloc(counts.labelStyles) && m_labelTexts.Alloc(counts.labelStyles) &&
              m_icons.Alloc(counts.icons) && m_textStyles.Alloc(counts.textStyles) && m_symbols.Alloc(counts.symbols);
    for (RoadTables& roads : m_roads)
        ok = ok && roads.inner.Alloc(counts.roadClasses) && roads.outer.Alloc(counts.roadClasses);
    if (!ok) {
        // Frees the tables that did succeed, so a failed Load leaves them empty instead of partly
        // allocated.
        FreeTables();
        return MAP_ERR_NOMEM;
    }
    m_labelTexts.fallback.outlineColour = 0xFFFF;
    return 0;
}

int32_t CMapStyleSheet::Load(CSurface* surface) {
    if (AllocTables(surface, MAP_STYLE_COUNTS) != 0) return MAP_ERR_NOMEM;
    // A second Load keeps the fonts of the first.
    static const int32_t kLabelFontSizes[MAP_LABEL_FONT_COUNT] = {12, 14, 16};
    // A font that fails to open is still counted, with a negative handle, so a later Load does not
    // try it again.
    for (; m_labelFontCount < MAP_LABEL_FONT_COUNT; ++m_labelFontCount) {
        FontHandle& font = m_labelFonts[m_labelFontCount];
        font = surface ? surface->OpenFont("VL_GOTHIC_B") : -1;
        const int32_t size = kLabelFontSizes[m_labelFontCount];
        if (font >= 0) surface->SetFontSize(font, size, size);
    }
    // Must follow the font loop, because the label styles store the handles.
    FillLabels();
    SizePictures();
    return 0;
}

FontHandle CMapStyleSheet::LabelFont(int32_t index) const {
    return index >= 0 && index < m_labelFontCount ? m_labelFonts[index] : -1;
}

void CMapStyleSheet::FillLabels() {
    MapLabelBoxStyle& frame = m_labelFrames.fallback;
    frame = MapLabelBoxStyle{};
    frame.frameType = MAP_FRAME_RECT;
    frame.fillColour = 0xFFFF;
    frame.borderColour = 0x0000;
    frame.borderCount = 2;
    frame.imageSet = -1;
    frame.imageIndex = -1;
    MapTextStyle& text = m_labelTexts.fallback;
    // Font 1 is the one of size 14; the handle is negative if it did not open.
    text = MapTextStyle{0x0000, LabelFont(1), 0, 0xFFFF};
    for (int32_t i = 0; i < m_labelFrames.count; ++i) m_labelFrames.records[i] = frame;
    for (int32_t i = 0; i < m_labelTexts.count; ++i) m_labelTexts.records[i] = text;
    // Style 0 is a bare outlined text.
    if (m_labelFrames.count > 0) m_labelFrames.records[0].frameType = MAP_FRAME_NONE;
    if (m_labelTexts.count > 0) m_labelTexts.records[0].outlined = 1;
    m_textStyles.fallback = MapTextStyle{0x0000, LabelFont(1), 0, 0xFFFF};
}

void CMapStyleSheet::SizePictures() {
    // Pictures are placed by their centre; a missing set sizes them 0 x 0.
    auto sized = [this](ImageSetHandle set, int32_t image) {
        MapIconStyle icon{0, 0, 0, 0, set, image};
        if (m_surface) m_surface->GetImageSize(set, image, &icon.width, &icon.height);
        icon.anchorX = icon.width / 2;
        icon.anchorY = icon.height / 2;
        return icon;
    };
    // Kinds past the image table fall back to picture 0 of the set.
    for (int32_t kind = 0; kind < m_icons.count; ++kind)
        m_icons.records[kind] = sized(theMapIconImages, kind < MAP_ICON_KINDS ? MAP_ICON_IMAGE[kind] : 0);
    m_icons.fallback = sized(theMapIconImages, MAP_ICON_IMAGE[0]);
    for (int32_t c = 0; c < m_symbols.count; ++c)
        m_symbols.records[c] = sized(theTextSymbolImages, mapGenreIcon(static_cast<uint32_t>(c)));
    m_symbols.fallback = sized(theTextSymbolImages, mapGenreIcon(0));
}

MapLineStyle& CMapStyleSheet::RoadRecord(int32_t ladderIndex, uint32_t roadClass, bool outer) {
    // Steps and classes out of range share m_roadDefault. CSchemedMapStyle gives it width 1, which
    // is why IsRoadClassDrawn checks the class count first: an unknown class would otherwise pass
    // as drawn.
    if (ladderIndex < 0 || ladderIndex >= MAP_LADDER_LENGTH) return m_roadDefault;
    Table<MapLineStyle>& table = outer ? m_roads[ladderIndex].outer : m_roads[ladderIndex].inner;
    return roadClass < static_cast<uint32_t>(table.count) ? table.records[roadClass] : m_roadDefault;
}

void CMapStyleSheet::GetBackgroundStyle(const MapFillStyle** fill) { *fill = &m_background; }

void CMapStyleSheet::GetAreaStyle(uint32_t areaClass, const MapFillStyle** fill) { *fill = &m_areas.At(areaClass); }

void CMapStyleSheet::GetShapeStyle(uint32_t shapeClass, const MapFillStyle** fill, const MapLineStyle** outline) {
    *fill = &m_shapeFills.At(shapeClass);
    *outline = &m_shapeOutlines.At(shapeClass);
}

// The class is translated to a table index first; a class past the translation table uses style 0.
void CMapStyleSheet::GetLineStyle(uint32_t lineClass, const MapLineStyle** line) {
    *line = &m_lines.At(lineClass < MAP_LINE_CLASSES ? MAP_LINE_OF_CLASS[lineClass] : 0);
}

void CMapStyleSheet::GetRoadInnerStyle(uint32_t roadClass, const MapLineStyle** line) {
    *line = &RoadRecord(m_ladderIndex, roadClass, false);
}

void CMapStyleSheet::GetRoadOuterStyle(uint32_t roadClass, const MapLineStyle** line) {
    *line = &RoadRecord(m_ladderIndex, roadClass, true);
}

void CMapStyleSheet::GetIconStyle(uint32_t kind, const MapIconStyle** icon) { *icon = &m_icons.At(kind); }

void CMapStyleSheet::GetTextStyle(uint32_t index, const MapTextStyle** text) { *text = &m_textStyles.At(index); }

void CMapStyleSheet::GetSymbolStyle(uint32_t symbolClass, const MapIconStyle** icon) {
    *icon = &m_symbols.At(symbolClass);
}

void CMapStyleSheet::GetLabelStyle(uint32_t index, const MapLabelBoxStyle** frame, const MapTextStyle** text) {
    // Style 0 has no frame type, so its caller gets a null frame and must be ready to draw text
    // without a box.
    const MapLabelBoxStyle& box = m_labelFrames.At(index);
    *frame = box.frameType == MAP_FRAME_NONE ? nullptr : &box;
    *text = &m_labelTexts.At(index);
}

bool CMapStyleSheet::IsRoadClassDrawn(uint32_t roadClass) {
    return roadClass < static_cast<uint32_t>(m_counts.roadClasses) &&
           RoadRecord(m_ladderIndex, roadClass, false).width != 0;
}

// Only a wider outer line counts: widths 7 and 5 give true, 5 and 5 give false.
bool CMapStyleSheet::HasRoadOuter(uint32_t roadClass) {
    return roadClass < static_cast<uint32_t>(m_counts.roadClasses) &&
           RoadRecord(m_ladderIndex, roadClass, true).width > RoadRecord(m_ladderIndex, roadClass, false).width;
}

bool CMapStyleSheet::IsClassEnabled(uint32_t) { return true; }
