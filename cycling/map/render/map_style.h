#pragma once
// How the map looks at the current scale. CMapStyle answers every question
// of the drawer (which fill, line, text, icon and label a class gets, which
// classes and texts show, how wide each road class is, which detail level
// of the map data to read) and holds the ladder of 14 map scales;
// CMapStyleSheet answers from tables of style records; CSchemedMapStyle
// fills those tables for the day (0) or night (1) colour scheme.
//
// Every class, kind or index the drawer asks about comes from the map
// archive and is checked against its table: anything beyond a table gets
// the table's default record, which is always present.
//
// "Out" arguments receive a pointer to a record inside the style. Records
// stay valid until the next scheme change; the special road records and the
// route-number frame until the next call of the same operation.

#include <cstdint>
#include <memory>

#include "common/ui/draw/surface.h"
#include "cycling/map/render/map_painter.h"

// Image sets the cycling program opens before it loads the style, -1 until
// then: "MAPICON" (icons, route-number frames, track flags) and "TXTSYM"
// (symbols of map names).
extern ImageSetHandle theMapIconImages;
extern ImageSetHandle theTextSymbolImages;

constexpr int32_t MAP_LADDER_LENGTH = 14;
// Effective scales up to this one are detailed: route numbers show.
constexpr uint32_t MAP_DETAILED_SCALE = 10000;

// Bird's-eye view: every scale-dependent choice uses twice the scale.
constexpr int32_t MAP_VIEW_PLAN = 0;
constexpr int32_t MAP_VIEW_BIRDS_EYE = 1;

constexpr int32_t MAP_SCHEME_DAY = 0;
constexpr int32_t MAP_SCHEME_NIGHT = 1;

// The sizes of the style tables, in this order.
struct MapStyleCounts {
    int32_t areas;
    int32_t shapes;
    int32_t lines;
    int32_t roadClasses;
    int32_t labelStyles;
    int32_t icons;
    int32_t textStyles;
    int32_t symbols;
};

// The sizes CMapStyleSheet::Load uses.
constexpr MapStyleCounts MAP_STYLE_COUNTS = {5, 125, 5, 11, 7, 2, 1, 130};

class CMapStyle {
public:
    CMapStyle() = default;
    virtual ~CMapStyle();
    CMapStyle(const CMapStyle&) = delete;
    CMapStyle& operator=(const CMapStyle&) = delete;

    // Sets the scale (1:scale) and picks its ladder index; view mode
    // MAP_VIEW_BIRDS_EYE doubles the scale first. Returns 1.
    virtual int32_t SetScale(uint32_t scale, int32_t viewMode);
    virtual void GetBackgroundStyle(const MapFillStyle** fill) = 0;
    // Rows at the top of a bird's-eye image given to the sky.
    virtual int32_t GetSkyHeight() = 0;
    // May leave *fill as it was.
    virtual void GetSkyStyle(const MapFillStyle** fill) = 0;
    virtual void GetAreaStyle(uint32_t areaClass, const MapFillStyle** fill) = 0;
    virtual void GetShapeStyle(uint32_t shapeClass, const MapFillStyle** fill, const MapLineStyle** outline) = 0;
    virtual void GetLineStyle(uint32_t lineClass, const MapLineStyle** line) = 0;
    virtual void GetRoadInnerStyle(uint32_t roadClass, const MapLineStyle** line) = 0;
    virtual void GetRoadOuterStyle(uint32_t roadClass, const MapLineStyle** line) = 0;
    virtual void GetSpecialRoadStyle(uint32_t roadClass, const MapLineStyle** line) = 0;
    virtual void GetSpecialRoadOuterStyle(uint32_t roadClass, const MapLineStyle** line) = 0;
    virtual void GetIconStyle(uint32_t kind, const MapIconStyle** icon) = 0;
    virtual void GetTextStyle(uint32_t index, const MapTextStyle** text) = 0;
    virtual void GetSymbolStyle(uint32_t symbolClass, const MapIconStyle** icon) = 0;
    // *frame is null for a label without a frame.
    virtual void GetLabelStyle(uint32_t index, const MapLabelBoxStyle** frame, const MapTextStyle** text) = 0;
    virtual bool ShowsAreas() = 0;
    virtual bool ShowsClass(uint32_t shapeClass) = 0;
    virtual bool IsRoadClassDrawn(uint32_t roadClass) = 0;
    virtual bool HasRoadOuter(uint32_t roadClass) = 0;
    virtual bool IsClassEnabled(uint32_t kind) = 0;
    virtual bool ShowsTexts() = 0;
    virtual bool IsDetailedScale() = 0;
    // The tile level of the map data to read at the current scale.
    virtual uint32_t GetDetailLevel();

    // Builds the ladder and keeps the table sizes.
    void InitLadder(const MapStyleCounts& counts);
    // The ladder's scale at index: the first one below 0, the last (1:1000)
    // beyond the end. Reads only the fixed ladder.
    static uint32_t ScaleAt(int32_t index);
    // The first index whose midpoint lies below scale, or the last index.
    static int32_t LadderIndex(uint32_t scale);
    // The detail level of a ladder index (the last one's beyond the end).
    static uint32_t DetailLevelAt(int32_t index);

    // The effective scale (doubled in the bird's-eye view) and its index.
    uint32_t Scale() const { return m_scale; }
    int32_t LadderPosition() const { return m_ladderIndex; }
    const MapStyleCounts& Counts() const { return m_counts; }

protected:
    uint32_t m_scale = 0;
    int32_t m_ladderIndex = 0;
    int32_t m_ladderLength = 0;
    uint32_t m_ladder[MAP_LADDER_LENGTH] = {};
    uint32_t m_midpoints[MAP_LADDER_LENGTH] = {};
    uint8_t m_detailLevels[MAP_LADDER_LENGTH] = {};
    MapStyleCounts m_counts = {};
};

constexpr int32_t MAP_LABEL_FONT_COUNT = 3;

// A style answered from tables of records. The colours, widths and kinds
// of the tables come from a derived class; the sheet itself fills the
// label frames, icon and symbol pictures and the label fonts.
class CMapStyleSheet : public CMapStyle {
public:
    CMapStyleSheet() = default;
    ~CMapStyleSheet() override;

    // Scheme 0; tables of MAP_STYLE_COUNTS; opens the three label fonts
    // (12, 14 and 16 pixels) through the surface and sizes the icons and
    // symbols from the image archive. 0, or MAP_ERR_NOMEM when a table could
    // not be made (the style must not be used then).
    int32_t Load(CSurface* surface);
    // The ladder, then zero-filled tables of the counts (the road tables
    // once per ladder index). 0 or MAP_ERR_NOMEM.
    int32_t AllocTables(CSurface* surface, const MapStyleCounts& counts);

    void GetBackgroundStyle(const MapFillStyle** fill) override;
    void GetAreaStyle(uint32_t areaClass, const MapFillStyle** fill) override;
    void GetShapeStyle(uint32_t shapeClass, const MapFillStyle** fill, const MapLineStyle** outline) override;
    void GetLineStyle(uint32_t lineClass, const MapLineStyle** line) override;
    void GetRoadInnerStyle(uint32_t roadClass, const MapLineStyle** line) override;
    void GetRoadOuterStyle(uint32_t roadClass, const MapLineStyle** line) override;
    void GetIconStyle(uint32_t kind, const MapIconStyle** icon) override;
    void GetTextStyle(uint32_t index, const MapTextStyle** text) override;
    void GetSymbolStyle(uint32_t symbolClass, const MapIconStyle** icon) override;
    void GetLabelStyle(uint32_t index, const MapLabelBoxStyle** frame, const MapTextStyle** text) override;
    bool IsRoadClassDrawn(uint32_t roadClass) override;
    bool HasRoadOuter(uint32_t roadClass) override;
    bool IsClassEnabled(uint32_t kind) override;

    virtual void SetScheme(int32_t scheme) = 0;
    virtual int32_t GetScheme() = 0;

    // The label font of 12, 14 or 16 pixels (index 0 to 2); -1 before Load.
    FontHandle LabelFont(int32_t index) const;

protected:
    // A table of records behind its default, which answers every index
    // beyond the table.
    template <class Record>
    struct Table {
        Record fallback{};
        std::unique_ptr<Record[]> records;
        int32_t count = 0;
        bool Alloc(int32_t n);
        Record& At(uint32_t index) { return index < static_cast<uint32_t>(count) ? records[index] : fallback; }
    };
    // The road records of one ladder index.
    struct RoadTables {
        Table<MapLineStyle> inner;
        Table<MapLineStyle> outer;
    };
    // The road record of the current ladder index; the road default beyond
    // the road classes.
    MapLineStyle& RoadRecord(int32_t ladderIndex, uint32_t roadClass, bool outer);
    void FreeTables();
    // Closes a font without the surface the style was loaded with, which
    // may be gone by the time the style is.
    static void CloseFont(FontHandle font);

    CSurface* m_surface = nullptr;  // not owned
    int32_t m_labelFontCount = 0;
    FontHandle m_labelFonts[MAP_LABEL_FONT_COUNT] = {-1, -1, -1};
    MapFillStyle m_background{};
    Table<MapFillStyle> m_areas;
    Table<MapFillStyle> m_shapeFills;
    Table<MapLineStyle> m_shapeOutlines;
    Table<MapLineStyle> m_lines;
    MapLineStyle m_roadDefault{};
    RoadTables m_roads[MAP_LADDER_LENGTH];
    Table<MapLabelBoxStyle> m_labelFrames;
    Table<MapTextStyle> m_labelTexts;
    Table<MapIconStyle> m_icons;
    Table<MapTextStyle> m_textStyles;
    Table<MapIconStyle> m_symbols;

private:
    void FillLabels();
    void SizePictures();
};

// The style the cycling program runs: day and night colour schemes written
// into the sheet's tables.
class CSchemedMapStyle : public CMapStyleSheet {
public:
    CSchemedMapStyle() = default;
    ~CSchemedMapStyle() override;

    // 20 rows of sky, which is not drawn.
    int32_t GetSkyHeight() override;
    void GetSkyStyle(const MapFillStyle** fill) override;
    void GetSpecialRoadStyle(uint32_t roadClass, const MapLineStyle** line) override;
    void GetSpecialRoadOuterStyle(uint32_t roadClass, const MapLineStyle** line) override;
    // Indexes 1 to 10 are route-number shields.
    void GetLabelStyle(uint32_t index, const MapLabelBoxStyle** frame, const MapTextStyle** text) override;
    // Land areas only by day.
    bool ShowsAreas() override;
    bool ShowsClass(uint32_t shapeClass) override;
    bool ShowsTexts() override;
    bool IsDetailedScale() override;
    // A negative scheme is night. Schemes above 1 colour like night and
    // hide texts and shape classes below 12.
    void SetScheme(int32_t scheme) override;
    int32_t GetScheme() override;

    // Writes the scheme's colours, widths and kinds into the tables.
    void ApplyScheme(int32_t scheme);

private:
    int32_t m_scheme = MAP_SCHEME_DAY;
    FontHandle m_textFonts[3] = {-1, -1, -1};
    MapLineStyle m_specialRoads[2]{};
    MapLabelBoxStyle m_shieldFrame{};
    MapTextStyle m_shieldText{};
};
