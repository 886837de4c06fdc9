#pragma once
// The second map screen. Mode 0 browses: taps move the view, the centre can
// be kept as a position memo or made the destination, both named by the
// areas under it. Mode 2 sets the map panels: how many (the zoom buttons
// step the layout) and which value each shows (the kind buttons), saved
// into the current mode's display settings when the screen closes, and only
// when they changed.

#include <cstdint>

#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/map_screen.h"

class CImageButton;
class CTitleBar;

constexpr int32_t CYC_KEY_R = 111;

class CMapBrowseScreen : public CMapScreen {
public:
    // A full-screen window under the parent with the focus; the opener
    // shows it. flags and name are the window's and not used here.
    CMapBrowseScreen(CWidget* parent, MapPoint centre, MapPoint marked, int32_t mode, int32_t flags,
                     const char* name, uint32_t scale, int32_t angle);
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
    // Closes every screen of the stack and this one, leaving the
    // closing-all flag set for the main map screen.
    void CloseEverything();
    void ShowNotice(int32_t image);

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
};
