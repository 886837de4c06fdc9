/*
 * Shows the latest position and the satellites received, with the drawing on the UI thread and the
 * waiting on a worker. The worker copies each new fix into m_fix under m_fixLock and posts an
 * event; its handler only invalidates the page, and the next paint takes its own copy of the fix.
 * The satellite records do not travel that way: the paint fetches them from the receiver. The stop
 * flag has to be set before the worker is joined, and the join has to come before anything the
 * worker uses goes away. The free functions hold the arithmetic and the text layout and know
 * nothing of the screen.
 */
#include "cycling/app/tools/gps_info_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/storage/store_strings.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/tools/tool_globals.h"
#include "cycling/map/match/positioner.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kFontSize = 14;
constexpr int32_t kNumberFontSize = 10;
constexpr int32_t kSkyGap = 45;          // between the title bar and the sky plot
constexpr int32_t kHorizonInset = 22;    // between the plot picture's edge and the horizon circle
constexpr uint32_t kWaitMs = 500;        // how often the worker looks at its stop flag
constexpr Rgb565 kRuleColour = 0xC618;
// One slot per satellite number, so that a number is also its index in the table; slot 0 is sorted
// along but never listed.
constexpr int32_t kLineCount = GPS_MAX_PRN + 1;

int32_t levelOf(const GsvTable& gsv, int32_t p) { return gsv.sat[p].snr; }

}  // namespace

void cycFormatDms(char* out, size_t size, const char* label, double value, char positive, char negative) {
    char letter = positive;
    if (value < 0) {
        letter = negative;
        value = -value;
    }
    // Not a number or beyond any coordinate: shown as zero rather than
    // converted into an undefined integer.
    if (!(value <= 360.0)) value = 0;
    const int32_t d = static_cast<int32_t>(value);
    const double minutes = (value - d) * 60;
    const int32_t m = static_cast<int32_t>(minutes);
    const double seconds = (minutes - m) * 60;
    const int32_t s = static_cast<int32_t>(seconds);
    // Truncation keeps minutes and seconds below 60 and the tenths below 10, so no carry into the
    // next field is needed.
    const int32_t t = static_cast<int32_t>((seconds - s) * 10);
    std::snprintf(out, size, "%s: %c %3d\u00B0%2d'%2d.%01d\"", label, letter, d, m, s, t);
}

void cycSkyPoint(int32_t w, int32_t skyTop, int32_t w0, int32_t h0, int32_t elevation, int32_t azimuth, int32_t* x,
                 int32_t* y) {
    // Halved in two steps like the picture's left edge in Paint, so that both round alike and the
    // centre stays on the picture.
    const int32_t cx = (w - w0) / 2 + w0 / 2;
    const int32_t cy = skyTop + h0 / 2;
    const int32_t r = (w0 < h0 ? w0 : h0) / 2 - kHorizonInset;
    // Clamping keeps the distance d between 0 and r, so a mark never lands outside the horizon
    // circle.
    if (elevation < 0) elevation = 0;
    if (elevation > 90) elevation = 90;
    // With a 200 x 200 picture r is 78; an elevation of 30 gives d = 78 - 26 = 52, and 90 gives 0,
    // the centre.
    const int32_t d = r - (r * elevation) / 90;
    // Azimuth counts clockwise from north, while angle 0 here points right and y grows downwards.
    // Taking off 90 puts azimuth 0 straight above the centre and 90 to its right.
    const double phi = (azimuth - 90) * kPi / 180;
    *x = cx + static_cast<int32_t>(d * std::cos(phi));
    *y = cy + static_cast<int32_t>(d * std::sin(phi));
}

int32_t cycSatelliteMark(int32_t level) {
    // Level 7 gives picture 1, 25 gives 3, and 50 would give 6 but is held at 4, because picture 5
    // is already the title.
    const int32_t k = level / 10 + CYC_GPSINFO_MARK_FIRST;
    return k > 4 ? 4 : k;
}

int32_t cycSatelliteUsed(const GsaRecord& gsa, int32_t p) {
    // Without this a zero entry in the record would count as satellite 0 being used.
    if (p <= 0) return 0;
    for (uint8_t used : gsa.prn)
        if (used == p) return 1;
    return 0;
}

void cycSatelliteLines(const GsaRecord& gsa, const GsvTable& gsv, char* lineA, char* lineB, size_t size) {
    int32_t order[kLineCount];
    for (int32_t i = 0; i < kLineCount; ++i) order[i] = i;
    // Sorts the numbers by falling level and leaves the table itself untouched, since the level is
    // looked up through the number.
    for (int32_t i = 0; i < kLineCount; ++i)
        for (int32_t j = i + 1; j < kLineCount; ++j)
            if (levelOf(gsv, order[i]) < levelOf(gsv, order[j])) {
                const int32_t k = order[i];
                order[i] = order[j];
                order[j] = k;
            }
    std::snprintf(lineA, size, "No.");
    std::snprintf(lineB, size, "Lv.");
    int32_t entries = 0;
    // Appends one column to both lines, so that number and level stay paired. The size left
    // includes the terminating NUL, and a full buffer cuts the text short.
    auto add = [&](int32_t p) {
        const size_t a = std::strlen(lineA), b = std::strlen(lineB);
        if (a < size) std::snprintf(lineA + a, size - a, " %02d", p);
        if (b < size) std::snprintf(lineB + b, size - b, " %02d", levelOf(gsv, p));
        ++entries;
    };
    // Pass 1 takes the satellites of the fix, pass 0 the rest. With 5 and 12 in the fix at levels
    // 30 and 41 and 7 outside it at 45, the numbers begin 12 05 07.
    for (int32_t pass = 1; pass >= 0; --pass)
        for (int32_t i = 0; i < kLineCount && entries < CYC_GPSINFO_LINE_ENTRIES; ++i)
            if (order[i] != 0 && cycSatelliteUsed(gsa, order[i]) == pass) add(order[i]);
}

CGpsInfoScreen::CGpsInfoScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {
    m_images = OpenImageSet("GPSINFO");
    if (m_titleBar) {
        m_titleBar->imageSet = m_images;
        m_titleBar->imageIndex = CYC_GPSINFO_TITLE;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    m_font = OpenFont("VL_GOTHIC_B");
    SetFontSize(m_font, kFontSize, kFontSize);
}

CGpsInfoScreen::~CGpsInfoScreen() {
    // A screen deleted without its destroy event still must not leave the
    // worker writing into freed memory.
    m_stop = 1;
    // The worker uses m_fixLock and m_fix, so it must have ended before the members are destroyed.
    platThreadJoinIfRunning(&m_worker);
    CloseFont(m_font);
    CloseImageSet(m_images);
}

void CGpsInfoScreen::OnCreate(const UiEvent& event) {
    CScreen::OnCreate(event);
    // Registered before the worker starts, so that its first event already finds a handler.
    // Without a receiver no worker may run, because WaitThread uses the pointer unchecked.
    AddMessageHandler(UI_MSG_GPS_INFO, this, uiMessageThunk<CGpsInfoScreen, &CGpsInfoScreen::OnGpsInfo>, nullptr);
    if (theGpsReceiver) platThreadStart(&m_worker, WaitThread, this);
}

uint32_t CGpsInfoScreen::WaitThread(void* screen) {
    auto* self = static_cast<CGpsInfoScreen*>(screen);
    // Lives outside the loop because each wait is handed the value the previous one left.
    uint32_t sequence = 0;
    // A bounded wait, so that the stop flag is seen within kWaitMs even
    // when no fix ever comes; the receiver's lock is never held by a thread
    // that could be stopped from outside.
    while (!self->m_stop) {
        GpsFix fix;
        if (theGpsReceiver->WaitNextFixTimeout(0, &fix, &sequence, kWaitMs) != 1) continue;
        {
            // The lock covers only the copy and is released before the event is posted.
            CHostLockGuard guard(self->m_fixLock);
            self->m_fix = fix;
        }
        UiEvent event{};
        event.type = UI_MSG_GPS_INFO;
        event.window = static_cast<uint16_t>(self->m_handle);
        uiPostEvent(event);
    }
    return 0;
}

GpsFix CGpsInfoScreen::Fix() {
    CHostLockGuard guard(m_fixLock);
    return m_fix;
}

void CGpsInfoScreen::OnGpsInfo(const UiEvent&) {
    // A hidden page loses nothing by skipping this, as the fix is already stored for the next
    // paint.
    if (IsVisible()) Invalidate();
}

void CGpsInfoScreen::OnClose(const UiEvent& event) {
    m_stop = 1;
    // May hold up the UI thread until the worker's current wait runs out. After it no new event
    // can be posted, so the handler can go.
    platThreadJoinIfRunning(&m_worker);
    RemoveMessageHandler(UI_MSG_GPS_INFO, this, uiMessageThunk<CGpsInfoScreen, &CGpsInfoScreen::OnGpsInfo>, nullptr);
    CScreen::OnClose(event);
}

void CGpsInfoScreen::Paint(const UiEvent& event) {
    if (theNavState && theNavState->stateWord >= 2) return;
    CScreen::Paint(event);
    const int32_t t = m_titleHeight;
    SetColor(0xFFFF);
    FillRect(0, t, m_w, m_h - t);

    DrawPosition(Fix());

    int32_t w0 = 0, h0 = 0;
    GetImageSize(m_images, CYC_GPSINFO_SKY, &w0, &h0);
    DrawImage((m_w - w0) / 2, t + kSkyGap, m_images, CYC_GPSINFO_SKY);

    if (theGpsConfig.protocol == GPS_PROTO_NMEA && theGpsReceiver) {
        theGpsReceiver->GetGsa(&m_gsa);
        theGpsReceiver->GetGsv(&m_gsv);
        // Counts the satellites of the fix that have a signal; the range check keeps the table
        // index valid. With twelve of them the pass over the others is skipped, with eleven both
        // passes run.
        int32_t n = 0;
        for (uint8_t p : m_gsa.prn)
            if (p >= 1 && p <= GPS_MAX_PRN && levelOf(m_gsv, p) != 0) ++n;
        // The satellites of the fix are drawn last, over the others.
        for (int32_t pass = n < 12 ? 0 : 1; pass <= 1; ++pass)
            for (int32_t p = 0; p < kLineCount; ++p)
                if (levelOf(m_gsv, p) != 0 && cycSatelliteUsed(m_gsa, p) == pass)
                    DrawSatellite(p, m_gsv.sat[p].elevation, m_gsv.sat[p].azimuth, levelOf(m_gsv, p));
        DrawSatelliteLines(m_gsa, m_gsv);
    }

    SetColor(kRuleColour);
    // Lies between the two satellite lines, which end at m_h - 40 and start at m_h - 30.
    DrawHLine(10, m_w - 10, m_h - 35);
}

void CGpsInfoScreen::DrawPosition(const GpsFix& fix) {
    char text[128];
    const int32_t t = m_titleHeight;
    SetColor(CYC_TOOL_TEXT_COLOUR);
    cycFormatDms(text, sizeof text, storeGetString(1), fix.latitude, 'N', 'S');
    DrawTextClippedA(15, t + 5, m_w - 20, 20, text, static_cast<int32_t>(std::strlen(text)), m_font);
    cycFormatDms(text, sizeof text, storeGetString(2), fix.longitude, 'E', 'W');
    DrawTextClippedA(15, t + 25, m_w - 20, 20, text, static_cast<int32_t>(std::strlen(text)), m_font);
}

void CGpsInfoScreen::DrawSatellite(int32_t p, int32_t elevation, int32_t azimuth, int32_t level) {
    int32_t w0 = 0, h0 = 0;
    GetImageSize(m_images, CYC_GPSINFO_SKY, &w0, &h0);
    int32_t x = 0, y = 0;
    // Needs the same top and picture size as the sky drawn in Paint, or the marks would shift
    // against it.
    cycSkyPoint(m_w, m_titleHeight + kSkyGap, w0, h0, elevation, azimuth, &x, &y);
    const int32_t mark = cycSatelliteMark(level);
    int32_t mw = 0, mh = 0;
    GetImageSize(m_images, mark, &mw, &mh);
    DrawImage(x - mw / 2, y - mh / 2, m_images, mark);

    char number[8];
    std::snprintf(number, sizeof number, "%d", p);
    const int32_t length = static_cast<int32_t>(std::strlen(number));
    SetFontSize(m_font, kNumberFontSize, kNumberFontSize);
    int32_t tw = 0, th = 0;
    MeasureTextA(number, length, m_font, &tw, &th);
    SetColor(0xFFFF);
    DrawTextA(x - tw / 2, y - th / 2, number, length, m_font);
    // The font is shared with the text lines, which rely on finding the normal size again.
    SetFontSize(m_font, kFontSize, kFontSize);
}

void CGpsInfoScreen::DrawSatelliteLines(const GsaRecord& gsa, const GsvTable& gsv) {
    char lineA[64], lineB[64];
    // One size is passed for both buffers, so they must stay equally long.
    cycSatelliteLines(gsa, gsv, lineA, lineB, sizeof lineA);
    SetColor(CYC_TOOL_TEXT_COLOUR);
    DrawTextClippedA(15, m_h - 60, m_w - 20, 20, lineA, static_cast<int32_t>(std::strlen(lineA)), m_font);
    DrawTextClippedA(17, m_h - 30, m_w - 20, 20, lineB, static_cast<int32_t>(std::strlen(lineB)), m_font);
}
