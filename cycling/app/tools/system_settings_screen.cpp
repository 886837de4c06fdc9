/*
 * Runs the settings list on working copies: m_options holds the option bytes and m_display the
 * display settings of the current activity mode. Both are loaded from theSettings in the
 * constructor; a tapped switch changes the copy, refreshes the rows and writes the copy back in
 * memory, while saving waits for the destructor. Rows that open a page, dialog or question hide
 * this screen first, and a handler on the other window's destroy event shows it again and collects
 * any result. A confirmed reset replaces the global state and must then reload the copies.
 */
#include "cycling/app/tools/system_settings_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ui/widgets/box_list.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/list_item.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_records.h"
#include "cycling/app/screens/map_screen.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/screens/num_screen.h"
#include "cycling/app/screens/number_entry_dialog.h"
#include "cycling/app/tools/compass_version_screens.h"
#include "cycling/app/tools/gps_info_screen.h"
#include "cycling/app/tools/tool_globals.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/map/match/positioner.h"
#include "host/host_library.h"
#include "hwlib/tq880api.h"

// While empty, the program folder is used instead. The library name is appended directly, so a
// folder set here must end with its separator.
char theTouchLibraryFolder[PLAT_MAX_PATH] = {};

namespace {

constexpr int32_t kListLeft = 10;
constexpr int32_t kRowsPerPage = 5;

// Value pictures of the switches: [off, on].
struct SwitchPictures {
    // Points at the global handle instead of copying it, so the handle is read when the rows are
    // refreshed and not when this table is initialised.
    ImageSetHandle* set;
    int32_t off, on;
};

// The label and the value picture of every row; the switches' value
// pictures follow their state (see valuePicture).
struct RowPictures {
    // Null for a row without pictures; FillRows then passes -1 as the set.
    ImageSetHandle* labelSet;
    int32_t label;
    ImageSetHandle* valueSet;
    int32_t value;
};

// Indexed by row number, so the order must match the CYC_SET_ROW constants that OnItem compares
// with the selection. The value pictures of rows 0 to 5 are only a start, as RefreshRows replaces
// them.
const RowPictures kRows[CYC_SET_ROW_COUNT] = {
    {&theMainMenuImages, 70, &theMainMenuImages, 41}, {&theMainMenuImages, 60, &theTopMenuImages, 0},
    {&theMainMenuImages, 65, &theMainMenuImages, 18}, {&theMenuImages, 544, &theTopMenuImages, 0},
    {&theMenuImages, 548, &theTopMenuImages, 0},      {&theMainMenuImages, 57, &theTopMenuImages, 0},
    {&theMainMenuImages, 61, &theMainMenuImages, 14}, {&theMainMenuImages, 71, &theMainMenuImages, 14},
    {&theMainMenuImages, 59, &theMainMenuImages, 14}, {&theMainMenuImages, 66, &theMainMenuImages, 2},
    {&theMainMenuImages, 69, &theMainMenuImages, 14}, {nullptr, -1, nullptr, -1},
};

// Switch pictures of rows 0 to 5: the clock and the heading-up map have
// their own words, the others are the common on/off pair.
const SwitchPictures kSwitches[6] = {
    {&theMainMenuImages, 41, 39}, {&theTopMenuImages, 0, 2}, {&theMainMenuImages, 18, 16},
    {&theTopMenuImages, 0, 2},    {&theTopMenuImages, 0, 2}, {&theTopMenuImages, 0, 2},
};

// The result indexes the per-mode arrays, so missing settings or a mode out of range fall back to
// 0.
int32_t mode() {
    const int32_t m = theSettings ? theSettings->activityMode : 0;
    return m >= 0 && m < CYC_ACTIVITY_COUNT ? m : 0;
}

// Any non-zero byte counts as on, so a stored 5 becomes 0 and then 1.
uint8_t flip(uint8_t value) { return value ? 0 : 1; }

}  // namespace

// Skips everything but digits: "1a5" gives 15, and a null or digitless text gives 0.
uint8_t cycTimeoutFromDigits(const char* text) {
    uint32_t value = 0;
    // Only the low 8 bits are kept, so wrapping on the way costs nothing.
    for (const char* p = text; p && *p; ++p)
        if (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p - '0');
    // A typed 300 becomes 44, the remainder after 256.
    return static_cast<uint8_t>(value & 0xFF);
}

CSystemSettingsScreen::CSystemSettingsScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {
    // The list has to exist before the signals are connected and the rows filled below.
    CreateList();
    if (m_titleBar) {
        m_titleBar->imageSet = theMainMenuImages;
        m_titleBar->imageIndex = CYC_SETTINGS_TITLE;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    m_list->ConnectSignal("subitem_selected", this, OnSubItem, nullptr);
    m_list->ConnectSignal("subitem1_selected", this, OnGauge, nullptr);
    if (theSettings) {
        // Copies a run of bytes beginning at clock12h, so the option fields must lie next to each
        // other in the settings, in the order of the CYC_OPT indices.
        std::memcpy(m_options, &theSettings->clock12h, CYC_OPT_COUNT);
        m_display = theSettings->display[mode()];
    }
    // Comes after the copies are loaded, because it ends in RefreshRows, which shows them.
    FillRows();
}

CSystemSettingsScreen::~CSystemSettingsScreen() {
    // The copies must be back in theSettings before Save, or the last state would not be part of
    // what is saved.
    WriteBack();
    if (theSettings) theSettings->Save();
    // Switching auto-off off passes 0 and leaves the entered number in m_options, so it returns
    // when the switch goes on again.
    blSetTimeout(m_options[CYC_OPT_AUTO_OFF] ? m_options[CYC_OPT_TIMEOUT] : 0);
}

void CSystemSettingsScreen::CreateList() {
    const int32_t h = GetHeight() - m_titleHeight;
    m_list = new CBoxList(this, kListLeft, m_titleHeight, GetWidth() - kListLeft, h, kRowsPerPage, theMenuImages, 1);
    // Whole pixels only: a height of 293 gives rows of 58, and the 3 left over stay unused by the
    // rows.
    m_list->rowHeight = h / kRowsPerPage;
    m_list->Show();
}

void CSystemSettingsScreen::FillRows() {
    for (int32_t i = 0; i < CYC_SET_ROW_COUNT; ++i) {
        auto* row = new CBoxListItem;
        const RowPictures& r = kRows[i];
        row->kind = UI_BOXROW_VALUE;
        row->captionSet = r.labelSet ? *r.labelSet : -1;
        row->captionImage = r.label;
        row->buttonSet = r.valueSet ? *r.valueSet : -1;
        row->buttonImage = r.value;
        // Only this row carries a number besides its switch; RefreshRows fills in the value and
        // whether it is enabled.
        if (i == CYC_SET_ROW_AUTO_OFF) {
            row->valueBoxSet = theMenuImages;
            row->valueBoxFirst = CYC_TIMEOUT_GAUGE;
            row->unitImage = CYC_TIMEOUT_UNIT;
            row->valueBoxWidth = CYC_TIMEOUT_GAUGE_WIDTH;
        }
        m_list->AddItem(row);
    }
    RefreshRows();
}

void CSystemSettingsScreen::RefreshRows() {
    // Same order as kSwitches and as rows 0 to 5. Four states come from the common options and two
    // from the display settings of the mode.
    const uint8_t states[6] = {m_options[CYC_OPT_CLOCK12], m_options[CYC_OPT_AUTO_OFF], m_options[CYC_OPT_HEADING_UP],
                               m_display.compassHeading,   m_display.snapToRoad,       m_options[CYC_OPT_KEY_CLICK]};
    for (int32_t i = 0; i < 6; ++i) {
        CBoxListItem* row = m_list->ItemAt(i);
        if (!row) continue;
        row->buttonSet = *kSwitches[i].set;
        row->buttonImage = states[i] ? kSwitches[i].on : kSwitches[i].off;
    }
    if (CBoxListItem* gauge = m_list->ItemAt(CYC_SET_ROW_AUTO_OFF)) {
        gauge->value = m_options[CYC_OPT_TIMEOUT];
        // With auto-off off the number is still set but marked as not enabled.
        gauge->valueEnabled = m_options[CYC_OPT_AUTO_OFF] ? 1 : 0;
    }
    m_list->Invalidate();
}

// Updates the settings in memory only. The display part goes to the mode active now, so m_display
// has to belong to that mode.
void CSystemSettingsScreen::WriteBack() {
    if (!theSettings) return;
    theSettings->display[mode()] = m_display;
    std::memcpy(&theSettings->clock12h, m_options, CYC_OPT_COUNT);
}

void CSystemSettingsScreen::ApplyBacklight(int32_t timeout) {
    blSetTimeout(m_options[CYC_OPT_AUTO_OFF] ? timeout : 0);
    // The level is set only when it differs from the wanted one.
    if (blGetLevel() != CYC_BACKLIGHT_LEVEL) blSetLevel(CYC_BACKLIGHT_LEVEL);
}

// Rows that open something return at once, because the Show at the end would bring this page back
// while it should stay hidden. The switches break instead and share the refresh and the
// write-back.
void CSystemSettingsScreen::OnItem() {
    const int32_t selected = m_list->GetSelected();
    switch (selected) {
        case CYC_SET_ROW_GPS_INFO: OpenGpsInfo(); return;
        case CYC_SET_ROW_TOUCH: CalibrateTouch(); return;
        case CYC_SET_ROW_COMPASS_CALIB: OpenCompassCalibration(); return;
        case CYC_SET_ROW_RESET:
            ConfirmReset();
            return;
        case CYC_SET_ROW_VERSION: OpenVersion(); return;
        case CYC_SET_ROW_CLOCK: m_options[CYC_OPT_CLOCK12] = flip(m_options[CYC_OPT_CLOCK12]); break;
        case CYC_SET_ROW_AUTO_OFF:
            m_options[CYC_OPT_AUTO_OFF] = flip(m_options[CYC_OPT_AUTO_OFF]);
            ApplyBacklight(m_options[CYC_OPT_TIMEOUT]);
            break;
        case CYC_SET_ROW_HEADING_UP: m_options[CYC_OPT_HEADING_UP] = flip(m_options[CYC_OPT_HEADING_UP]); break;
        case CYC_SET_ROW_COMPASS: m_display.compassHeading = flip(m_display.compassHeading); break;
        case CYC_SET_ROW_SNAP: m_display.snapToRoad = flip(m_display.snapToRoad); break;
        case CYC_SET_ROW_KEY_CLICK: m_options[CYC_OPT_KEY_CLICK] = flip(m_options[CYC_OPT_KEY_CLICK]); break;
        default:
            // Catches no selection, such as -1, and rows without a case; a number above the
            // version row still runs the refresh.
            if (selected <= CYC_SET_ROW_VERSION) return;
            break;
    }
    RefreshRows();
    WriteBack();
    Show();
}

// The child gets no parent and reports back through its destroy event alone. That handler is what
// shows this page again, so a child opened without it would leave the page hidden.
CScreen* CSystemSettingsScreen::OpenChild(CScreen* child) {
    Hide();
    child->Show();
    child->AddMessageHandler(UI_MSG_DESTROY, this, OnChildGone, nullptr);
    return child;
}

CScreen* CSystemSettingsScreen::OpenGpsInfo() { return OpenChild(new CGpsInfoScreen(nullptr)); }
CScreen* CSystemSettingsScreen::OpenCompassCalibration() { return OpenChild(new CCompassCalibScreen(nullptr)); }
CScreen* CSystemSettingsScreen::OpenVersion() { return OpenChild(new CVersionScreen(nullptr)); }

void CSystemSettingsScreen::CalibrateTouch() {
    const std::string folder = theTouchLibraryFolder[0] ? std::string(theTouchLibraryFolder) : hostProgramFolder();
    HostLibrary* library = hostLoadLibrary(folder + "coredll.dll");
    if (!library) return;
    // The library stays loaded for the whole call and is released only afterwards. If the library
    // or the function is missing, the row does nothing.
    if (HostProc calibrate = hostGetProcAddress(library, "TouchCalibrate")) calibrate();
    hostFreeLibrary(library);
}

void CSystemSettingsScreen::OnChildClosed() {
    Show();
    // OnResetAnswer disables the button while its closing message is up; this turns it on again
    // when that message goes.
    if (m_backButton && !m_backButton->IsEnabled()) m_backButton->SetEnabled(1);
}

CNumberEntryDialog* CSystemSettingsScreen::EditTimeout() {
    // The time-out can be edited only while auto-off is on; otherwise the caller gets null and the
    // page stays visible.
    if (!m_options[CYC_OPT_AUTO_OFF]) return nullptr;
    char text[8];
    // Padded to two digits, so 5 is offered as "05"; 255 takes three and still fits.
    const int32_t length = std::snprintf(text, sizeof text, "%02d", m_options[CYC_OPT_TIMEOUT]);
    Hide();
    auto* dialog = new CNumberEntryDialog(nullptr, theMainMenuImages, CYC_TIMEOUT_TITLE, text, length, 0);
    dialog->Show();
    // The dialog is passed as the handler's context, because its text and cancelled flag are read
    // when it is destroyed.
    dialog->AddMessageHandler(UI_MSG_DESTROY, this, OnTimeoutGone, dialog);
    return dialog;
}

void CSystemSettingsScreen::OnTimeoutEntered(CNumberEntryDialog* dialog) {
    // A cancelled dialog changes nothing, but the page is shown again either way.
    if (dialog && !dialog->cancelled) {
        m_options[CYC_OPT_TIMEOUT] = cycTimeoutFromDigits(dialog->text);
        if (CBoxListItem* gauge = m_list->ItemAt(CYC_SET_ROW_AUTO_OFF)) {
            gauge->value = m_options[CYC_OPT_TIMEOUT];
            gauge->valueEnabled = m_options[CYC_OPT_AUTO_OFF] ? 1 : 0;
        }
        // Written back at once like every other change: the device hooks
        // read the time-out from the settings.
        WriteBack();
        // Needs no look at the switch, since EditTimeout opens the dialog only with auto-off on.
        blSetTimeout(m_options[CYC_OPT_TIMEOUT]);
    }
    Show();
}

// Only asks; the reset itself runs in OnResetAnswer once the box is destroyed.
CScreen* CSystemSettingsScreen::ConfirmReset() {
    Hide();
    auto* box = new CMessageBox(theCommonImages, CYC_RESET_QUESTION, CYC_BOX_TWO_BUTTONS, 0, 1);
    box->Show();
    box->AddMessageHandler(UI_MSG_DESTROY, this, OnResetGone, box);
    return box;
}

void CSystemSettingsScreen::OnResetAnswer(int32_t result) {
    Show();
    // Only a result of 1 goes on with the reset; anything else just brings the page back.
    if (result != 1) return;
    if (m_backButton) m_backButton->SetEnabled(0);
    cycShowMessage(theCommonImages, CYC_RESET_DONE, 2, 1, UI_MSG_DESTROY, this, OnChildGone, nullptr);

    // The running log is stopped before the last info goes back to its
    // defaults: the export finds the log under the mode it was recorded in,
    // and the defaults name another mode.
    cycStopRecording();

    if (theLastInfo) {
        theLastInfo->SetDefaults();
        theLastInfo->Save(theLastInfoPath);
    }

    if (theSettings) {
        theSettings->SetDefaults();
        // The copies must follow the defaults, or the next WriteBack, at the latest in the
        // destructor, would put the old values over them.
        std::memcpy(m_options, &theSettings->clock12h, CYC_OPT_COUNT);
        // The mode is worked out afresh here, because the defaults may have changed it.
        m_display = theSettings->display[mode()];
    }

    // Also uses the mode after the reset, so the position matches the settings now in force.
    if (theNavState && theLastInfo) theNavState->current = theLastInfo->position[mode()];
    theMapScale = CYC_RESET_MAP_SCALE;

    // Recording has been stopped above, so the buttons outside this page are set to match; the lap
    // button is disabled with it.
    if (theRecordButton) {
        theRecordButton->normalImage = 28;
        theRecordButton->pressedImage = 29;
        theRecordButton->disabledImage = 27;
    }
    if (theLapButton) theLapButton->enabled = 0;
    // The cells of the data screen are touched only while that screen is active, and each only if
    // it exists.
    if (theDataScreenActive) {
        if (theNumRecordCell) {
            theNumRecordCell->normalImage = CYC_NUM_PIC_START;
            theNumRecordCell->pressedImage = CYC_NUM_PIC_START_PRESSED;
            theNumRecordCell->disabledImage = CYC_NUM_PIC_START_OFF;
        }
        if (theNumLapCell) theNumLapCell->enabled = 0;
    }

    if (thePosMemoList) {
        // Drops just the destination and saves the list; no other entry is changed here.
        thePosMemoList->destinationSet = 0;
        thePosMemoList->destination = PosMemo{};
        thePosMemoList->Save();
    }

    // Has to follow the reload of the copies, because the rows are drawn from them.
    RefreshRows();
    blSetTimeout(m_options[CYC_OPT_AUTO_OFF] ? CYC_BACKLIGHT_TIMEOUT_DEFAULT : 0);
    if (blGetLevel() != CYC_BACKLIGHT_LEVEL) blSetLevel(CYC_BACKLIGHT_LEVEL);
}

void CSystemSettingsScreen::OnSubItem(void* screen, const char*, int32_t, void*) {
    static_cast<CSystemSettingsScreen*>(screen)->OnItem();
}

void CSystemSettingsScreen::OnGauge(void* screen, const char*, int32_t, void*) {
    auto* self = static_cast<CSystemSettingsScreen*>(screen);
    // The gauge signal is connected for the whole list, so other rows are filtered out here.
    if (self->m_list->GetSelected() == CYC_SET_ROW_AUTO_OFF) self->EditTimeout();
}

void CSystemSettingsScreen::OnChildGone(void* screen, const UiEvent&, void*) {
    static_cast<CSystemSettingsScreen*>(screen)->OnChildClosed();
}

// The context is the dialog that EditTimeout registered, so the cast back must match the type
// passed there.
void CSystemSettingsScreen::OnTimeoutGone(void* screen, const UiEvent&, void* dialog) {
    static_cast<CSystemSettingsScreen*>(screen)->OnTimeoutEntered(static_cast<CNumberEntryDialog*>(dialog));
}

void CSystemSettingsScreen::OnResetGone(void* screen, const UiEvent&, void* box) {
    // The result is read within the destroy event, and only the number is passed on, so the box is
    // not needed afterwards.
    static_cast<CSystemSettingsScreen*>(screen)->OnResetAnswer(static_cast<CMessageBox*>(box)->result);
}
