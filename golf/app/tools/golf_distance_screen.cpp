/*
 * Measures how far the player has moved from a chosen start point and draws the result on a single
 * number display. A GPS thread posts a message for each fix; the handler copies the fix into the
 * current position, recomputes the distance and invalidates just the display's rectangle, and
 * painting then works from the stored distance alone. The middle title button moves the start
 * point and saves it, while the right one marks the screen as closing. Loss of GPS is picked up by
 * the base class's tick instead.
 */
#include "golf/app/tools/golf_distance_screen.h"

#include <algorithm>
#include <cmath>

#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/widgets/golf_digits.h"
#include "golf/app/widgets/golf_message_box.h"

namespace {
constexpr int32_t kDisplayInset = 5;
constexpr int32_t kBarFromBottom = 60;

void onGpsThunk(void* target, const UiEvent& event, void*) {
    static_cast<CGolfDistanceScreen*>(target)->OnGpsMsg(event);
}

bool gpsLost() { return theNoFixCount.load() >= GOLF_NO_FIX_LIMIT; }
}  // namespace

CGolfDistanceScreen::CGolfDistanceScreen(CWidget* parent) : CGolfToolScreen(parent) {
    theSkipBaseTitleButtons = 1;
    SetTitlePictures(GOLF_TITLE_MIDDLE, theMenu4444Images, GOLF_PIC_DISTANCE_MEASURE);
    SetTitlePictures(GOLF_TITLE_RIGHT, theMenu4444Images, GOLF_PIC_DISTANCE_BACK);

    int32_t barW = 0, barH = 0, w = 0, h = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_LOCK_SPACER, &barW, &barH);
    GetImageSize(theMenu4444Images, GOLF_PIC_NUMBER_DISPLAY, &w, &h);
    // The display sits directly above the bar: with a screen 320 high, a bar of 40 and a picture
    // of 60 its top is 320 - 40 - 60 - 5 = 215.
    numberDisplay = new CGolfButton(this, kDisplayInset, GetHeight() - barH - h - kDisplayInset, w, h);
    numberDisplay->imageSet = theMenu4444Images;
    numberDisplay->normalImage = numberDisplay->pressedImage = numberDisplay->disabledImage =
        GOLF_PIC_NUMBER_DISPLAY;
    numberDisplay->Show();

    // A fix without a solution is no position: it is not taken.
    const GpsFix shared = *golfGetSharedFix();
    if (shared.valid) {
        SetFix(shared);
        current.Set(shared.latitude, shared.longitude);
    }
    if (theGolfSettings) start.Assign(theGolfSettings->measureStart_);
    CGolfStatusBar::SetDark(1);
    // The handler is in place before the thread starts, so the first posted fix already finds it.
    AddMessageHandler(GOLF_MSG_DISTANCE_GPS, this, onGpsThunk, nullptr);
    StartGpsThread(GOLF_MSG_DISTANCE_GPS, 1);
}

CGolfDistanceScreen::~CGolfDistanceScreen() {
    // The threads go first: they use this screen until they are joined.
    StopBaseThreads();
    RemoveMessageHandler(GOLF_MSG_DISTANCE_GPS, this, onGpsThunk, nullptr);
    CGolfStatusBar::SetDark(0);
    theSkipBaseTitleButtons = 0;
    delete numberDisplay;
}

// The stored distance is already in the chosen unit, so drawing converts nothing. Unit 0 is yards,
// which also applies when there are no settings.
double CGolfDistanceScreen::Measure() const {
    const double metres = crsDistance(start.Lat(), start.Lon(), current.Lat(), current.Lon());
    const bool yards = !theGolfSettings || theGolfSettings->options_.distanceUnit == 0;
    return yards ? crsMetresToYards(metres) : metres;
}

void CGolfDistanceScreen::InvalidateDisplay() {
    Invalidate(numberDisplay->x, numberDisplay->y, numberDisplay->width, numberDisplay->height);
}

void CGolfDistanceScreen::OnGpsMsg(const UiEvent&) {
    if (!IsVisible() || gpsLost()) return;
    const GpsFix fix = Fix();
    if (!fix.valid) return;
    current.Set(fix.latitude, fix.longitude);
    distance = Measure();
    InvalidateDisplay();
}

void CGolfDistanceScreen::OnSecond(const UiEvent& event) {
    CGolfToolScreen::OnSecond(event);
    // Redraws only when the GPS state differs from the one last drawn.
    if (IsVisible() && shownLost != (gpsLost() ? 1 : 0)) InvalidateDisplay();
}

void CGolfDistanceScreen::DrawDistance() {
    shownLost = gpsLost() ? 1 : 0;
    int32_t value = 0;
    // A start with a zero coordinate counts as not set and shows 0.
    if (gpsLost() || (start.Lat() != 0.0 && start.Lon() != 0.0)) {
        const double whole = std::trunc(distance);
        // The value is limited before the cast, because converting a double outside the int32_t
        // range is undefined. 187.9 is shown as 187, and a distance that is not finite as 0.
        value = std::isfinite(whole) ? static_cast<int32_t>(std::clamp(whole, 0.0, double(GOLF_NUMBER_MAX))) : 0;
    }
    numberDisplay->SetNumbers(GOLF_NUMBERS_LOWER, value, GOLF_PIC_DISTANCE_DIGITS, -1, -1, gpsLost() ? 1 : 0);
    numberDisplay->Draw();
}

void CGolfDistanceScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_DISTANCE_BACKGROUND);
    // Once the right button was pressed, only the background is still painted.
    if (closing) return;
    DrawDistance();
    DrawImageBlended(0, GetHeight() - kBarFromBottom, theMenu4444Images, GOLF_PIC_LOCK_SPACER);
    DrawTitleButtons();
    DrawLockMarks();
}

void CGolfDistanceScreen::OnBoxClosed(void* target, const UiEvent& event, void* context) {
    golfOnChildClosed(target, event, context);
}

void CGolfDistanceScreen::OnTitleButton(int32_t button) {
    if (button == GOLF_TITLE_RIGHT) {
        closing = 1;
        return;
    }
    if (button != GOLF_TITLE_MIDDLE) return;
    const GpsFix fix = Fix();
    if (gpsLost() || !fix.valid) {
        // Hidden under its own box, the screen leaves the lock to the root.
        theLiveScreenShown = 0;
        golfOpenBox(this, CGolfMessageBox::ShowById(GOLF_TEXT_NO_GPS, GOLF_BOX_OK, 0, 0, 0, 0, 20, 20),
                    OnBoxClosed);
        return;
    }
    start.Set(fix.latitude, fix.longitude);
    distance = Measure();
    if (theGolfSettings) {
        theGolfSettings->SetMeasureStart(start.Lat(), start.Lon());
        theGolfSettings->Save();
    }
    InvalidateDisplay();
}
