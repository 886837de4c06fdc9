// List screens, list pages and the page stack: the screen's parts by mode,
// a screen filled through its page the way the search provider fills it,
// the page operations by child kind, the stack's order and ownership, and
// a golden picture of a filled screen.
#include <string>
#include <vector>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/list_screen.h"
#include "common/ui/widgets/multi_button_bar.h"
#include "common/ui/widgets/paged_list.h"
#include "common/ui/widgets/text_box.h"
#include "tests/common/ui/golden.h"
#include "tests/common/ui/list_fixture.h"

namespace {

// On the 240 x 320 display with a 40-high title: the header from 40 to 76,
// the band from 76 to 83, the list area from 320 - 230 = 90 to 320.
constexpr int kTitleH = 40, kListTop = 320 - listpic::kIndexH, kListH = listpic::kIndexH;

// A page that counts its deletions.
class CountedPage : public CListPage {
public:
    // The counter is borrowed and written to in the destructor, so it must outlive the page and
    // any stack that owns it.
    explicit CountedPage(int* deleted) : m_deleted(deleted) { ResetStyle(); }
    // Pages are deleted through CListPage pointers held by the stack. The override lets such a
    // delete reach this counter.
    ~CountedPage() override { ++*m_deleted; }

private:
    int* m_deleted;
};

class ListScreen : public ListTest {
protected:
    // Builds and shows a screen, then pumps so that its pixels and geometry can be read at once.
    // The checks here are EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns a pointer.
    CListScreen* screen(int32_t withIndexBar, int32_t mode, int32_t headerAsButton) {
        auto* s = new CListScreen(nullptr);
        EXPECT_EQ(s->Build(withIndexBar, mode, headerAsButton), 1);
        s->Show();
        pump();
        return s;
    }
    // What the provider does for every list it fills.
    static void fill(CListPage* page, const std::vector<std::u16string>& rows) {
        // The order matters. Redraw goes off before the rows change, so the list is not repainted
        // row by row, and the style is set before the first AddText because a row keeps the style
        // in force when it is added. Child 0 must be the list.
        page->SetChildRedraw(0, 0);
        page->ClearChild(0);
        page->SetChildStyle(0, 0x3186, 0xFFFF, 0x3186, 0xCE79, 0xFFFF);
        for (const std::u16string& row : rows) page->AddText(0, row.data(), static_cast<int32_t>(row.size()));
        page->SetChildRedraw(0, 1);
    }
    // A missing row or a row without text gives an empty string, so a failed lookup shows up as a
    // failed comparison and not as a read through null.
    static std::u16string text(const CListItem* row) {
        return row && row->GetText() ? std::u16string(row->GetText(), row->GetLength()) : std::u16string();
    }
};

TEST_F(ListScreen, BuildMakesThePartsByMode) {
    struct Case {
        int32_t withIndexBar, mode, headerAsButton;
        int32_t title;
        bool header, button, bar;
        int listX;
    };
    // The button replaces the text box only when mode 4 and headerAsButton come together; the last
    // case sets the flag in mode 2 and still gets the text box. With an index bar the list starts
    // 5 pixels to the right of the bar, otherwise at 10.
    const Case cases[] = {
        {0, 0, 0, 567, true, false, false, 10},
        {1, 1, 0, 595, true, false, true, listpic::kIndexW + 5},
        {0, 4, 1, 566, false, true, false, 10},
        {0, 4, 0, 566, true, false, false, 10},
        {0, 2, 1, -1, true, false, false, 10},  // other modes keep the title picture and the text box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CListScreen* s = screen(c.withIndexBar, c.mode, c.headerAsButton);
        EXPECT_EQ(s->GetTitleBar()->imageIndex, c.title);
        EXPECT_EQ(s->GetHeader() != nullptr, c.header);
        EXPECT_EQ(s->GetHeaderButton() != nullptr, c.button);
        EXPECT_EQ(s->GetIndexBar() != nullptr, c.bar);
        CPagedList* list = s->GetList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetX(), c.listX);
        EXPECT_EQ(list->GetY(), kListTop);
        // The list runs to the right edge of the display whatever its left edge is: from x = 10 it
        // is 240 - 10 = 230 wide.
        EXPECT_EQ(list->GetWidth(), kWidth - c.listX);
        EXPECT_EQ(list->GetHeight(), kListH);
        EXPECT_EQ(list->rowsPerPage, 7);
        // Integer division: 230 / 7 = 32, less 1 gives rows of 31. Seven of them take 217, and
        // with the top margin of 8 that is 225, which still fits in the 230 of the list area.
        EXPECT_EQ(list->rowHeight, kListH / 7 - 1);
        EXPECT_EQ(list->rowTopMargin, 8);
        EXPECT_GE(list->pageFont, 0);
        EXPECT_EQ(list->IsEnabled(), 0) << "the list never takes the focus";
        EXPECT_EQ(list->animated, 1);
        EXPECT_EQ(list->tall, 1);
        EXPECT_TRUE(list->IsVisible());
        if (c.bar) {
            CMultiButtonBar* bar = s->GetIndexBar();
            ASSERT_EQ(bar->ZoneCount(), 10);
            EXPECT_EQ(bar->ZoneImage(7), 565);
            EXPECT_EQ(bar->ZoneRect(9).y, 248);
            EXPECT_EQ(bar->ZoneRect(9).w, 31);
            EXPECT_EQ(bar->GetY(), kListTop);
            ASSERT_NE(s->GetSecondList(), nullptr) << "with an index bar: a second list, hidden";
            // The second list starts at x = 10, where the list stands on a screen without an index
            // bar. It is hidden but already has its place in the focus order.
            EXPECT_FALSE(s->GetSecondList()->IsVisible());
            EXPECT_EQ(s->GetSecondList()->GetX(), 10);
            EXPECT_GE(s->IndexOf(s->GetSecondList()), 0);
        } else {
            EXPECT_EQ(s->GetSecondList(), nullptr);
        }
        if (c.header) {
            CTextBox* header = s->GetHeader();
            EXPECT_EQ(header->GetY(), kTitleH);
            EXPECT_EQ(header->GetHeight(), 36);
            EXPECT_EQ(header->textColour, 0xFFFF);
            EXPECT_EQ(header->backgroundColour, 0x3186);
            EXPECT_EQ(header->alignment, UI_ALIGN_LEFT);
            EXPECT_EQ(header->offsetX, 8);
            EXPECT_LT(s->IndexOf(header), 0) << "not in the focus order";
            // y = 40 + 30 = 70 is inside the header, which ends at 76, so the pixel shows the
            // header's own background and not the band below it.
            EXPECT_EQ(pixel(120, kTitleH + 30), 0x3186);
        }
        if (c.button) {
            // The button is 5 pixels higher than the text box: it runs from 40 to 81 and so covers
            // part of the band from 76 to 83. The pixel at y = 78 lies in both and must show the
            // button.
            EXPECT_EQ(s->GetHeaderButton()->GetHeight(), 41);
            EXPECT_GE(s->IndexOf(s->GetHeaderButton()), 0);
            EXPECT_EQ(pixel(120, kTitleH + 38), listpic::kHeaderButton) << "over the band";
        } else {
            // y = 40 + 36 + 3 = 79 lies in the band, which a 36-high text box leaves uncovered.
            EXPECT_EQ(pixel(120, kTitleH + 36 + 3), UI_LISTSCREEN_BAND);
        }
        EXPECT_EQ(s->Build(c.withIndexBar, c.mode, c.headerAsButton), 0) << "built once";
        // Each case closes its screen before the next one is built, so pixels and focus order are
        // not read from a leftover.
        uiCloseAllScreens(nullptr, nullptr, 0, nullptr);
        pump();
    }
}

TEST_F(ListScreen, AScreenIsFilledThroughItsPage) {
    CListScreen* s = screen(1, 0, 0);
    CListPageStack stack;
    auto* page = new CListPage;
    page->ResetStyle();
    // AddChild returns the new number of children. The index used later is one less: the list is
    // child 0 and the header is child 1.
    EXPECT_EQ(page->AddChild(UI_LISTCHILD_LIST, s->GetList()), 1);
    EXPECT_EQ(page->AddChild(UI_LISTCHILD_LABEL, s->GetHeader()), 2);
    // From here the stack owns the page, while the controls in the page still belong to the
    // screen.
    EXPECT_EQ(stack.Raise(page), 1);
    ASSERT_EQ(stack.Top(), page);

    std::vector<std::u16string> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(u"Place " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    fill(stack.Top(), rows);
    // On a label child AddText sets the text of the control; on a list child it appends a row.
    EXPECT_EQ(stack.Top()->AddText(1, u"Prefecture", 10), 0);
    pump();

    CPagedList* list = s->GetList();
    ASSERT_EQ(list->GetCount(), 10);
    EXPECT_EQ(list->GetSelected(), 0);
    EXPECT_EQ(text(list->ItemAt(9)), u"Place J");
    // The cast is unchecked and relies on AddText making CMarkupListItem rows. Entries 0 and 3 of
    // the style are the first and fourth colours passed in fill.
    const auto* row = static_cast<const CMarkupListItem*>(list->ItemAt(3));
    EXPECT_EQ(row->style[0], 0x3186u);
    EXPECT_EQ(row->style[3], 0xCE79u);
    EXPECT_EQ(row->IsSelected(), 0);
    EXPECT_EQ(std::u16string(s->GetHeader()->GetText(), s->GetHeader()->GetLength()), u"Prefecture");
    // Ten rows at seven to a page leave three for a second page.
    EXPECT_EQ(list->CanPageDown(), 1);

    // A refill starts again: cleared, then the first row selected.
    fill(stack.Top(), {u"Only"});
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetSelected(), 0);
    EXPECT_EQ(list->ItemAt(0)->IsSelected(), 1);

    // Selecting a row and tapping it: the screen hears "item_selected".
    fill(stack.Top(), rows);
    SignalLog heard;
    heard.Listen(list, "item_selected");
    const int rowH = list->rowHeight;
    // With rows of 31 the tap lands at 90 + 62 + 15 = 167. That is inside row 2 whether the rows
    // are counted from the list's top or from below its 8-pixel margin.
    tap(list->GetX() + 40, kListTop + 2 * rowH + rowH / 2);
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(heard.Count("item_selected"), 1);

    // The screen goes first: the page forgets its controls.
    uiCloseAllScreens(nullptr, nullptr, 0, nullptr);
    pump();
    // The page outlives its controls here, so its entries have to turn into null. A pointer kept
    // past this point would refer to a destroyed list.
    EXPECT_EQ(page->GetChild(0), nullptr);
    EXPECT_EQ(page->AddText(0, u"late", 4), -1);
    EXPECT_EQ(page->SetChildStyle(1, 1, 2, 3, 4, 5), -1);
    // These two calls return nothing to check; they must simply do nothing on an entry without a
    // control.
    page->ClearChild(0);
    page->SetChildRedraw(0, 1);
    // Remove returns the number of pages left and deletes the page, so the pointer must not be
    // used after this line.
    EXPECT_EQ(stack.Remove(page), 0);
}

TEST_F(ListScreen, PageOperationsFollowTheChildKind) {
    background();
    auto* list = new CPagedList(nullptr, 0, 0, 200, 100, 3, theMenuImages, 1, 0);
    auto* button = new CImageButton(nullptr, 0, 120, 100, 30, theMenuImages, UI_BACKGROUND_SINGLE, 1);
    auto* label = new CTextBox(nullptr, 0, 160, 100, 30, nullptr, 0);
    // This page is a local and goes on no stack, which would delete it.
    CListPage page;
    page.ResetStyle();
    page.AddChild(UI_LISTCHILD_LIST, list);
    page.AddChild(UI_LISTCHILD_BUTTON, button);
    page.AddChild(UI_LISTCHILD_LABEL, label);
    // AddChild accepts a mismatched control and an unknown kind and counts both. They are refused
    // later, when an operation looks at the kind.
    page.AddChild(UI_LISTCHILD_LIST, label);   // a label given as a list
    page.AddChild(7, list);                    // an unknown kind
    EXPECT_EQ(page.GetChildCount(), 5);

    // For a list child the five colours are stored in the page as the style for coming rows; the
    // list itself is not told.
    EXPECT_EQ(page.SetChildStyle(0, 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(page.GetRowStyle()[4], 5u);
    EXPECT_EQ(page.SetChildStyle(1, 0x11, 0x22, 0x33, 0x44, 0x55), 0);
    // On a button the first colour becomes the normal text, the fourth the disabled text and the
    // fifth the background.
    EXPECT_EQ(button->textColours[UI_STATE_NORMAL], 0x11);
    EXPECT_EQ(button->textColours[UI_STATE_DISABLED], 0x44);
    EXPECT_EQ(button->backgroundColour, 0x55);
    EXPECT_EQ(page.SetChildStyle(2, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5), 0);
    EXPECT_EQ(label->textColour, 0xA1);
    EXPECT_EQ(label->styleColour, 0xA4);
    EXPECT_EQ(label->backgroundColour, 0xA5);
    EXPECT_EQ(page.GetRowStyle()[0], 1u) << "only a list child sets the row style";
    // Index 3 is the label given as a list, 4 the unknown kind, 5 one past the end, and -1 lies
    // before the start.
    for (int32_t index : {3, 4, 5, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(page.SetChildStyle(index, 9, 9, 9, 9, 9), -1);
        EXPECT_EQ(page.AddText(index, u"x", 1), -1);
        page.ClearChild(index);
        page.SetChildRedraw(index, 0);
    }
    // The list is also the control behind entry 4, so a count of 0 shows that the refused AddText
    // added no row. In the same way the label behind entry 3 keeps its colour.
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(label->textColour, 0xA1);

    // Rows: appended, the first selected, carrying the style of their time.
    EXPECT_EQ(page.AddText(0, u"one", 3), 0);
    // The new style reaches only rows added from now on: "one" keeps the 1 in its first entry and
    // "two" gets 7.
    page.SetChildStyle(0, 7, 7, 7, 7, 7);
    EXPECT_EQ(page.AddText(0, u"two", 3), 0);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->ItemAt(0)->IsSelected(), 1);
    EXPECT_EQ(list->ItemAt(1)->IsSelected(), 0);
    EXPECT_EQ(static_cast<const CMarkupListItem*>(list->ItemAt(0))->style[0], 1u);
    EXPECT_EQ(static_cast<const CMarkupListItem*>(list->ItemAt(1))->style[0], 7u);
    // The markup characters count towards the length of 7 and come back unchanged from GetText.
    EXPECT_EQ(page.AddText(1, u"&pNo.&5", 7), 0);
    EXPECT_EQ(std::u16string(button->GetText(), button->GetLength()), u"&pNo.&5");
    EXPECT_EQ(page.AddText(2, u"label", 5), 0);
    EXPECT_EQ(std::u16string(label->GetText(), label->GetLength()), u"label");

    page.SetChildRedraw(0, 0);
    EXPECT_EQ(list->GetAutoRedraw(), 0);
    page.SetChildRedraw(1, 0);
    EXPECT_EQ(button->drawn, 0);
    page.ClearChild(0);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetSelected(), -1);
    page.ClearChild(1);  // not a list: nothing
    EXPECT_EQ(button->GetLength(), 7);

    // A control that goes leaves an empty entry; the indices stay.
    button->Destroy();
    pump();
    EXPECT_EQ(page.GetChild(1), nullptr);
    EXPECT_EQ(page.GetChildKind(1), UI_LISTCHILD_BUTTON);
    EXPECT_EQ(page.AddText(1, u"x", 1), -1);
    EXPECT_EQ(page.AddText(2, u"still", 5), 0);
}

TEST_F(ListScreen, TheStackRaisesRemovesAndOwnsItsPages) {
    // Declared before the stack on purpose. Locals are destroyed in reverse order, and the stack's
    // destructor still deletes a page that writes to this counter.
    int deleted = 0;
    CListPageStack stack;
    EXPECT_EQ(stack.Top(), nullptr) << "the top of an empty stack is none";
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.GetCapacity(), 0);
    auto* a = new CountedPage(&deleted);
    auto* b = new CountedPage(&deleted);
    auto* c = new CountedPage(&deleted);
    EXPECT_EQ(stack.Raise(a), 1);
    EXPECT_EQ(stack.Raise(b), 2);
    EXPECT_EQ(stack.Raise(c), 3);
    // Room is made in steps of five: 5 for the first three pages, then 10 once there are eight.
    EXPECT_EQ(stack.GetCapacity(), 5);
    EXPECT_EQ(stack.Raise(c), 3);
    EXPECT_EQ(stack.At(0), a);
    EXPECT_EQ(stack.At(1), b);
    EXPECT_EQ(stack.Top(), c) << "raising the top page changes nothing";
    // Raising a page already on the stack moves it and adds no second entry, so the count stays 3
    // and the page is deleted only once later.
    EXPECT_EQ(stack.Raise(a), 3);
    EXPECT_EQ(stack.At(0), b);
    EXPECT_EQ(stack.At(1), c);
    EXPECT_EQ(stack.Top(), a) << "the bottom page on top, the others in order";
    EXPECT_EQ(stack.Raise(nullptr), 3);

    // A local page: if Remove deleted what it cannot find, it would delete an object that was
    // never allocated with new.
    CountedPage outside(&deleted);
    EXPECT_EQ(stack.Remove(&outside), 3);
    EXPECT_EQ(deleted, 0) << "a page not on the stack is not deleted";
    // Remove deletes the page it takes off, so c is dangling from here on. The pages above it move
    // down, which brings a from index 2 to 1.
    EXPECT_EQ(stack.Remove(c), 2);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(stack.At(0), b);
    EXPECT_EQ(stack.Top(), a);
    EXPECT_EQ(stack.At(2), nullptr);

    // Growth past five pages.
    for (int i = 0; i < 6; ++i) stack.Raise(new CountedPage(&deleted));
    EXPECT_EQ(stack.GetCount(), 8);
    EXPECT_EQ(stack.GetCapacity(), 10);
    stack.Clear();
    // One page from Remove and the eight just cleared make nine; the local page is still alive.
    EXPECT_EQ(deleted, 9);
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.Top(), nullptr);
    stack.Raise(new CountedPage(&deleted));
    // The destructor deletes what is left; the page outside goes on its own.
}

TEST_F(ListScreen, AFilledScreenLooksRight) {
    CListScreen* s = screen(1, 0, 0);
    auto* page = new CListPage;
    page->ResetStyle();
    page->AddChild(UI_LISTCHILD_LIST, s->GetList());
    page->AddChild(UI_LISTCHILD_LABEL, s->GetHeader());
    CListPageStack stack;
    stack.Raise(page);
    fill(page, {u"Chiyoda", u"Chuo", u"Minato", u"Shinjuku", u"Bunkyo", u"Taito", u"Sumida", u"Koto",
                u"Shinagawa", u"Meguro"});
    page->AddText(1, u"Tokyo", 5);
    // The zone is written straight into the field, so the bar has to be told to repaint itself.
    s->GetIndexBar()->currentZone = 3;
    s->GetIndexBar()->Invalidate();
    s->GetList()->Select(2);
    // The painting must be done before the canvas is compared, or the picture would lack the zone
    // and the selected row.
    pump();
    expectGoldenPixels("list_screen.png", canvas->PixelAddress(0, 0), kWidth, kHeight, canvas->Stride());
}

}  // namespace
