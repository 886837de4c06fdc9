/*
 * Makes the pixel memory that views draw into and passes it to the window or to a PNG file. Init
 * allocates one zeroed RGB565 buffer, describes it in a device context, creates the font manager
 * and image archive, then attaches the surface to the pixels with Set. Present and SavePng read
 * that same buffer. Release undoes this for the destructor and for a repeated Init.
 */
#include "common/ui/draw/canvas.h"

#include <algorithm>
#include <cmath>

#include "common/ui/draw/font_manager.h"
#include "common/ui/draw/image_archive.h"
#include "host/host_png.h"
#include "host/host_settings.h"
#include "host/host_window.h"

CCanvas* theCanvas = nullptr;

namespace {

constexpr int32_t kIconSide = 32;

struct BusyPicture {
    Rgb565 pixels[kIconSide * kIconSide] = {};
    uint8_t mask[kIconSide * kIconSide] = {};
    // Points into this object's own arrays, so a copied object would still refer to the first
    // one's pixels.
    UiIcon icon{pixels, mask, kIconSide, kIconSide};

    // Eight dots on a circle, fading from black to light grey around it, each
    // with a white rim so that it shows on dark and light screens alike.
    BusyPicture() {
        constexpr double kPi = 3.14159265358979323846;
        for (int dot = 0; dot < 8; ++dot) {
            const double a = dot * kPi / 4;
            // Pixels 0 to 31 have their middle at 15.5. Dot 0 is at the top (15.5, 4.5) and dot 2
            // at the right (26.5, 15.5), so the ring runs clockwise.
            const double cx = 15.5 + 11 * std::sin(a), cy = 15.5 - 11 * std::cos(a);
            const int grey = 24 * dot;  // 8-bit level
            const Rgb565 ink = uiPackRgb565(grey, grey, grey);
            for (int y = 0; y < kIconSide; ++y)
                for (int x = 0; x < kIconSide; ++x) {
                    const double d = std::hypot(x - cx, y - cy);
                    const int i = y * kIconSide + x;
                    if (d <= 3.2) {
                        pixels[i] = ink;
                        mask[i] = 1;
                    } else if (d <= 4.3 && !mask[i]) {
                        pixels[i] = 0xFFFF;
                        mask[i] = 1;
                    }
                }
        }
    }
};

}  // namespace

const UiIcon* uiBusyIcon() {
    static const BusyPicture picture;
    return &picture.icon;
}

void uiDisplaySize(int32_t* width, int32_t* height) {
    long long w = hostSettingInt("DISPLAY_WIDTH", 240), h = hostSettingInt("DISPLAY_HEIGHT", 400);
    // Tested before narrowing to 32 bits. A bad value takes the default and is not clamped: a
    // width of 5000 gives 240, not 4096.
    if (w < 1 || w > 4096) w = 240;
    if (h < 1 || h > 4096) h = 400;
    if (width) *width = static_cast<int32_t>(w);
    if (height) *height = static_cast<int32_t>(h);
}

CCanvas::CCanvas() = default;

CCanvas::~CCanvas() { Release(); }

int32_t CCanvas::Init(const char* archivePath, HostWindow* window, const UiIcon* busyIcon) {
    Release();
    m_window = window;
    m_busyIcon = busyIcon;
    int32_t width = 0, height = 0;
    if (window) {
        width = hostWindowWidth(window);
        height = hostWindowHeight(window);
    } else {
        uiDisplaySize(&width, &height);
    }
    // Rows of exactly width pixels, top row first, as the window shows them.
    m_buffer = std::make_unique<Rgb565[]>(static_cast<size_t>(width) * height);
    m_bits = m_buffer.get();
    m_deviceContext = UiDeviceContext{m_bits, width, height, width * 2};
    m_fontManager = new CFontManager;
    theFontManager = m_fontManager;
    m_imageArchive = new CImageArchive(archivePath);
    SetRotated(0);
    Set(&m_deviceContext, m_bits, width, height, width * 2, 0, 0);
    return 1;
}

void CCanvas::Release() {
    // Another canvas may have published its own manager since; that one must stay.
    if (theFontManager == m_fontManager) theFontManager = nullptr;
    delete m_fontManager;
    m_fontManager = nullptr;
    delete m_imageArchive;  // clears theImageArchive when it is this one
    m_imageArchive = nullptr;
    // Detaches the surface before the buffer is freed, so it keeps no pointer to dead pixels.
    Set(nullptr, nullptr, 0, 0, 0, 0, 0);
    m_deviceContext = UiDeviceContext{};
    m_buffer.reset();
    m_bits = nullptr;
    m_window = nullptr;
    m_busyIcon = nullptr;
}

void CCanvas::Present(int32_t drawBusy, int32_t x, int32_t y) {
    if (!m_window || !m_bits) return;
    HostOverlay overlay{};
    const bool withIcon = drawBusy && m_busyIcon && m_busyIcon->pixels;
    if (withIcon)
        overlay = HostOverlay{m_busyIcon->pixels, m_busyIcon->mask, m_busyIcon->width, m_busyIcon->height, x, y};
    // The icon travels beside the frame and is not written into the buffer, so SavePng does not
    // show it.
    hostWindowPresent(m_window, m_bits, Stride() * 2, withIcon ? &overlay : nullptr);
}

bool CCanvas::SavePng(const std::string& hostPath) const {
    return m_bits && hostWritePngRgb565(hostPath, m_bits, Width(), Height(), Stride());
}
