// The box list: rows with captions, buttons and value boxes or level bars,
// its own scroll bar, selection and sub-item clicks by pen, and its signals.
#include <algorithm>
#include <string>
#include <vector>

#include "common/ui/widgets/box_list.h"
#include "tests/common/ui/list_fixture.h"

namespace {

// At the display's corner, 200 x 240, three rows of 80 a page; the bar is
// as wide as the tall arrows (24), rows are drawn 200 - 24 - 5 = 171 wide.
// In a row: the caption at y + 10, the button (TEST kNormal, 20 x 10) at
// y + 28 and the value box 5 pixels after it: frames 520 to 522 (ends 4,
// middle 2 wide) in a box 26 wide.
constexpr int kW = 200, kH = 240, kRow = 80, kBarW = listpic::kTallW, kRowW = kW - kBarW - 5;

class BoxList : public ListTest {
protected:
    CBoxList* list(int rows = 6) {
        background();
        auto* l = new CBoxList(nullptr, 0, 0, kW, kH, 3, theMenuImages, 1);
        l->rowHeight = kRow;
        for (int i = 0; i < rows; ++i) l->AddItem(row(i));
        l->Show();
        pump();
        listen(l);
        return l;
    }
    // Rows 0 and 1 carry a button and a value box (row 1's enabled), rows
    // 2 and 3 level bars of 50 and 100, others a caption only.
    CBoxListItem* row(int i) {
        auto* r = new CBoxListItem;
        r->captionSet = testImages;
        r->captionImage = pic::kWordA;  // 30 x 8
        if (i < 2) {
            r->kind = UI_BOXROW_VALUE;
            r->buttonSet = testImages;
            r->buttonImage = pic::kNormal;
            r->valueBoxSet = theMenuImages;
            r->valueBoxFirst = UI_LEVEL_TRACK;
            r->valueBoxWidth = 26;
            r->unitImage = 526;
            r->value = 7;
            r->valueEnabled = i == 1;
        } else if (i < 4) {
            r->kind = UI_BOXROW_LEVEL;
            r->level = i == 2 ? 50 : 100;
        }
        return r;
    }
    static int rowTop(int r) { return r * kRow; }
    static int buttonY(int r) { return rowTop(r) + 28 + 5; }
    // Whether any pixel of the rectangle has the colour.
    bool anyOf(int x, int y, int w, int h, Rgb565 colour) const {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (pixel(i, j) == colour) return true;
        return false;
    }
};

TEST_F(BoxList, RowsShowCaptionsButtonsAndValueBoxes) {
    CBoxList* l = list();
    EXPECT_EQ(l->barWidth, kBarW);
    EXPECT_EQ(l->GetSelected(), 0);
    EXPECT_EQ(l->ItemAt(0)->IsSelected(), 1);
    // Caption at (0, y + 10) and its line at y + 10 + 4 from 30 + 5 to 171 - 5.
    EXPECT_EQ(pixel(5, rowTop(0) + 12), pic::kColour[pic::kWordA]);
    EXPECT_EQ(pixel(35, rowTop(0) + 14), 0xBDF7);
    EXPECT_EQ(pixel(kRowW - 5, rowTop(0) + 14), 0xBDF7);
    EXPECT_EQ(pixel(34, rowTop(0) + 14), kWhite);
    EXPECT_EQ(pixel(kRowW - 4, rowTop(0) + 14), kWhite);
    // Button, then the value box at 25: 520 at 25, 521 from 29 up to 46, 522 at 47, the unit at 54.
    EXPECT_EQ(pixel(5, buttonY(0)), pic::kColour[pic::kNormal]);
    EXPECT_EQ(pixel(25, rowTop(0) + 29), listpic::kLevel[0]);
    EXPECT_EQ(pixel(46, rowTop(0) + 29), listpic::kLevel[1]);
    EXPECT_EQ(pixel(47, rowTop(0) + 29), listpic::kLevel[2]);
    EXPECT_EQ(pixel(54, rowTop(0) + 37), listpic::kLevel[6]);
    EXPECT_EQ(pixel(53, rowTop(0) + 37), kWhite);
    // "07": grey while the box is disabled, 0x3186 while enabled.
    EXPECT_TRUE(anyOf(29, rowTop(0) + 36, 25, 16, 0xCE79));
    EXPECT_FALSE(anyOf(29, rowTop(0) + 36, 25, 16, 0x3186));
    EXPECT_TRUE(anyOf(29, rowTop(1) + 36, 25, 16, 0x3186));
}

TEST_F(BoxList, LevelBarsFillTheirShare) {
    CBoxList* l = list();
    l->Select(3);  // rows 3 to 5 on the page
    pump();
    l->Select(2);
    pump();
    ASSERT_EQ(l->GetTop(), 0);
    // Row 2 at 50: track 520 at 0, 521 from 4 while below 171 - 8, 522 at
    // 164; fill to 85: 524 from 4 while below 85 - 8, closed by 526 at 78.
    const int y2 = rowTop(2) + 28 + 2;
    EXPECT_EQ(pixel(1, y2), listpic::kLevel[3]);
    EXPECT_EQ(pixel(50, y2), listpic::kLevel[4]);
    EXPECT_EQ(pixel(78, y2), listpic::kLevel[6]);
    EXPECT_EQ(pixel(82, y2), listpic::kLevel[1]);
    EXPECT_EQ(pixel(164, y2), listpic::kLevel[2]);
    EXPECT_EQ(pixel(168, y2), kWhite);
    // Level 100 ends with 525; 0 shows the track only.
    l->Select(3);
    pump();
    const int y3 = rowTop(0) + 28 + 2;
    EXPECT_EQ(pixel(120, y3), listpic::kLevel[4]);
    EXPECT_EQ(pixel(164, y3), listpic::kLevel[5]);
    l->ItemAt(3)->level = 0;
    repaint(l);
    EXPECT_EQ(pixel(1, y3), listpic::kLevel[0]);
    EXPECT_EQ(pixel(120, y3), listpic::kLevel[1]);
    l->ItemAt(3)->level = 250;  // out of range: full
    repaint(l);
    EXPECT_EQ(pixel(164, y3), listpic::kLevel[5]);
    l->ItemAt(3)->level = -20;  // out of range: empty
    repaint(l);
    EXPECT_EQ(pixel(1, y3), listpic::kLevel[0]);
}

TEST_F(BoxList, CaptionPictureZeroIsNoneAndEverySetCounts) {
    CBoxList* l = list(1);
    l->ItemAt(0)->captionImage = 0;
    repaint(l);
    EXPECT_EQ(pixel(5, rowTop(0) + 12), kWhite);
    // Set handle 0 is a set like any other.
    const ImageSetHandle first = canvas->OpenImageSet("TEST");
    ASSERT_GE(first, 0);
    l->ItemAt(0)->captionSet = 0;
    l->ItemAt(0)->captionImage = first == 0 ? pic::kWordA : 567;
    repaint(l);
    EXPECT_NE(pixel(5, rowTop(0) + 12), kWhite);
    canvas->CloseImageSet(first);
}

TEST_F(BoxList, TouchingARowSelectsItAndItsSubItemsClickApart) {
    struct Case {
        const char* what;
        int x, y;
        int selected, clicks;
        Names signals;
    };
    const Case cases[] = {
        {"a row outside its sub-items", 100, rowTop(2) + 40, 2, 0, {"boxitem_selected"}},
        {"the button of row 0", 10, buttonY(0), 0, 1, {"subitem_selected"}},
        {"the button of row 1", 10, buttonY(1), 1, 1, {"subitem_selected"}},
        {"the value box of row 1", 35, buttonY(1), 1, 1, {"subitem1_selected"}},
        {"the value box of row 0 (not a target)", 35, buttonY(0), 0, 0, {"boxitem_selected"}},
        {"right of row 1's value box", 60, buttonY(1), 1, 0, {"boxitem_selected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBoxList* l = list();
        keyClicks = 0;
        penDown(c.x, c.y);
        EXPECT_EQ(l->GetSelected(), c.selected);
        EXPECT_EQ(l->IsPressed(), 1);
        EXPECT_EQ(keyClicks, c.clicks);
        EXPECT_TRUE(raised().empty()) << "selecting raises nothing";
        penUp(c.x, c.y);
        EXPECT_EQ(raised(), c.signals);
        EXPECT_EQ(l->IsPressed(), 0);
        EXPECT_EQ(l->IsValueBoxHit(), 0);
        l->Destroy();
        pump();
    }
}

TEST_F(BoxList, PressedButtonAndValueBoxShowTheirPressedPictures) {
    CBoxList* l = list();
    penDown(10, buttonY(1));
    EXPECT_EQ(l->IsButtonHit(), 1);
    EXPECT_EQ(pixel(5, buttonY(1)), pic::kColour[pic::kPressed]);
    EXPECT_EQ(pixel(5, buttonY(0)), pic::kColour[pic::kNormal]);
    penMove(35, buttonY(1));  // onto the value box: frames 523 to 525, white text
    EXPECT_EQ(l->IsButtonHit(), 0);
    EXPECT_EQ(l->IsValueBoxHit(), 1);
    EXPECT_EQ(pixel(5, buttonY(1)), pic::kColour[pic::kNormal]);
    EXPECT_EQ(pixel(25, rowTop(1) + 29), listpic::kLevel[3]);
    EXPECT_EQ(pixel(47, rowTop(1) + 29), listpic::kLevel[5]);
    penMove(35, 300);  // off the list: everything is let go
    EXPECT_EQ(l->IsPressed() + l->IsButtonHit() + l->IsValueBoxHit(), 0);
    EXPECT_EQ(pixel(25, rowTop(1) + 29), listpic::kLevel[0]);
    penUp(35, 300);
    EXPECT_TRUE(raised().empty());

    // Disabled: the value box is no target and shows no press.
    l->ItemAt(1)->valueEnabled = 0;
    penDown(35, buttonY(1));
    EXPECT_EQ(l->IsValueBoxHit(), 0);
    EXPECT_EQ(pixel(25, rowTop(1) + 29), listpic::kLevel[0]);
    penUp(35, buttonY(1));
    EXPECT_EQ(raised(), Names{"boxitem_selected"});
}

TEST_F(BoxList, TheArrowsPageTheRows) {
    CBoxList* l = list();
    const int barX = kW - kBarW / 2;
    keyClicks = 0;
    penDown(barX, 5);  // up, first page: no click
    EXPECT_EQ(l->IsUpArrowPressed(), 1);
    EXPECT_EQ(keyClicks, 0);
    penUp(barX, 5);
    EXPECT_EQ(raised(), Names{"scrollbar_boxup_clicked"});
    penDown(barX, kH - 5);
    EXPECT_EQ(keyClicks, 1);
    EXPECT_EQ(pixel(barX, kH - 5), listpic::kArrow[2]) << "142 while pressed";
    penUp(barX, kH - 5);
    EXPECT_EQ(raised(), Names{"scrollbar_boxdn_clicked"});
    EXPECT_EQ(l->GetSelected(), 3);
    EXPECT_EQ(l->GetTop(), 3);
    EXPECT_EQ(pixel(barX, kH - 5), listpic::kArrow[0]) << "140: no page below";
    EXPECT_EQ(pixel(barX, 5), listpic::kArrow[4]) << "144: a page above";
    penDown(barX, kH - 5);
    penUp(barX, kH - 5);
    EXPECT_EQ(l->GetSelected(), 5) << "the last row; nothing wraps";

    // Entering over the bar presses the arrow there.
    penDown(100, rowTop(1) + 40);
    penMove(100, 300);
    penMove(barX, 5);
    EXPECT_EQ(l->IsUpArrowPressed(), 1);
    penUp(barX, 5);
    EXPECT_EQ(l->GetTop(), 0);
}

TEST_F(BoxList, AnEmptyListShowsOnePageOfNone) {
    CBoxList* l = list(0);
    EXPECT_EQ(l->GetSelected(), -1);
    int text = 0;
    for (int y = listpic::kTallH; y < kH - listpic::kTallH; ++y)
        for (int x = kW - kBarW + 2; x < kW - 2; ++x) text += pixel(x, y) != UI_LIST_COLUMN_FILL;
    EXPECT_GT(text, 0) << "\"1\", \"/\", \"0\"";
    tap(100, 40);
    l->PageScroll(2);
    EXPECT_TRUE(raised().empty());
    EXPECT_EQ(l->GetSelected(), -1);
}

TEST_F(BoxList, RowsPerPageZeroAndFlatRowsStayBounded) {
    background();
    auto* l = new CBoxList(nullptr, 0, 0, kW, kH, 0, theMenuImages, 1);
    l->rowHeight = 0;
    for (int i = 0; i < 4; ++i) l->AddItem(row(i));
    l->Show();
    pump();
    tap(100, 40);
    l->PageScroll(2);
    EXPECT_EQ(l->GetSelected(), 1);
    l->rowHeight = kRow;
    l->ItemAt(1)->valueBoxWidth = 40;
    l->Select(3);
    repaint(l);
    EXPECT_EQ(l->GetSelected(), 3);
}

}  // namespace
