#pragma once
// The second map screen. Mode 0 browses: taps move the view, the centre can
// be kept as a position memo or made the destination, both named by the
// areas under it. Mode 2 sets the map panels: how many (the zoom buttons
// step the layout) and which value each shows (the kind buttons), saved
// into the current mode's display settings when the screen closes, and only
// when they changed. While a track is being recorded, browsing shows it over
// the map.

#include <cstdint>
#include <memory>

#include "cycling/app/logs/track_overlay.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/map_screen.h"

class CImageButton;
class CTitleBar;

constexpr int32_t CYC_KEY_R = 111;

// The recorded track's dots over the map.
constexpr Rgb565 CYC_TRACK_COLOUR = 0x801F;
constexpr int32_t CYC_TRACK_DOT_RADIUS = 3;

class CMapBrowseScreen : public CMapScreen {
public:
    // A full-screen window under the parent with the focus; the opener
    // shows it. flags and name are the window's and not used here.
    CMapBrowseScreen(CWidget* parent, MapPoint centre, MapPoint marked, int32_t mode, int32_t flags,
                     const char* name, uint32_t scale, int32_t angle);
    // The renderer gets the settings' colour scheme back and lets go of the
    // track overlay before the track's reader goes: a render may be drawing
    // the track at this moment.
    ~CMapBrowseScreen() override;

    void OnCreate(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    void RegisterMemo();
    void SetDestination();
    void ChooseValueKind(int32_t index);
    // After a message box or the value-kind dialog (context: the dialog).
    void OnChildClosed(const UiEvent& event, void* dialog);

    MapPoint Centre() const { return m_centre; }
    MapPoint Marked() const { return m_marked; }
    const DisplayConfig& Edited() const { return m_edited; }
    CImageButton* BackButton() const { return m_back; }
    CImageButton* MemoButton() const { return m_memo; }
    CImageButton* DestinationButton() const { return m_destination; }
    CImageButton* KindButton(int32_t i) const { return m_kinds[i]; }
    CTitleBar* TitleBar() const { return m_titleBar; }
    CImageButton* HomeButton() const { return m_home; }
    // The track shown over the map; null when none is.
    const CTrackLogReader* Track() const { return m_track.get(); }
    const CTrackOverlay& TrackOverlay() const { return m_overlay; }

    // 1 when the screen asks the main map screen for the numeric data screen.
    int32_t dataScreenRequest = 0;

private:
    void CreatePanelItems();
    void CreateBrowseItems();
    // Offers the pen to the items in turn; true when one took it.
    bool DispatchPen(int32_t isPress, int32_t x, int32_t y);
    void ToggleZoomButtons();
    void StepLayout(int32_t step);
    // The joined names of the areas at the centre into memo; false when
    // the areas cannot be found.
    bool NameCentre(struct PosMemo* memo);
    // Closes this screen and every screen of the stack. A key leaves the
    // closing-all flag set, as the toolkit's home key does; the home button
    // and the kind dialog's close button clear it once every close is under
    // way, as the toolkit's home button does, so the main map comes back.
    void CloseEverything(bool keepFlag);
    void ShowNotice(int32_t image);
    // The log being recorded, as far as it is on the card (its open block
    // goes out first), over the map from the first render on.
    void ShowRecordedTrack();

    static void OnBack(void* screen, const char* name, int32_t argument, void* context);
    static void OnHome(void* screen, const char* name, int32_t argument, void* context);
    static void OnMemo(void* screen, const char* name, int32_t argument, void* context);
    static void OnDestination(void* screen, const char* name, int32_t argument, void* context);
    static void OnKind(void* screen, const char* name, int32_t argument, void* context);
    static void OnChildGone(void* screen, const UiEvent& event, void* dialog);

    MapPoint m_start{};
    MapPoint m_marked{};
    MapPoint m_centre{};
    CImageButton* m_back = nullptr;
    CImageButton* m_memo = nullptr;
    CImageButton* m_destination = nullptr;
    CTitleBar* m_titleBar = nullptr;
    CImageButton* m_home = nullptr;
    CImageButton* m_kinds[3] = {nullptr, nullptr, nullptr};
    DisplayConfig m_edited{};
    int32_t m_angle = 0;
    std::unique_ptr<CTrackLogReader> m_track;
    CTrackOverlay m_overlay;
    bool m_overlayAdded = false;
};
