/*
 * Paints a box with the reception, battery, heading, date and time over the dimmed map and keeps
 * it current with a one-second tick. OnTick only asks for a repaint; Paint reads the fix, the GSA
 * record and the power state afresh and turns them into picture numbers. Both look at the shared
 * open-screen count first and draw nothing while another box lies on top, hiding the close button
 * until the popup is uppermost again. The timer runs from the constructor to OnClose.
 */
#include "cycling/app/screens/gps_status_popup.h"

#include <cstdio>
#include <new>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/values/trip_values.h"
#include "cycling/map/match/positioner.h"

namespace {

constexpr int32_t kTickMs = 1000;
constexpr int32_t kInset = 13;       // the icons and the date from the box's corner
constexpr int32_t kIconGap = 10;     // between the icons, and below them
constexpr int32_t kGlyphGap = 2;
constexpr int32_t kTimeX = 10;       // the time from the display's middle
constexpr int32_t kMarkerX = 15;     // the AM/PM marker from the display's middle
constexpr int32_t kClosePadding = 20;
constexpr int32_t kCloseMargin = 5;

// The map screen counts this popup when it opens it, so 1 means the popup alone and 2 or more
// means another box over it. Without theNavState the count reads 0 and the popup draws.
int32_t openScreensAboveMap() { return theNavState ? theNavState->stateWord : 0; }

}  // namespace

int32_t cycReceptionLevel(int32_t pdop10, int32_t satellites) {
    if (pdop10 < 30 && satellites > 6) return 3;
    // PDOP comes times ten, so 4.5 arrives as 45: six satellites give 2 here, five fall through to
    // the next test and give 1. Above 70 extra satellites no longer help, and the result stays 1.
    if (pdop10 >= 30 && pdop10 <= 70 && satellites >= 6) return 2;
    if (pdop10 >= 30 && pdop10 <= 70 && satellites >= 1) return 1;
    if (pdop10 > 70 && satellites >= 1) return 1;
    return 0;
}

// Status 1 picks the charging picture and 2 the fullest one whatever the level is; 3 to 5 pick the
// empty one. Otherwise the level decides, with limits that belong to the lower step: 26 gives 3,
// 25 gives 2, 10 gives 1 and 0 gives 0.
int32_t cycBatteryLevelIndex(int32_t powerStatus, int32_t level) {
    switch (powerStatus) {
        case 1: return 4;
        case 2: return 3;
        case 3:
        case 4:
        case 5: return 0;
        default:
            // On battery, and any status the power driver may add later:
            // the level is the one thing known.
            if (level > 25) return 3;
            if (level > 10) return 2;
            if (level > 0) return 1;
            return 0;
    }
}

CGpsStatusPopup::CGpsStatusPopup() : CScreen(nullptr, 0, 0, 0, 1, 1) {
    AddMessageHandler(UI_MSG_TICK, this, uiMessageThunk<CGpsStatusPopup, &CGpsStatusPopup::OnTick>, nullptr);
    m_timer = StartTimer(UI_MSG_TICK, kTickMs);
    int32_t w = 0, h = 0;
    GetImageSize(theMapDecoImages, CYC_PIC_POPUP_CLOSE, &w, &h);
    m_closeButton = new (std::nothrow)
        CImageButton(this, theScreenWidth - 2 * w - kCloseMargin, (theScreenHeight - CYC_POPUP_HEIGHT) / 2,
                     w + kClosePadding, h + kClosePadding, theMapDecoImages, UI_BACKGROUND_SINGLE, 1);
    if (m_closeButton) {
        m_closeButton->noBackgroundFill = 1;  // the padding shows the box under it
        m_closeButton->SetImages(CYC_PIC_POPUP_CLOSE, CYC_PIC_POPUP_CLOSE_PRESSED, CYC_PIC_POPUP_CLOSE,
                                 CYC_PIC_POPUP_CLOSE);
        m_closeButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
        // If the button is destroyed before the popup, this handler clears m_closeButton, so that
        // OnTick, Paint and the destructor do not touch a dead object.
        m_closeButton->AddMessageHandler(UI_MSG_DESTROY, this, OnCloseButtonGone, nullptr);
        AddFocusChild(m_closeButton);
        m_closeButton->Show();
    }
}

CGpsStatusPopup::~CGpsStatusPopup() {
    // The handler holds this popup's address. It has to come off while the button still exists, or
    // a later destroy message would write into a freed popup.
    if (m_closeButton) m_closeButton->RemoveMessageHandler(UI_MSG_DESTROY, this, OnCloseButtonGone, nullptr);
}

void CGpsStatusPopup::OnCloseButtonGone(void* popup, const UiEvent&, void*) {
    static_cast<CGpsStatusPopup*>(popup)->m_closeButton = nullptr;
}

void CGpsStatusPopup::OnClose(const UiEvent& event) {
    // The -1 marks the timer as stopped, so a second close skips this block.
    if (m_timer >= 0) {
        StopTimer(m_timer);
        m_timer = -1;
        RemoveMessageHandler(UI_MSG_TICK, this, uiMessageThunk<CGpsStatusPopup, &CGpsStatusPopup::OnTick>, nullptr);
    }
    CScreen::OnClose(event);
}

void CGpsStatusPopup::OnTick(const UiEvent&) {
    // Below another box the popup keeps still, or it would paint over it.
    if (openScreensAboveMap() >= 2) {
        if (m_closeButton && m_closeButton->IsVisible()) m_closeButton->Hide();
        return;
    }
    Invalidate();
}

void CGpsStatusPopup::Paint(const UiEvent&) {
    if (openScreensAboveMap() >= 2) {
        if (m_closeButton && m_closeButton->IsVisible()) m_closeButton->Hide();
        return;
    }
    if (m_closeButton && !m_closeButton->IsVisible()) m_closeButton->Show();
    // The blend darkens what is already on the display, so it may run only once; repeated every
    // second it would turn the map black. The early return above leaves the flag set, so a first
    // paint under another box does not use it up.
    if (m_dimPending) {
        SetColor(0x0000);
        BlendRect(0, 0, m_w, m_h, 50, 100);
        m_dimPending = 0;
    }
    const int32_t x0 = (theScreenWidth - CYC_POPUP_WIDTH) / 2;
    const int32_t y0 = (theScreenHeight - CYC_POPUP_HEIGHT) / 2;
    cycDrawBoxFrame(this, x0, y0, CYC_POPUP_WIDTH, CYC_POPUP_HEIGHT, 90);

    const GpsFix fix = cycCurrentFix();
    GsaRecord gsa = {};
    if (theGpsReceiver) theGpsReceiver->GetGsa(&gsa);
    const int32_t reception = CYC_PIC_RECEPTION_NONE + cycReceptionLevel(gsa.pdop10, fix.satellitesUsed);
    const int32_t iconY = y0 + kInset;
    int32_t receptionW = 0;
    GetImageSize(theMapDecoImages, reception, &receptionW, nullptr);
    DrawImage(x0 + kInset, iconY, theMapDecoImages, reception);

    const int32_t battery = CYC_PIC_BATTERY_EMPTY + cycBatteryLevelIndex(devPowerStatus(), devBatteryLevel());
    const int32_t batteryX = x0 + kInset + receptionW + kIconGap;
    int32_t batteryW = 0, batteryH = 0;
    GetImageSize(theMapDecoImages, battery, &batteryW, &batteryH);
    if (battery == CYC_PIC_BATTERY_CHARGING) {
        // Shown at once, then every other second.
        if (m_blinkPhase) DrawImage(batteryX, iconY, theMapDecoImages, battery);
        m_blinkPhase = !m_blinkPhase;
    } else {
        // Reset here so that a charger plugged in later shows its picture on the very next paint
        // and not a gap.
        m_blinkPhase = 1;
        DrawImage(batteryX, iconY, theMapDecoImages, battery);
    }
    const int32_t heading = cycCompassPicture(CYC_PIC_HEADING_FIRST, theHeading);
    DrawImage(batteryX + batteryW + kIconGap, iconY, theMapDecoImages, heading);

    int32_t year = 0, month = 0, day = 0, hour = 0;
    // The fix's time is moved on by nine hours with the date carried along: 20:00 on 31 December
    // shows as 05:00 on 1 January.
    geoAddHours(9, fix.year, fix.month, fix.day, fix.hour, &year, &month, &day, &hour);
    char text[64];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", year, month, day);
    const int32_t dateY = iconY + batteryH + kIconGap;
    const int32_t dateH = DrawDate(x0 + kInset, dateY, text);

    const int32_t clock12h = theSettings ? theSettings->clock12h : 0;
    int32_t pm = 0;
    // 15 becomes 3 with pm set. 0 and 12 both end up as 12, and only pm tells them apart.
    if (clock12h) {
        pm = hour >= 12 ? 1 : 0;
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    // DrawTime relies on this layout: one flag character, then the hour padded to two places. 3:05
    // in the afternoon gives "1 3:05"; on the 24-hour clock the flag stays 0.
    std::snprintf(text, sizeof text, "%d%2d:%02d", pm, hour, fix.minute);
    const int32_t timeY = dateY + dateH + kIconGap;
    DrawTime(theScreenWidth / 2 + kTimeX, timeY, text);
    if (clock12h) DrawImage(theScreenWidth / 2 + kMarkerX, timeY, theMapDecoImages, pm ? CYC_PIC_TIME_PM : CYC_PIC_TIME_AM);
}

// A text without a drawable character returns 0, and the caller then places the time row only one
// gap below the date's top.
int32_t CGpsStatusPopup::DrawDate(int32_t x, int32_t y, const char* text) {
    int32_t lastH = 0;
    for (const char* c = text; *c; ++c) {
        int32_t glyph = -1;
        if (*c >= '0' && *c <= '9') glyph = CYC_PIC_DATE_DIGIT_FIRST + (*c - '0');
        if (*c == '.') glyph = CYC_PIC_DATE_DOT;
        if (glyph < 0) continue;  // a sign of a broken date is not drawn
        int32_t w = 0;
        GetImageSize(theMapDecoImages, glyph, &w, &lastH);
        DrawImage(x, y, theMapDecoImages, glyph);
        x += w + kGlyphGap;
    }
    return lastH;
}

void CGpsStatusPopup::DrawTime(int32_t x, int32_t y, const char* text) {
    if (!*text) return;
    // The first character is the AM/PM flag: it keeps the marker's room.
    int32_t w = 0;
    // On the 24-hour clock the flag is 0, so the AM picture's width is left free there as well
    // although no marker is drawn.
    GetImageSize(theMapDecoImages, text[0] == '1' ? CYC_PIC_TIME_PM : CYC_PIC_TIME_AM, &w, nullptr);
    x += w;
    for (const char* c = text + 1; *c; ++c) {
        // The padding of a one-digit hour moves x by the width of the zero glyph, which keeps the
        // hour's place two digits wide.
        if (*c == ' ') {
            GetImageSize(theMapDecoImages, CYC_PIC_DATE_DIGIT_FIRST, &w, nullptr);
            x += w + kGlyphGap;
            continue;
        }
        int32_t glyph = -1;
        if (*c >= '0' && *c <= '9') glyph = CYC_PIC_DATE_DIGIT_FIRST + (*c - '0');
        if (*c == ':') glyph = CYC_PIC_TIME_COLON;
        if (glyph < 0) continue;
        GetImageSize(theMapDecoImages, glyph, &w, nullptr);
        DrawImage(x, y, theMapDecoImages, glyph);
        x += w + kGlyphGap;
    }
}
