/*
 * Implements two ways to a point: typing a phone number, and picking a stored memo from a list. On
 * the phone screen the keys edit m_number and m_length, and OnSearch opens the detail screen only
 * for a complete match. The memo screen adds one row per memo in the order of thePosMemoList, so a
 * row number is also the memo's index. Selection and deletion both rely on that, and a deleted
 * memo has to leave the store and the visible list together.
 */
#include "cycling/app/search/phone_memo.h"

#include <new>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/three_slice.h"
#include "common/ui/widgets/list_item.h"
#include "common/ui/widgets/paged_list.h"
#include "common/ui/widgets/text_box.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/search/point_detail.h"
#include "cycling/app/search/search_lists.h"

namespace {

constexpr int32_t kSearchPicture = 433;
constexpr int32_t kBoxFrame = 435;
constexpr int32_t kPhoneTitle = 596;
constexpr int32_t kMemoTitle = 603;
constexpr int32_t kMemoRows = 8;
constexpr int32_t kKeyDelete = 9;
constexpr int32_t kKeyClear = 11;
constexpr int32_t kKeyPictures[CYC_PHONE_KEYS] = {407, 409, 411, 413, 415, 418, 421, 424, 427, 431, 405, 429};
// The zeros belong to the delete and clear keys, which OnKey handles before it looks up a digit
// here.
constexpr char16_t kKeyDigits[CYC_PHONE_KEYS] = {u'1', u'2', u'3', u'4', u'5', u'6',
                                                  u'7', u'8', u'9', 0,    u'0', 0};

}  // namespace

CDialogScreen::CDialogScreen(CWidget* parent, int32_t hasTitleBar, int32_t hasBackButton, int32_t hasHomeButton,
                             int32_t buttonsInFocusOrder, int32_t enabled)
    : CScreen(parent, hasTitleBar, hasBackButton, hasHomeButton, buttonsInFocusOrder, enabled) {}

CDialogScreen::~CDialogScreen() = default;

// ---- Phone number ------------------------------------------------------------------------

CPhoneSearchScreen::CPhoneSearchScreen(CWidget* parent, CSearchProvider* provider)
    : CDialogScreen(parent, 1, 1, 1, 1, 1), m_provider(provider) {
    ShowBusy(1, -1, -1);
    if (m_titleBar) {
        m_titleBar->imageSet = theMenuImages;
        m_titleBar->imageIndex = kPhoneTitle;
    }
    if (m_backButton)
        m_backButton->ConnectSignal("clicked", this, uiSignalThunk<CPhoneSearchScreen, &CPhoneSearchScreen::OnBack>,
                                    nullptr);
    int32_t okW = 0, okH = 0, w = 0, h = 0;
    GetImageSize(theMenuImages, kSearchPicture, &okW, &okH);
    GetImageSize(theMenuImages, kKeyPictures[0], &w, &h);
    const int32_t top = m_titleHeight + 10;
    const int32_t boxW = m_w - okW - 25;
    m_box = new (std::nothrow) CTextBox(this, 10, top, boxW, okH, nullptr, 0);
    if (m_box) {
        m_box->SetFont("VL_GOTHIC_B", 20, 20);
        m_box->imageSet = theMenuImages;
        m_box->imageMode = UI_PICTURE_THREE_SLICE;
        m_box->image = kBoxFrame;
        m_box->alignment = UI_ALIGN_LEFT;
        m_box->Show();
    }
    m_search = new (std::nothrow) CImageButton(this, 10 + boxW + 5, top, okW, okH, theMenuImages, UI_BACKGROUND_SINGLE, 1);
    if (m_search) {
        m_search->SetImages(kSearchPicture, kSearchPicture + 1, kSearchPicture, kSearchPicture);
        m_search->ConnectSignal("clicked", this, uiSignalThunk<CPhoneSearchScreen, &CPhoneSearchScreen::OnSearch>,
                                nullptr);
        m_search->Show();
        AddFocusChild(m_search);
    }
    // The columns are centred as a block. At a width of 240 with keys 50 wide the gap is 15, the
    // columns start at 30, 95 and 160, and 30 is left on the right.
    const int32_t g = (m_w - 3 * (w + 10)) / 4;
    const int32_t row0 = top + okH + 20;
    for (int32_t k = 0; k < CYC_PHONE_KEYS; ++k) {
        const int32_t col = k % 3, row = k / 3;
        const int32_t x = (col + 1) * g + col * w + 15;
        auto* key = new (std::nothrow)
            CImageButton(this, x, row0 + row * (g + h), w, h, theMenuImages, UI_BACKGROUND_SINGLE, 1);
        m_keys[k] = key;
        if (!key) continue;
        key->SetImages(kKeyPictures[k], kKeyPictures[k] + 1, kKeyPictures[k], kKeyPictures[k]);
        key->ConnectSignal("clicked", this, OnKeyClicked, reinterpret_cast<void*>(static_cast<intptr_t>(k)));
        key->Show();
        AddFocusChild(key);
    }
    ShowBusy(0, -1, -1);
}

void CPhoneSearchScreen::OnKeyClicked(void* screen, const char*, int32_t, void* key) {
    static_cast<CPhoneSearchScreen*>(screen)->OnKey(static_cast<int32_t>(reinterpret_cast<intptr_t>(key)));
}

void CPhoneSearchScreen::UpdateBox() {
    if (m_box) m_box->SetText(m_number, m_length);
}

void CPhoneSearchScreen::OnKey(int32_t key) {
    if (key < 0 || key >= CYC_PHONE_KEYS) return;
    if (key == kKeyClear) {
        // The old digits stay in the buffer; the length and the terminator written below are what
        // cut them off.
        m_length = 0;
    } else if (key == kKeyDelete) {
        if (m_length > 0) --m_length;
    } else if (m_length < CYC_PHONE_MAX_DIGITS) {
        m_number[m_length++] = kKeyDigits[key];
    }
    // The terminator goes behind the last digit, so m_number needs room for CYC_PHONE_MAX_DIGITS +
    // 1 units.
    m_number[m_length] = 0;
    UpdateBox();
}

void CPhoneSearchScreen::ShowNotice(int32_t picture) {
    // The screen is hidden, not destroyed, so the number typed so far is kept while the notice is
    // up.
    Hide();
    cycShowMessage(theCommonImages, picture, CYC_NOTICE_SECONDS, 1, UI_MSG_DESTROY, this, cycShowParentOnChildClose,
                   nullptr);
}

void CPhoneSearchScreen::OnSearch() {
    if (m_length == 0) {
        ShowNotice(CYC_PIC_NO_NUMBER);
        return;
    }
    char16_t phone[MAP_PHONE_MAX_LENGTH + 1] = {};
    uint8_t phoneLength = 0;
    // Any result other than 0 is shown as "not found", whatever its cause.
    if (m_provider->SearchPhone(m_number, m_length, phone, &phoneLength) != 0) {
        ShowNotice(CYC_PIC_NOT_FOUND);
        return;
    }
    // The length is capped before the loop below uses it, which keeps the reads inside `phone`.
    if (phoneLength > MAP_PHONE_MAX_LENGTH) phoneLength = MAP_PHONE_MAX_LENGTH;
    // Only the whole number matches: a number typed that begins a longer
    // listed one has fewer digits than it.
    int32_t digits = 0;
    for (int32_t i = 0; i < phoneLength; ++i)
        if (phone[i] >= u'0' && phone[i] <= u'9') ++digits;
    // Only digits are compared, as the listed number may hold other characters. "12-345" has five
    // digits: typing 123 finds three against five and is refused, typing 12345 passes.
    if (digits != m_length) {
        ShowNotice(CYC_PIC_NOT_FOUND);
        return;
    }
    cycOpenPointDetail(this, m_provider, CYC_POINT_PHONE, phone, phoneLength, nullptr, 0);
}

void CPhoneSearchScreen::OnBack() {
    m_provider->ClearSelection();
    Destroy();
}

// ---- Memo list ---------------------------------------------------------------------------

int32_t cycMemoRowText(const char16_t* name, int32_t length, char16_t* out, int32_t capacity) {
    // Joins the first two lines of the name and stops at the second line feed: "ab\ncd\nef" gives
    // "abcd" and returns 4. Null units are dropped, a null name gives 0, and no terminator is
    // written, so the caller must use the returned length.
    int32_t n = 0, feeds = 0;
    for (int32_t i = 0; name && i < length && n < capacity; ++i) {
        if (name[i] == u'\n') {
            if (++feeds == 2) break;
            continue;
        }
        if (name[i] != 0) out[n++] = name[i];
    }
    return n;
}

CMemoListScreen::CMemoListScreen(CWidget* parent) : CDialogScreen(parent, 1, 1, 1, 1, 1) {
    if (m_titleBar) {
        m_titleBar->imageSet = theMenuImages;
        m_titleBar->imageIndex = kMemoTitle;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, this);
    const int32_t top = m_titleHeight;
    m_list = new (std::nothrow) CPagedList(this, 10, top, m_w - 10, m_h - top, kMemoRows, theMenuImages, 1, 1);
    if (!m_list) return;
    m_list->SetFont("VL_GOTHIC_B", 14, 14);
    // One pixel per row is left over: with 280 pixels for the list a row is 34 high, and eight
    // rows take 272.
    m_list->rowHeight = (m_h - top) / kMemoRows - 1;
    const int32_t count = thePosMemoList ? thePosMemoList->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const PosMemo* memo = thePosMemoList->Get(i);
        char16_t row[CYC_MEMO_NAME_MAX];
        const int32_t n = cycMemoRowText(memo->name, memo->nameLength, row, CYC_MEMO_NAME_MAX);
        // A memo whose text comes out empty still gets a row; skipping it would shift the later
        // rows away from their memo indexes.
        m_list->AddItem(new (std::nothrow) CMarkupListItem(row, n));
    }
    m_list->ConnectSignal("item_selected", this, uiSignalThunk<CMemoListScreen, &CMemoListScreen::OnItemSelected>,
                          nullptr);
    m_list->Show();
    AddFocusChild(m_list);
}

void CMemoListScreen::OnItemSelected() {
    if (!m_list || !thePosMemoList) return;
    const PosMemo* memo = thePosMemoList->Get(m_list->GetSelected());
    if (!memo) return;
    char16_t name[CYC_MEMO_NAME_MAX];
    int32_t n = 0;
    // Unlike the row text, this copy keeps the line feeds and all the lines. n never passes i, so
    // the bound on i also protects `name`.
    for (int32_t i = 0; i < memo->nameLength && i < CYC_MEMO_NAME_MAX; ++i)
        if (memo->name[i] != 0) name[n++] = memo->name[i];
    MapPoint point = memo->position;
    auto* detail = new (std::nothrow)
        CPointDetailScreen(nullptr, nullptr, CYC_POINT_MEMO, name, n, &point, 0, memo->kind);
    // Leaving before Hide keeps the list on the screen when the detail screen could not be
    // allocated.
    if (!detail) return;
    Hide();
    detail->Show();
    // The detail screen is its own handler's context, so that OnChildClosed can read memoDeleted
    // from it.
    detail->AddMessageHandler(UI_MSG_DESTROY, this, OnChildClosed, detail);
}

void CMemoListScreen::OnChildClosed(void* screen, const UiEvent&, void* detail) {
    auto* self = static_cast<CMemoListScreen*>(screen);
    // When the whole stack is closing, this screen must not show itself again.
    if (theScreenStack.closingAll) return;
    if (static_cast<CPointDetailScreen*>(detail)->memoDeleted && thePosMemoList && self->m_list) {
        // Read once and used for both lists, so that they lose the same entry.
        const int32_t row = self->m_list->GetSelected();
        thePosMemoList->Remove(row);
        thePosMemoList->Save();
        // The item is fetched before RemoveAt, since afterwards the row number no longer names it.
        // It is deleted only if the list really let go of it; otherwise the list would keep a
        // dangling pointer.
        CListItem* item = self->m_list->ItemAt(row);
        if (self->m_list->RemoveAt(row) >= 0) delete item;
        // With the last memo gone the screen closes instead of showing an empty list, and the
        // return keeps Show from running after Destroy.
        if (thePosMemoList->Count() == 0) {
            self->Destroy();
            return;
        }
    }
    self->Show();
}
