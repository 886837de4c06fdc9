/*
 * Builds and runs the screen that shows one map point, and turns that point into the destination
 * or a stored position memo. The constructor creates the buttons and empty text lines first, then
 * one fill routine per kind of point writes the lines and collects the name and memo kind. Those
 * members and m_point are what a memo is later made from, and the QR code is encoded again from
 * m_point at each paint. Registering and deleting run through message boxes: the screen hides, and
 * a handler called when the box is destroyed carries on. These handlers do nothing while
 * theScreenStack.closingAll is set, because the whole stack is then being torn down.
 */
#include "cycling/app/search/point_detail.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/text_box.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/qr/qr_encoder.h"
#include "cycling/app/records/cyc_links.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/search/area_name.h"
#include "cycling/app/search/search_lists.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/match/positioner.h"

// Optional: while it is null, FillRecord takes the area name from the provider, whatever the index
// version.
CycAreaNameHook theAreaNameHook = nullptr;
static_assert(CYC_DETAIL_NAME_MAX >= MAP_AREA_NAME_CAPACITY, "the area names are read into a name buffer");

namespace {

constexpr int32_t kPanelPicture = 359;   // MENU: the destination button's size sets the panel
constexpr int32_t kDestPicture = 358;
constexpr int32_t kButtonPicture = 46;   // MAPDECO: the delete button's size
constexpr int32_t kLineH = 18;
constexpr Rgb565 kPanelColour = 12678;
constexpr Rgb565 kLabelColour = 0xFFFF;  // style 1
constexpr Rgb565 kValueColour = 0xFFE0;  // style 2
// In pixels, added on each side of the QR picture.
constexpr int32_t kQrQuiet = 4;
// A tile key times this, plus the offset inside the tile, gives a map coordinate.
constexpr int32_t kCellUnits = 4000;     // level-0 tile cell

// The default picture belongs to another image set than the rest. The constructor switches the set
// for CYC_POINT_DESTINATION only, so a new kind needs its own case here or a matching change
// there.
int32_t titlePicture(int32_t kind) {
    switch (kind) {
        case CYC_POINT_ADDRESS: return 567;
        case CYC_POINT_GENRE: return 595;
        case CYC_POINT_PHONE: return 596;
        case CYC_POINT_MEMO: return 603;
        case CYC_POINT_TYPED: return 566;
        default: return 265;  // of MAPDECO
    }
}

// The label string of a kind code, 0 when it has none.
int32_t kindLabel(int32_t code) {
    if (code >= 1 && code <= 4) return 7;
    if (code == 5) return 8;
    if (code >= 6 && code <= 8) return 9;
    return 0;
}

// The parts of an angle without its sign. `t` is the rest in tenths of a second and keeps its
// fraction, so that seconds mode can print three decimals from it.
struct Dms {
    int32_t d, m, s;
    double t;
};

// Cuts off the whole part at each step and never rounds, so no part has to carry into the next.
// For 35.5078125: d = 35, minutes 30.46875 give m = 30, seconds 28.125 give s = 28, and t = 1.25.
// The sign is dropped, so south and west read like north and east.
Dms splitDegrees(double v) {
    const double a = std::fabs(v);
    Dms r;
    r.d = static_cast<int32_t>(a);
    const double minutes = (a - r.d) * 60.0;
    r.m = static_cast<int32_t>(minutes);
    const double seconds = (minutes - r.m) * 60.0;
    r.s = static_cast<int32_t>(seconds);
    r.t = (seconds - r.s) * 10.0;
    return r;
}

// With 35.5078125, degree mode gives 35 degrees, 30 minutes and 28.1 seconds, the degrees padded
// to three columns. Seconds mode gives (35 * 60 + 30) * 60 + 28 = 127828 and t * 100 = 125, thus
// "127828.125".
std::string dmsText(double v, int32_t secondsMode) {
    const Dms p = splitDegrees(v);
    char buffer[48];
    if (secondsMode) {
        const long long whole = (static_cast<long long>(p.d) * 60 + p.m) * 60 + p.s;
        std::snprintf(buffer, sizeof buffer, "%lld.%03d", whole, static_cast<int32_t>(p.t * 100.0));
    } else {
        std::snprintf(buffer, sizeof buffer, "%3d\u00B0%2d'%2d.%01d\" ", p.d, p.m, p.s, static_cast<int32_t>(p.t));
    }
    return buffer;
}

}  // namespace

// Either output may be null when only one text is wanted.
void cycFormatDms(double longitude, double latitude, std::string* lonText, std::string* latText, int32_t secondsMode) {
    if (lonText) *lonText = dmsText(longitude, secondsMode);
    if (latText) *latText = dmsText(latitude, secondsMode);
}

// Both coordinates go in as seconds, and the same pair is used for X/Y and CARX/CARY. The result
// is the payload of a QR code of fixed version, so a longer host or query uses up its limited
// capacity.
std::string cycPointLink(MapPoint point) {
    double lon = 0, lat = 0;
    mapPointToDegrees(point, &lon, &lat);
    std::string x, y;
    cycFormatDms(lon, lat, &x, &y, 1);
    return "http://" + cycWebMapHost() + "/k/mapK.asp?X=" + x + "&Y=" + y + "&CARX=" + x + "&CARY=" + y + "&P=1";
}

// Metres are cut, kilometres are rounded by the format: 999.9 gives "999m", 1000 gives "1.0km" and
// 1260 gives "1.3km".
std::string cycDistanceText(double metres) {
    char buffer[32];
    if (metres < 1000.0)
        std::snprintf(buffer, sizeof buffer, "%dm", static_cast<int32_t>(metres));
    else
        std::snprintf(buffer, sizeof buffer, "%.1fkm", metres / 1000.0);
    return buffer;
}

// A straight-line distance on a flat plane: both axes are scaled with factors taken at the current
// position, which suits points near enough for the scale to stay about the same. `metres` is left
// untouched when the result is false.
bool cycDistanceTo(MapPoint point, double* metres) {
    if (!theNavState) return false;
    const MapPoint here = theNavState->current;
    if (here.x == 0 || here.y == 0) return false;
    double fx = 0, b = 0, c = 0, fy = 0;
    mapUnitScaleAt(here, &fx, &b, &c, &fy);
    // The cast makes the subtraction run in floating point, so points far apart cannot overflow an
    // integer.
    const double dx = (static_cast<double>(point.x) - here.x) * fx;
    const double dy = (static_cast<double>(point.y) - here.y) * fy;
    *metres = std::sqrt(dx * dx + dy * dy);
    return true;
}

// Passes memo kind 0, so a memo opened this way shows no kind label; a caller that has a kind must
// construct the screen itself. Without memory the opener is not touched and stays as it is.
CPointDetailScreen* cycOpenPointDetail(CWidget* opener, CSearchProvider* provider, int32_t kind,
                                       const char16_t* text, int32_t length, const MapPoint* point, int32_t split) {
    auto* screen = new (std::nothrow) CPointDetailScreen(nullptr, provider, kind, text, length, point, split, 0);
    if (screen) cycOpenChildScreen(opener, screen);
    return screen;
}

// ---- Screen ------------------------------------------------------------------------------

CPointDetailScreen::CPointDetailScreen(CWidget*, CSearchProvider* provider, int32_t kind, const char16_t* text,
                                       int32_t length, const MapPoint* point, int32_t split, int32_t memoKind)
    : CScreen(nullptr, 1, 1, 1, 1, 1), m_kind(kind), m_memoKind(static_cast<uint8_t>(memoKind)) {
    // Stays on until the lines are filled; the matching call with 0 ends the constructor, so a new
    // early return would leave the busy state on.
    ShowBusy(1, -1, -1);
    if (m_titleBar) {
        m_titleBar->imageSet = kind == CYC_POINT_DESTINATION ? theMapDecoImages : theMenuImages;
        m_titleBar->imageIndex = titlePicture(kind);
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, this);
    if (point) m_point = *point;
    // Has to come before the fill routines, which write into the text lines created here.
    Build();
    if (length < 0) length = 0;
    switch (kind) {
        case CYC_POINT_ADDRESS: FillAddress(text, length, split); break;
        case CYC_POINT_GENRE:
        case CYC_POINT_PHONE:
        case CYC_POINT_TYPED:
            // Only a phone search hands over its own number; for the others a null makes
            // FillRecord use the record's phone. Without a provider the lines stay blank.
            if (provider) FillRecord(provider, kind == CYC_POINT_PHONE ? text : nullptr, length);
            break;
        // The stored destination replaces the caller's point, text and memo kind. Its name is
        // copied without NUL units, since names made by FillRecord carry one before each
        // separating line feed.
        case CYC_POINT_DESTINATION: {
            PosMemo* dest = thePosMemoList ? &thePosMemoList->destination : nullptr;
            char16_t name[CYC_MEMO_NAME_MAX];
            int32_t n = 0;
            if (dest) {
                m_point = dest->position;
                m_memoKind = dest->kind;
                for (int32_t i = 0; i < dest->nameLength && i < CYC_MEMO_NAME_MAX; ++i)
                    if (dest->name[i] != 0) name[n++] = dest->name[i];
            }
            FillMemo(name, n);
            break;
        }
        default: FillMemo(text, length); break;
    }
    ShowBusy(0, -1, -1);
}

CPointDetailScreen::~CPointDetailScreen() = default;

// The panel's lower edge. The destination button is as high as picture 359 and starts 10 pixels
// below this edge: on a 320 pixel high screen with a 40 pixel button the panel ends at 260 and the
// button covers 270 to 310. The destination view has no such button, so its panel reaches down to
// 10 pixels above the screen's end.
int32_t CPointDetailScreen::BottomLine() {
    int32_t w359 = 0, h359 = 0;
    GetImageSize(theMenuImages, kPanelPicture, &w359, &h359);
    return m_kind == CYC_POINT_DESTINATION ? m_h - 10 : m_h - h359 - 20;
}

void CPointDetailScreen::Build() {
    int32_t w359 = 0, h359 = 0, w46 = 0, h46 = 0;
    GetImageSize(theMenuImages, kPanelPicture, &w359, &h359);
    GetImageSize(theMapDecoImages, kButtonPicture, &w46, &h46);
    const int32_t x0 = (m_w - w359) / 2;
    const int32_t yb = BottomLine();
    const bool dest = m_kind == CYC_POINT_DESTINATION;

    m_deleteButton = new (std::nothrow)
        CImageButton(this, x0 + 10, yb - h46 - 10, w46, h46, theMapDecoImages, UI_BACKGROUND_SINGLE, 1);
    if (m_deleteButton) {
        m_deleteButton->SetImages(46, 48, 46, 44);
        // Exactly one of the delete and register buttons starts enabled. ToggleMemoButtons relies
        // on this, as it only swaps the two states.
        m_deleteButton->SetEnabled(m_kind == CYC_POINT_MEMO);
        m_deleteButton->ConnectSignal("clicked", this,
                                      uiSignalThunk<CPointDetailScreen, &CPointDetailScreen::AskDeleteMemo>, nullptr);
        m_deleteButton->Show();
        AddFocusChild(m_deleteButton);
    }
    m_registerButton = new (std::nothrow) CImageButton(this, x0 + w359 - w46 - 10, yb - h46 - 10, w46, h46,
                                                       theMapDecoImages, UI_BACKGROUND_SINGLE, 1);
    if (m_registerButton) {
        m_registerButton->SetImages(40, 42, 40, 38);
        m_registerButton->SetEnabled(m_kind != CYC_POINT_MEMO);
        m_registerButton->ConnectSignal("clicked", this,
                                        uiSignalThunk<CPointDetailScreen, &CPointDetailScreen::RegisterMemo>, nullptr);
        m_registerButton->Show();
        AddFocusChild(m_registerButton);
    }
    // Lines from this index on hold the coordinate block. They are narrower and use a smaller
    // font, which leaves the right part of the panel free.
    const int32_t narrowFrom = dest ? 7 : 6;
    for (int32_t i = 0; i < CYC_DETAIL_LINES; ++i) {
        int32_t y = m_titleHeight + kLineH * (i + 1);
        // Keeps the block level with the QR picture, which QrTop places lower in this view. The
        // block starts one line later (18 pixels) and moves by 36 more, 54 in all, the same as the
        // QR tops 244 and 190 differ.
        if (dest && i >= 7) y += 2 * kLineH;
        const int32_t w = i < narrowFrom ? w359 - 12 : m_w / 2 - 10;
        auto* line = new (std::nothrow) CTextBox(this, x0 + 6, y, w, kLineH, nullptr, 0);
        m_lines[i] = line;
        // A line that could not be created stays null; Line, SetLine and SetLineA check for that.
        if (!line) continue;
        line->alignment = UI_ALIGN_LEFT;
        line->backgroundColour = kPanelColour;
        line->shrinkToFit = 0;
        StyleLine(i, 1, 0);
        if (i >= narrowFrom) line->SetFont("VL_GOTHIC_B", 12, 12);
        // The values of the block, latitude and then longitude; the lines before them are their
        // labels. This holds for a block at its usual start, and FillCoordinates recolours one
        // that starts later.
        if (dest ? (i == 8 || i == 10) : (i == 7 || i == 9)) StyleLine(i, 2, 0);
        line->Show();
    }
    if (!dest) {
        m_destButton = new (std::nothrow)
            CImageButton(this, 10, m_h - h359 - 10, w359, h359, theMenuImages, UI_BACKGROUND_SINGLE, 1);
        if (m_destButton) {
            m_destButton->SetImages(kDestPicture, kPanelPicture, kDestPicture, kDestPicture);
            m_destButton->ConnectSignal(
                "clicked", this, uiSignalThunk<CPointDetailScreen, &CPointDetailScreen::SetAsDestination>, nullptr);
            m_destButton->Show();
            AddFocusChild(m_destButton);
        }
    }
}

// Any style but 2 gives the label colour. With bigFont 0 the font is left alone, so a line made
// small by Build stays small.
void CPointDetailScreen::StyleLine(int32_t i, int32_t style, int32_t bigFont) {
    CTextBox* line = Line(i);
    if (!line) return;
    line->textColour = style == 2 ? kValueColour : kLabelColour;
    if (bigFont) line->SetFont("VL_GOTHIC_B", 16, 16);
}

bool CPointDetailScreen::SetLine(int32_t i, const char16_t* text, int32_t length) {
    if (i < 0 || i >= CYC_DETAIL_LINES || !m_lines[i]) return false;
    m_lines[i]->SetText(text, length);
    return true;
}

bool CPointDetailScreen::SetLineA(int32_t i, const std::string& text) {
    if (i < 0 || i >= CYC_DETAIL_LINES || !m_lines[i]) return false;
    m_lines[i]->SetTextA(text.c_str());
    return true;
}

std::u16string CPointDetailScreen::LineText(int32_t i) const {
    const CTextBox* line = Line(i);
    if (!line || !line->GetText()) return u"";
    return std::u16string(line->GetText(), line->GetText() + line->GetLength());
}

// Appends at m_nameLength, so each fill routine sets that to 0 first. The length stops at 255 and
// the last element keeps its initial 0. NUL units in the text are copied too, so readers need
// m_nameLength and cannot stop at the first NUL.
void CPointDetailScreen::AppendName(const char16_t* text, int32_t length) {
    // The name is kept in one byte's length: whatever does not fit is cut.
    for (int32_t i = 0; text && i < length && m_nameLength < CYC_DETAIL_NAME_MAX - 1; ++i)
        m_name[m_nameLength++] = text[i];
}

// Takes four lines: label, latitude, label, longitude. Note that latitude comes first here, while
// cycFormatDms takes longitude first.
void CPointDetailScreen::FillCoordinates(int32_t first, int32_t alternate) {
    double lon = 0, lat = 0;
    mapPointToDegrees(m_point, &lon, &lat);
    std::string lonText, latText;
    cycFormatDms(lon, lat, &lonText, &latText, 0);
    const std::string texts[4] = {std::string(storeGetString(1)) + ":", latText,
                                  std::string(storeGetString(2)) + ":", lonText};
    for (int32_t k = 0; k < 4; ++k) {
        if (alternate) StyleLine(first + k, k % 2 == 0 ? 1 : 2, 0);
        SetLineA(first + k, texts[k]);
    }
}

// On false the line is not written, so the caller can give it to the next text.
bool CPointDetailScreen::FillDistance(int32_t i, int32_t bigFont) {
    double metres = 0;
    if (!cycDistanceTo(m_point, &metres)) return false;
    if (bigFont && i >= 6) StyleLine(i, 1, 1);
    SetLineA(i, cycDistanceText(metres));
    return true;
}

void CPointDetailScreen::FillAddress(const char16_t* text, int32_t length, int32_t split) {
    m_nameLength = 0;
    if (split >= 1 && split < length) {
        SetLine(0, text, split);
        SetLine(1, text + split, length - split);
        AppendName(text, split);
        const char16_t lf = u'\n';
        AppendName(&lf, 1);
        AppendName(text + split, length - split);
        FillDistance(2, 0);
    } else {
        SetLine(0, text, length);
        AppendName(text, length);
        FillDistance(1, 0);
    }
    FillCoordinates(6, 0);
    // Overrides the kind given to the constructor: an address is stored without one.
    m_memoKind = 0;
}

// Lines of the text between line feeds, from line i; the line after them.
// Pieces past `limit` are dropped.
static int32_t splitLines(CPointDetailScreen* screen, bool (CPointDetailScreen::*set)(int32_t, const char16_t*, int32_t),
                          int32_t i, const char16_t* text, int32_t length, int32_t limit) {
    int32_t from = 0;
    // Runs one step past the end so that the last piece is written without a closing line feed.
    for (int32_t k = 0; k <= length; ++k) {
        if (k < length && text[k] != u'\n') continue;
        // An empty piece counts as a line only if a line feed ends it. "AB\n\nC" gives three
        // lines, "AB\n" gives one, and an empty text gives none.
        if (k > from || k < length) {
            if (i < limit) (screen->*set)(i, text + from, k - from);
            if (i < limit) ++i;
        }
        from = k + 1;
    }
    return i;
}

// Fills the screen from the provider's selected record. If that cannot be read, the lines stay
// blank and m_point keeps what the caller passed.
void CPointDetailScreen::FillRecord(CSearchProvider* provider, const char16_t* phone, int32_t phoneLength) {
    PoiDetail record{};
    if (provider->GetSelectedRecord(&record) != 0) return;
    // Tile key 3 with offset 250 gives 3 * 4000 + 250 = 12250.
    m_point.x = record.tileKeyX * kCellUnits + record.x;
    m_point.y = record.tileKeyY * kCellUnits + record.y;
    m_memoKind = record.kind;

    char16_t area[CYC_DETAIL_NAME_MAX] = {};
    int32_t areaLength = 0;
    // With this index version the area name is looked up by position, otherwise from the
    // provider's current node. A failed lookup leaves the length at 0, and the area then takes no
    // line.
    if (provider->NameIndexVersion() == 0x1700 && theAreaNameHook) {
        uint8_t n = 0, split = 0;
        if (theAreaNameHook(m_point, area, &n, &split) == 0) areaLength = n;
    } else {
        uint8_t n = 0;
        if (provider->BuildFullName(static_cast<int32_t>(provider->CurrentNode()), area, &n) == 0) areaLength = n;
    }
    if (areaLength < 0) areaLength = 0;
    if (areaLength > CYC_DETAIL_NAME_MAX - 1) areaLength = CYC_DETAIL_NAME_MAX - 1;
    // The wrapped length replaces the old one; splitLines later cuts the text at its line feeds.
    if (areaLength > CYC_DETAIL_WRAP) areaLength = provider->WrapName(CYC_DETAIL_WRAP, areaLength, area);

    char16_t name[CYC_DETAIL_NAME_MAX] = {};
    int32_t nameLength = record.nameLength;
    // Limited twice: by what the record can hold, and by the local buffer less one closing 0.
    if (nameLength > MAP_POI_TEXT_CAPACITY) nameLength = MAP_POI_TEXT_CAPACITY;
    if (nameLength > CYC_DETAIL_NAME_MAX - 1) nameLength = CYC_DETAIL_NAME_MAX - 1;
    for (int32_t i = 0; i < nameLength; ++i) name[i] = record.name[i];
    if (nameLength > CYC_DETAIL_WRAP) nameLength = provider->WrapName(CYC_DETAIL_WRAP, nameLength, name);

    if (!phone) {
        phone = record.phone;
        phoneLength = record.phoneLength > MAP_PHONE_MAX_LENGTH ? MAP_PHONE_MAX_LENGTH : record.phoneLength;
    }

    // The pieces before the coordinate block; the block starts at line 6
    // at the earliest, so a name of many lines loses its last pieces.
    const int32_t limit = CYC_DETAIL_LINES - 4;
    // Each part that exists takes the next free line, so a missing phone or label leaves no gap.
    int32_t line = 0;
    // SetLine is private. Passing its address from inside the class is what lets the free function
    // splitLines call it.
    if (areaLength > 0) line = splitLines(this, &CPointDetailScreen::SetLine, line, area, areaLength, limit);
    if (nameLength > 0) line = splitLines(this, &CPointDetailScreen::SetLine, line, name, nameLength, limit);
    if (phoneLength > 0 && line < limit) SetLine(line++, phone, phoneLength);
    const int32_t label = kindLabel(record.kind);
    if (label && line < limit) SetLineA(line++, storeGetString(label));
    if (line < limit && FillDistance(line, 1)) ++line;
    FillCoordinates(line < 6 ? 6 : line, line > 6);

    // The kept name is area, NUL, line feed, name, NUL, line feed, phone. The separators are
    // written even for empty parts. If neither area nor name has a line feed of its own, the
    // second one, where cycMemoRowText stops, stands just before the phone.
    const char16_t nul = 0, lf = u'\n';
    m_nameLength = 0;
    AppendName(area, areaLength);
    AppendName(&nul, 1);
    AppendName(&lf, 1);
    AppendName(name, nameLength);
    AppendName(&nul, 1);
    AppendName(&lf, 1);
    AppendName(phone, phoneLength);
}

void CPointDetailScreen::FillMemo(const char16_t* text, int32_t length) {
    const bool dest = m_kind == CYC_POINT_DESTINATION;
    m_nameLength = 0;
    AppendName(text, length);
    const int32_t limit = dest ? 7 : CYC_DETAIL_LINES - 4;
    int32_t line = splitLines(this, &CPointDetailScreen::SetLine, 0, text, length, limit);
    const int32_t label = kindLabel(m_memoKind);
    if (m_memoKind != 0 && label && line < limit) SetLineA(line++, storeGetString(label));
    if (line < limit && FillDistance(line, dest ? 0 : 1)) ++line;
    if (dest)
        FillCoordinates(7, 0);
    else
        FillCoordinates(line < 6 ? 6 : line, line > 6);
}

// A QR code of version 5 has 4 * 5 + 17 = 37 modules a side, drawn 2 pixels each, so the
// destination view gets 74 + 170 = 244.
int32_t CPointDetailScreen::QrTop() const {
    return m_kind == CYC_POINT_DESTINATION ? 2 * (4 * CYC_QR_VERSION + 17) + 170 : CYC_QR_Y;
}

void CPointDetailScreen::Paint(const UiEvent& event) {
    CScreen::Paint(event);
    int32_t w359 = 0, h359 = 0;
    GetImageSize(theMenuImages, kPanelPicture, &w359, &h359);
    const int32_t x0 = (m_w - w359) / 2;
    const int32_t top = m_titleHeight + 10;
    const int32_t yb = BottomLine();
    SetColor(kPanelColour);
    FillRect(x0, top, w359, yb - top);
    int32_t cw = 0, ch = 0;
    // One corner picture is measured for all four, so pictures 138 to 141 must be of equal size.
    GetImageSize(theMapDecoImages, 139, &cw, &ch);
    DrawImage(x0, top, theMapDecoImages, 139);
    DrawImage(x0 + w359 - cw, top, theMapDecoImages, 141);
    DrawImage(x0, yb - ch, theMapDecoImages, 138);
    DrawImage(x0 + w359 - cw, yb - ch, theMapDecoImages, 140);
    DrawQrCode();
}

void CPointDetailScreen::DrawQrCode() {
    // Cleared first, so that each early return below leaves 0, meaning no code is shown.
    m_qrSide = 0;
    const std::string link = cycPointLink(m_point);
    std::unique_ptr<CQrEncoder> encoder(new (std::nothrow) CQrEncoder);
    if (!encoder) return;
    if (encoder->Encode(QR_LEVEL_L, CYC_QR_VERSION, 0, CYC_QR_MASK, reinterpret_cast<const uint8_t*>(link.data()),
                        static_cast<int32_t>(link.size())) <= 0)
        return;
    const int32_t n = encoder->Size();
    const int32_t side = 2 * n;
    std::vector<Rgb565> pixels(static_cast<size_t>(side) * side);
    // Halving the pixel position makes each module a 2 by 2 block: pixels 0 and 1 read module 0,
    // pixels 2 and 3 module 1.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            pixels[static_cast<size_t>(y) * side + x] = encoder->Module(x / 2, y / 2) ? 0 : 0xFFFF;
    const int32_t y = QrTop();
    // The light margin readers need around a code. For a side of 74 the white square is 82 wide
    // and starts 4 pixels left of and above the picture.
    SetColor(0xFFFF);
    FillRect(CYC_QR_X - kQrQuiet, y - kQrQuiet, side + 2 * kQrQuiet, side + 2 * kQrQuiet);
    Blit(CYC_QR_X, y, 0, 0, side, side, pixels.data(), side * static_cast<int32_t>(sizeof(Rgb565)));
    m_qrSide = side;
}

// ---- Buttons -----------------------------------------------------------------------------

void CPointDetailScreen::MakeMemo(PosMemo* memo) const {
    *memo = {};
    memo->position = m_point;
    memo->Set(m_name, m_nameLength, m_memoKind);
}

// Writes straight into the stored destination and saves it before any screen closes.
void CPointDetailScreen::SetAsDestination() {
    if (!thePosMemoList) return;
    ShowBusy(1, -1, -1);
    MakeMemo(&thePosMemoList->destination);
    thePosMemoList->destinationSet = 1;
    thePosMemoList->Save();
    ShowBusy(0, -1, -1);
    // Set during the loop so that handlers run by closing boxes do not show their screens again.
    // This screen is on the stack too, so nothing after the loop may use its members.
    theScreenStack.closingAll = 1;
    while (uiCloseTopScreen() > 0) {
    }
    theScreenStack.closingAll = 0;
}

void CPointDetailScreen::RegisterMemo() {
    if (!thePosMemoList) return;
    int32_t index = -1;
    if (thePosMemoList->Count() < CYC_MEMO_MAX) {
        PosMemo memo;
        MakeMemo(&memo);
        index = thePosMemoList->Insert(memo, 0);
    }
    // The screen stays hidden behind the notice; OnFullShown or OnRegisteredShown brings it back.
    Hide();
    // A memo that could not be stored (100 memos, or no memory) reports
    // the full list, never success.
    if (index < 0) {
        cycShowMessage(theCommonImages, CYC_PIC_MEMOS_FULL, CYC_NOTICE_SECONDS, 1, UI_MSG_DESTROY, this, OnFullShown,
                       nullptr);
        return;
    }
    // Remembered so that the delete button, enabled after the notice, can remove this very memo.
    m_registered = index;
    thePosMemoList->Save();
    cycShowMessage(theCommonImages, CYC_PIC_MEMO_REGISTERED, CYC_NOTICE_SECONDS, 1, UI_MSG_DESTROY, this,
                   OnRegisteredShown, nullptr);
}

// The buttons are not swapped here, so registering can be tried again.
void CPointDetailScreen::OnFullShown(void* screen, const UiEvent&, void*) {
    if (!theScreenStack.closingAll) static_cast<CPointDetailScreen*>(screen)->Show();
}

void CPointDetailScreen::OnRegisteredShown(void* screen, const UiEvent&, void*) {
    if (!theScreenStack.closingAll) static_cast<CPointDetailScreen*>(screen)->ToggleMemoButtons();
}

// The box is created before the screen hides, so without memory the screen simply stays visible.
// The box is also the handler's context, which is how the answer reaches OnDeleteAnswer.
void CPointDetailScreen::AskDeleteMemo() {
    auto* box = new (std::nothrow) CMessageBox(theCommonImages, CYC_PIC_ASK_DELETE, CYC_BOX_TWO_BUTTONS, 0, 1);
    if (!box) return;
    Hide();
    box->Show();
    box->AddMessageHandler(UI_MSG_DESTROY, this, OnDeleteAnswer, box);
}

void CPointDetailScreen::OnDeleteAnswer(void* screen, const UiEvent&, void* box) {
    auto* self = static_cast<CPointDetailScreen*>(screen);
    if (theScreenStack.closingAll) return;
    self->Show();
    // Only result 1 confirms; any other way of closing the box keeps the memo.
    if (static_cast<CMessageBox*>(box)->result != 1) return;
    // Keeps the screen from being closed by its back button while the notice is up, since
    // OnDeletedShown still works on it. ToggleMemoButtons enables the button again.
    if (self->m_backButton) self->m_backButton->SetEnabled(0);
    cycShowMessage(theCommonImages, CYC_PIC_MEMO_DELETED, CYC_NOTICE_SECONDS, 1, UI_MSG_DESTROY, self, OnDeletedShown,
                   nullptr);
}

void CPointDetailScreen::OnDeletedShown(void* screen, const UiEvent&, void*) {
    auto* self = static_cast<CPointDetailScreen*>(screen);
    if (theScreenStack.closingAll) return;
    // A memo opened for viewing is not removed from the list in this branch. The flag is set
    // before Destroy, so it can already be read when the screen's destruction is reported.
    if (self->m_kind == CYC_POINT_MEMO) {
        self->memoDeleted = 1;
        self->Destroy();
        return;
    }
    // Removes the memo registered on this screen. The index must still point to the same memo, so
    // the list may not be reordered in between; the reset to -1 stops a second removal.
    if (self->m_registered >= 0 && thePosMemoList) {
        thePosMemoList->Remove(self->m_registered);
        thePosMemoList->Save();
        self->m_registered = -1;
    }
    self->ToggleMemoButtons();
}

// Swaps which of the two buttons is enabled, then ends the notice phase by freeing the back button
// and showing the screen. The last two steps run even if a button could not be created.
void CPointDetailScreen::ToggleMemoButtons() {
    if (m_deleteButton && m_registerButton) {
        const int32_t deleteOn = m_deleteButton->IsEnabled();
        m_deleteButton->SetEnabled(!deleteOn);
        m_registerButton->SetEnabled(deleteOn);
    }
    if (m_backButton) m_backButton->SetEnabled(1);
    Show();
}
