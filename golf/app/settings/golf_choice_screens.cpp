/*
 * Lets one setting be picked from a titled list. The shared base builds the title, list and back
 * button, the derived constructor adds the rows for its setting, and the first paint selects the
 * row that InitialRow finds. A picked row comes back through the list's item_selected signal to
 * the virtual OnItemSelected, which turns the row index into a stored value and closes the screen;
 * the body-data rows instead open the number pad and wait for its result. The order in which rows
 * are added is therefore binding: InitialRow and OnItemSelected both rely on it.
 */
#include "golf/app/settings/golf_choice_screens.h"

#include <cstdio>

#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/text_button.h"
#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/settings/golf_keypad_screen.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "hwlib/tq880api.h"

namespace {
constexpr int32_t kTitleX = 6, kTitleY = 4, kTitleW = 230, kTitleH = 28;
constexpr int32_t kTitleFontSize = 20;
constexpr int32_t kListY = 34, kListH = 274, kListRows = 6, kRowHeight = 43;
// Lies below GOLF_KEYPAD_NOTHING (1100), so a pad closed without an entry fails the same range
// test as a number that is too large.
constexpr int32_t kKeypadMax = 1000;

// Texts: titles (group 2) and rows (group 0).
constexpr int32_t kChoiceTitles[] = {32, 37, 38};
constexpr int32_t kOptionTitles[] = {25, 26, 27, 28, 29};
constexpr int32_t kOnText = 98, kOffText = 99;           // key click
constexpr int32_t kSecondsText = 84, kAlwaysOnText = 118;  // time-out
constexpr int32_t kShowText = 100, kHideText = 101;        // rings, arrow
constexpr int32_t kYardsText = 81, kMetresText = 82;
constexpr int32_t kAutoText = 103, kManualText = 104;      // hole change
constexpr int32_t kWeightText = 94, kKgText = 96, kStrideText = 95, kCmText = 97;

// The call is virtual, so this one handler serves both the choice and the option screens.
void onItemSelected(void* target, const char*, int32_t, void*) {
    static_cast<CGolfSettingListScreen*>(target)->OnItemSelected();
}

void onKeypadClosed(void* target, const UiEvent&, void* keypad) {
    static_cast<CGolfOptionScreen*>(target)->OnKeypadClosed(static_cast<CGolfKeypadScreen*>(keypad));
}

// A list row for an on/off option stored as 1 (first row) or 0 (second).
int32_t onOffRow(uint8_t value) { return value == 0 ? 1 : 0; }
}  // namespace

// ---- Shared ---------------------------------------------------------------------------

CGolfSettingListScreen::CGolfSettingListScreen(CWidget* parent, int32_t editedRow, const char* titleText)
    : CGolfScreen(parent, 1), row(editedRow) {
    CGolfButton* back = titleButtons[GOLF_TITLE_RIGHT];
    back->normalImage = GOLF_PIC_BACK;
    back->pressedImage = GOLF_PIC_BACK_PRESSED;
    title = new CGolfTextBox(this, kTitleX, kTitleY, kTitleW, kTitleH, titleText);
    title->SetFont(UI_WIDGET_FONT, kTitleFontSize, kTitleFontSize);
    title->Show();
    list = new CGolfMenuList(this, 0, kListY, GetWidth(), kListH, kListRows, 0, 1);
    // Six rows of 43 pixels take 258 of the list's 274.
    list->rowHeight = kRowHeight;
    list->ConnectSignal("item_selected", this, onItemSelected, nullptr);
    list->Show();
}

void CGolfSettingListScreen::AddRow(const char* text, const char* second, const char* third) {
    auto* item = new CGolfListBItem(text);
    if (second) item->SetTextA(1, second);
    if (third) item->SetTextA(2, third);
    list->AddItem(item);
}

void CGolfSettingListScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_LIST_SCREEN);
    // The row cannot be selected in the base constructor: the derived class has not added its rows
    // yet and InitialRow is still pure virtual there. The flag makes this happen once, so later
    // paints leave the user's own selection alone.
    if (selectionPending) {
        selectionPending = 0;
        list->Select(InitialRow());
    }
    DrawTitleButtons();
}

// ---- Choices ----------------------------------------------------------------------------

CGolfChoiceScreen::CGolfChoiceScreen(CWidget* parent, GolfBacklightOptions* backlightCopy,
                                     GolfSoundOptions* soundCopy, int32_t choiceRow)
    : CGolfSettingListScreen(parent, choiceRow,
                             storeGetString(kChoiceTitles[choiceRow >= 0 && choiceRow <= 2 ? choiceRow : 0])),
      backlight(backlightCopy), sound(soundCopy) {
    // A row outside 0 to 2 borrows the first title and gets an empty list.
    if (row == GOLF_CHOICE_KEY_CLICK) {
        AddRow(storeGetGroup0String(kOnText));
        AddRow(storeGetGroup0String(kOffText));
    } else if (row == GOLF_CHOICE_TIMEOUT) {
        const char* seconds = storeGetGroup0String(kSecondsText);
        char text[64];
        for (uint8_t timeout : GOLF_TIMEOUT_CHOICES) {
            // The 0 entry ends the numbered rows and gets a worded row of its own below. It has to
            // stay last in the table, so that row k still stands for GOLF_TIMEOUT_CHOICES[k]: row
            // 2 is 20 seconds and row 5 is 0.
            if (timeout == 0) break;
            std::snprintf(text, sizeof text, " %d%s", timeout, seconds);
            AddRow(text);
        }
        AddRow(storeGetGroup0String(kAlwaysOnText));
    } else if (row == GOLF_CHOICE_LEVEL) {
        // The row index is the stored level code itself, so the order of these texts fixes what is
        // saved: " 3" is row 3 and code 3.
        const char* levels[GOLF_LEVEL_CHOICES] = {"OFF", " 1", " 2", " 3", " 4", " 5"};
        for (const char* level : levels) AddRow(level);
    }
}

// The inverse of OnItemSelected; a change to the mapping in one must be made in the other.
int32_t CGolfChoiceScreen::InitialRow() const {
    switch (row) {
        case GOLF_CHOICE_KEY_CLICK: return sound->keyClick == 0 ? 1 : 0;
        case GOLF_CHOICE_TIMEOUT:
            // The entries are single bytes, so sizeof is also their count. A stored 30 gives row
            // 3, while a stored 45 matches nothing and falls back to row 0.
            for (int32_t k = 0; k < static_cast<int32_t>(sizeof GOLF_TIMEOUT_CHOICES); ++k)
                if (GOLF_TIMEOUT_CHOICES[k] == backlight->timeoutSeconds) return k;
            // A stored value the list does not offer.
            return 0;
        case GOLF_CHOICE_LEVEL: return backlight->levelCode;
        default: return 0;
    }
}

// Changes only the field this screen edits, then hands over both copies whole. Destroy comes last
// because the steps before it still read through the screen's members.
void CGolfChoiceScreen::OnItemSelected() {
    const int32_t k = list->GetSelected();
    if (k < 0) return;
    if (row == GOLF_CHOICE_KEY_CLICK) {
        sound->keyClick = k == 0 ? 1 : 0;
    } else if (row == GOLF_CHOICE_TIMEOUT) {
        if (k >= static_cast<int32_t>(sizeof GOLF_TIMEOUT_CHOICES)) return;
        backlight->timeoutSeconds = GOLF_TIMEOUT_CHOICES[k];
        blSetTimeout(backlight->timeoutSeconds);
    } else if (row == GOLF_CHOICE_LEVEL) {
        backlight->levelCode = static_cast<uint8_t>(k);
    }
    // The settings take the new values before the two backlight calls below, which are given no
    // value of their own.
    if (theGolfSettings) {
        theGolfSettings->SetSoundOptions(*sound);
        theGolfSettings->SetBacklightOptions(*backlight);
    }
    golfSetBacklightLevel();
    golfSetBacklightTimeout();
    Destroy();
}

// ---- Options ------------------------------------------------------------------------------

CGolfOptionScreen::CGolfOptionScreen(CWidget* parent, GolfOptions* optionsCopy, int32_t optionRow)
    : CGolfSettingListScreen(parent, optionRow,
                             storeGetString(kOptionTitles[optionRow >= 0 && optionRow <= 4 ? optionRow : 0])),
      options(optionsCopy) {
    // A row outside 0 to 4 borrows the first title and adds nothing to the list.
    switch (row) {
        case GOLF_OPTION_RINGS:
        case GOLF_OPTION_ARROW:
            AddRow(storeGetGroup0String(kShowText));
            AddRow(storeGetGroup0String(kHideText));
            break;
        case GOLF_OPTION_UNIT:
            AddRow(storeGetGroup0String(kYardsText));
            AddRow(storeGetGroup0String(kMetresText));
            break;
        case GOLF_OPTION_HOLE_CHANGE:
            AddRow(storeGetGroup0String(kAutoText));
            AddRow(storeGetGroup0String(kManualText));
            break;
        case GOLF_OPTION_BODY: FillBodyRows(); break;
        default: break;
    }
}

// Serves both the first fill and the refill after the pad closes, hence the Clear. Weight comes
// first and step length second because the row index is later used as GOLF_KEYPAD_WEIGHT or
// GOLF_KEYPAD_STRIDE.
void CGolfOptionScreen::FillBodyRows() {
    list->Clear();
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(options->weightKg));
    AddRow(storeGetGroup0String(kWeightText), number, storeGetGroup0String(kKgText));
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(options->strideCm));
    AddRow(storeGetGroup0String(kStrideText), number, storeGetGroup0String(kCmText));
}

// Rings and arrow are stored as 1 for the first row and 0 for the second, so they need onOffRow.
// Unit and hole change are stored as the row index and pass through unchanged.
int32_t CGolfOptionScreen::InitialRow() const {
    switch (row) {
        case GOLF_OPTION_RINGS: return onOffRow(options->distanceRings);
        case GOLF_OPTION_ARROW: return onOffRow(options->directionArrow);
        case GOLF_OPTION_UNIT: return options->distanceUnit;
        case GOLF_OPTION_HOLE_CHANGE: return options->autoHoleChange;
        default: return 0;
    }
}

void CGolfOptionScreen::OnItemSelected() {
    const int32_t k = list->GetSelected();
    // No option list has more than two rows, so any other index is ignored.
    if (k < 0 || k > 1) return;
    const auto value = static_cast<uint8_t>(k);
    switch (row) {
        case GOLF_OPTION_RINGS: options->distanceRings = k == 0 ? 1 : 0; break;
        case GOLF_OPTION_ARROW: options->directionArrow = k == 0 ? 1 : 0; break;
        case GOLF_OPTION_UNIT:
            options->distanceUnit = value;
            CGolfStatusBar::SetMetres(k);
            break;
        case GOLF_OPTION_HOLE_CHANGE: options->autoHoleChange = value; break;
        case GOLF_OPTION_BODY: {
            // Remembered until the pad closes: OnKeypadClosed needs it to know which of the two
            // numbers was being entered.
            entryRow = k;
            auto* keypad = new CGolfKeypadScreen(nullptr, GOLF_KEYPAD_SETTINGS, entryRow);
            golfOpenBoxOver(this, keypad, keypad, onKeypadClosed);
            // Skips the Destroy below, as this screen has to stay alive to receive the pad's
            // number.
            return;
        }
        default: return;
    }
    Destroy();
}

// A null pad is treated like one without an entry: both give 1100, which the range test rejects,
// so the old number stays. An entry of 72 on the weight row sets weightKg to 72 and leaves the
// step length alone.
void CGolfOptionScreen::OnKeypadClosed(CGolfKeypadScreen* keypad) {
    const int32_t value = keypad ? keypad->value : GOLF_KEYPAD_NOTHING;
    if (value < 1 || value > kKeypadMax) return;
    if (entryRow == GOLF_KEYPAD_WEIGHT)
        options->weightKg = static_cast<uint32_t>(value);
    else
        options->strideCm = static_cast<uint32_t>(value);
    FillBodyRows();
    // Refilling cleared the list, so the edited row has to be selected again.
    list->Select(entryRow);
}
