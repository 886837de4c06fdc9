/*
 * Lays out a text and one or two buttons from the frame picture's rectangle and turns a button
 * release or a time-out into a result that closes the box. A release only stores the result and
 * asks for a repaint, and Paint then destroys the box; the time-out destroys it directly. A
 * timerSlot of 0 or more means the time-out may still answer. golfOpenBoxOver ties box and opener
 * with one heap link, which the destroy events of both reach and the box's own frees.
 */
#include "golf/app/widgets/golf_message_box.h"

#include <algorithm>
#include <cstring>

#include "common/platform/platform.h"
#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "golf/app/golf_globals.h"
#include "golf/app/widgets/golf_text_box.h"

namespace {
constexpr Rgb565 kWhite = 0xFFFF;
constexpr int32_t kCaptionRaise = 5;
constexpr int32_t kPressedCaptionShift = 2;
// Off every button: a pen that leaves the box releases without a click,
// whatever window the leave event's coordinates belong to.
constexpr int32_t kOutside = -1;
}  // namespace

template <class Base>
CGolfBox<Base>::~CGolfBox() {
    StopTimeout();
    // The handler is tied to this box, so it must go before the object does.
    this->RemoveMessageHandler(GOLF_MSG_TIMEOUT, this, uiMessageThunk<CGolfBox, &CGolfBox::OnTimeout>, nullptr);
    delete firstButton;
    delete secondButton;
    firstButton = secondButton = nullptr;
}

template <class Base>
void CGolfBox<Base>::StopTimeout() {
    if (timerSlot < 0) return;
    this->StopTimer(timerSlot);
    timerSlot = -1;
}

template <class Base>
void CGolfBox<Base>::GetFrameRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    int32_t fw = 0, fh = 0;
    // The style picks the picture and so its size. A 200 x 160 frame in a 240 x 304 window lands
    // at x = 20 and y = 72 - 16 = 56.
    this->GetImageSize(theMenu4444Images, GOLF_PIC_BOX_FRAME + style, &fw, &fh);
    *x = (this->GetWidth() - fw) / 2;
    *y = (this->GetHeight() - fh) / 2 - GOLF_BOX_RAISE;
    *w = fw;
    *h = fh;
}

template <class Base>
CGolfButton* CGolfBox<Base>::MakeButton(int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set,
                                        int32_t normal, int32_t pressed, const char* caption) {
    auto* button = new CGolfButton(this, x, y, w, h);
    button->imageSet = set;
    button->normalImage = normal;
    button->pressedImage = pressed;
    // Picture buttons pass null and keep the button's default mode and offsets; the captioned ones
    // share one picture and differ by their text.
    if (caption) {
        button->mode = GOLF_BUTTON_PICTURE_DARK;
        button->SetCaptionA(caption);
        button->captionOffsetY = -kCaptionRaise;
        button->pressedCaptionOffsetX = kPressedCaptionShift;
        button->pressedCaptionOffsetY = kPressedCaptionShift;
    }
    button->Show();
    return button;
}

template <class Base>
void CGolfBox<Base>::Build(const char16_t* text, int32_t length, int32_t boxMode, int32_t boxStyle,
                           int32_t timeoutMs, int32_t alignment, int32_t offsetX, int32_t offsetY, int32_t gap) {
    result = -1;
    timerSlot = -1;
    mode = boxMode >= GOLF_BOX_OK && boxMode <= GOLF_BOX_QUESTION ? boxMode : GOLF_BOX_OK;
    style = boxStyle == 1 ? 1 : 0;

    int32_t fx = 0, fy = 0, fw = 0, fh = 0;
    // Needs style already set, because GetFrameRect chooses the frame picture by it.
    GetFrameRect(&fx, &fy, &fw, &fh);
    int32_t bw = 0, bh = 0;
    this->GetImageSize(theMenu4444Images, GOLF_PIC_BOX_BUTTON, &bw, &bh);
    const int32_t bx = fx + (fw - bw) / 2;
    const bool twoButtons = mode == GOLF_BOX_YES_NO || mode == GOLF_BOX_QUESTION;
    // Leaves a gap between text and buttons. With fh 160, bh 30 and gap 8 the text is 76 high, the
    // buttons start at 84 and 122, and 8 remain below. A single button starts three fifths down,
    // at 96, under a text 63 high.
    const int32_t textHeight = twoButtons ? fh - 2 * bh - 3 * gap : fh - (3 * fh) / 5 - 1;

    // The clamp keeps the height from going negative when buttons and gaps outgrow the frame.
    auto* textBox = new CGolfTextBox(this, fx, fy, fw, std::max(textHeight, 0), text, length);
    textBox->textColour = kWhite;
    textBox->backgroundColour = kWhite;
    textBox->highlightColour = kWhite;
    textBox->transparent = 1;
    textBox->alignment = alignment;
    textBox->offsetX = offsetX;
    textBox->offsetY = offsetY;
    textBox->Show();

    const int32_t singleY = fy + (3 * fh) / 5;
    const int32_t upperY = fy + fh - 2 * bh - 2 * gap;
    const int32_t lowerY = fy + fh - bh - gap;
    const ImageSetHandle dark = theMenu4444Images, plain = theMenu565Images;
    switch (mode) {
        case GOLF_BOX_CANCEL:
            firstButton = MakeButton(bx, singleY, bw, bh, dark, GOLF_PIC_BOX_BUTTON, GOLF_PIC_BOX_BUTTON_PRESSED,
                                     "CANCEL");
            break;
        case GOLF_BOX_YES_NO:
            firstButton =
                MakeButton(bx, upperY, bw, bh, dark, GOLF_PIC_BOX_BUTTON, GOLF_PIC_BOX_BUTTON_PRESSED, "YES");
            secondButton =
                MakeButton(bx, lowerY, bw, bh, dark, GOLF_PIC_BOX_BUTTON, GOLF_PIC_BOX_BUTTON_PRESSED, "NO");
            break;
        case GOLF_BOX_QUESTION:
            firstButton = MakeButton(bx, upperY, bw, bh, plain, GOLF_PIC_BOX_YES, GOLF_PIC_BOX_YES + 1, nullptr);
            secondButton = MakeButton(bx, lowerY, bw, bh, plain, GOLF_PIC_BOX_NO, GOLF_PIC_BOX_NO + 1, nullptr);
            break;
        default:
            // Only mode 0 gets here, as mode was limited above. Picture 86 is taken from the
            // MENU565 set, so it is not the frame numbered 86 in MENU4444.
            firstButton = MakeButton(bx, singleY, bw, bh, plain, GOLF_PIC_BOX_OK, GOLF_PIC_BOX_OK + 1, nullptr);
            break;
    }

    if (timeoutMs > 0) {
        // Registered before the timer starts, so that no tick can come without a handler.
        this->AddMessageHandler(GOLF_MSG_TIMEOUT, this, uiMessageThunk<CGolfBox, &CGolfBox::OnTimeout>, nullptr);
        timerSlot = this->StartTimer(GOLF_MSG_TIMEOUT, timeoutMs);
    }
}

template <class Base>
void CGolfBox<Base>::BuildA(const char* text, int32_t boxMode, int32_t boxStyle, int32_t timeoutMs,
                            int32_t alignment, int32_t offsetX, int32_t offsetY, int32_t gap) {
    char16_t units[GOLF_BOX_TEXT_UNITS] = {};
    // A null text becomes an empty one: length 0 over the zero-filled buffer.
    const int32_t length =
        text ? platUtf8ToUtf16(text, static_cast<int>(std::strlen(text)), units, GOLF_BOX_TEXT_UNITS) : 0;
    Build(units, length, boxMode, boxStyle, timeoutMs, alignment, offsetX, offsetY, gap);
}

template <class Base>
void CGolfBox<Base>::Paint(const UiEvent&) {
    int32_t fx = 0, fy = 0, fw = 0, fh = 0;
    GetFrameRect(&fx, &fy, &fw, &fh);
    this->DrawImage(fx, fy, theMenu4444Images, GOLF_PIC_BOX_FRAME + style);
    for (CGolfButton* button : {firstButton, secondButton})
        if (button && button->visible) button->Draw();
    // Reached with an answer after OnPenUp has invalidated the box; while result is -1 a paint
    // only draws.
    if (result == 0 || result == 1) this->Destroy();
}

template <class Base>
void CGolfBox<Base>::OnPenDown(const UiEvent& event) {
    for (CGolfButton* button : {firstButton, secondButton}) {
        if (!button || !button->visible) continue;
        if (button->HitTest(1, event.p3, event.p4)) golfKeyClickIfEnabled();
        this->Invalidate();
    }
}

template <class Base>
void CGolfBox<Base>::OnPenUp(const UiEvent& event) {
    CGolfButton* const buttons[2] = {firstButton, secondButton};
    for (int32_t i = 0; i < 2; ++i) {
        CGolfButton* button = buttons[i];
        if (!button || !button->visible) continue;
        button->HitTest(0, event.p3, event.p4);
        if (!button->clicked) continue;
        // YES gives 1 and NO gives 0; a single button can only give 1.
        result = i == 0 ? 1 : 0;
        // The box stays until its next paint, and a timer still running could fire before that and
        // turn a 0 into 1.
        StopTimeout();
    }
    this->Invalidate();
}

template <class Base>
void CGolfBox<Base>::OnPenLeave(const UiEvent&) {
    for (CGolfButton* button : {firstButton, secondButton}) {
        // Only a held button is let go. The result does not change and a running time-out goes on.
        if (!button || !button->visible || !button->pressed) continue;
        button->HitTest(0, kOutside, kOutside);
        this->Invalidate();
    }
}

template <class Base>
void CGolfBox<Base>::OnTimeout(const UiEvent&) {
    // A tick queued before a button answered must not overturn the answer.
    if (timerSlot < 0) return;
    StopTimeout();
    // Counts as the first button: YES in a yes/no box, but CANCEL in a cancel box.
    result = 1;
    this->Destroy();
}

template <class Base>
void CGolfBox<Base>::OnKeyUp(const UiEvent& event) {
    if (event.p2 == UI_KEY_R && (event.p1 & 1) == 0) theTouchLock = 1;
}

// The member bodies are in this .cpp, so each base in use has to be instantiated here; a box over
// another base would not link without its own line.
template class CGolfBox<CGolfScreen>;
template class CGolfBox<CFocusContainer>;

CGolfMessageBox* CGolfMessageBox::ShowById(int32_t textId, int32_t mode, int32_t style, int32_t timeoutMs,
                                           int32_t alignment, int32_t offsetX, int32_t offsetY, int32_t gap) {
    auto* box = new CGolfMessageBox();
    box->BuildA(storeGetGroup3String(textId), mode, style, timeoutMs, alignment, offsetX, offsetY, gap);
    return box;
}

CGolfMessageBox* CGolfMessageBox::ShowText(const char* text, int32_t mode, int32_t style, int32_t alignment,
                                           int32_t offsetX, int32_t offsetY, int32_t gap) {
    auto* box = new CGolfMessageBox();
    box->BuildA(text, mode, style, 0, alignment, offsetX, offsetY, gap);
    return box;
}

// Takes the same rectangle as the CGolfScreen constructor, so the two must change together.
CGolfPopupBox::CGolfPopupBox()
    : CGolfBox<CFocusContainer>(nullptr, 0, GOLF_STATUS_HEIGHT, theScreenWidth,
                                theScreenHeight - GOLF_STATUS_HEIGHT, 1) {}

CGolfPopupBox* CGolfPopupBox::ShowText(const char* text, int32_t mode, int32_t style, int32_t alignment,
                                       int32_t offsetX, int32_t offsetY, int32_t gap) {
    auto* box = new CGolfPopupBox();
    box->BuildA(text, mode, style, 0, alignment, offsetX, offsetY, gap);
    return box;
}

namespace {
// What a box needs to go back to its opener; it lives until the box closes.
struct OpenerLink {
    CWidget* opener;
    // Comes from the Box pointer itself, so onClosed can cast it back to that type; a CWidget
    // pointer made void need not hold the same address.
    void* boxContext;
    UiMessageHandler onClosed;
};

// The opener went first. The link stays allocated because the box's destroy handler still uses it.
void forgetOpener(void* link, const UiEvent&, void*) { static_cast<OpenerLink*>(link)->opener = nullptr; }

void backToOpener(void* target, const UiEvent& event, void*) {
    auto* link = static_cast<OpenerLink*>(target);
    if (CWidget* opener = link->opener) {
        // Must come before the delete below, or the opener's own destroy event would later write
        // to a freed link.
        opener->RemoveMessageHandler(UI_MSG_DESTROY, link, forgetOpener, nullptr);
        // Shown before onClosed runs, so a callback that opens another box over the opener can
        // hide it again.
        opener->Show();
        if (link->onClosed) link->onClosed(opener, event, link->boxContext);
    }
    delete link;
}
}  // namespace

void golfOpenBoxOver(CWidget* opener, CWidget* box, void* boxContext, UiMessageHandler onClosed) {
    if (opener) opener->Hide();
    if (!box) return;
    box->Show();
    // With no opener there is nothing to go back to: no link is made and onClosed is not called.
    if (!opener) return;
    auto* link = new OpenerLink{opener, boxContext, onClosed};
    opener->AddMessageHandler(UI_MSG_DESTROY, link, forgetOpener, nullptr);
    box->AddMessageHandler(UI_MSG_DESTROY, link, backToOpener, nullptr);
}
