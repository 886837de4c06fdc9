// Data cells and text cells: the glyphs of a value per family (units, the
// grey barometer family, long runs), where the run, its unit and a value
// picture go, the touch test, the pictures of a text cell, and one golden
// row of cells on the device's pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "tests/cycling/app/cycling_widget_fixture.h"

namespace {

// A widget that paints a map-like backdrop and then its items.
class CellOwner : public CWidget {
public:
    CellOwner(int32_t w, int32_t h) : CWidget(nullptr, 0, 0, w, h, 1) {}
    void Paint(const UiEvent&) override {
        SetColor(uiPackRgb565(150, 190, 140));
        FillRect(0, 0, m_w, m_h);
        SetColor(uiPackRgb565(250, 250, 230));
        FillRect(0, m_h / 3, m_w, 12);
        for (CDrawItem* item : items) item->Paint();
    }
    std::vector<CDrawItem*> items;
};

using Cells = CyclingWidgetTest;

std::vector<int32_t> glyphsOf(const char16_t* text, int32_t base, int32_t* unit) {
    std::vector<int32_t> glyphs(64);
    const int32_t n = CDataCell::TranslateGlyphs(text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)),
                                                 base, glyphs.data(), 64, unit);
    glyphs.resize(static_cast<size_t>(n));
    return glyphs;
}

TEST(CellGlyphs, UnitsEndTheRunAndTheGreyFamiliesHaveTheirOwnMetre) {
    struct {
        const char16_t* text;
        int32_t base;
        std::vector<int32_t> glyphs;
        int32_t unit;
    } cases[] = {
        // Nine glyphs: no limit on the run.
        {u"100:00:00", 172, {173, 172, 172, 183, 172, 172, 183, 172, 172}, 0},
        {u"12.3km", 172, {173, 174, 182, 175, 271}, 1},
        {u"35.2km/h", 146, {149, 151, 156, 148, 272}, 1},
        {u"5kcal", 198, {203, 270}, 1},
        {u"1013hpa", 146, {147, 146, 147, 149, 269}, 1},
        {u"12:05AM", 198, {199, 200, 209, 198, 203, 267}, 1},
        {u"1:30PM", 172, {173, 183, 175, 172, 275}, 1},
        {u"50%", 224, {229, 224, 266}, 1},
        // "m" of the dark families, of the uncalibrated barometer's and of a
        // base that is no family.
        {u"-5m", 224, {236, 229, 273}, 1},
        {u"-5m", 185, {197, 190, 274}, 1},
        {u"7m", 159, {166, 274}, 1},
        {u"7m", 300, {307, 274}, 1},
        // A "k" of no unit is a digit of its code; text after a unit is dropped.
        {u"1k2", 172, {173, 172 + ('k' - '0'), 174}, 0},
        {u"3mx9", 172, {175, 273}, 1},
        {u"-", 172, {184}, 0},
    };
    for (const auto& c : cases) {
        int32_t unit = -1;
        EXPECT_EQ(glyphsOf(c.text, c.base, &unit), c.glyphs) << "case of base " << c.base;
        EXPECT_EQ(unit, c.unit);
    }
}

TEST_F(Cells, GlyphRunsAndUnitsArePlacedPerFamily) {
    auto* owner = new CellOwner(kWidth, kHeight);
    struct Place {
        int32_t image, x, y;
    };
    struct {
        const char* text;
        int32_t w, h, base, icon;
        std::vector<Place> places;
    } cases[] = {
        // 12 + 12 + 6 + 12 + 22 wide with 3 between: starts at (120 - 76) / 2;
        // the unit 2 further right.
        {"12.3km", 120, 58, 172, -1, {{173, 22, 9}, {174, 37, 9}, {182, 52, 9}, {175, 61, 9}, {271, 78, 9}}},
        // Base 198 runs 5 lower and lifts its unit back up.
        {"5kcal", 120, 58, 198, -1, {{203, 37, 14}, {270, 54, 9}}},
        {"1:05", 120, 58, 198, -1, {{199, 34, 14}, {209, 49, 14}, {198, 58, 14}, {203, 73, 14}}},
        // A tall cell under an icon (16 high): the unit on the lower line; 7
        // between the small family's glyphs.
        {"5m", 120, 87, 146, 54, {{151, 38, 25}, {273, 69, 52}}},
        {"5m", 120, 87, 159, 54, {{164, 38, 25}, {274, 69, 52}}},
        // The large family: 6 between.
        {"12", 100, 58, 224, -1, {{225, 29, 9}, {226, 53, 9}}},
    };
    for (const auto& c : cases) {
        CDataCell cell(owner, 0, 0, c.w, c.h);
        cell.glyphBase = c.base;
        cell.icon = c.icon;
        cell.SetTextUtf8(c.text);
        std::vector<CycGlyphPlace> places(16);
        const int32_t n = cell.LayoutGlyphs(places.data(), 16);
        ASSERT_EQ(n, static_cast<int32_t>(c.places.size())) << c.text;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(places[i].image, c.places[i].image) << c.text << " glyph " << i;
            EXPECT_EQ(places[i].x, c.places[i].x) << c.text << " glyph " << i;
            EXPECT_EQ(places[i].y, c.places[i].y) << c.text << " glyph " << i;
        }
    }
    owner->Destroy();
}

TEST_F(Cells, ValuePictureIsCentredBelowTheIcon) {
    auto* owner = new CellOwner(kWidth, kHeight);
    owner->Show();
    auto* cell = new CDataCell(owner, 20, 100, 100, 60);
    owner->items.push_back(cell);
    cell->imageSet = testImages;
    cell->icon = pic::kIcon;        // 12 x 12
    cell->valueImage = pic::kNormal;  // 20 x 10
    cell->background = 0;
    cell->SetTextUtf8("99");  // not drawn beside a picture
    cell->Show();
    pump();
    // x: 20 + (100 - 20) / 2; y: 100 + 6 + 12 + (60 - 10 - 12 - 9) / 2.
    EXPECT_EQ(pixel(60, 132), pic::kColour[pic::kNormal]);
    EXPECT_EQ(pixel(79, 141), pic::kColour[pic::kNormal]);
    EXPECT_NE(pixel(59, 132), pic::kColour[pic::kNormal]);
    EXPECT_NE(pixel(60, 131), pic::kColour[pic::kNormal]);
    EXPECT_NE(pixel(80, 141), pic::kColour[pic::kNormal]);
    EXPECT_EQ(pixel(30, 106), pic::kColour[pic::kIcon]) << "the icon at (x + 10, y + 6)";
    // Hidden values leave the icon.
    cell->valueVisible = 0;
    owner->Invalidate();
    pump();
    EXPECT_NE(pixel(60, 132), pic::kColour[pic::kNormal]);
    EXPECT_EQ(pixel(30, 106), pic::kColour[pic::kIcon]);
    delete cell;
    owner->Destroy();
}

TEST_F(Cells, TextAndUtf8TextReplaceTheBuffer) {
    CDataCell cell(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(cell.glyphBase, 146);
    CDataCell panel(nullptr, 0, 0, 10, 58);
    EXPECT_EQ(panel.glyphBase, 172);
    EXPECT_EQ(panel.imageSet, theMapDecoImages);
    EXPECT_EQ(panel.visible, 0);
    cell.SetTextUtf8("12:05");
    EXPECT_EQ(std::u16string(cell.Text(), cell.TextLength()), u"12:05");
    EXPECT_EQ(cell.Text()[cell.TextLength()], u'\0');
    cell.SetText(u"7", 1);
    EXPECT_EQ(std::u16string(cell.Text(), cell.TextLength()), u"7");
    const std::string longText(400, '1');
    cell.SetTextUtf8(longText.c_str());
    EXPECT_EQ(cell.TextLength(), 256) << "at most 256 units";
    cell.SetTextUtf8("");
    EXPECT_EQ(cell.TextLength(), 0);
}

TEST_F(Cells, TouchAreaPressReleaseAndDisabled) {
    CTextCell item(nullptr, 10, 10, 50, 20);
    struct Step {
        int32_t press, x, y, returns, pressed, clicked, clicks;
    };
    struct {
        const char* what;
        int32_t enabled;
        std::vector<Step> steps;
    } cases[] = {
        {"press and release inside", 1, {{1, 10, 10, 1, 1, 0, 1}, {0, 59, 29, 0, 0, 1, 1}}},
        {"released outside", 1, {{1, 30, 20, 1, 1, 0, 1}, {0, 60, 20, 0, 0, 0, 1}}},
        // The right and bottom edges lie outside.
        {"pressed on the edge", 1, {{1, 60, 20, 0, 0, 0, 0}, {0, 30, 20, 0, 0, 0, 0}}},
        {"pressed below", 1, {{1, 30, 30, 0, 0, 0, 0}, {0, 30, 20, 0, 0, 0, 0}}},
        // Disabled: pressed and clicked as ever, but silent.
        {"disabled", 0, {{1, 30, 20, 1, 1, 0, 0}, {0, 30, 20, 0, 0, 1, 0}}},
        // A new press forgets the last click.
        {"second press", 1, {{1, 30, 20, 1, 1, 0, 1}, {0, 30, 20, 0, 0, 1, 1}, {1, 0, 0, 0, 0, 0, 1}}},
    };
    for (const auto& c : cases) {
        item.Show();
        item.enabled = c.enabled;
        keyClicks = 0;
        for (const Step& s : c.steps) {
            EXPECT_EQ(cycTouchArea(&item, s.press, s.x, s.y), s.returns) << c.what;
            EXPECT_EQ(item.pressed, s.pressed) << c.what;
            EXPECT_EQ(item.clicked, s.clicked) << c.what;
            EXPECT_EQ(keyClicks, s.clicks) << c.what;
        }
    }
    EXPECT_EQ(cycTouchArea(nullptr, 1, 0, 0), 0);
}

TEST_F(Cells, TextCellDrawsItsStatePicture) {
    auto* owner = new CellOwner(kWidth, kHeight);
    owner->Show();
    auto* button = new CTextCell(owner, 0, 0, 40, 40);
    owner->items.push_back(button);
    button->imageSet = testImages;
    button->normalImage = pic::kNormal;  // 20 x 10, centred
    button->pressedImage = pic::kPressed;
    button->disabledImage = pic::kDisabled;
    auto shown = [&] {
        owner->Invalidate();
        pump();
        return pixel(10, 15);
    };
    EXPECT_NE(shown(), pic::kColour[pic::kNormal]) << "hidden";
    button->Show();
    EXPECT_EQ(shown(), pic::kColour[pic::kNormal]);
    EXPECT_NE(pixel(9, 15), pic::kColour[pic::kNormal]);
    button->pressed = 1;
    EXPECT_EQ(shown(), pic::kColour[pic::kPressed]);
    button->enabled = 0;
    EXPECT_EQ(shown(), pic::kColour[pic::kDisabled]);
    button->noImage = 1;
    EXPECT_NE(shown(), pic::kColour[pic::kDisabled]);
    delete button;
    owner->Destroy();
}

TEST_F(Cells, GoldenRowOfCells) {
    auto* owner = new CellOwner(kWidth, kHeight);
    owner->Show();
    auto add = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* cell = new CDataCell(owner, x, y, w, h);
        owner->items.push_back(cell);
        cell->Show();
        return cell;
    };
    // A map screen's header and panels, and two tall data-screen cells.
    CDataCell* header = add(0, 0, 120, 58);
    header->icon = cycValueIcon(CYC_VALUE_TRIP_DISTANCE);
    header->background = 0;
    header->SetTextUtf8("12.34km");
    CDataCell* left = add(0, 58, 120, 58);
    CDataCell* right = add(120, 58, 120, 58);
    left->border = CYC_CELL_BORDER_BOTTOM_RIGHT;
    right->border = CYC_CELL_BORDER_BOTTOM;
    CDataCell* const panels[3] = {left, right, nullptr};
    const uint8_t kinds[2] = {CYC_VALUE_TRIP_TIME, CYC_VALUE_SPEED};
    cycUpdateFieldIcons(panels, kinds);
    left->SetTextUtf8("1:23:45");
    right->SetTextUtf8("35.2km/h");
    CDataCell* heading = add(0, 116, 80, 87);
    heading->border = CYC_CELL_BORDER_TOP_RIGHT;
    heading->icon = cycValueIcon(CYC_VALUE_HEADING);
    heading->valueImage = cycCompassPicture(85, 100);
    CDataCell* altitude = add(80, 116, 160, 87);
    altitude->border = CYC_CELL_BORDER_TOP;
    altitude->icon = cycValueIcon(CYC_VALUE_ALTITUDE);
    altitude->glyphBase = CYC_GLYPHS_SMALL_GREY;
    altitude->SetTextUtf8("-12m");
    pump();
    expectGoldenPixels("cycling_cells.png", canvas->PixelAddress(0, 0), kWidth, 203, kWidth);
    for (CDrawItem* item : owner->items) delete item;
    owner->Destroy();
}

}  // namespace
