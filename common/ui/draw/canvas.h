#pragma once
// The display's back buffer: one surface over a top-down RGB565 buffer of
// the main window's size, which is presented on the display after each paint
// cycle. Making it makes the font manager and the image archive, so every
// view drawn into it has fonts and pictures.

#include <cstdint>
#include <memory>
#include <string>

#include "common/ui/draw/device_context.h"
#include "common/ui/draw/surface.h"

struct HostWindow;
class CFontManager;
class CImageArchive;

// A small picture drawn over the frame on the display only; pixels where
// the mask is nonzero are drawn (a null mask draws all).
struct UiIcon {
    const Rgb565* pixels;
    const uint8_t* mask;
    int32_t width;
    int32_t height;
};

// The busy indicator: a ring of dots, 32 x 32.
const UiIcon* uiBusyIcon();

// The display size: TQ_DISPLAY_WIDTH and TQ_DISPLAY_HEIGHT, else 240 x 400.
void uiDisplaySize(int32_t* width, int32_t* height);

class CCanvas : public CSurface {
public:
    CCanvas();
    ~CCanvas();

    // A back buffer of the window's size (of the display size without a
    // window), the font manager, and the image archive of the path. The
    // busy icon may be null. Returns 1.
    int32_t Init(const char* archivePath, HostWindow* window, const UiIcon* busyIcon);
    // Copies the whole buffer to the window, then, when asked and there is a
    // busy icon, draws the icon at (x, y) over it on the display. Any thread;
    // nothing without a window.
    void Present(int32_t drawBusy, int32_t x, int32_t y);
    // The back buffer as a PNG file (host path); false on failure.
    bool SavePng(const std::string& hostPath) const;

    HostWindow* Window() const { return m_window; }

private:
    void Release();

    HostWindow* m_window = nullptr;
    const UiIcon* m_busyIcon = nullptr;
    UiDeviceContext m_deviceContext;
    std::unique_ptr<Rgb565[]> m_buffer;
    Rgb565* m_bits = nullptr;
    CFontManager* m_fontManager = nullptr;
    CImageArchive* m_imageArchive = nullptr;
};

extern CCanvas* theCanvas;
