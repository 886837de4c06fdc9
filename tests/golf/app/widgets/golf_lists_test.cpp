// The golf lists: selection and paging, scroll zones, pen and keys, and
// their drawing.

#include <gtest/gtest.h>

#include <string>

#include "golf/app/widgets/golf_lists.h"
#include "tests/common/ui/list_fixture.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

using namespace golfpic;

namespace {

using Names = std::vector<std::string>;

// Lists at (0, 0): 7 rows of 16 pixels in a 96-pixel list (6 rows per page).
class GolfListTest : public GolfWidgetTest {
protected:
    void SetUp() override {
        GolfWidgetTest::SetUp();
        background();
    }
    // Seven rows at six to a page leave a second page with a single row, so one page step moves
    // the selection from row 0 to row 6.
    CGolfIconList* iconList(int rows = 7) {
        auto* list = new CGolfIconList(nullptr, 0, 0, 200, 96, 6, 1);
        for (int i = 0; i < rows; ++i) list->AddItem(new CGolfListItem(("row " + std::to_string(i)).c_str()));
        // The strip below the rows: up zone x 0..60, down zone 140..200.
        list->SetLayout(0, 80, 200, 16, 0, 80, 60, 16, 140, 80, 60, 16, -1);
        // Listening starts before Show, so signals raised while the list appears are logged too.
        // Tests that compare exact signals call raised() first to drop them.
        listen(list);
        list->Show();
        pump();
        return list;
    }
    CGolfMenuList* menuList(int rows = 7) {
        auto* list = new CGolfMenuList(nullptr, 0, 0, 200, 96, 6, 0, 1);
        for (int i = 0; i < rows; ++i) list->AddItem(new CGolfListBItem(("item " + std::to_string(i)).c_str()));
        // The scroll column: x 170..200, up zone y 0..30, down zone 66..96.
        list->columnWidth = 30;
        list->listHeight = 96;
        list->upZoneBottom = 30;
        list->downZoneHeight = 30;
        listen(list);
        list->Show();
        pump();
        return list;
    }
    void listen(CWidget* list) {
        for (const std::string& name : listSignals()) log.Listen(list, name.c_str());
    }
    // Hands over the names logged since the last call, in order, and empties the log. The log
    // outlives the single lists, so without the clearing one case would see the signals of the
    // case before it.
    Names raised() {
        Names names;
        for (const SignalLog::Entry& e : log.entries) names.push_back(e.name);
        log.entries.clear();
        return names;
    }
    SignalLog log;
};

TEST_F(GolfListTest, RowsSelectionAndPagingInBothFamilies) {
    CGolfListBase* lists[] = {iconList(), menuList()};
    for (CGolfListBase* list : lists) {
        EXPECT_EQ(list->GetSelected(), 0);
        EXPECT_EQ(list->ItemAt(0)->IsSelected(), 1) << "the first row is selected";
        EXPECT_EQ(list->ItemAt(1)->IsSelected(), 0);
        EXPECT_EQ(list->CanPageUp(), 0);
        EXPECT_EQ(list->CanPageDown(), 1);
        // Scroll(2) pages down and Scroll(1) pages up. Paging moves the selection to the first row
        // of the new page, so selection and top are both 6 here.
        list->Scroll(2);
        EXPECT_EQ(list->GetSelected(), 6);
        EXPECT_EQ(list->GetTop(), 6);
        EXPECT_EQ(list->GetScrollPercent(), 100);
        EXPECT_EQ(list->ItemAt(0)->IsSelected(), 0);
        list->Scroll(1);
        EXPECT_EQ(list->GetSelected(), 0);
        EXPECT_EQ(list->GetTop(), 0);
        EXPECT_EQ(list->GetScrollPercent(), 0);
        // These are the nearest indices outside 0..6. They have to be ignored, not clamped:
        // clamping 7 would select row 6.
        for (int32_t outside : {-1, 7}) {
            list->Select(outside);
            EXPECT_EQ(list->GetSelected(), 0);
        }
        list->Clear();
        EXPECT_EQ(list->GetTop(), -1);
        EXPECT_EQ(list->GetSelected(), -1);
        list->Scroll(2);
        EXPECT_EQ(list->GetSelected(), -1) << "an empty list does not page";
    }
}

TEST_F(GolfListTest, PagingEndsWhateverTheRowsPerPage) {
    // A page of 0 rows, or one taller than the list, must not loop for ever.
    for (int32_t perPage : {0, -3, 50}) {
        CGolfIconList* list = iconList(30);
        // The field is written directly, after the list was built with 6, so Select has to cope
        // with the value itself. Stepping page by page makes no headway with 0 or -3.
        list->rowsPerPage = perPage;
        list->Select(29);
        EXPECT_EQ(list->GetSelected(), 29) << perPage;
        EXPECT_LE(list->GetTop(), 29) << perPage;
        list->Select(0);
        EXPECT_EQ(list->GetTop(), 0) << perPage;
        list->Destroy();
        pump();
    }
}

TEST_F(GolfListTest, PenOnTheRowsAndZones) {
    struct Step {
        // A leave is sent as an ordinary pen move; what makes it one is its target (230, 300),
        // which lies outside the 200 x 96 list.
        char kind;  // d down, m move, u up, l leave (the pen moves off to the desk)
        int x, y;
    };
    struct Case {
        const char* what;
        bool menu;
        std::vector<Step> steps;
        int32_t selected, top;
        Names signals;
        int clicks;
    };
    // A press on another row raises item_selchanged at once, while list_area_pressed and
    // item_selected wait for the release. Sliding from row 2 to row 3 moves the selection without
    // a second item_selchanged. Paging by a zone raises no item_selchanged either, though the
    // selection goes from 0 to 6.
    const Case cases[] = {
        {"press on row 2, release on row 3", false, {{'d', 30, 40}, {'m', 30, 56}, {'u', 30, 56}}, 3, 0,
         {"item_selchanged", "list_area_pressed", "item_selected"}, 1},
        {"press and release on the selected row", false, {{'d', 30, 5}, {'u', 30, 5}}, 0, 0,
         {"list_area_pressed", "item_selected"}, 1},
        {"a silent up zone on the first page still signals", false, {{'d', 30, 88}, {'u', 30, 88}}, 0, 0,
         {"list_area_pressed", "scrollbar_up_clicked"}, 0},
        {"the down zone pages", false, {{'d', 160, 88}, {'u', 160, 88}}, 6, 6,
         {"list_area_pressed", "scrollbar_dn_clicked"}, 1},
        {"the pen leaving releases the row", false, {{'d', 30, 40}, {'l', 230, 300}, {'u', 230, 300}}, 2, 0,
         {"item_selchanged"}, 1},
        {"menu rows", true, {{'d', 30, 40}, {'u', 30, 40}}, 2, 0,
         {"item_selchanged", "list_area_pressed", "item_selected"}, 1},
        {"menu zones make no click", true, {{'d', 180, 80}, {'u', 180, 80}}, 6, 6,
         {"list_area_pressed", "scrollbar_dn_clicked"}, 0},
    };
    for (const Case& c : cases) {
        CGolfListBase* list = c.menu ? static_cast<CGolfListBase*>(menuList()) : iconList();
        // Signals and clicks from building the list are dropped here, so that the expected values
        // cover the pen steps alone.
        raised();
        keyClicks = 0;
        for (const Step& s : c.steps) {
            if (s.kind == 'd') penDown(s.x, s.y);
            if (s.kind == 'm' || s.kind == 'l') penMove(s.x, s.y);
            if (s.kind == 'u') penUp(s.x, s.y);
        }
        EXPECT_EQ(list->GetSelected(), c.selected) << c.what;
        EXPECT_EQ(list->GetTop(), c.top) << c.what;
        EXPECT_EQ(list->IsPressed(), 0) << c.what;
        const Names got = raised();
        // A leave's release goes to the desk, so only the pen-down signals remain.
        EXPECT_EQ(got, c.signals) << c.what;
        EXPECT_EQ(keyClicks, c.clicks) << c.what;
        list->Destroy();
        pump();
    }
}

TEST_F(GolfListTest, MenuListKeysWithAndWithoutRows) {
    struct Case {
        int rows;
        std::vector<int32_t> keys;
        int32_t selected, top;
        Names signals;
    } cases[] = {
        {7, {12, 12, 12, 12, 12, 12}, 6, 1, {}},
        {7, {10}, 0, 0, {}},
        {7, {1}, 0, 0, {"item_selchanged", "item_selected"}},
        {7, {2}, 0, 0, {}},
        {7, {21}, 0, 0, {"item_selchanged", "btn_pagedn_clicked"}},
        {0, {1, 12, 2}, -1, -1, {}},
    };
    for (const auto& c : cases) {
        CGolfMenuList* list = menuList(c.rows);
        // Keys go to the widget with the focus, so the list needs it before the first press.
        list->SetFocus();
        pump();
        raised();
        for (int32_t key : c.keys) press(key);
        EXPECT_EQ(list->GetSelected(), c.selected) << c.keys.size();
        // A list that never had rows reports top 0, unlike one emptied by Clear, which reports -1.
        // With rows, six steps down select row 6 and scroll by one row only, to top 6 - 6 + 1 = 1,
        // where paging would have gone to 6.
        EXPECT_EQ(list->GetTop(), c.rows ? c.top : 0);
        Names got = raised();
        // Every key that moved or held the list said so; count the final signal only.
        if (c.keys.size() > 1) got.erase(std::remove(got.begin(), got.end(), "item_selchanged"), got.end());
        Names want = c.signals;
        if (c.keys.size() > 1) want.erase(std::remove(want.begin(), want.end(), "item_selchanged"), want.end());
        EXPECT_EQ(got, want) << "key " << c.keys.front();
        list->Destroy();
        pump();
    }
    // A held list that has lost its rows still answers the back key.
    CGolfMenuList* rows = menuList(2);
    rows->SetFocus();
    pump();
    // Key 1 goes down and is left held, the rows vanish, and then key 2 comes up. The release must
    // raise esc_clicked without needing a selected row.
    keyDown(1);
    EXPECT_EQ(rows->IsPressed(), 1);
    rows->Clear();
    keyUp(2);
    EXPECT_EQ(raised(), (Names{"item_selchanged", "esc_clicked"}));
}

TEST_F(GolfListTest, SetItemReplacesOnlyRowsThatExist) {
    CGolfMenuList* list = menuList(3);
    // The neighbour's pointer is kept to show that replacing row 0, and the two refused calls with
    // indices just outside 0..2, leave row 1 untouched.
    CListItem* old = list->ItemAt(1);
    EXPECT_EQ(list->SetItem(0, new CGolfListBItem("first")), 0);
    EXPECT_EQ(list->ItemAt(0)->IsSelected(), 1) << "the selected row stays marked";
    EXPECT_EQ(list->SetItem(3, new CGolfListBItem("beyond")), -1);
    EXPECT_EQ(list->SetItem(-1, new CGolfListBItem("before")), -1);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->ItemAt(1), old);
    // The cast holds because menuList fills its rows with CGolfListBItem and the replacement has
    // that type too. Such a row has text columns 0 to 2; asking for column 3 gives a null pointer.
    auto* row = static_cast<CGolfListBItem*>(list->ItemAt(0));
    EXPECT_EQ(std::u16string(row->GetText(0)), u"first");
    row->SetTextA(2, "col 2");
    EXPECT_EQ(row->GetLength(2), 5);
    EXPECT_EQ(row->GetText(3), nullptr);
}

TEST_F(GolfListTest, NothingIsDrawnWhileInputIsDisabled) {
    CGolfIconList* icons = iconList();
    icons->backgroundPicture = 17;
    CGolfMenuList* menu = menuList();
    // Both lists lie at (0, 0), so the menu list is hidden to keep its drawing out of the pixels
    // counted for the icon list.
    menu->Hide();
    theInputEnabled = 0;
    clearDisplay(kWhite);
    icons->Invalidate();
    pump();
    EXPECT_EQ(countOther(0, 0, 200, 96, kWhite), 0);
    theInputEnabled = 1;
    icons->Invalidate();
    pump();
    EXPECT_EQ(pixel(2, 2), kListBackground);
    // An icon row shows at most 19 characters.
    icons->Clear();
    icons->AddItem(new CGolfListItem("abcdefghijklmnopqrstuvwxyz"));
    clearDisplay(kBlack);
    // Without the background picture the row is drawn over black, so a white pixel belongs to the
    // text and the loop below finds the text's last column.
    icons->backgroundPicture = -1;
    icons->Invalidate();
    pump();
    int right = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 16; ++y)
            if (pixel(x, y) == kWhite) right = x;
    int32_t w19 = 0, w20 = 0;
    icons->MeasureTextA("abcdefghijklmnopqrs", 19, icons->font, &w19, nullptr);
    icons->MeasureTextA("abcdefghijklmnopqrst", 20, icons->font, &w20, nullptr);
    // The text starts at x 14. Its last white column must lie before the end of 19 characters, and
    // short of that end by less than the width of the twentieth plus 2 pixels, which leaves room
    // for empty columns beside the last letter.
    EXPECT_LT(right, 14 + w19);
    EXPECT_GT(right, 14 + w19 - (w20 - w19) - 2);
}

// The icon list over a dark screen with the device's highlight; the menu
// list over the placeholder background (the device's list background is
// drawn for the screens' own darker frames).
class GolfListGoldenTest : public GolfDeviceTest {};

TEST_F(GolfListGoldenTest, AnIconListPage) {
    background();
    auto* icons = new CGolfIconList(nullptr, 0, 0, 240, 274, 6, 1);
    // Six rows of 43 pixels take 258 of the 274, so the seventh club is not on this page. The
    // second name is cut after 19 characters, to "Birchwood Country C".
    icons->rowHeight = 43;
    const char* clubs[] = {"Aoyama Golf Club", "Birchwood Country Club and Resort", "Cedar Hills",
                           "Daimon Links", "Eastgate", "Fujimi Kogen", "Green Valley"};
    for (const char* name : clubs) icons->AddItem(new CGolfListItem(name));
    icons->Show();
    pump();
    // Clearing after the first drawing means the golden holds what the press itself draws. Row 1
    // covers y 43..85, so the pen at y 50 is on it, and it is lifted only after the comparison.
    clearDisplay(0x2945);
    penDown(30, 50);  // hold row 1: the highlight shows
    expectGolden("golf_icon_list.png", 0, 0, 240, 274);
    penUp(30, 50);
}

TEST_F(GolfListTest, GoldenMenuListWithColumnsAndUnderline) {
    auto* menu = new CGolfMenuList(nullptr, 0, 0, 240, 120, 6, 1, 1);
    menu->rowHeight = 30;
    menu->columnWidth = 20;
    auto* withColumns = new CGolfListBItem("Units");
    withColumns->SetTextA(1, "yd");
    withColumns->SetTextA(2, "(m)");
    menu->AddItem(withColumns);
    menu->AddItem(new CGolfListBItem("Key click"));
    menu->AddItem(new CGolfListBItem("Backlight"));
    menu->Show();
    // Selecting the middle row puts a selected row between two plain ones in the golden. Only the
    // first row has texts in columns 1 and 2.
    menu->Select(1);
    pump();
    expectGolden("golf_menu_list.png", 0, 0, 240, 120);
}

}  // namespace
