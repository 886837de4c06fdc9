// The list widget's rules on a probe list that draws nothing: rows and their
// ownership, selection and paging, pen and key input, and the nine signals.
#include <string>
#include <vector>

#include "common/ui/widgets/list_widget.h"
#include "tests/common/ui/list_fixture.h"

namespace {

// At (kX, kY) on the display, 200 x 120: four rows of 30 pixels, a scroll
// column 20 wide with arrow zones 24 high. Pen down and move find the arrows
// at 170 < x < 190, pen enter at 180 < x < 200.
constexpr int kX = 10, kY = 20, kW = 200, kH = 120, kRow = 30;

// Draws nothing and counts the calls to its overrides, so a test can tell a repaint, a row press
// or a slide apart without looking at pixels.
class ProbeList : public CListWidget {
public:
    // The column is as high as the list, so with h = 120 the up zone covers y 0 to 24 and the down
    // zone 96 to 120. The tests use y = 10 and y = 110 for the arrows and y = 60 for the gap.
    ProbeList(CWidget* parent, int32_t h) : CListWidget(parent, kX, kY, kW, h, 1) {
        rowsPerPage = 4;
        rowHeight = kRow;
        columnWidth = 20;
        upArrowHeight = downArrowHeight = 24;
        columnHeight = h;
    }
    void Draw(int32_t, int32_t, int32_t, int32_t) override { ++draws; }
    int32_t OnItemPressed(int32_t, int32_t) override { return ++itemPressed; }
    // With the default of -1 no point is on a sub-item. The sign is tested first because any x
    // from 0 up would pass x >= -1.
    int32_t HitSubItem(int32_t x, int32_t) override { return subItemRight >= 0 && x >= subItemRight; }
    void OnPressMoved() override { ++pressMoved; }
    void OnPressStateChanged() override { ++pressChanged; }

    int draws = 0, itemPressed = 0, pressMoved = 0, pressChanged = 0;
    int subItemRight = -1;  // x from which a click is on a sub-item; -1 none
};

class ListWidget : public ListTest {
protected:
    // The log is connected only after the rows are added and the list is shown, so signals raised
    // while building do not appear in a test's first raised().
    ProbeList* list(int rows, int32_t h = kH) {
        background();
        auto* l = new ProbeList(nullptr, h);
        for (int i = 0; i < rows; ++i) l->AddItem(row(i));
        l->Show();
        pump();
        listen(l);
        return l;
    }
    // The digit at index 4 is the last digit of i, so row 799 reads "row 9". The list takes over
    // the new row when it is added.
    static CListItem* row(int i) {
        const std::u16string text = u"row " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        return new CMarkupListItem(text.data(), static_cast<int32_t>(text.size()));
    }
    // Display points of row r (or of a window-local y) and of the column.
    static int rowY(int r) { return kY + r * kRow + kRow / 2; }
    static int x(int local) { return kX + local; }
    static int y(int local) { return kY + local; }
    // Counts the flag over the whole list, which catches a flag left behind on a formerly selected
    // row. GetSelected alone would not show it.
    static int selectedFlags(const CListWidget* l) {
        int n = 0;
        for (int i = 0; i < l->GetCount(); ++i) n += l->ItemAt(i)->IsSelected();
        return n;
    }
};

TEST_F(ListWidget, TheFirstRowIsSelectedAndClearEmptiesToMinusOne) {
    ProbeList* l = list(0);
    EXPECT_EQ(l->GetSelectedItem(), nullptr);
    // AddItem returns the new row count; with a null row the count comes back unchanged.
    EXPECT_EQ(l->AddItem(row(0)), 1);
    EXPECT_EQ(l->AddItem(row(1)), 2);
    EXPECT_EQ(l->GetTop(), 0);
    EXPECT_EQ(l->GetSelected(), 0);
    EXPECT_EQ(l->ItemAt(0)->IsSelected(), 1);
    EXPECT_EQ(l->ItemAt(1)->IsSelected(), 0);
    EXPECT_EQ(l->AddItem(nullptr), 2) << "no row, nothing added";

    l->Clear();
    EXPECT_EQ(l->GetCount(), 0);
    // An emptied list has -1 for both top and selection, and the next row added must bring both
    // back to 0.
    EXPECT_EQ(l->GetTop(), -1);
    EXPECT_EQ(l->GetSelected(), -1);
    EXPECT_EQ(l->GetSelectedItem(), nullptr);
    l->AddItem(row(7));
    EXPECT_EQ(l->GetTop(), 0);
    EXPECT_EQ(l->GetSelected(), 0);
    EXPECT_EQ(l->GetSelectedItem()->GetText()[4], u'7');

    // The array grows past its first 768 entries; the rows stay in order.
    for (int i = 1; i < 800; ++i) l->AddItem(row(i));
    EXPECT_EQ(l->GetCount(), 800);
    EXPECT_EQ(l->ItemAt(799)->GetText()[4], u'9');
    EXPECT_EQ(selectedFlags(l), 1);
}

TEST_F(ListWidget, AddingRepaintsOnlyWithAutoRedraw) {
    ProbeList* l = list(2);
    // The draws so far are kept because showing the list has already painted it. What follows is
    // measured against this number.
    const int draws = l->draws;
    l->SetAutoRedraw(0);
    pump();
    l->AddItem(row(2));
    pump();
    EXPECT_EQ(l->draws, draws);
    l->SetAutoRedraw(1);
    pump();
    // The row added while redraw was off costs one paint in total, made when redraw is turned back
    // on.
    EXPECT_EQ(l->draws, draws + 1);
}

TEST_F(ListWidget, RemoveAtHandsTheRowBackAndMovesTheSelection) {
    struct Case {
        const char* what;
        int rows, select, remove;
        int count, top, selected;  // afterwards
        Names signals;
    };
    // Removing the selected row 3 selects the row before it, 2; at row 0 the selection stays on
    // the new row 0. Removing row 4 of 5 empties the second page, so the top falls back from 4 to
    // 0. The only row leaves top and selection at 0, unlike Clear, which sets -1, and is the one
    // case with a signal.
    const Case cases[] = {
        {"the selected middle row", 6, 3, 3, 5, 0, 2, {}},
        {"row 0 while selected", 3, 0, 0, 2, 0, 0, {}},
        {"the only row", 1, 0, 0, 0, 0, 0, {"item_selchanged"}},
        {"the only row of the last page", 5, 4, 4, 4, 0, 3, {}},
        {"a row after the selection", 6, 1, 4, 5, 0, 0, {}},
        {"a row before the selection", 6, 3, 1, 5, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeList* l = list(c.rows);
        l->Select(c.select);
        CListItem* expected = l->ItemAt(c.remove);
        CListItem* keep = l->ItemAt(c.select == c.remove ? -1 : c.select);
        // Throws away what was raised so far, so the later comparison sees only the signals of
        // RemoveAt.
        raised();
        EXPECT_EQ(l->RemoveAt(c.remove), c.remove);
        // Has to be checked before the delete: the row is handed back with its flag already
        // cleared.
        EXPECT_EQ(expected->IsSelected(), 0);
        delete expected;  // the caller owns it now
        EXPECT_EQ(l->GetCount(), c.count);
        EXPECT_EQ(l->GetTop(), c.top);
        EXPECT_EQ(l->GetSelected(), c.selected);
        EXPECT_EQ(raised(), c.signals);
        EXPECT_EQ(selectedFlags(l), c.count ? 1 : 0) << "the flag is on the selected row only";
        if (c.count) {
            EXPECT_EQ(l->GetSelectedItem()->IsSelected(), 1);
        }
        // When an earlier row goes, the index drops by one so that it still points at the same
        // row: 3 becomes 2 after row 1 is removed.
        if (keep && c.remove < c.select) {
            EXPECT_EQ(l->GetSelectedItem(), keep) << "the same row stays selected";
        }
        l->Destroy();
        pump();
    }
}

TEST_F(ListWidget, RemoveAtOutOfRangeChangesNothing) {
    ProbeList* l = list(3);
    l->Select(2);
    // With three rows, 3 is the first index past the end.
    EXPECT_EQ(l->RemoveAt(3), -1);
    EXPECT_EQ(l->RemoveAt(-1), -1);
    EXPECT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->GetSelected(), 2);
    l->Clear();
    EXPECT_EQ(l->RemoveAt(0), -1);
    EXPECT_EQ(l->GetSelected(), -1);
}

TEST_F(ListWidget, SelectMovesTheTopByWholePages) {
    ProbeList* l = list(10);
    // Pages start at 0, 4 and 8, so row 9 brings the top to 8, row 5 to 4 and row 1 back to 0.
    l->Select(9);
    EXPECT_EQ(l->GetTop(), 8);
    l->Select(5);
    EXPECT_EQ(l->GetTop(), 4);
    l->Select(1);
    EXPECT_EQ(l->GetTop(), 0);
    EXPECT_EQ(selectedFlags(l), 1);
    EXPECT_EQ(l->ItemAt(1)->IsSelected(), 1);
    // The hook's count is kept to show that an ignored Select also skips the notification and not
    // just the move.
    const int changes = l->pressChanged;
    l->Select(1);
    l->Select(10);
    l->Select(-1);
    EXPECT_EQ(l->GetSelected(), 1) << "current and out-of-range rows are ignored";
    EXPECT_EQ(l->pressChanged, changes);
    EXPECT_TRUE(raised().empty()) << "Select raises nothing";

    // Page moves are kept to the rows: nothing wraps.
    l->Scroll(2);
    EXPECT_EQ(l->GetSelected(), 5);
    l->Scroll(2);
    l->Scroll(2);
    EXPECT_EQ(l->GetSelected(), 9) << "page down on the last page: the last row";
    EXPECT_EQ(l->GetTop(), 8);
    EXPECT_EQ(l->CanPageDown(), 0);
    EXPECT_EQ(l->CanPageUp(), 1);
    // Going up, 9 becomes 5, then 1, and -3 is cut to 0.
    l->Scroll(1);
    l->Scroll(1);
    l->Scroll(1);
    EXPECT_EQ(l->GetSelected(), 0) << "page up on the first page: row 0";
    EXPECT_EQ(l->GetTop(), 0);
    EXPECT_EQ(l->CanPageUp(), 0);
}

TEST_F(ListWidget, RowsPerPageZeroPagesOneRowAtATime) {
    ProbeList* l = list(3);
    l->rowsPerPage = 0;
    // A page step of 0 would leave Scroll standing still, so the step is at least 1.
    EXPECT_EQ(l->PageStep(), 1);
    l->Scroll(2);
    EXPECT_EQ(l->GetSelected(), 1);
    EXPECT_EQ(l->CanPageDown(), 1);
    l->rowHeight = 200;  // taller than the list: no row fits, the walk still ends
    l->Select(2);
    EXPECT_EQ(l->GetSelected(), 2);
    l->rowHeight = 0;  // no row under the pen at all
    l->Select(0);
    tap(x(20), rowY(1));
    EXPECT_EQ(l->GetSelected(), 0);
    // A negative height must not trap Select either while it brings the row into view.
    l->rowHeight = -5;
    l->Select(2);
    EXPECT_EQ(l->GetSelected(), 2);
}

TEST_F(ListWidget, AHiddenListBringsRowsIntoItsOwnHeight) {
    background();
    auto* l = new ProbeList(nullptr, kH);  // never shown: no client rectangle yet
    for (int i = 0; i < 10; ++i) l->AddItem(row(i));
    // Row 2 ends at 3 * 30 = 90, inside the height of 120, so the top may not move. Measured
    // against an empty client rectangle no row would seem to fit.
    l->Select(2);
    EXPECT_EQ(l->GetTop(), 0) << "row 2 lies on the first page";
    // Row 6 belongs to the page of rows 4 to 7.
    l->Select(6);
    EXPECT_EQ(l->GetTop(), 4);
}

TEST_F(ListWidget, PressingARowSelectsItAndReleasingItClicks) {
    ProbeList* l = list(3);
    keyClicks = 0;
    // Pen down does the work on the row: it selects, clicks, takes the focus and raises
    // item_selchanged. The signals for the click itself wait for the release.
    penDown(x(40), rowY(2));
    EXPECT_EQ(l->GetSelected(), 2);
    EXPECT_EQ(l->IsPressed(), 1);
    EXPECT_EQ(keyClicks, 1);
    EXPECT_EQ(l->itemPressed, 1);
    EXPECT_TRUE(l->IsFocused());
    EXPECT_EQ(raised(), Names{"item_selchanged"});
    penUp(x(40), rowY(2));
    EXPECT_EQ(l->IsPressed(), 0);
    // The area signal comes first, and item_selected follows only if the release counts as a click
    // on a row.
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "item_selected"}));

    // Pressing the selected row again: no selection change.
    tap(x(40), rowY(2));
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "item_selected"}));
    // Below the last row, or on the list's first pixel row: only the focus.
    tap(x(40), y(100));
    tap(x(40), y(0));
    EXPECT_EQ(l->GetSelected(), 2);
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "list_area_pressed"}));
    l->Clear();
    tap(x(40), rowY(0));
    EXPECT_EQ(raised(), (Names{"list_area_pressed"})) << "an empty list has no row to press";
}

TEST_F(ListWidget, SlidingAlongTheRowsMovesTheSelectionQuietly) {
    ProbeList* l = list(4);
    penDown(x(40), rowY(0));
    // Drops the signals of the press, so the check below covers the sliding alone.
    raised();
    penMove(x(40), rowY(1));
    // The pen jumps from row 1 to row 3. The selection follows the row under the pen, so two moves
    // give two calls to OnPressMoved although row 2 was never touched.
    penMove(x(40), rowY(3));
    EXPECT_EQ(l->GetSelected(), 3);
    EXPECT_EQ(l->pressMoved, 2);
    EXPECT_EQ(selectedFlags(l), 1);
    EXPECT_TRUE(raised().empty()) << "no item_selchanged while sliding";
    penUp(x(40), rowY(3));
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "item_selected"})) << "releasing on the new row clicks";

    // Released on another row than the selected one: no click.
    penDown(x(40), rowY(1));
    raised();
    // No move comes before this release, so the selection is still on row 1 while the pen is on
    // row 2.
    penUp(x(40), rowY(2));
    EXPECT_EQ(raised(), (Names{"list_area_pressed"}));
}

TEST_F(ListWidget, AClickOnASubItemRaisesSubitemSelected) {
    ProbeList* l = list(3);
    // Now x = 120 is on a sub-item and x = 60 is not. A release raises one of the two signals, not
    // both.
    l->subItemRight = 100;
    tap(x(120), rowY(0));
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "subitem_selected"}));
    tap(x(60), rowY(0));
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "item_selected"}));
}

TEST_F(ListWidget, TheArrowsPageTheList) {
    ProbeList* l = list(10);
    keyClicks = 0;
    // The down arrow (pen down looks ten pixels left of the column).
    penDown(x(180), y(110));
    EXPECT_EQ(l->IsDownArrowPressed(), 1);
    EXPECT_EQ(keyClicks, 1) << "a page below: the click";
    EXPECT_EQ(l->GetSelected(), 0) << "the page moves on release";
    penUp(x(180), y(110));
    EXPECT_EQ(l->IsDownArrowPressed(), 0);
    // The release pages by four rows, from 0 to 4, and raises the arrow's signal after the area
    // signal.
    EXPECT_EQ(l->GetSelected(), 4);
    EXPECT_EQ(l->GetTop(), 4);
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "scrollbar_dn_clicked"}));

    // Up arrow on the first page: no click, yet the release selects row 0.
    l->Select(2);
    EXPECT_EQ(l->GetTop(), 0);
    keyClicks = 0;
    penDown(x(180), y(10));
    EXPECT_EQ(l->IsUpArrowPressed(), 1);
    EXPECT_EQ(keyClicks, 0);
    penUp(x(180), y(10));
    EXPECT_EQ(l->GetSelected(), 0);
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "scrollbar_up_clicked"}));

    // The rightmost ten pixels of the column: pen down ignores them.
    penDown(x(195), y(10));
    EXPECT_EQ(l->IsUpArrowPressed(), 0);
    EXPECT_EQ(l->IsPressed(), 0);
    EXPECT_EQ(l->GetSelected(), 0);
    penUp(x(195), y(10));
    EXPECT_EQ(raised(), (Names{"list_area_pressed"}));

    // Between the zones in the band: nothing at all.
    penDown(x(180), y(60));
    EXPECT_EQ(l->IsUpArrowPressed() + l->IsDownArrowPressed() + l->IsPressed(), 0);
    penUp(x(180), y(60));
    raised();

    // Sliding from one arrow to the other carries the press along.
    penDown(x(180), y(10));
    // The move hands the press over: the up flag has to fall when the down flag rises, or the
    // release would page both ways.
    penMove(x(180), y(110));
    EXPECT_EQ(l->IsUpArrowPressed(), 0);
    EXPECT_EQ(l->IsDownArrowPressed(), 1);
    penMove(x(180), y(60));
    EXPECT_EQ(l->IsDownArrowPressed(), 0) << "between the zones both flags are cleared";
    penUp(x(180), y(60));
    EXPECT_EQ(raised(), (Names{"list_area_pressed"})) << "no arrow held at the release";
}

TEST_F(ListWidget, LeavingReleasesAndEnteringPresses) {
    ProbeList* l = list(6);
    penDown(x(40), rowY(1));
    raised();
    const int moved = l->pressMoved;
    // y = 20 + 120 + 30 = 170 is 30 pixels below the list. Leaving drops the press and counts as
    // one more OnPressMoved.
    penMove(x(40), kY + kH + 30);  // off the list
    EXPECT_EQ(l->IsPressed(), 0);
    EXPECT_EQ(l->pressMoved, moved + 1);
    keyClicks = 0;
    // Coming back with the pen down is treated as a new press: it selects and raises
    // item_selchanged, which sliding inside the list does not do.
    penMove(x(40), rowY(3));  // back on row 3
    EXPECT_EQ(l->IsPressed(), 1);
    EXPECT_EQ(l->GetSelected(), 3);
    EXPECT_EQ(keyClicks, 0) << "entering gives no click";
    EXPECT_EQ(raised(), Names{"item_selchanged"});
    penUp(x(40), rowY(3));
    EXPECT_EQ(raised(), (Names{"list_area_pressed", "item_selected"}));

    // Entering over the drawn column counts as that arrow, also in the
    // rightmost ten pixels that pen down ignores.
    penDown(x(40), rowY(0));
    penMove(x(40), kY + kH + 30);
    // Entering tests 180 < x < 200, so 195 counts here although a pen down at the same place is
    // ignored.
    penMove(x(195), y(110));
    EXPECT_EQ(l->IsDownArrowPressed(), 1);
    penUp(x(195), y(110));
    // The press on row 0 left the selection there, so the release pages from 0 to 4 and the top
    // follows.
    EXPECT_EQ(l->GetTop(), 4);
}

TEST_F(ListWidget, KeysMoveSelectAndSignal) {
    struct Case {
        const char* what;
        int select;
        int32_t key;
        int selected, top;  // after key down
        Names down, up;
    };
    // Keys move the top by single rows and not by pages: next from row 3 gives selection 4 and top
    // 1, and previous from row 4 with top 4 gives 3 and 3. Keys 1, 11, 13, 20 and 21 raise
    // item_selchanged even though the selection stays where it is.
    const Case cases[] = {
        {"next on the last row", 5, 12, 5, 4, {}, {}},
        {"previous on row 0", 0, 10, 0, 0, {}, {}},
        {"previous", 3, 10, 2, 0, {"item_selchanged"}, {}},
        {"previous on the top row", 4, 10, 3, 3, {"item_selchanged"}, {}},
        {"next", 1, 12, 2, 0, {"item_selchanged"}, {}},
        {"next off the page's end", 3, 12, 4, 1, {"item_selchanged"}, {}},
        {"select", 2, 1, 2, 0, {"item_selchanged"}, {"item_selected"}},
        {"11 moves nothing", 2, 11, 2, 0, {"item_selchanged"}, {}},
        {"13 moves nothing", 2, 13, 2, 0, {"item_selchanged"}, {}},
        {"back", 2, 2, 2, 0, {}, {"esc_clicked"}},
        {"page up", 2, 20, 2, 0, {"item_selchanged"}, {"btn_pageup_clicked"}},
        {"page down", 2, 21, 2, 0, {"item_selchanged"}, {"btn_pagedn_clicked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeList* l = list(6);
        l->Select(c.select);
        // Keys go to the focused widget, so the focus is set first and the signals up to here are
        // dropped.
        l->SetFocus();
        pump();
        raised();
        keyDown(c.key);
        EXPECT_EQ(l->GetSelected(), c.selected);
        EXPECT_EQ(l->GetTop(), c.top);
        EXPECT_EQ(raised(), c.down);
        // A key down that raises nothing leaves the list unpressed, as at either end of the rows.
        // Key 2 is the exception: it raises nothing on the way down but does press the list.
        EXPECT_EQ(l->IsPressed(), c.down.empty() && c.key != 2 ? 0 : 1);
        keyUp(c.key);
        EXPECT_EQ(raised(), c.up);
        EXPECT_EQ(l->IsPressed(), 0);
        EXPECT_EQ(selectedFlags(l), 1);
        l->Destroy();
        pump();
    }
}

TEST_F(ListWidget, PageKeysClickOnlyWhenThereIsAPageToGoTo) {
    ProbeList* l = list(6);
    l->SetFocus();
    pump();
    keyClicks = 0;
    // Six rows make the pages 0 to 3 and 4 to 5, so from row 0 there is a page below but none
    // above. The click depends on that; the signals are raised either way.
    press(20);  // first page: no page above
    EXPECT_EQ(keyClicks, 0);
    press(21);
    EXPECT_EQ(keyClicks, 1);
    EXPECT_EQ(l->GetTop(), 0) << "the owner pages the list, not the keys";
    EXPECT_EQ(raised(), (Names{"item_selchanged", "btn_pageup_clicked", "item_selchanged", "btn_pagedn_clicked"}));
    keyUp(1);  // not pressed: nothing
    EXPECT_TRUE(raised().empty());
}

TEST_F(ListWidget, AnEmptyListAnswersOnlyTheBackKey) {
    ProbeList* l = list(0);
    l->SetFocus();
    pump();
    // These keys need a row to work on. Without one they must not even set the pressed state, or
    // the key up would raise a signal.
    for (int32_t key : {1, 10, 12, 20, 21}) press(key);
    EXPECT_TRUE(raised().empty());
    EXPECT_EQ(l->IsPressed(), 0);
    keyDown(2);
    EXPECT_EQ(l->IsPressed(), 1);
    keyUp(2);
    EXPECT_EQ(raised(), Names{"esc_clicked"});
    EXPECT_EQ(l->IsPressed(), 0);
    // The first key up ended the press, so a second one has nothing to release and esc_clicked is
    // not repeated.
    keyUp(2);  // not pressed
    EXPECT_TRUE(raised().empty());
    l->Scroll(1);
    l->Scroll(2);
    // With no rows there is nothing to cut the page move to, and the selection must stay at -1 and
    // not become 0.
    EXPECT_EQ(l->GetSelected(), -1);
}

// The handler runs inside the list's own release handling, so after raising the signal the list
// may not touch the row it reported, nor count on still having rows.
TEST_F(ListWidget, AHandlerMayEmptyOrDestroyTheListFromASignal) {
    ProbeList* l = list(4);
    struct Target {
        ProbeList* list;
        // A static member, because the connection takes a plain function; the object comes back
        // through the void pointer given to ConnectSignal.
        static void OnSelected(void* t, const char*, int32_t, void*) {
            auto* self = static_cast<Target*>(t);
            self->list->Clear();
            self->list->Destroy();
        }
    } target{l};
    l->ConnectSignal("item_selected", &target, Target::OnSelected, nullptr);
    // The handle is taken before the tap because l may be dangling afterwards. Looking up the
    // handle tells whether the list is gone without touching it.
    const UiHandle handle = l->GetHandle();
    tap(x(40), rowY(1));
    pump();
    EXPECT_EQ(registry->Find(handle), nullptr);
}

}  // namespace
