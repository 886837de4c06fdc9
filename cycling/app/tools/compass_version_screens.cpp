/*
 * Runs the compass calibration screen and the version screen. Calibration is a small state
 * machine: OnStart resets the compass through a hook and starts a timer, OnTick polls a second
 * hook until it reports success or the limit is passed, and Paint draws the picture of the current
 * state. The same timer message later closes the screen after a success. The version screen
 * collects four lines from the registry, the program's key file, the map globals and the string
 * table on each paint, and breaks them to the display's width.
 */
#include "cycling/app/tools/compass_version_screens.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/platform/dev_wrappers.h"
#include "common/ui/storage/store_keyvalue.h"
#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/tools/tool_globals.h"
#include "cycling/map/archive/map_archive.h"
#include "host/host_registry.h"

namespace {

constexpr int32_t kButtonBottom = 10;
constexpr int32_t kButtonGap = 5;
constexpr int32_t kRunningGap = 20;
// In bytes, so the buffer in cycDeviceDescription holds 32 UTF-16 units.
constexpr uint32_t kDescBytes = 64;
constexpr char kUnknown[] = "Unkown";

void imageSize(CWidget* widget, int32_t image, int32_t* w, int32_t* h) {
    *w = *h = 0;
    // Both sizes are zero beforehand, so a picture that yields no size counts as empty in the
    // layout.
    widget->GetImageSize(theMainMenuImages, image, w, h);
}

void drawCentred(CWidget* widget, int32_t image, int32_t screenW, int32_t screenH) {
    int32_t w = 0, h = 0;
    imageSize(widget, image, &w, &h);
    // A picture 100 wide on a screen 240 wide starts at x 70; one larger than the screen gets a
    // negative offset and is cut evenly on both sides.
    widget->DrawImage((screenW - w) / 2, (screenH - h) / 2, theMainMenuImages, image);
}

}  // namespace

// ---- Compass calibration ---------------------------------------------------------

CCompassCalibScreen::CCompassCalibScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {
    SetBusyImage(theCommonImages, CYC_BUSY_IMAGE, 0);
    ShowBusy(1, 0, 0);
    if (m_titleBar) {
        m_titleBar->imageSet = theMainMenuImages;
        m_titleBar->imageIndex = CYC_COMPASS_TITLE;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    CreateButtons();
    ShowBusy(0, 0, 0);
}

CCompassCalibScreen::~CCompassCalibScreen() {
    ShowBusy(0, 0, 0);
    // Without this a button destroyed after the screen would call OnButtonGone on freed memory.
    // The arguments repeat those of AddMessageHandler, and a button already gone is null by now.
    if (m_start) m_start->RemoveMessageHandler(UI_MSG_DESTROY, this, OnButtonGone, m_start);
    if (m_cancel) m_cancel->RemoveMessageHandler(UI_MSG_DESTROY, this, OnButtonGone, m_cancel);
    if (m_retry) m_retry->RemoveMessageHandler(UI_MSG_DESTROY, this, OnButtonGone, m_retry);
}

void CCompassCalibScreen::CreateButtons() {
    int32_t w8 = 0, h8 = 0, w12 = 0, h12 = 0, w24 = 0, h24 = 0;
    imageSize(this, CYC_COMPASS_START, &w8, &h8);
    imageSize(this, CYC_COMPASS_CANCEL, &w12, &h12);
    imageSize(this, CYC_COMPASS_RETRY, &w24, &h24);
    // All three buttons share this y, and Cancel also shares Start's x. On 240 by 320 with a Start
    // of 100 by 40 that is (70, 270); a Cancel 48 wide then puts Retry at x 123.
    const int32_t x = (m_w - w8) / 2, y = m_h - h8 - kButtonBottom;
    // The start flag connects OnStart, which makes Retry a second Start button; Cancel is wired to
    // close the screen instead.
    auto make = [&](int32_t bx, int32_t w, int32_t h, int32_t normal, int32_t pressed, bool start) {
        auto* button = new (std::nothrow) CImageButton(this, bx, y, w, h, theMainMenuImages, UI_BACKGROUND_SINGLE, 1);
        if (!button) return button;
        button->SetImages(normal, pressed, normal, normal);
        if (start)
            button->ConnectSignal("clicked", this, uiSignalThunk<CCompassCalibScreen, &CCompassCalibScreen::OnStart>,
                                  nullptr);
        // The button travels as the context, which is how OnButtonGone knows which member to
        // clear.
        button->AddMessageHandler(UI_MSG_DESTROY, this, OnButtonGone, button);
        AddFocusChild(button);
        return button;
    };
    m_start = make(x, w8, h8, CYC_COMPASS_START, CYC_COMPASS_START_PRESSED, true);
    m_cancel = make(x, w12, h12, CYC_COMPASS_CANCEL, CYC_COMPASS_CANCEL_PRESSED, false);
    m_retry = make(x + w12 + kButtonGap, w24, h24, CYC_COMPASS_RETRY, CYC_COMPASS_RETRY_PRESSED, true);
    if (m_cancel) m_cancel->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    // Only Start is shown here; OnTick shows the other two after a failure.
    if (m_start) m_start->Show();
}

void CCompassCalibScreen::OnButtonGone(void* screen, const UiEvent&, void* button) {
    auto* self = static_cast<CCompassCalibScreen*>(screen);
    // Clearing the member keeps the null tests elsewhere truthful once a button has gone before
    // the screen.
    if (self->m_start == button) self->m_start = nullptr;
    if (self->m_cancel == button) self->m_cancel = nullptr;
    if (self->m_retry == button) self->m_retry = nullptr;
}

void CCompassCalibScreen::OnCreate(const UiEvent& event) {
    CScreen::OnCreate(event);
    AddMessageHandler(UI_MSG_COMPASS_TICK, this, uiMessageThunk<CCompassCalibScreen, &CCompassCalibScreen::OnTick>,
                      nullptr);
}

void CCompassCalibScreen::OnClose(const UiEvent& event) {
    // The timer stops before its handler is removed, and both happen before the base class closes
    // the screen.
    StopPolling();
    RemoveMessageHandler(UI_MSG_COMPASS_TICK, this,
                         uiMessageThunk<CCompassCalibScreen, &CCompassCalibScreen::OnTick>, nullptr);
    CScreen::OnClose(event);
}

void CCompassCalibScreen::StopPolling() {
    // -1 means no timer is running, so repeated calls do nothing.
    if (m_timer < 0) return;
    StopTimer(m_timer);
    m_timer = -1;
}

void CCompassCalibScreen::OnStart() {
    // Without a reset hook the tap changes nothing, and the buttons stay as they are.
    if (!theCompassResetHook) return;
    theCompassResetHook();
    // Each attempt gets the full number of polls, also after a failure.
    m_polls = 0;
    if (m_timer < 0) m_timer = StartTimer(UI_MSG_COMPASS_TICK, CYC_COMPASS_POLL_MS);
    // The old state tells which buttons are on display, so it has to be tested before it is
    // overwritten below.
    if (m_state == CYC_COMPASS_STATE_READY && m_start) m_start->Hide();
    if (m_state == CYC_COMPASS_STATE_FAILED) {
        if (m_cancel) m_cancel->Hide();
        if (m_retry) m_retry->Hide();
    }
    m_state = CYC_COMPASS_STATE_RUNNING;
    Invalidate();
}

void CCompassCalibScreen::OnTick(const UiEvent&) {
    // A tick already queued when its timer stopped is ignored.
    if (m_timer < 0) return;
    if (m_state == CYC_COMPASS_STATE_RUNNING) {
        // Counted before the tests: with a limit of 10 the eleventh tick fails. Success is tested
        // first and still wins on that tick. Without an OK hook the polls simply run out.
        ++m_polls;
        if (theCompassOkHook && theCompassOkHook() == 1) {
            StopPolling();
            m_state = CYC_COMPASS_STATE_DONE;
            // Uses the same message with another interval; the state is already DONE, so the next
            // tick closes the screen.
            m_timer = StartTimer(UI_MSG_COMPASS_TICK, CYC_COMPASS_CLOSE_MS);
            Invalidate();
        } else if (m_polls > CYC_COMPASS_MAX_POLLS) {
            StopPolling();
            // With the timer stopped, this state lasts until the rider taps Cancel, Retry or back.
            m_state = CYC_COMPASS_STATE_FAILED;
            if (m_cancel) m_cancel->Show();
            if (m_retry) m_retry->Show();
            Invalidate();
        }
    } else if (m_state == CYC_COMPASS_STATE_DONE) {
        StopPolling();
        Destroy();
    }
}

void CCompassCalibScreen::Paint(const UiEvent& event) {
    CScreen::Paint(event);
    switch (m_state) {
    case CYC_COMPASS_STATE_READY: drawCentred(this, CYC_COMPASS_READY, m_w, m_h); break;
    case CYC_COMPASS_STATE_RUNNING: {
        int32_t w86 = 0, h86 = 0, w53 = 0, h53 = 0;
        imageSize(this, CYC_COMPASS_RUNNING, &w86, &h86);
        imageSize(this, CYC_COMPASS_RUNNING_BAR, &w53, &h53);
        const int32_t t = m_titleHeight;
        // Centres both pictures and the gap between them in the space below the title. With height
        // 320, title 30 and pictures 100 and 30 high, 140 pixels are left over, so y is 100 and
        // the bar starts at 220.
        const int32_t y = t + (m_h - h53 - h86 - t - kRunningGap) / 2;
        DrawImage((m_w - w86) / 2, y, theMainMenuImages, CYC_COMPASS_RUNNING);
        DrawImage((m_w - w53) / 2, y + h86 + kRunningGap, theMainMenuImages, CYC_COMPASS_RUNNING_BAR);
        break;
    }
    case CYC_COMPASS_STATE_DONE: drawCentred(this, CYC_COMPASS_DONE, m_w, m_h); break;
    default: drawCentred(this, CYC_COMPASS_FAILED, m_w, m_h); break;
    }
}

// ---- Version -------------------------------------------------------------------------

void cycDeviceDescription(char* out, size_t size) {
    if (size == 0) return;
    // Written first, so each early return below leaves a terminated text.
    std::snprintf(out, size, "%s", kUnknown);
    HostRegKey key = 0;
    if (hostRegOpenKey(HOST_HKEY_LOCAL_MACHINE, u"Ident", HOST_KEY_READ, &key) != 0) return;
    char16_t value[kDescBytes / 2] = {};
    // Goes in as the buffer's size and comes back as the value's size, both in bytes.
    uint32_t type = 0, bytes = sizeof value;
    const uint32_t result = hostRegQueryValue(key, u"Desc", &type, value, &bytes);
    // Closed before the result is looked at, so a failed query doesn't leak the key.
    hostRegCloseKey(key);
    if (result != 0 || bytes > sizeof value) return;
    // Only the units read, and only up to the first NUL: a value that fills
    // the buffer without one ends at the buffer's end.
    const size_t units = bytes / 2;
    size_t n = 0;
    while (n < units && value[n] != 0 && n + 1 < size) {
        // Keeps the low byte only, so characters up to 0xFF survive. The loop leaves room for the
        // final NUL: with size 4, "ABCDE" becomes "ABC". A value that begins with NUL replaces the
        // default with an empty text.
        out[n] = static_cast<char>(value[n] & 0xFF);
        ++n;
    }
    out[n] = 0;
}

void cycProgramVersion(char* out, size_t size) {
    if (size == 0) return;
    // The text stays empty when the file, the key or its value is missing.
    out[0] = 0;
    KeyValueFile* file = storeLoadKeyValueFile(theProgramInfPath);
    if (!file) return;
    if (KeyValueEntry* entry = storeFindKey(file, "version")) {
        // Only the first value of the key is used, copied out before the file is freed.
        char* cursor = nullptr;
        if (const char* value = storeNextValue(entry, &cursor)) std::snprintf(out, size, "%s", value);
    }
    storeFreeKeyValueFile(file);
}

void cycVersionLines(char lines[4][CYC_VERSION_LINE_SIZE]) {
    // Reused for both texts, so each line must be formatted before the next call fills it.
    char part[CYC_VERSION_LINE_SIZE];
    cycDeviceDescription(part, sizeof part);
    std::snprintf(lines[0], CYC_VERSION_LINE_SIZE, "%s%s", storeGetString(5), part);
    cycProgramVersion(part, sizeof part);
    std::snprintf(lines[1], CYC_VERSION_LINE_SIZE, "%s%s", storeGetString(3), part);
    // The precision stops at the end of each array, so neither name needs a closing NUL. Name "AB"
    // and edition "07" read "AB-07" after the label.
    std::snprintf(lines[2], CYC_VERSION_LINE_SIZE, "%s%.*s-%.*s", storeGetString(6),
                  static_cast<int>(sizeof theMapName), theMapName, static_cast<int>(sizeof theMapEdition),
                  theMapEdition);
    std::snprintf(lines[3], CYC_VERSION_LINE_SIZE, "%s", storeGetString(4));
}

CVersionScreen::CVersionScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {
    SetBusyImage(theCommonImages, CYC_BUSY_IMAGE, 0);
    ShowBusy(1, 0, 0);
    if (m_titleBar) {
        m_titleBar->imageSet = theMainMenuImages;
        m_titleBar->imageIndex = CYC_VERSION_TITLE;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    // Held for the screen's lifetime, because Paint measures and draws with it; the destructor
    // closes it.
    m_font = OpenFont("VL_GOTHIC_B");
    SetFontSize(m_font, 14, 14);
    ShowBusy(0, 0, 0);
}

CVersionScreen::~CVersionScreen() { CloseFont(m_font); }

void CVersionScreen::Paint(const UiEvent& event) {
    CScreen::Paint(event);
    char lines[4][CYC_VERSION_LINE_SIZE];
    cycVersionLines(lines);
    SetColor(CYC_TOOL_TEXT_COLOUR);
    // A line wider than the display (a long map name) goes on in the next
    // row, broken after a hyphen or space where one is, so nothing runs off
    // the right edge; the rows keep their 20-pixel steps.
    const int32_t room = m_w - 20;
    // Counts drawn rows across all four lines, so a broken line pushes the following ones down.
    int32_t row = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const char* rest = lines[i];
        int32_t left = static_cast<int32_t>(std::strlen(rest));
        // Tested at the end, so an empty line still takes up its row.
        do {
            // Shrinks from the whole remainder until the text fits, but never below one character,
            // so each pass moves forward.
            int32_t fit = left, width = 0;
            MeasureTextA(rest, fit, m_font, &width, nullptr);
            while (fit > 1 && width > room) MeasureTextA(rest, --fit, m_font, &width, nullptr);
            if (fit < left) {
                // Looks back for a break no further than half the fitting length. With fit 20, a
                // hyphen at index 14 breaks after 15 characters; one at index 9 is too far back,
                // and the row is cut at 20.
                int32_t at = fit;
                while (at > fit / 2 && rest[at - 1] != '-' && rest[at - 1] != ' ') --at;
                if (at > fit / 2) fit = at;
            }
            DrawTextA(10, m_titleHeight + 10 + 20 * row++, rest, fit, m_font);
            rest += fit;
            left -= fit;
        } while (left > 0);
    }
}
