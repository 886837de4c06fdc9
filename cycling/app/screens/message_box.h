#pragma once
// The cycling program's messages: a picture of the bitmap archive in a
// framed box over the screen behind, dimmed once, with no, one or two
// buttons, closing after a time-out, on a button, on the back key or when
// external power comes (the low-battery warnings). The opener registers a
// handler for UI_MSG_DESTROY on the box and reads `result` there, before the
// box deletes itself.

#include <cstdint>

#include "common/ui/widgets/screen.h"

class CImageButton;

// Pictures of theMenuImages.
enum : int32_t {
    CYC_PIC_BUTTON_LEFT = 527,
    CYC_PIC_BUTTON_LEFT_PRESSED = 528,
    CYC_PIC_BUTTON_RIGHT = 529,
    CYC_PIC_BUTTON_RIGHT_PRESSED = 530,
    CYC_PIC_BOX_TOP_LEFT = 531,
    CYC_PIC_BOX_LEFT = 532,
    CYC_PIC_BOX_BOTTOM_LEFT = 533,
    CYC_PIC_BOX_TOP = 534,
    CYC_PIC_BOX_BOTTOM = 535,
    CYC_PIC_BOX_TOP_RIGHT = 536,
    CYC_PIC_BOX_RIGHT = 537,
    CYC_PIC_BOX_BOTTOM_RIGHT = 538,
};
constexpr Rgb565 CYC_BOX_COLOUR = 0x4208;

// Button modes of a message box.
enum : int32_t {
    CYC_BOX_NO_BUTTON = 0,
    CYC_BOX_ONE_BUTTON = 1,
    CYC_BOX_TWO_BUTTONS = 2,
    CYC_BOX_ONE_BUTTON_ALT = 3,  // drawn as one button
};

// The framed box of the message box and the status popup: corners and
// blended edges of theMenuImages around an interior of CYC_BOX_COLOUR
// blended at interiorAlpha of 100.
void cycDrawBoxFrame(CWidget* widget, int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t interiorAlpha);

class CMessageBox : public CScreen {
public:
    // Buttons CYC_BOX_...; a time-out of 0 or less never closes the box.
    CMessageBox(ImageSetHandle imageSet, int32_t image, int32_t buttons, int32_t timeoutSeconds, int32_t dim);
    ~CMessageBox() override;

    // Stops both timers and takes their handlers off.
    void OnClose(const UiEvent& event) override;
    // Dims the screen behind on the first paint only, then the box.
    void Paint(const UiEvent& event) override;

    // Another picture in the same box, shown again.
    void SetImage(int32_t image);
    // Closes the box at the first one-second tick that finds external power.
    void WatchPower();
    // The buttons' "clicked": context 1 the right (or only) button, 0 the left.
    static void OnButton(void* box, const char* name, int32_t argument, void* context);

    int32_t BoxHeight() const { return m_boxHeight; }
    int32_t Image() const { return m_image; }
    int32_t BoxTop() const;
    CImageButton* LeftButton() const { return m_leftButton; }
    CImageButton* RightButton() const { return m_rightButton; }
    int32_t TimeoutTimer() const { return m_timeoutTimer; }
    int32_t PowerTimer() const { return m_powerTimer; }

    // 1 when the right-hand (or only) button closed the box, else 0.
    int32_t result = 0;

private:
    void Layout(ImageSetHandle imageSet, int32_t image, int32_t buttons, int32_t timeoutSeconds);
    void OnPowerTick(const UiEvent& event);
    static void OnButtonGone(void* box, const UiEvent& event, void* button);

    int32_t m_timeoutTimer = -1;
    int32_t m_boxHeight = 0;
    int32_t m_buttons = CYC_BOX_NO_BUTTON;
    int32_t m_dimPending = 1;
    ImageSetHandle m_imageSet = -1;
    int32_t m_image = -1;
    int32_t m_dim = 1;
    int32_t m_powerTimer = -1;
    CImageButton* m_leftButton = nullptr;
    CImageButton* m_rightButton = nullptr;
};

// Destroys the widget it is registered for: the time-out (as a message
// handler) and the back and close buttons (as a "clicked" handler) of every
// cycling screen. The target is the widget to close.
void cycCloseScreen(void* widget, const UiEvent& event, void* context);
void cycCloseScreen(void* widget, const char* name, int32_t argument, void* context);

// A box without buttons that closes after the time-out; (code, target,
// handler, context) is registered on it (callers pass UI_MSG_DESTROY).
// Returns 0.
int32_t cycShowMessage(ImageSetHandle imageSet, int32_t image, int32_t timeoutSeconds, int32_t dim, uint32_t code,
                       void* target, UiMessageHandler handler, void* context);
