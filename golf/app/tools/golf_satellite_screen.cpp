/*
 * Lists the strongest satellites used for the fix, marks them on a sky plot and writes the
 * position below. Each message from the GPS thread stores a valid position as the last known one
 * and invalidates the whole screen; painting then reads the receiver's satellite tables afresh.
 * The choice of satellites, the geometry of the marks and the text of a position are free
 * functions that draw nothing, and the drawing methods feed them picture sizes and table entries.
 */
#include "golf/app/tools/golf_satellite_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"

namespace {
constexpr int32_t kFirstY = 7, kLabelColumn = 97, kDigitsX = 210, kLineGap = 4, kSatelliteGap = 14;
constexpr int32_t kPlotX = 9, kPlotY = 66, kPlotPad = 4, kLineX = 6;
constexpr double kDegreesToRadians = 0.017453292519943295;

void onGpsThunk(void* target, const UiEvent& event, void*) {
    static_cast<CGolfSatelliteScreen*>(target)->OnGpsMsg(event);
}

// Maps a character of a position line to its picture; -1, as for a space, makes DrawLine leave a
// gap.
int32_t picture(char c) {
    switch (c) {
        case 'N': return GOLF_PIC_LETTER_N;
        case 'E': return GOLF_PIC_LETTER_E;
        case 'S': return GOLF_PIC_LETTER_S;
        case 'W': return GOLF_PIC_LETTER_W;
        case 'd': return GOLF_PIC_DEGREE_MARK;
        case 'm': return GOLF_PIC_MINUTE_MARK;
        case 's': return GOLF_PIC_SECOND_MARK;
        default: return c >= '0' && c <= '9' ? GOLF_PIC_SMALL_DIGITS + (c - '0') : -1;
    }
}
}  // namespace

int32_t golfSatelliteOrder(const GsaRecord& gsa, const GsvTable& gsv, int32_t prns[GOLF_SATELLITES_SHOWN]) {
    int32_t order[GPS_MAX_PRN + 1];
    for (int32_t i = 0; i <= GPS_MAX_PRN; ++i) order[i] = i;
    // Sorts the indices and leaves the table alone. If satellites 3, 7 and 9 have SNR 20, 45 and
    // 30, they come out as 7, 9, 3.
    for (int32_t i = 0; i < GPS_MAX_PRN; ++i)
        for (int32_t j = i + 1; j <= GPS_MAX_PRN; ++j)
            if (gsv.sat[order[i]].snr < gsv.sat[order[j]].snr) std::swap(order[i], order[j]);
    int32_t shown = 0;
    for (int32_t prn : order) {
        // Index 0 is no satellite, but a zero in the GSA list would match it.
        if (prn == 0) continue;
        // The filter runs after the sort and before the count, so a strong satellite that is not
        // used takes none of the six places.
        if (std::find(std::begin(gsa.prn), std::end(gsa.prn), prn) == std::end(gsa.prn)) continue;
        prns[shown++] = prn;
        if (shown == GOLF_SATELLITES_SHOWN) break;
    }
    return shown;
}

// The centre of the plot is the zenith and its rim the horizon, with north up. For w102 = 130,
// h102 = 126 and w103 = 11 the centre is (74, 131) and r is 65 - 5 - 1 = 59. Elevation 30 leaves d
// = 59 - 19 = 40, and azimuth 90 turns that into dx = 40, dy = 0: the mark lies due east at (114,
// 131).
GolfSkyMark golfSkyMark(int32_t azimuth, int32_t elevation, int32_t snr, int32_t w102, int32_t h102, int32_t w103) {
    const int32_t cx = w102 / 2 + kPlotX, cy = (h102 + kPlotPad) / 2 + kPlotY;
    // Half a mark and one pixel are taken off, so that a mark on the rim stays inside the plot.
    const int32_t r = std::min(w102, h102 + kPlotPad) / 2 - w103 / 2 - 1;
    const int32_t e = std::clamp(elevation, 0, 90);
    const int32_t d = r - static_cast<int32_t>(std::trunc(static_cast<double>(r) * e / 90));
    // Azimuth runs clockwise from north. As y grows downwards on the screen, taking off 90 degrees
    // is enough to put north at the top.
    const double phi = (azimuth - 90) * kDegreesToRadians;
    const int32_t dx = static_cast<int32_t>(std::trunc(d * std::cos(phi)));
    const int32_t dy = static_cast<int32_t>(std::trunc(d * std::sin(phi)));
    // One picture for each 10 of SNR: 7 gives 103, 25 gives 105, and 30 or more stays at 106.
    const int32_t picture = std::min(snr / 10 + GOLF_PIC_SKY_MARK, int32_t(GOLF_PIC_SKY_MARK_LAST));
    return {cx + dx, cy + dy, std::max(picture, int32_t(GOLF_PIC_SKY_MARK))};
}

void golfPositionLine(double value, bool latitude, char* out) {
    const char* letter = latitude ? "N" : "E";
    // The sign moves into the letter first, because golfSplitDegrees turns negative values into 0.
    // Latitude -35.5 becomes "S  35d30m00s".
    if (value < 0) {
        letter = latitude ? "S" : "W";
        value = -value;
    }
    int32_t d = 0, m = 0, s = 0;
    golfSplitDegrees(value, &d, &m, &s);
    std::snprintf(out, 32, "%s %3dd%02dm%02ds", letter, d, m, s);
}

CGolfSatelliteScreen::CGolfSatelliteScreen(CWidget* parent) : CGolfToolScreen(parent) {
    SetTitlePictures(GOLF_TITLE_RIGHT, theMenu565Images, GOLF_PIC_BACK);
    // Gives the first paint a fix to work with. The position lines still wait for a message with a
    // valid fix, which sets positionKnown.
    SetFix(*golfGetSharedFix());
    AddMessageHandler(GOLF_MSG_GPS, this, onGpsThunk, nullptr);
    StartGpsThread(GOLF_MSG_GPS, 0);
}

CGolfSatelliteScreen::~CGolfSatelliteScreen() {
    StopBaseThreads();
    RemoveMessageHandler(GOLF_MSG_GPS, this, onGpsThunk, nullptr);
}

void CGolfSatelliteScreen::OnGpsMsg(const UiEvent&) {
    if (!IsVisible()) return;
    const GpsFix fix = Fix();
    if (fix.valid) {
        lastLatitude = fix.latitude;
        lastLongitude = fix.longitude;
        positionKnown = 1;
    }
    // Also done for a fix that is not valid, since the satellite list must then disappear.
    Invalidate();
}

// Draws the first two characters, so 7 appears as 07 and a value has to be below 100 to be shown
// whole.
void CGolfSatelliteScreen::DrawTwoDigits(int32_t value, int32_t y) {
    int32_t w36 = 0, h36 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SMALL_DIGITS, &w36, &h36);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%02d", value);
    for (int32_t i = 0; i < 2; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            DrawImageBlended(kDigitsX + i * w36, y, theMenu4444Images, GOLF_PIC_SMALL_DIGITS + (text[i] - '0'));
}

void CGolfSatelliteScreen::DrawSkyMark(int32_t azimuth, int32_t elevation, int32_t snr) {
    int32_t w102 = 0, h102 = 0, w103 = 0, h103 = 0, w = 0, h = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SKY_PLOT, &w102, &h102);
    GetImageSize(theMenu4444Images, GOLF_PIC_SKY_MARK, &w103, &h103);
    const GolfSkyMark mark = golfSkyMark(azimuth, elevation, snr, w102, h102, w103);
    // The chosen mark is measured on its own, so that it is centred on its point even if its size
    // differs from the first mark's.
    GetImageSize(theMenu4444Images, mark.picture, &w, &h);
    DrawImageBlended(mark.x - w / 2, mark.y - h / 2, theMenu4444Images, mark.picture);
}

void CGolfSatelliteScreen::DrawSatelliteView() {
    CGpsReceiver* receiver = theGpsReceiver;
    if (!receiver || theGpsConfig.protocol != GPS_PROTO_NMEA) return;
    GsaRecord gsa = {};
    GsvTable gsv = {};
    receiver->GetGsa(&gsa);
    receiver->GetGsv(&gsv);
    int32_t prns[GOLF_SATELLITES_SHOWN] = {};
    const int32_t count = golfSatelliteOrder(gsa, gsv, prns);
    int32_t w36 = 0, h36 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SMALL_DIGITS, &w36, &h36);
    // With digits 12 wide the labels start at (97 - 12) * 2 = 170, left of the digits at 210.
    const int32_t lx = (kLabelColumn - w36) * 2;
    int32_t y = kFirstY;
    for (int32_t i = 0; i < count; ++i) {
        const GsvEntry& sat = gsv.sat[prns[i]];
        DrawImageBlended(lx, y, theMenu4444Images, GOLF_PIC_NUMBER_LABEL);
        DrawTwoDigits(prns[i], y);
        const int32_t y2 = y + h36 + kLineGap;
        DrawImageBlended(lx, y2, theMenu4444Images, GOLF_PIC_SIGNAL_LABEL);
        DrawTwoDigits(sat.snr, y2);
        // Digits 16 high make each entry 16 + 4 + 16 + 14 = 50 tall, so the sixth starts at 7 + 5
        // * 50 = 257.
        y = y2 + h36 + kSatelliteGap;
        // The elevation byte is signed: below the horizon is the horizon.
        DrawSkyMark(sat.azimuth, static_cast<int8_t>(sat.elevation), sat.snr);
    }
}

void CGolfSatelliteScreen::DrawLine(const char* text, int32_t y) {
    int32_t w36 = 0, h36 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SMALL_DIGITS, &w36, &h36);
    int32_t x = kLineX;
    for (const char* c = text; *c; ++c) {
        const int32_t index = picture(*c);
        if (index < 0) {
            // A character without a picture takes the width of a digit, which keeps the padded
            // degrees in their columns.
            x += w36;
            continue;
        }
        int32_t w = 0, h = 0;
        GetImageSize(theMenu4444Images, index, &w, &h);
        DrawImageBlended(x, y, theMenu4444Images, index);
        x += w;
    }
}

void CGolfSatelliteScreen::DrawPosition() {
    if (theGpsConfig.protocol != GPS_PROTO_NMEA) return;
    const GpsFix fix = Fix();
    const double latitude = fix.valid ? fix.latitude : lastLatitude;
    const double longitude = fix.valid ? fix.longitude : lastLongitude;
    int32_t barW = 0, barH = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_LOCK_SPACER, &barW, &barH);
    char line[32] = {};
    golfPositionLine(latitude, true, line);
    DrawLine(line, GetHeight() - 2 * (barH + 4));
    golfPositionLine(longitude, false, line);
    // With a height of 320 and a bar of 40 the lines start at 232 and 248; the distance between
    // them is barH / 2 - 4.
    DrawLine(line, GetHeight() - 2 * (barH + 6) + barH / 2);
}

void CGolfSatelliteScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_SATELLITE_BACKGROUND);
    // The list needs a valid fix at this moment, whereas the position may be an older one as long
    // as GPS does not count as lost.
    if (Fix().valid) DrawSatelliteView();
    if (positionKnown && theNoFixCount.load() < GOLF_NO_FIX_LIMIT) DrawPosition();
    DrawTitleButtons();
    DrawLockMarks();
}
