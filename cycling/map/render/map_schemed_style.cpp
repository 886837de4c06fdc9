/*
 * Supplies the style sheet's colours, line widths and text styles for the scheme in use. SetScheme
 * stores the scheme, and ApplyScheme refills the base class's tables from constant ones, picking a
 * colour row by scheme. The tables must have been allocated by Load first, because Load replaces
 * them with blank records. Special roads and route-number shields are instead completed when asked
 * for, in members that the next such call overwrites.
 */
#include "cycling/map/render/map_style.h"
#include "cycling/map/render/map_style_tables.h"

namespace {

constexpr int32_t kTextFontSizes[3] = {14, 14, 16};

// A road width table's entry; a class beyond the table gets no width, so
// nothing is drawn for it.
int32_t tableWidth(const uint8_t (&table)[MAP_LADDER_LENGTH][MAP_ROAD_CLASSES], int32_t ladderIndex,
                   uint32_t roadClass) {
    if (ladderIndex < 0 || ladderIndex >= MAP_LADDER_LENGTH || roadClass >= static_cast<uint32_t>(MAP_ROAD_CLASSES))
        return 0;
    return table[ladderIndex][roadClass];
}

}  // namespace

CSchemedMapStyle::~CSchemedMapStyle() {
    // CloseFont skips the negative handle of a slot whose font did not open.
    for (FontHandle font : m_textFonts) CloseFont(font);
}

int32_t CSchemedMapStyle::GetSkyHeight() { return 20; }

void CSchemedMapStyle::GetSkyStyle(const MapFillStyle**) {}

void CSchemedMapStyle::GetSpecialRoadStyle(uint32_t roadClass, const MapLineStyle** line) {
    // The width depends on the ladder step, which SetScale changes without applying the scheme
    // again, so it is looked up at each call. The record is shared: a call for another class
    // changes what an earlier pointer shows.
    m_specialRoads[0].width = tableWidth(MAP_ROAD_WIDTH, m_ladderIndex, roadClass);
    *line = &m_specialRoads[0];
}

void CSchemedMapStyle::GetSpecialRoadOuterStyle(uint32_t roadClass, const MapLineStyle** line) {
    m_specialRoads[1].width = tableWidth(MAP_ROAD_CASING, m_ladderIndex, roadClass);
    *line = &m_specialRoads[1];
}

void CSchemedMapStyle::GetLabelStyle(uint32_t index, const MapLabelBoxStyle** frame, const MapTextStyle** text) {
    // Index 0 and those past the shields are ordinary labels of the base class.
    if (index < 1 || index > MAP_SHIELD_STYLES) {
        CMapStyleSheet::GetLabelStyle(index, frame, text);
        return;
    }
    // Route-number shields: the frame of one character; the painter takes
    // the next picture for longer numbers.
    m_shieldFrame = MapLabelBoxStyle{};
    m_shieldFrame.frameType = MAP_FRAME_IMAGE;
    m_shieldFrame.imageSet = theMapIconImages;
    m_shieldFrame.imageIndex = MAP_SHIELD_IMAGE[index];
    m_shieldText = MapTextStyle{0xFFFF, LabelFont(0), 0, 0xFFFF};
    *frame = &m_shieldFrame;
    *text = &m_shieldText;
}

bool CSchemedMapStyle::ShowsAreas() { return m_scheme == MAP_SCHEME_DAY; }
// From scheme 2 on, shape class 11 is hidden and 12 is still shown.
bool CSchemedMapStyle::ShowsClass(uint32_t shapeClass) { return m_scheme < 2 || shapeClass >= 12; }
bool CSchemedMapStyle::ShowsTexts() { return m_scheme < 2; }
// In bird's-eye view m_scale is already doubled, so the limit is reached at half the requested
// scale.
bool CSchemedMapStyle::IsDetailedScale() { return m_scale <= MAP_DETAILED_SCALE; }

void CSchemedMapStyle::SetScheme(int32_t scheme) {
    m_scheme = scheme < 0 ? MAP_SCHEME_NIGHT : scheme;
    ApplyScheme(m_scheme);
}

int32_t CSchemedMapStyle::GetScheme() { return m_scheme; }

void CSchemedMapStyle::ApplyScheme(int32_t scheme) {
    if (scheme < 0) scheme = MAP_SCHEME_NIGHT;
    const int32_t row = mapSchemeRow(scheme);

    // The text fonts are opened by the first application and kept for the
    // later ones, so switching schemes does not use up font handles.
    for (int32_t i = 0; i < 3; ++i) {
        // An open font is kept; a slot that failed, or had no surface, is tried again at the next
        // application.
        if (m_textFonts[i] >= 0 || !m_surface) continue;
        m_textFonts[i] = m_surface->OpenFont("VL_GOTHIC_B");
        if (m_textFonts[i] >= 0) m_surface->SetFontSize(m_textFonts[i], kTextFontSizes[i], kTextFontSizes[i]);
    }

    m_background = MapFillStyle{0, MAP_BACKGROUND_COLOUR[row], -1, -1};

    m_areas.fallback = MapFillStyle{0, 0x0000, -1, -1};
    // Bounded by both the allocated count and the constant table's length, so neither is overrun.
    for (int32_t c = 0; c < m_areas.count && c < MAP_AREA_CLASSES; ++c)
        m_areas.records[c] = MapFillStyle{MAP_SHAPE_MODE[c], MAP_AREA_COLOUR[row][c], -1, -1};

    for (int32_t g = 0; g < MAP_SHAPE_GROUP_COUNT; ++g) {
        const MapShapeGroup& group = MAP_SHAPE_GROUPS[g];
        // The last class is part of its group: 3 to 5 would fill records 3, 4 and 5.
        for (int32_t c = group.first; c <= group.last && c < m_shapeFills.count && c < m_shapeOutlines.count; ++c) {
            MapFillStyle& fill = m_shapeFills.records[c];
            fill.mode = MAP_SHAPE_MODE[c];
            fill.imageSet = fill.imageIndex = -1;
            // A tiled shape keeps the default colour.
            fill.colour = fill.mode == MAP_FILL_TILED ? m_shapeFills.fallback.colour : group.fill[row];
            m_shapeOutlines.records[c] = MapLineStyle{group.outline, 1, UI_LINE_SOLID};
        }
    }

    for (int32_t i = 0; i < m_lines.count && i < MAP_LINE_STYLES; ++i)
        m_lines.records[i] = MapLineStyle{MAP_LINE_COLOUR[row][i], MAP_LINE_WIDTH[i], MAP_LINE_KIND[i]};

    m_roadDefault = MapLineStyle{0x0000, 1, UI_LINE_SOLID};
    // Every ladder step gets its own widths here, so a change of scale needs only a new ladder
    // index.
    for (int32_t step = 0; step < MAP_LADDER_LENGTH; ++step) {
        RoadTables& roads = m_roads[step];
        for (int32_t c = 0; c < MAP_ROAD_CLASSES && c < roads.inner.count && c < roads.outer.count; ++c) {
            const MapRoadWidths widths = mapRoadWidths(step, c);
            roads.inner.records[c] = MapLineStyle{MAP_ROAD_INNER_COLOUR[row][c], widths.inner, UI_LINE_SOLID};
            roads.outer.records[c] = MapLineStyle{MAP_ROAD_OUTER_COLOUR[c], widths.outer, UI_LINE_SOLID};
        }
    }

    // Set field by field to keep the font that FillLabels gave this fallback.
    MapTextStyle& labelText = m_labelTexts.fallback;
    labelText.colour = 0x0000;
    labelText.outlined = 1;
    labelText.outlineColour = 0xFFFF;

    if (m_textStyles.count > 0) m_textStyles.records[0] = MapTextStyle{0x0000, m_textFonts[0], 0, 0x0000};
    MapTextStyle& text = m_textStyles.fallback;
    text.colour = 0x0000;
    text.outlined = 1;
    text.outlineColour = 0xFFFF;

    // Width 0 stands until one of the two getters puts in the width for the class asked for.
    m_specialRoads[0] = MapLineStyle{MAP_SPECIAL_ROAD_COLOUR[row][0], 0, UI_LINE_SOLID};
    m_specialRoads[1] = MapLineStyle{MAP_SPECIAL_ROAD_COLOUR[row][1], 0, UI_LINE_SOLID};
}
