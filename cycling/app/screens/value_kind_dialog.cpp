/*
 * Offers five value kinds as picture buttons and writes the chosen one into a single byte of the
 * caller's settings. A button passes its index to OnChoice, where two lookups give the kind and
 * the byte position, and the dialog then destroys itself. The settings are reached through the
 * caller's own pointer, so that memory must stay valid while the dialog lives. The title bar's
 * close button sets `cancelled` and writes nothing.
 */
#include "cycling/app/screens/value_kind_dialog.h"

#include <new>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/screens/map_screen.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/values/trip_values.h"

namespace {

// Pictures of theSmallMenuImages, each followed by its pressed picture.
constexpr int32_t kChoiceImages[CYC_KIND_CHOICES] = {27, 0, 31, 2, 6};
// Entry i belongs to picture i of kChoiceImages, so the two tables have to be reordered together.
constexpr int32_t kChoiceKinds[CYC_KIND_CHOICES] = {CYC_VALUE_SPEED, CYC_VALUE_HEADING,
                                                     CYC_VALUE_DESTINATION_BEARING, CYC_VALUE_DATE,
                                                     CYC_VALUE_CLOCK};
constexpr int32_t kTitleImage = 42;
constexpr int32_t kBusyImage = 39;
constexpr int32_t kMapKindsAt = 1;   // the first panel's kind
constexpr int32_t kDataKindsAt = 4;  // the first data-screen cell's kind
constexpr int32_t kConfigBytes = 16;

}  // namespace

int32_t cycValueKindChoice(int32_t choice) {
    return choice >= 0 && choice < CYC_KIND_CHOICES ? kChoiceKinds[choice] : -1;
}

// Map panels 0 and 1 use bytes 1 and 2, the wide panel byte 1 again, and data cell 3 uses byte 7.
// An unknown target keeps the -1.
int32_t cycValueKindByte(int32_t target, int32_t index) {
    int32_t byte = -1;
    if (target == CYC_KIND_TARGET_MAP_PANEL)
        // The wide panel shows the first kind.
        byte = index == 2 ? kMapKindsAt : kMapKindsAt + index;
    else if (target == CYC_KIND_TARGET_DATA_CELL)
        byte = kDataKindsAt + index;
    // Data cell 11 still gets byte 15, the last one; cell 12 would be byte 16 and gives -1.
    return byte >= 0 && byte < kConfigBytes ? byte : -1;
}

CValueKindDialog::CValueKindDialog(CWidget* parent, int32_t mode, int32_t index, uint8_t* target)
    : CScreen(parent, 1, 1, 0, 1, 1), mode(mode), index(index), target(target) {
    SetBusyImage(theCommonImages, kBusyImage, 0);
    ShowBusy(1, -1, -1);
    LayOut();
    if (m_titleBar) {
        m_titleBar->imageSet = theSmallMenuImages;
        m_titleBar->imageIndex = kTitleImage;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    ShowBusy(0, 0, 0);
}

void CValueKindDialog::LayOut() {
    int32_t w = 0, h = 0;
    GetImageSize(theSmallMenuImages, kChoiceImages[0], &w, &h);
    int32_t y = m_y + m_titleHeight + 20;
    // y advances in the loop header, so a button that could not be allocated leaves its row empty
    // and the later ones keep their places. The first picture's height sets the pitch for all
    // rows.
    for (int32_t i = 0; i < CYC_KIND_CHOICES; ++i, y += h + 20) {
        auto* button =
            new (std::nothrow) CImageButton(this, m_x + 10, y, m_w - 20, h, theSmallMenuImages, UI_BACKGROUND_SINGLE, 1);
        m_choices[i] = button;
        if (!button) continue;
        const int32_t p = kChoiceImages[i];
        button->SetImages(p, p + 1, p, p);
        button->ConnectSignal("clicked", this, OnChoiceClicked, reinterpret_cast<void*>(intptr_t{i}));
        button->Show();
        AddFocusChild(button);
    }
    int32_t cw = 0, ch = 0;
    GetImageSize(theMenuImages, UI_MENU_HOME_IMAGE, &cw, &ch);
    // The close button is a child of the title bar if there is one, else of the dialog. Its signal
    // goes to the dialog in both cases.
    CWidget* holder = m_titleBar ? static_cast<CWidget*>(m_titleBar) : this;
    m_close = new (std::nothrow) CImageButton(holder, m_w - cw - 5, (CYC_STATUS_BAR_HEIGHT - ch) / 2, cw, ch,
                                              theMenuImages, UI_BACKGROUND_SINGLE, 1);
    if (m_close) {
        m_close->SetImages(UI_MENU_HOME_IMAGE, UI_MENU_HOME_PRESSED_IMAGE, UI_MENU_HOME_IMAGE, UI_MENU_HOME_IMAGE);
        m_close->noBackgroundFill = 1;
        m_close->ConnectSignal("clicked", this, OnCloseClicked, nullptr);
        m_close->Show();
        AddFocusChild(m_close);
    }
}

void CValueKindDialog::OnChoice(int32_t choice) {
    const int32_t kind = cycValueKindChoice(choice);
    const int32_t byte = cycValueKindByte(mode, index);
    // Both lookups can give -1, which would otherwise be stored as 255 or written in front of the
    // settings. The dialog closes even when nothing was stored.
    if (kind >= 0 && byte >= 0 && target) target[byte] = static_cast<uint8_t>(kind);
    Destroy();
}

void CValueKindDialog::OnClose() {
    // Set before Destroy, so that the caller's destroy handler already reads 1.
    cancelled = 1;
    Destroy();
}

void CValueKindDialog::OnChoiceClicked(void* dialog, const char*, int32_t, void* context) {
    static_cast<CValueKindDialog*>(dialog)->OnChoice(static_cast<int32_t>(reinterpret_cast<intptr_t>(context)));
}

void CValueKindDialog::OnCloseClicked(void* dialog, const char*, int32_t, void*) {
    static_cast<CValueKindDialog*>(dialog)->OnClose();
}
