/*
 * Shows a live compass: heading digits, a turning rose and the GPS position. A worker function
 * stores the raw direction in a shared atomic, the compass message handler turns it into a heading
 * corrected for declination, and Paint draws from that stored heading. GPS messages only cause a
 * repaint; the fix itself is read when the heading is worked out and when the position is drawn.
 * Handlers must be in place before the threads start and may go only after the threads have
 * stopped.
 */
#include "golf/app/tools/golf_compass_screen.h"

#include <cmath>
#include <cstdio>

#include "common/platform/geo.h"
#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/tools/golf_compass_calibration_screen.h"
#include "golf/app/widgets/golf_message_box.h"
#include "hwlib/tq880api.h"

// The raw value passes from CompassThread to OnCompassMsg; the heading is written by OnCompassMsg
// and read by Paint and CompassThread. Both outlive the screen, so a reopened one first paints the
// last heading.
std::atomic<int32_t> theCompassRaw{0};
std::atomic<int32_t> theCompassHeading{0};

namespace {
constexpr int32_t kHeadingY = 26, kHeadingShift = 8, kOctantGap = 50, kLetterGap = 2;
constexpr int32_t kRoseRaise = 26, kNeedle = 63, kDotRadius = 3, kLetterSize = 18;
constexpr int32_t kPositionBelowMiddle = 84, kRowGap = 5;
constexpr Rgb565 kRed = 0xF800, kDarkRed = 0x8000, kWhite = 0xFFFF, kGrey = 0x8410, kBlack = 0x0000;

void onGpsThunk(void* target, const UiEvent& event, void*) {
    static_cast<CGolfCompassScreen*>(target)->OnGpsMsg(event);
}
void onCompassThunk(void* target, const UiEvent& event, void*) {
    static_cast<CGolfCompassScreen*>(target)->OnCompassMsg(event);
}
}  // namespace

// Picks the pictures for a heading; -1 means draw nothing. Only a zero in the hundreds place is
// dropped, so 7 becomes "007" and shows as 07, while 123 uses all three places.
void golfHeadingPictures(int32_t heading, int32_t places[3], int32_t octant[2]) {
    const int32_t h = geoNormalizeDeg(heading);
    char text[8] = {};
    std::snprintf(text, sizeof text, "%03d", h);
    for (int i = 0; i < 3; ++i) places[i] = GOLF_PIC_HEADING_DIGITS + (text[i] - '0');
    if (text[0] == '0') places[0] = -1;
    static const int32_t kOctants[8][2] = {
        {GOLF_PIC_OCTANT_N, -1}, {GOLF_PIC_OCTANT_N, GOLF_PIC_OCTANT_E}, {GOLF_PIC_OCTANT_E, -1},
        {GOLF_PIC_OCTANT_S, GOLF_PIC_OCTANT_E}, {GOLF_PIC_OCTANT_S, -1}, {GOLF_PIC_OCTANT_S, GOLF_PIC_OCTANT_W},
        {GOLF_PIC_OCTANT_W, -1}, {GOLF_PIC_OCTANT_N, GOLF_PIC_OCTANT_W},
    };
    // Adding 22 centres each 45 degree sector on its direction: 22 gives 44 / 45 = 0, north, and
    // 23 gives 45 / 45 = 1, north-east. 338 wraps from 360 to 0 and is north again. The table
    // index relies on the normalized range 0 to 359.
    const int32_t k = geoNormalizeDeg(h + 22) / 45;
    octant[0] = kOctants[k][0];
    octant[1] = kOctants[k][1];
}

// Adds the declination, cut toward zero to whole degrees: raw 3 with -7.8 gives 3 - 7 = -4,
// normalized to 356. A non-finite declination is refused because casting it to an integer is
// undefined. Without a usable correction the raw value goes back unnormalized; the drawing code
// normalizes it itself.
int32_t golfCompassHeading(int32_t raw, const GpsFix& fix) {
    double declination = 0;
    if (fix.valid && geoDeclinationInIslandAreas(fix.longitude, fix.latitude, &declination) &&
        std::isfinite(declination))
        return geoNormalizeDeg(raw + static_cast<int32_t>(std::trunc(declination)));
    return raw;
}

CGolfCompassScreen::CGolfCompassScreen(CWidget* parent) : CGolfToolScreen(parent) {
    // Seeds the fix before the threads start, so the first heading and position have one to work
    // with.
    SetFix(*golfGetSharedFix());
    SetTitlePictures(GOLF_TITLE_MIDDLE, theMenu565Images, GOLF_PIC_COMPASS_CALIBRATE);
    SetTitlePictures(GOLF_TITLE_RIGHT, theMenu565Images, GOLF_PIC_BACK);
    font = OpenFont("VL_GOTHIC_B");
    AddMessageHandler(GOLF_MSG_GPS, this, onGpsThunk, nullptr);
    AddMessageHandler(GOLF_MSG_COMPASS, this, onCompassThunk, nullptr);
    StartGpsThread(GOLF_MSG_GPS, 0);
    m_compassThread.Start(this, GOLF_MSG_COMPASS, GOLF_COMPASS_PERIOD_MS, CompassThread);
}

CGolfCompassScreen::~CGolfCompassScreen() {
    m_compassThread.Stop();
    StopBaseThreads();
    RemoveMessageHandler(GOLF_MSG_GPS, this, onGpsThunk, nullptr);
    RemoveMessageHandler(GOLF_MSG_COMPASS, this, onCompassThunk, nullptr);
    // A font that failed to open leaves a negative number, which must not be closed; DrawRose then
    // leaves out the letters.
    if (font >= 0) CloseFont(font);
}

bool CGolfCompassScreen::CompassThread(CGolfToolScreen*, CGolfToolThread*) {
    const int32_t raw = compGetDirection();
    theCompassRaw = raw;
    return raw != theCompassHeading.load();
}

void CGolfCompassScreen::OnGpsMsg(const UiEvent&) {
    if (IsVisible()) Invalidate();
}

void CGolfCompassScreen::OnCompassMsg(const UiEvent&) {
    // A hidden screen leaves the stored heading as it was; the next message after it is shown
    // again brings it up to date.
    if (!IsVisible()) return;
    theCompassHeading = golfCompassHeading(theCompassRaw.load(), Fix());
    Invalidate();
}

void CGolfCompassScreen::DrawHeading(int32_t heading) {
    int32_t w19 = 0, h19 = 0, advance = 0, h20 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_HEADING_WIDTH, &w19, &h19);
    GetImageSize(theMenu4444Images, GOLF_PIC_HEADING_DIGITS, &advance, &h20);
    const int32_t x0 = (GetWidth() - w19) / 2 + kHeadingShift;
    int32_t places[3] = {}, octant[2] = {};
    golfHeadingPictures(heading, places, octant);
    // A dropped place still keeps its width, so the other digits do not move when the heading goes
    // from 99 to 100.
    for (int32_t i = 0; i < 3; ++i)
        if (places[i] >= 0) DrawImageBlended(x0 + i * advance, kHeadingY, theMenu4444Images, places[i]);
    DrawImageBlended(x0 + 3 * advance, kHeadingY, theMenu4444Images, GOLF_PIC_HEADING_DEGREE);
    int32_t x = x0 + 3 * advance + kOctantGap;
    for (int32_t letter : octant) {
        if (letter < 0) continue;
        DrawImageBlended(x, kHeadingY, theMenu4444Images, letter);
        int32_t w = 0, h = 0;
        GetImageSize(theMenu4444Images, letter, &w, &h);
        x += w + kLetterGap;
    }
}

void CGolfCompassScreen::DrawRose(int32_t heading) {
    const int32_t cx = GetWidth() / 2, cy = GetHeight() / 2 - kRoseRaise;
    // Screen y grows downward, hence the negated offsets. Heading 0 gives angle 90 and offsets of
    // about (0, -63), north straight up; heading 90 gives angle 0 and (-63, 0), north to the left,
    // as it is for someone facing east.
    const int32_t a = geoNormalizeDeg(90 - heading);
    const int32_t d1 = static_cast<int32_t>(-kNeedle * geoCosDeg(a));
    const int32_t d2 = static_cast<int32_t>(-kNeedle * geoSinDeg(a));
    const UiPoint centre{cx, cy}, north{cx + d1, cy + d2}, south{cx - d1, cy - d2};
    // A third of the needle, turned by a quarter, gives the two waist points: about 21 pixels
    // either side of the centre. Each half of the needle is split there into a bright and a dark
    // triangle.
    const int32_t t1 = d1 / 3, t2 = d2 / 3;
    const UiPoint left{cx - t2, cy + t1}, right{cx + t2, cy - t1};
    const UiPoint triangles[4][3] = {{north, left, centre}, {north, right, centre}, {south, left, centre},
                                     {south, right, centre}};
    const Rgb565 colours[4] = {kRed, kDarkRed, kWhite, kGrey};
    for (int i = 0; i < 4; ++i) FillPolygon(3, triangles[i], colours[i], 0);
    const UiPoint outline[5] = {north, left, south, right, north};
    DrawPolyline(5, outline, kBlack, 5, 0);

    // A sixth of the needle is about 10 pixels, so the dots sit some 73 pixels from the centre and
    // the letters, three steps out, some 93. The west and east points reuse the north offsets
    // turned by a quarter.
    const int32_t h1 = t1 / 2, h2 = t2 / 2;
    SetColor(kWhite);
    FillCircle(north.x + h1, north.y + h2, kDotRadius);
    FillCircle(south.x - h1, south.y - h2, kDotRadius);
    FillCircle(cx + d2 + h2, cy - d1 - h1, kDotRadius);
    FillCircle(cx - d2 - h2, cy + d1 + h1, kDotRadius);

    if (font < 0) return;
    SetFontSize(font, kLetterSize, kLetterSize);
    struct Letter {
        const char* text;
        int32_t x, y;
        Rgb565 colour;
    } letters[4] = {
        {"N", north.x + 3 * h1, north.y + 3 * h2, kRed},
        {"S", south.x - 3 * h1, south.y - 3 * h2, kBlack},
        {"W", cx + d2 + 3 * h2, cy - d1 - 3 * h1, kBlack},
        {"E", cx - d2 - 3 * h2, cy + d1 + 3 * h1, kBlack},
    };
    for (const Letter& l : letters) {
        int32_t w = 0, h = 0;
        MeasureTextA(l.text, 1, font, &w, &h);
        SetColor(l.colour);
        DrawTextA(l.x - w / 2, l.y - h / 2, l.text, 1, font);
    }
}

// Draws a hemisphere letter and an angle in fixed columns. The value must not be negative, which
// DrawPosition ensures. An angle of 35 degrees 41 minutes 22 seconds becomes " 354122"; the
// leading space draws nothing but still takes its column, so the degrees stay right-aligned.
void CGolfCompassScreen::DrawPositionRow(int32_t letter, double value, int32_t y) {
    int32_t w36 = 0, h36 = 0, w64 = 0, h64 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SMALL_DIGITS, &w36, &h36);
    GetImageSize(theMenu4444Images, GOLF_PIC_LETTER_E, &w64, &h64);
    const int32_t left = GetWidth() / 4;
    DrawImageBlended(left, y, theMenu4444Images, letter);
    int32_t d = 0, m = 0, s = 0;
    golfSplitDegrees(value, &d, &m, &s);
    char digits[16] = {};
    std::snprintf(digits, sizeof digits, "%3d%02d%02d", d, m, s);
    // Ten places: three of degrees, its mark, two of minutes, its mark,
    // two of seconds, its mark.
    const char places[10] = {digits[0], digits[1], digits[2], 'd', digits[3], digits[4], 'm',
                             digits[5], digits[6], 's'};
    // The width of E stands for whichever letter was drawn, so the digits of both rows line up.
    int32_t x = left + w36 + w64;
    for (char c : places) {
        int32_t picture = -1;
        if (c >= '0' && c <= '9') picture = GOLF_PIC_SMALL_DIGITS + (c - '0');
        else if (c == 'd') picture = GOLF_PIC_DEGREE_MARK;
        else if (c == 'm') picture = GOLF_PIC_MINUTE_MARK;
        else if (c == 's') picture = GOLF_PIC_SECOND_MARK;
        if (picture >= 0) DrawImageBlended(x, y, theMenu4444Images, picture);
        x += w36;
    }
}

void CGolfCompassScreen::DrawPosition() {
    // One copy of the fix, so latitude and longitude belong together.
    const GpsFix fix = Fix();
    double latitude = fix.latitude, longitude = fix.longitude;
    // The codes are 0 north, 1 east, 2 south and 3 west; a value of exactly zero counts as north
    // or east. The sign is dropped once the code holds it.
    latitudeHemisphere = latitude < 0 ? 2 : 0;
    if (latitude < 0) latitude = -latitude;
    longitudeHemisphere = longitude < 0 ? 3 : 1;
    if (longitude < 0) longitude = -longitude;
    int32_t w36 = 0, h36 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SMALL_DIGITS, &w36, &h36);
    const int32_t y = GetHeight() / 2 + kPositionBelowMiddle;
    DrawPositionRow(latitudeHemisphere == 2 ? GOLF_PIC_LETTER_S : GOLF_PIC_LETTER_N, latitude, y);
    DrawPositionRow(longitudeHemisphere == 3 ? GOLF_PIC_LETTER_W : GOLF_PIC_LETTER_E, longitude, y + h36 + kRowGap);
}

void CGolfCompassScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_COMPASS_BACKGROUND);
    // Read once, so the digits and the rose agree even if the heading changes during the paint.
    const int32_t heading = theCompassHeading.load();
    DrawHeading(heading);
    DrawRose(heading);
    if (theNoFixCount.load() < GOLF_NO_FIX_LIMIT) DrawPosition();
    DrawTitleButtons();
    DrawLockMarks();
}

void CGolfCompassScreen::OnTitleButton(int32_t button) {
    // Only the middle button, which opens the calibration, is handled here.
    if (button != GOLF_TITLE_MIDDLE) return;
    theLiveScreenShown = 0;
    auto* calibration = new CGolfCompassCalibrationScreen(nullptr);
    golfOpenBoxOver(this, calibration, calibration, golfOnChildClosed);
}
