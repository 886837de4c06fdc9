/*
 * Shows a picture in a framed box over the screen behind and closes the box on a time-out, a
 * button or external power. The constructor fixes the box height first, because the buttons are
 * placed from it and Paint later uses the same height for the frame and picture. Timers and
 * buttons end in Destroy, and the opener learns the outcome from a UI_MSG_DESTROY handler that
 * reads the result. The frame drawing needs only a widget, so other screens can use it for boxes
 * of their own.
 */
#include "cycling/app/screens/message_box.h"

#include <new>

#include "common/platform/dev_wrappers.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/ui_program_hooks.h"

namespace {

constexpr int32_t kBoxMargin = 9;        // between the display's sides and the box
constexpr int32_t kPictureGap = 2;       // between the frame and the message picture
constexpr int32_t kButtonRowGap = 8;     // added to the box for its button row
constexpr int32_t kButtonBottom = 12;    // between the buttons and the box's bottom
constexpr int32_t kButtonSide = 22;      // two buttons: from the display's sides
constexpr int32_t kPowerCheckMs = 1000;

// GetImageSize takes null for the dimension that is not wanted, so this and pictureHeight can be
// used inside expressions.
int32_t pictureWidth(CWidget* widget, ImageSetHandle set, int32_t image) {
    int32_t w = 0;
    widget->GetImageSize(set, image, &w, nullptr);
    return w;
}
int32_t pictureHeight(CWidget* widget, ImageSetHandle set, int32_t image) {
    int32_t h = 0;
    widget->GetImageSize(set, image, nullptr, &h);
    return h;
}

}  // namespace

// x0, y0 is the outer top left corner, and width and height include the frame. Corners are drawn
// once at their own size; the edge pictures are repeated one pixel apart in the space between
// them.
void cycDrawBoxFrame(CWidget* widget, int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t interiorAlpha) {
    const ImageSetHandle set = theMenuImages;
    int32_t cornerW = 0, cornerH = 0;
    widget->GetImageSize(set, CYC_PIC_BOX_TOP_LEFT, &cornerW, &cornerH);
    const int32_t topRightW = pictureWidth(widget, set, CYC_PIC_BOX_TOP_RIGHT);
    const int32_t edgeW = pictureWidth(widget, set, CYC_PIC_BOX_LEFT);
    const int32_t bottomLeftW = pictureWidth(widget, set, CYC_PIC_BOX_BOTTOM_LEFT);
    const int32_t bottomLeftH = pictureHeight(widget, set, CYC_PIC_BOX_BOTTOM_LEFT);
    const int32_t bottomRightW = pictureWidth(widget, set, CYC_PIC_BOX_BOTTOM_RIGHT);
    const int32_t bottomRightH = pictureHeight(widget, set, CYC_PIC_BOX_BOTTOM_RIGHT);

    widget->DrawImage(x0, y0, set, CYC_PIC_BOX_TOP_LEFT);
    for (int32_t c = cornerW; c < width - cornerW; ++c) widget->DrawImageBlended(x0 + c, y0, set, CYC_PIC_BOX_TOP);
    widget->DrawImage(x0 + width - topRightW, y0, set, CYC_PIC_BOX_TOP_RIGHT);

    widget->SetColor(CYC_BOX_COLOUR);
    // The fill starts below the top corners but runs to the very bottom of the box, so the bottom
    // edge and corners must be drawn after it. A 222 by 122 box with corners 10 high and side
    // edges 4 wide gets a fill of 214 by 112.
    widget->BlendRect(x0 + edgeW, y0 + cornerH, width - 2 * edgeW, height - cornerH, interiorAlpha, 100);
    for (int32_t r = cornerH; r < height - bottomLeftH; ++r) {
        widget->DrawImageBlended(x0, y0 + r, set, CYC_PIC_BOX_LEFT);
        widget->DrawImageBlended(x0 + width - edgeW, y0 + r, set, CYC_PIC_BOX_RIGHT);
    }

    // Each bottom picture is placed upwards from here by its own height, so edge and corners end
    // on the same row even when their heights differ.
    const int32_t bottom = y0 + height;
    widget->DrawImage(x0, bottom - bottomLeftH, set, CYC_PIC_BOX_BOTTOM_LEFT);
    const int32_t bottomEdgeH = pictureHeight(widget, set, CYC_PIC_BOX_BOTTOM);
    for (int32_t c = bottomLeftW; c < width - bottomRightW; ++c)
        widget->DrawImageBlended(x0 + c, bottom - bottomEdgeH, set, CYC_PIC_BOX_BOTTOM);
    widget->DrawImage(x0 + width - bottomRightW, bottom - bottomRightH, set, CYC_PIC_BOX_BOTTOM_RIGHT);
}

// Layout runs here, so the buttons and the time-out already exist when the opener calls Show.
CMessageBox::CMessageBox(ImageSetHandle imageSet, int32_t image, int32_t buttons, int32_t timeoutSeconds, int32_t dim)
    : CScreen(nullptr, 0, 0, 0, 1, 1), m_dim(dim) {
    Layout(imageSet, image, buttons, timeoutSeconds);
}

// The buttons hold handlers that point at this box. Taking them off keeps a button that goes later
// from writing into a deleted box; a button that went earlier has already been set to null by
// OnButtonGone.
CMessageBox::~CMessageBox() {
    if (m_leftButton) m_leftButton->RemoveMessageHandler(UI_MSG_DESTROY, this, OnButtonGone, m_leftButton);
    if (m_rightButton) m_rightButton->RemoveMessageHandler(UI_MSG_DESTROY, this, OnButtonGone, m_rightButton);
}

void CMessageBox::Layout(ImageSetHandle imageSet, int32_t image, int32_t buttons, int32_t timeoutSeconds) {
    m_buttons = buttons;
    result = 0;
    m_dimPending = 1;
    m_imageSet = imageSet;
    m_image = image;
    if (timeoutSeconds > 0) {
        // The box itself is the target, so the first tick destroys it. OnClose must name the same
        // handler, target and context to take it off again.
        AddMessageHandler(UI_MSG_TICK, this, cycCloseScreen, nullptr);
        m_timeoutTimer = StartTimer(UI_MSG_TICK, timeoutSeconds * 1000);
    }
    const int32_t buttonH = pictureHeight(this, theMenuImages, CYC_PIC_BUTTON_LEFT);
    // With a picture 60 high, corners 10 high and buttons 30 high, the box is 60 + 2 * 12 = 84, or
    // 84 + 30 + 8 = 122 with buttons.
    m_boxHeight = pictureHeight(this, imageSet, image) + 2 * (pictureHeight(this, theMenuImages, CYC_PIC_BOX_TOP_LEFT) + 2);
    if (buttons != CYC_BOX_NO_BUTTON) m_boxHeight += buttonH + kButtonRowGap;
    if (buttons == CYC_BOX_NO_BUTTON) return;

    // BoxTop depends on m_boxHeight, so the height must be final here. On a display 400 high, the
    // 122 box starts at 139 and a 30 high button at 139 + 122 - 30 - 12 = 219.
    const int32_t y = BoxTop() + m_boxHeight - buttonH - kButtonBottom;
    const int32_t leftW = pictureWidth(this, theMenuImages, CYC_PIC_BUTTON_LEFT);
    // Returns null when the allocation fails; the member then stays null and the box works without
    // that button.
    auto makeButton = [&](int32_t x, int32_t w, int32_t h, int32_t normal, int32_t pressed, intptr_t index) {
        auto* button = new (std::nothrow) CImageButton(this, x, y, w, h, theMenuImages, UI_BACKGROUND_SINGLE, 1);
        if (!button) return button;
        button->SetImages(normal, pressed, normal, normal);
        // The index travels as the context pointer and comes back in OnButton, where 1 becomes the
        // result.
        button->ConnectSignal("clicked", this, OnButton, reinterpret_cast<void*>(index));
        button->AddMessageHandler(UI_MSG_DESTROY, this, OnButtonGone, button);
        AddFocusChild(button);
        button->Show();
        return button;
    };
    if (buttons == CYC_BOX_TWO_BUTTONS) {
        m_leftButton = makeButton(kButtonSide, leftW, buttonH, CYC_PIC_BUTTON_LEFT, CYC_PIC_BUTTON_LEFT_PRESSED, 0);
        const int32_t rightW = pictureWidth(this, theMenuImages, CYC_PIC_BUTTON_RIGHT);
        const int32_t rightH = pictureHeight(this, theMenuImages, CYC_PIC_BUTTON_RIGHT);
        m_rightButton = makeButton(theScreenWidth - rightW - kButtonSide, rightW, rightH, CYC_PIC_BUTTON_RIGHT,
                                   CYC_PIC_BUTTON_RIGHT_PRESSED, 1);
    } else {
        // A single button is centred and kept as the right one with index 1, so pressing it gives
        // the same result as the right button of a pair.
        m_rightButton = makeButton((theScreenWidth - leftW) / 2, leftW, buttonH, CYC_PIC_BUTTON_RIGHT,
                                   CYC_PIC_BUTTON_RIGHT_PRESSED, 1);
    }
}

int32_t CMessageBox::BoxTop() const { return (theScreenHeight - m_boxHeight) / 2; }

// A timer number of 0 or more means running. Resetting it to -1 makes a second call skip the timer
// instead of stopping it twice.
void CMessageBox::OnClose(const UiEvent& event) {
    if (m_timeoutTimer >= 0) {
        StopTimer(m_timeoutTimer);
        m_timeoutTimer = -1;
        RemoveMessageHandler(UI_MSG_TICK, this, cycCloseScreen, nullptr);
    }
    if (m_powerTimer >= 0) {
        StopTimer(m_powerTimer);
        m_powerTimer = -1;
        RemoveMessageHandler(UI_MSG_TICK, this, uiMessageThunk<CMessageBox, &CMessageBox::OnPowerTick>, nullptr);
    }
    CScreen::OnClose(event);
}

void CMessageBox::Paint(const UiEvent&) {
    // Blending adds up: black at 50 of 100 halves the brightness, and a second pass would leave a
    // quarter. The flag therefore lets it happen once, however often the box is repainted.
    if (m_dimPending && m_dim) {
        SetColor(0x0000);
        BlendRect(0, 0, m_w, m_h, 50, 100);
        m_dimPending = 0;
    }
    const int32_t y0 = BoxTop();
    cycDrawBoxFrame(this, kBoxMargin, y0, theScreenWidth - 2 * kBoxMargin, m_boxHeight, 100);
    const int32_t pictureW = pictureWidth(this, m_imageSet, m_image);
    DrawImage((theScreenWidth - pictureW) / 2,
              y0 + pictureHeight(this, theMenuImages, CYC_PIC_BOX_TOP_LEFT) + kPictureGap, m_imageSet, m_image);
}

// The box height stays as laid out for the first picture, so a replacement should have the same
// height. The screen behind is not dimmed again.
void CMessageBox::SetImage(int32_t image) {
    m_image = image;
    Show();
    Invalidate();
}

void CMessageBox::WatchPower() {
    // A second call must not register the tick handler twice, since OnClose takes it off once.
    if (m_powerTimer >= 0) return;
    AddMessageHandler(UI_MSG_TICK, this, uiMessageThunk<CMessageBox, &CMessageBox::OnPowerTick>, nullptr);
    m_powerTimer = StartTimer(UI_MSG_TICK, kPowerCheckMs);
}

void CMessageBox::OnPowerTick(const UiEvent&) {
    if (devPowerStatus() != 0) Destroy();
}

void CMessageBox::OnButton(void* box, const char*, int32_t, void* context) {
    auto* self = static_cast<CMessageBox*>(box);
    // The result must be set before Destroy, because the opener's UI_MSG_DESTROY handler reads it.
    // A close by time-out or power leaves it at 0.
    self->result = reinterpret_cast<intptr_t>(context) == 1 ? 1 : 0;
    self->Destroy();
}

// The context is only compared with the members, so it need not point to a usable button any more.
void CMessageBox::OnButtonGone(void* box, const UiEvent&, void* button) {
    auto* self = static_cast<CMessageBox*>(box);
    if (self->m_leftButton == button) self->m_leftButton = nullptr;
    if (self->m_rightButton == button) self->m_rightButton = nullptr;
}

void cycCloseScreen(void* widget, const UiEvent&, void*) {
    if (widget) static_cast<CWidget*>(widget)->Destroy();
}

void cycCloseScreen(void* widget, const char*, int32_t, void*) {
    if (widget) static_cast<CWidget*>(widget)->Destroy();
}

// The caller does not get the box and must not delete it; the handler is its only link to the
// closing. It runs only if the box could be allocated.
int32_t cycShowMessage(ImageSetHandle imageSet, int32_t image, int32_t timeoutSeconds, int32_t dim, uint32_t code,
                       void* target, UiMessageHandler handler, void* context) {
    auto* box = new (std::nothrow) CMessageBox(imageSet, image, CYC_BOX_NO_BUTTON, timeoutSeconds, dim);
    if (!box) return 0;
    box->Show();
    box->AddMessageHandler(code, target, handler, context);
    return 0;
}
