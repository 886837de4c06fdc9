#pragma once
// The screen every search ends on: the point's name, area, phone and kind,
// its distance, its coordinates and a QR code of a web-map link to it. From
// here the point becomes the destination or a position memo, or the memo it
// shows is deleted.

#include <cstdint>
#include <string>

#include "common/ui/widgets/screen.h"
#include "cycling/map/archive/map_point.h"
#include "cycling/map/search/map_search_provider.h"

class CImageButton;
class CTextBox;

// What the screen shows.
enum : int32_t {
    CYC_POINT_ADDRESS = 0,
    CYC_POINT_GENRE = 1,
    CYC_POINT_PHONE = 2,
    CYC_POINT_MEMO = 3,
    CYC_POINT_TYPED = 4,
    CYC_POINT_DESTINATION = 10,
};

constexpr int32_t CYC_DETAIL_LINES = 11;
constexpr int32_t CYC_DETAIL_NAME_MAX = 256;
constexpr int32_t CYC_DETAIL_WRAP = 12;
constexpr int32_t CYC_QR_VERSION = 5;
constexpr int32_t CYC_QR_MASK = 2;
constexpr int32_t CYC_QR_X = 140;
constexpr int32_t CYC_QR_Y = 190;

// Pictures of COMMON.
enum : int32_t {
    CYC_PIC_ASK_DELETE = 7,
    CYC_PIC_MEMO_DELETED = 28,
    CYC_PIC_MEMO_REGISTERED = 29,
    CYC_PIC_MEMOS_FULL = 31,
};

// The degree texts of a point: degree mode ("%3d°%2d'%2d.%01d\" ", UTF-8)
// or seconds mode (seconds with three decimals).
void cycFormatDms(double longitude, double latitude, std::string* lonText, std::string* latText, int32_t secondsMode);
// The web-map link of the point.
std::string cycPointLink(MapPoint point);
// The distance text of `metres` ("%dm" below 1000 m, else "%.1fkm").
std::string cycDistanceText(double metres);
// Metres from the current position to the point; false while the current
// position is unknown (a coordinate of 0).
bool cycDistanceTo(MapPoint point, double* metres);

class CPointDetailScreen : public CScreen {
public:
    // Kinds 1, 2 and 4 read the provider's selected record; kind 3 passes
    // no provider, kind 10 shows the destination memo.
    CPointDetailScreen(CWidget* parent, CSearchProvider* provider, int32_t kind, const char16_t* text,
                       int32_t length, const MapPoint* point, int32_t split, int32_t memoKind);
    ~CPointDetailScreen() override;

    void Paint(const UiEvent& event) override;

    void SetAsDestination();
    void RegisterMemo();
    void AskDeleteMemo();
    void ToggleMemoButtons();

    int32_t Kind() const { return m_kind; }
    MapPoint Point() const { return m_point; }
    const char16_t* Name() const { return m_name; }
    int32_t NameLength() const { return m_nameLength; }
    int32_t MemoKind() const { return m_memoKind; }
    int32_t RegisteredMemo() const { return m_registered; }
    CTextBox* Line(int32_t i) const { return i >= 0 && i < CYC_DETAIL_LINES ? m_lines[i] : nullptr; }
    std::u16string LineText(int32_t i) const;
    CImageButton* DeleteButton() const { return m_deleteButton; }
    CImageButton* RegisterButton() const { return m_registerButton; }
    CImageButton* DestinationButton() const { return m_destButton; }
    // Where the QR picture goes (its top left) and its side, 0 when none.
    int32_t QrTop() const;
    int32_t QrSide() const { return m_qrSide; }

    // Set when the memo shown (kind 3) was deleted here.
    int32_t memoDeleted = 0;

private:
    void Build();
    void FillAddress(const char16_t* text, int32_t length, int32_t split);
    void FillRecord(CSearchProvider* provider, const char16_t* phone, int32_t phoneLength);
    void FillMemo(const char16_t* text, int32_t length);
    // Sets line i (nothing past the last line); false when i is beyond it.
    bool SetLine(int32_t i, const char16_t* text, int32_t length);
    bool SetLineA(int32_t i, const std::string& text);
    void StyleLine(int32_t i, int32_t style, int32_t bigFont);
    // The coordinate block from line `first`.
    void FillCoordinates(int32_t first, int32_t alternate);
    // The distance on line i when the position is known; whether it was.
    bool FillDistance(int32_t i, int32_t bigFont);
    void AppendName(const char16_t* text, int32_t length);
    void DrawQrCode();
    void MakeMemo(struct PosMemo* memo) const;
    int32_t BottomLine();

    static void OnDeleteAnswer(void* screen, const UiEvent& event, void* box);
    static void OnDeletedShown(void* screen, const UiEvent& event, void* context);
    static void OnRegisteredShown(void* screen, const UiEvent& event, void* context);
    static void OnFullShown(void* screen, const UiEvent& event, void* context);

    int32_t m_kind;
    MapPoint m_point{};
    char16_t m_name[CYC_DETAIL_NAME_MAX] = {};
    int32_t m_nameLength = 0;
    uint8_t m_memoKind = 0;
    int32_t m_registered = -1;
    int32_t m_qrSide = 0;
    CTextBox* m_lines[CYC_DETAIL_LINES] = {};
    CImageButton* m_deleteButton = nullptr;
    CImageButton* m_registerButton = nullptr;
    CImageButton* m_destButton = nullptr;
};

// Hides the opener and opens the point screen; the opener shows itself again
// when it closes. Returns the screen (null without memory).
CPointDetailScreen* cycOpenPointDetail(CWidget* opener, CSearchProvider* provider, int32_t kind,
                                       const char16_t* text, int32_t length, const MapPoint* point, int32_t split);
