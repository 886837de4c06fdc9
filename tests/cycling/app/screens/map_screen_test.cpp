// The map screens, the browse screen and the two dialogs on the town map
// with the device's pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "common/ui/widgets/image_button.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/screens/map_browse_screen.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/screens/number_entry_dialog.h"
#include "cycling/app/screens/value_kind_dialog.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "tests/cycling/app/logs/log_test_support.h"
#include "tests/cycling/app/screens/map_screen_fixture.h"

namespace {

TEST(MapScreenTables, StatusIconsDirectionAndSplit) {
    struct Reception { int pdop, sats, image; };
    // Pairs sit on both sides of each limit: 29 and 30, 70 and 71 for the first value, and 5, 6
    // and 7 satellites. No satellites gives 38 at 50 as well as at 71.
    for (const Reception& c : std::vector<Reception>{{29, 7, 41}, {29, 6, 38}, {30, 6, 40}, {70, 6, 40},
                                                     {50, 5, 39}, {71, 1, 39}, {71, 0, 38}, {50, 0, 38}})
        EXPECT_EQ(cycStatusReceptionImage(c.pdop, c.sats), c.image) << c.pdop << "/" << c.sats;
    struct Battery { int status, level, image; };
    // With status 0 the level decides: above 25 gives 36, 11 to 25 gives 35, 1 to 10 gives 34 and
    // 0 gives 33. Status 6 follows the level too, while 3 and 5 give 33 even at level 90.
    for (const Battery& c : std::vector<Battery>{{0, 26, 36}, {0, 25, 35}, {0, 11, 35}, {0, 10, 34}, {0, 1, 34},
                                                 {0, 0, 33}, {1, 0, 37}, {2, 0, 36}, {3, 90, 33}, {5, 90, 33},
                                                 {6, 90, 36}, {6, 5, 34}})
        EXPECT_EQ(cycStatusBatteryImage(c.status, c.level), c.image) << c.status << "/" << c.level;
    struct Direction { int heading, up, image; };
    // Sixteen pictures of 22.5 degrees each, centred on their direction. North therefore reaches
    // to 11.25, which puts 11 in picture 85 and 12 in 86; 348 is still the sixteenth, 85 + 15 =
    // 100. East is four steps on, 89, and with up at 0 it comes from another run of pictures.
    for (const Direction& c : std::vector<Direction>{{0, 1, 85}, {11, 1, 85}, {12, 1, 86}, {349, 1, 85},
                                                     {348, 1, 100}, {90, 1, 89}, {90, 0, 145}})
        EXPECT_EQ(cycDirectionImage(c.heading, c.up), c.image) << c.heading;
    // The first two results equal length minus split minus one: 23 - 12 - 1 = 10 and 9 - 4 - 1 =
    // 4. When the split equals the length there is no third name and the result stays at 0.
    EXPECT_EQ(cycAreaNameSplit(12, 23), 10);
    EXPECT_EQ(cycAreaNameSplit(4, 9), 4);
    EXPECT_EQ(cycAreaNameSplit(12, 12), 0) << "two names: the reader reports the total";
}

// Digits are cut off, not rounded: 999.99 stays "999m" and 1234567.8 gives "1234km". The decimals
// shrink as the number grows, two below 100 km, one below 1000 km and none from there on.
TEST(MapScreenTables, DestinationTexts) {
    struct Case { double metres; const char* text; };
    for (const Case& c : std::vector<Case>{{0.0, "0m"}, {0.99, "0m"}, {999.99, "999m"}, {1000.0, "1.00km"},
                                           {1234.0, "1.23km"}, {99994.0, "99.99km"}, {100000.0, "100.0km"},
                                           {999940.0, "999.9km"}, {1000000.0, "1000km"}, {1234567.8, "1234km"}})
        EXPECT_EQ(cycFormatDistance(c.metres), c.text) << c.metres;
}

class MapScreens : public MapScreenTest {
protected:
    // The pointer is not owned by the caller: a test ends the screen with Destroy, or TearDown
    // does.
    CHeadingMapScreen* heading() {
        auto* s = new CHeadingMapScreen(nullptr, 0, 0, kWidth, displayHeight());
        pump();
        return s;
    }
    // The scale is read from theMapScale at the call, so a test that needs another one must set it
    // first. The second pump handles what Show has queued, so the tests find the screen ready for
    // taps.
    CMapBrowseScreen* browse(int32_t mode, MapPoint centre = MAP_TOWN_CENTRE) {
        auto* s = new CMapBrowseScreen(nullptr, centre, centre, mode, 0, "browse", theMapScale, 0);
        pump();
        s->Show();
        pump();
        return s;
    }
    // Aims at the middle of the cell as it is laid out now, so the tests hold no button
    // coordinates.
    static void tapItem(MapScreenTest* t, CTextCell* cell) { t->tap(cell->x + cell->width / 2, cell->y + cell->height / 2); }
    // Reads the angle of the finished frame, so the tests check what was drawn and not what was
    // asked for.
    int32_t frontAngle() { return renderer->GetFrontFrame()->angle; }
};

TEST_F(MapScreens, HeadingWithinSevenDegreesKeepsTheRotation) {
    CHeadingMapScreen* s = heading();
    struct Case { int shown, heading, expected; };
    // The difference is taken on the plain numbers: 5 to 11 is 6 and 10 to 3 is 7, so the old
    // angle stays, while a difference of 8 turns the map. 359 to 2 counts as 357, not 3, so it
    // turns as well.
    for (const Case& c : std::vector<Case>{{5, 11, 5}, {5, 13, 13}, {359, 2, 2}, {10, 3, 10}, {10, 2, 2}}) {
        // The last argument 1 forces the angle, which gives each case a known start whatever the
        // case before it left.
        s->SetView(theMapScale, MAP_TOWN_CENTRE, c.shown, 1);
        ASSERT_EQ(frontAngle(), c.shown);
        // The call returns 1 whether or not the rotation was kept, so the frame's angle is the
        // real check.
        EXPECT_EQ(s->SetView(theMapScale, MAP_TOWN_CENTRE, c.heading, 0), 1);
        EXPECT_EQ(frontAngle(), c.expected) << c.shown << " then " << c.heading;
    }
    // A negative heading is brought into the range from 0 to 359: -90 + 360 = 270.
    s->SetView(theMapScale, MAP_TOWN_CENTRE, -90, 1);
    EXPECT_EQ(frontAngle(), 270);
    s->Destroy();
}

TEST_F(MapScreens, AreaNamesAtAPoint) {
    char16_t text[MAP_AREA_NAME_CAPACITY] = {};
    uint8_t length = 9, split = 9;
    ASSERT_EQ(cycAreaNameAt(MAP_TOWN_CENTRE, text, &length, &split), 0);
    EXPECT_EQ(std::u16string(text, length), u"RivertonEastOld Harbour");
    // "Riverton" has 8 letters and "East" 4, so the third name starts at 12.
    EXPECT_EQ(split, 12);
    EXPECT_EQ(cycAreaNameSplit(split, length), 10);
    // The buffers still hold 23 and 12 from the call above, so the zeros below prove that a failed
    // lookup clears both.
    EXPECT_LT(cycAreaNameAt(kNoArea, text, &length, &split), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(split, 0);
}

TEST_F(MapScreens, ZoomOutStopsAtTheSmallestScale) {
    // One step above the smallest scale, so a single tap reaches the limit.
    theMapScale = CMapStyle::ScaleAt(1);
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_MAP);
    // The zoom buttons stay hidden until the scale bar is tapped; a second tap on it hides them
    // again, as the end of the test checks.
    tapItem(this, s->ScaleBar());
    ASSERT_TRUE(s->ZoomOutButton()->visible);
    EXPECT_TRUE(s->ZoomOutButton()->enabled);
    tapItem(this, s->ZoomOutButton());
    EXPECT_EQ(theMapScale, CMapStyle::ScaleAt(0));
    // The frame must carry the new scale too, which shows that the map was drawn again and not
    // just the global changed.
    EXPECT_EQ(renderer->GetFrontFrame()->scale, CMapStyle::ScaleAt(0));
    EXPECT_FALSE(s->ZoomOutButton()->enabled);
    EXPECT_EQ(theLastInfo->zoom[0], 0);
    EXPECT_EQ(s->ScaleBar()->normalImage, 72);
    const MapPoint centre = s->Centre();
    // The disabled button must still swallow the tap. If it fell through to the map below, the
    // screen would recentre there.
    tapItem(this, s->ZoomOutButton());
    EXPECT_EQ(theMapScale, CMapStyle::ScaleAt(0));
    EXPECT_EQ(s->Centre().x, centre.x) << "a disabled zoom button takes the tap";
    tapItem(this, s->ZoomInButton());
    EXPECT_EQ(theMapScale, CMapStyle::ScaleAt(1));
    EXPECT_EQ(s->ScaleBar()->normalImage, 70);
    EXPECT_EQ(theLastInfo->zoom[0], 1);
    tapItem(this, s->ScaleBar());
    EXPECT_FALSE(s->ZoomOutButton()->visible);
}

TEST_F(MapScreens, TapsBelowTheStatusBarRecentre) {
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_MAP);
    const MapPoint start = s->Centre();
    // Row 57 still belongs to the status bar and row 58 is the first of the map, so the two taps
    // pin the border from both sides.
    tap(60, 57);
    EXPECT_EQ(s->Centre().x, start.x);
    EXPECT_EQ(s->Centre().y, start.y);
    tap(60, 58);
    EXPECT_NE(s->Centre().y, start.y);
    EXPECT_NE(s->Centre().x, start.x);
    // This centre may differ from the stored one by rounding, hence the tolerance of 2 units.
    const MapPoint centre = s->GetCenterPoint();
    EXPECT_NEAR(centre.x, s->Centre().x, 2);
    EXPECT_NEAR(centre.y, s->Centre().y, 2);
}

TEST_F(MapScreens, MemosAndDestination) {
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_MAP);
    s->RegisterMemo();
    pump();
    ASSERT_EQ(memos.Count(), 1);
    EXPECT_EQ(std::u16string(memos.Get(0)->name, memos.Get(0)->nameLength), u"RivertonEastOld Harbour");
    ASSERT_EQ(theScreenStack.count, 1);
    EXPECT_EQ(static_cast<CMessageBox*>(theScreenStack.screens[0])->Image(), 29);
    // The browse screen hides itself while the box is open and comes back when the box is
    // destroyed.
    EXPECT_FALSE(s->IsVisible());
    theScreenStack.screens[0]->Destroy();
    pump();
    EXPECT_TRUE(s->IsVisible()) << "shown again when the box closes";

    // An empty memo is enough, since it is just the count that has to reach the limit.
    PosMemo filler{};
    while (memos.Count() < CYC_MEMO_MAX) ASSERT_GE(memos.Insert(filler, 0), 0);
    s->RegisterMemo();
    pump();
    EXPECT_EQ(memos.Count(), CYC_MEMO_MAX);
    ASSERT_EQ(theScreenStack.count, 1);
    // A full list shows picture 31 in place of 29, and the count above proves that nothing was
    // added or replaced.
    EXPECT_EQ(static_cast<CMessageBox*>(theScreenStack.screens[0])->Image(), 31);
    theScreenStack.screens[0]->Destroy();
    pump();

    // Setting the destination destroys the screen, so s must not be used after the pump; the
    // checks read the memo list and the registry.
    s->SetDestination();
    pump();
    EXPECT_EQ(memos.destinationSet, 1);
    EXPECT_EQ(memos.destination.position.x, MAP_TOWN_CENTRE.x);
    EXPECT_EQ(registry->Count(), 0) << "the destination closes the screen";
}

TEST_F(MapScreens, NoAreaAtTheCentreStoresNothing) {
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_MAP, kNoArea);
    // Both actions need an area name at the centre. Without one they leave the list, the
    // destination and the screen stack as they were, and the screen stays open.
    s->RegisterMemo();
    s->SetDestination();
    pump();
    EXPECT_EQ(memos.Count(), 0);
    EXPECT_EQ(memos.destinationSet, 0);
    EXPECT_EQ(theScreenStack.count, 0);
    EXPECT_TRUE(s->IsVisible());
}

TEST_F(MapScreens, DestinationDistanceInTheHeader) {
    memos.destinationSet = 1;
    // The same point as nav.current, so the distance is exactly zero.
    memos.destination.position = MAP_TOWN_CENTRE;
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_MAP);
    EXPECT_EQ(std::u16string(s->HeaderCell()->Text(), s->HeaderCell()->TextLength()), u"0m");
    s->Destroy();
    pump();

    // 1.5 km east of the current position, by the metres of a unit there.
    double perX = 0, b = 0, c = 0, perY = 0;
    mapUnitScaleAt(MAP_TOWN_CENTRE, &perX, &b, &c, &perY);
    ASSERT_GT(perX, 0.0);
    ASSERT_LT(perX, 5.0);
    // Rounded up because the text cuts digits off: 1499.9 m would read "1.49km". One unit is under
    // 5 m, so the overshoot stays below 1505 m and still reads "1.50km".
    memos.destination.position.x = MAP_TOWN_CENTRE.x + static_cast<int32_t>(std::ceil(1500.0 / perX));
    s = browse(CYC_MAP_MODE_MAP);
    EXPECT_EQ(std::u16string(s->HeaderCell()->Text(), s->HeaderCell()->TextLength()), u"1.50km");
    s->Destroy();
}

TEST_F(MapScreens, PanelSettingsWalkAndSave) {
    settings.display[0].mapLayout = 2;
    // Taken before the screen opens, so the later comparisons show what closing it wrote.
    const std::string before = settingsFile();
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_PANELS);
    const uint32_t scale = theMapScale;
    // Layout 2 has two panels with buttons 0 and 1, layout 1 has one panel with button 2, and
    // layout 0 has none.
    EXPECT_TRUE(s->KindButton(0)->IsVisible());
    EXPECT_TRUE(s->KindButton(1)->IsVisible());
    EXPECT_FALSE(s->KindButton(2)->IsVisible());
    tapItem(this, s->ScaleBar());
    EXPECT_FALSE(s->ZoomInButton()->enabled);
    // Layout 2 is the last, so the tap on the disabled button must leave it alone.
    tapItem(this, s->ZoomInButton());
    EXPECT_EQ(theMapPanelLayout, 2);
    tapItem(this, s->ZoomOutButton());
    EXPECT_EQ(theMapPanelLayout, 1);
    EXPECT_FALSE(s->KindButton(0)->IsVisible());
    EXPECT_TRUE(s->KindButton(2)->IsVisible());
    tapItem(this, s->ZoomOutButton());
    EXPECT_EQ(theMapPanelLayout, 0);
    EXPECT_FALSE(s->KindButton(2)->IsVisible());
    EXPECT_FALSE(s->ZoomOutButton()->enabled);
    EXPECT_EQ(theMapScale, scale) << "the zoom buttons step the layout here";
    // The edited copy follows each step while the screen is open; the file is compared after it
    // closes.
    EXPECT_EQ(s->Edited().mapLayout, 0);
    // Back to the stored layout: nothing is written.
    tapItem(this, s->ZoomInButton());
    tapItem(this, s->ZoomInButton());
    s->Destroy();
    pump();
    EXPECT_EQ(settingsFile(), before);

    s = browse(CYC_MAP_MODE_PANELS);
    s->ChooseValueKind(1);
    pump();
    // The dialog has just been opened, so it is the last entry of the stack.
    auto* dialog = static_cast<CValueKindDialog*>(theScreenStack.screens[theScreenStack.count - 1]);
    dialog->OnChoice(1);
    pump();
    // The choice reaches the live panel at once, while the settings are checked after the screen
    // has closed.
    EXPECT_EQ(theMapPanelKinds[1], CYC_VALUE_HEADING);
    EXPECT_TRUE(s->IsVisible());
    s->Destroy();
    pump();
    EXPECT_EQ(settings.display[0].mapKinds[1], CYC_VALUE_HEADING);
    EXPECT_NE(settingsFile(), before);
}

TEST_F(MapScreens, CloseButtonOfTheKindDialogClosesEveryScreen) {
    settings.display[0].mapLayout = 1;
    // A screen that was open before the browse screen, so the test can tell closing everything
    // from closing just the dialog and its parent.
    auto* under = new CMessageBox(theCommonImages, 29, CYC_BOX_NO_BUTTON, 0, 0);
    under->Show();
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_PANELS);
    tapItem(this, s->ScaleBar());
    s->ChooseValueKind(2);
    pump();
    auto* dialog = static_cast<CValueKindDialog*>(theScreenStack.screens[theScreenStack.count - 1]);
    dialog->OnClose();
    pump();
    // The box, browse screen and dialog are all destroyed by now, so none of the three pointers
    // may be used here.
    EXPECT_EQ(theScreenStack.count, 0);
    EXPECT_EQ(registry->Count(), 0);
}

TEST_F(MapScreens, ValueKindBytes) {
    EXPECT_EQ(cycValueKindByte(CYC_KIND_TARGET_MAP_PANEL, 0), 1);
    EXPECT_EQ(cycValueKindByte(CYC_KIND_TARGET_MAP_PANEL, 1), 2);
    // The single panel of layout 1 (slot 2) shares byte 1 with the first panel of layout 2 (slot
    // 0), so a change in one layout shows in the other.
    EXPECT_EQ(cycValueKindByte(CYC_KIND_TARGET_MAP_PANEL, 2), 1);
    // Data cells start at byte 4, so cell 3 is 4 + 3 = 7. Cell 12 is out of range and gives -1.
    EXPECT_EQ(cycValueKindByte(CYC_KIND_TARGET_DATA_CELL, 3), 7);
    EXPECT_EQ(cycValueKindByte(CYC_KIND_TARGET_DATA_CELL, 12), -1);
    uint8_t config[16] = {};
    auto* dialog = new CValueKindDialog(nullptr, CYC_KIND_TARGET_MAP_PANEL, 2, config);
    dialog->Show();
    pump();
    dialog->OnChoice(4);
    pump();
    // Slot 2 writes byte 1, which matches the shared byte checked above.
    EXPECT_EQ(config[1], CYC_VALUE_CLOCK);
    dialog = new CValueKindDialog(nullptr, CYC_KIND_TARGET_MAP_PANEL, 1, config);
    dialog->Show();
    pump();
    keyDown(UI_KEY_BACK);
    pump();
    EXPECT_EQ(config[2], 0) << "back writes nothing";

    // Every choice into either panel's byte, and nowhere else.
    const int kinds[CYC_KIND_CHOICES] = {6, 16, 18, 19, 20};
    for (int panel = 0; panel < 2; ++panel)
        for (int choice = 0; choice < CYC_KIND_CHOICES; ++choice) {
            DisplayConfig edited{};
            // The dialog writes through a byte pointer, so the whole structure is viewed as bytes
            // and a stray write into a neighbouring field is caught.
            auto* bytes = reinterpret_cast<uint8_t*>(&edited);
            dialog = new CValueKindDialog(nullptr, CYC_KIND_TARGET_MAP_PANEL, panel, bytes);
            dialog->Show();
            pump();
            CImageButton* button = dialog->ChoiceButton(choice);
            // A real tap on the button, so the picture's place and its choice number are checked
            // together.
            tap(button->GetX() + button->GetWidth() / 2, button->GetY() + button->GetHeight() / 2);
            pump();
            for (int i = 0; i < static_cast<int>(sizeof edited); ++i)
                EXPECT_EQ(bytes[i], i == panel + 1 ? kinds[choice] : 0) << "panel " << panel << " choice " << choice;
            EXPECT_EQ(registry->Count(), 0);
        }
}

TEST_F(MapScreens, NumberEntryEditing) {
    // Keys 0 to 8 type the digits 1 to 9; zero has its own key.
    struct Step { int key; const char* text; int cursor; };
    struct Case { const char* start; std::vector<Step> steps; };
    // A digit replaces the character under the cursor and moves on, past a point or colon, but
    // stays on the last digit. In "12:3." three nines give "92:3.", "99:3." and "99:9.", with the
    // cursor at 1, 3 and 3. Back space steps left over separators and puts a zero there; at the
    // start it does nothing. A leading point can be typed over, so ".5" becomes "35". The text is
    // cut to 16 characters, which the 20-digit start shows.
    const std::vector<Case> cases = {
        {"05", {{0, "15", 1}, {1, "12", 1}, {CYC_KEY_BACK_SPACE, "02", 0}, {CYC_KEY_BACK_SPACE, "02", 0}}},
        {"1.5", {{CYC_KEY_DIGIT_0, "0.5", 2}, {4, "0.5", 2}, {CYC_KEY_BACK_SPACE, "0.5", 0}}},
        {"12:3.", {{8, "92:3.", 1}, {8, "99:3.", 3}, {8, "99:9.", 3}}},
        {".5", {{CYC_KEY_BACK_SPACE, ".5", 0}, {2, "35", 1}, {CYC_KEY_BACK_SPACE, "05", 0}}},
        {"907", {{CYC_KEY_CLEAR, "000", 0}}},
        {"12345678901234567890", {{2, "3234567890123456", 1}}},
    };
    for (const Case& c : cases) {
        auto* d = new CNumberEntryDialog(nullptr, theMenuImages, 1, c.start, 20, 0);
        pump();
        for (const Step& s : c.steps) {
            d->OnKey(s.key);
            EXPECT_STREQ(d->text, s.text) << c.start << " key " << s.key;
            EXPECT_EQ(d->cursor, s.cursor) << c.start << " key " << s.key;
        }
        d->Destroy();
        pump();
    }
}

TEST_F(MapScreens, NumberEntryRefusesZero) {
    auto* d = new CNumberEntryDialog(nullptr, theMenuImages, 1, "00", 2, 0);
    d->Show();
    pump();
    d->OnOk();
    pump();
    EXPECT_STREQ(d->text, "00");
    // The refusal opens a box on top of the dialog, which stays in the stack but hidden until that
    // box closes.
    ASSERT_EQ(theScreenStack.count, 2);
    EXPECT_EQ(static_cast<CMessageBox*>(theScreenStack.screens[1])->Image(), 18);
    EXPECT_FALSE(d->IsVisible());
    theScreenStack.screens[1]->Destroy();
    pump();
    EXPECT_TRUE(d->IsVisible());
    // Types 0, then 1 (key 0), giving "01": a leading zero is accepted as long as the value is not
    // zero.
    d->OnKey(CYC_KEY_DIGIT_0 + 0);
    d->OnKey(0);
    EXPECT_STREQ(d->text, "01");
    d->OnOk();
    pump();
    EXPECT_EQ(theScreenStack.count, 0);
}

// What the caller reads in its destroy handler, for each way of leaving.
TEST_F(MapScreens, NumberEntryResultByHowItCloses) {
    // Starts at -1, a value the dialog does not report in these cases, so a handler that did not
    // run fails the check.
    struct Result { int cancelled = -1; std::string text; };
    enum Way { kBackButton, kBackKey, kHomeKey, kOk };
    struct Case { Way way; int cancelled; };
    for (const Case& c : std::vector<Case>{{kBackButton, 1}, {kBackKey, 1}, {kHomeKey, 1}, {kOk, 0}}) {
        Result result;
        auto* d = new CNumberEntryDialog(nullptr, theMenuImages, 1, "30", 2, 0);
        // The dialog is gone after the pump, so the handler copies both values while it can still
        // be read.
        d->AddMessageHandler(
            UI_MSG_DESTROY, &result,
            [](void* target, const UiEvent&, void* dialog) {
                auto* r = static_cast<Result*>(target);
                r->cancelled = static_cast<CNumberEntryDialog*>(dialog)->cancelled;
                r->text = static_cast<CNumberEntryDialog*>(dialog)->text;
            },
            d);
        d->Show();
        pump();
        // Key 4 types a 5 over the first digit, so "30" becomes "50". Each way of leaving must
        // report this edited text, and cancelled alone tells them apart.
        d->OnKey(4);
        EXPECT_EQ(d->cancelled, 0) << "still open";
        if (c.way == kBackButton) {
            CImageButton* back = d->GetBackButton();
            tap(back->GetX() + back->GetWidth() / 2, back->GetY() + back->GetHeight() / 2);
        } else if (c.way == kOk) {
            d->OnOk();
        } else {
            keyDown(c.way == kBackKey ? UI_KEY_BACK : UI_KEY_HOME);
            keyUp(c.way == kBackKey ? UI_KEY_BACK : UI_KEY_HOME);
        }
        pump();
        EXPECT_EQ(result.cancelled, c.cancelled) << "way " << c.way;
        EXPECT_EQ(result.text, "50") << "the caller decides what a cancelled edit means";
        EXPECT_EQ(registry->Count(), 0);
    }
}

// ---- The recorded track ------------------------------------------------------------------

// An overlay drawn just before the track's: once armed it holds the render
// thread inside the draw until the test lets it go.
class GateOverlay : public CMapOverlay {
public:
    // Runs on the render thread. It reports that it has entered before it waits, and gives up
    // after ten seconds so that a failing test ends instead of hanging.
    void Draw(CMapDrawer*, CMapTransform*, MapPoint[4], int32_t level) override {
        if (level != 2 || !armed) return;
        entered = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!released && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Shared by the test thread and the render thread, so all three flags are atomic.
    std::atomic<bool> armed{false}, entered{false}, released{false};
};

// A log being recorded: 60 points a second apart going east from the town
// centre, then a bend north.
class BrowseTrack : public MapScreens {
protected:
    void SetUp() override {
        MapScreens::SetUp();
        if (HasFatalFailure()) return;
        // Writing a file creates the log folder on the temporary root before the manager is given
        // it.
        root.writeFile("log/.keep", "");
        ASSERT_EQ(manager.Init(u"\\log"), 1);
        theLogManager = &manager;
        ASSERT_EQ(manager.Start(CYC_ACTIVITY_WALK, 60), 0);
        for (int i = 0; i < 60; ++i) {
            // Steps of 8 units: points 0 to 40 run east as far as 320, then points 41 to 59 keep
            // that x and climb to 19 * 8 = 152.
            const MapPoint p = {MAP_TOWN_CENTRE.x + 8 * std::min(i, 40), MAP_TOWN_CENTRE.y + 8 * std::max(0, i - 40)};
            double lon = 0, lat = 0;
            mapPointToDegrees(p, &lon, &lat);
            ASSERT_GE(manager.AddFix(logFix(1650000000 + i, lon, lat), 8 * i, 0), 0);
        }
    }
    void TearDown() override {
        // Recording ends while the device root and the base fixture's globals still exist, so the
        // base goes last.
        manager.Stop(nullptr);
        theLogManager = nullptr;
        MapScreens::TearDown();
    }
    // Pixels of the track's colour in the front frame.
    int trackPixels() {
        const MapFrame* frame = renderer->GetFrontFrame();
        if (!frame) return -1;
        const uint32_t n = frame->painter->GetWidth() * frame->painter->GetHeight();
        // Counts exact matches, so pixels blended with the map do not count. The -1 for a missing
        // frame fails the checks for a drawn track and for an absent one alike.
        return static_cast<int>(std::count(frame->bitmap, frame->bitmap + n, CYC_TRACK_COLOUR));
    }
    CLogManager manager;
};

TEST_F(BrowseTrack, BrowsingShowsTheTrackBeingRecordedAndPanelSettingsDoNot) {
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_PANELS);
    EXPECT_EQ(s->Track(), nullptr);
    s->Destroy();
    pump();

    s = browse(CYC_MAP_MODE_MAP);
    ASSERT_NE(s->Track(), nullptr) << "the points still in memory went to the card first";
    EXPECT_EQ(s->TrackOverlay().track, s->Track());
    EXPECT_GT(trackPixels(), 100);
    expectGolden("cycling_map_browse_track.png");
    s->Destroy();
    pump();
    // The front frame may still be the one drawn with the track, so a new one is rendered before
    // counting.
    renderer->Render(theMapScale, MapScreenPoint{145, 270}, MAP_TOWN_CENTRE, 0, 0, 0);
    EXPECT_EQ(trackPixels(), 0) << "the overlay left with the screen";
}

// Closing while a render is drawing: the overlay leaves the renderer (which
// waits for the draw) before the reader goes, so the draw never reads freed
// blocks; the sanitizers would stop the test otherwise.
TEST_F(BrowseTrack, ClosingRemovesTheOverlayBeforeTheReaderGoes) {
    GateOverlay gate;
    // Added at level 2 before the screen adds its own overlay, so the gate is reached ahead of the
    // track.
    ASSERT_EQ(renderer->AddOverlay(&gate, 2), 1);
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_MAP);
    ASSERT_NE(s->Track(), nullptr);
    // Armed after the screen is open, so the renders made while opening it are not held.
    gate.armed = true;
    // Unlike Render, this hands the work to the render thread and returns, leaving the test free
    // to close the screen during the draw.
    ASSERT_EQ(renderer->RequestRender(theMapScale, MapScreenPoint{145, 270}, MAP_TOWN_CENTRE, 0, 0, 0, 0, 0,
                                      MAP_PASSES_ALL),
              1);
    for (int i = 0; i < 10000 && !gate.entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gate.entered);
    // Let the draw go on to the track while the screen is closing.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.released = true;
    });
    // Changed while the screen is open, so the scheme check at the end shows that closing applies
    // the current setting.
    nav.schemeWord = MAP_SCHEME_NIGHT;
    s->Destroy();
    pump();
    opener.join();
    // The gate is a local variable and must leave the renderer before the test returns, or a later
    // draw would use a dead object.
    gate.armed = false;
    EXPECT_EQ(renderer->RemoveOverlay(&gate, 2), 1);
    renderer->Render(theMapScale, MapScreenPoint{145, 270}, MAP_TOWN_CENTRE, 0, 0, 0);
    EXPECT_EQ(renderer->Style()->GetScheme(), MAP_SCHEME_NIGHT) << "the settings' scheme is back";
    EXPECT_EQ(trackPixels(), 0);
}

// ---- Pictures -----------------------------------------------------------------------------

TEST_F(MapScreens, BrowsePicture) {
    settings.display[0].mapLayout = 2;
    settings.display[0].mapKinds[0] = CYC_VALUE_SPEED;
    settings.display[0].mapKinds[1] = CYC_VALUE_DESTINATION_BEARING;
    memos.destinationSet = 1;
    // A fixed offset from the current position, so the header's distance and the bearing are the
    // same in each run.
    memos.destination.position = {MAP_TOWN_CENTRE.x + 300, MAP_TOWN_CENTRE.y - 200};
    CMapBrowseScreen* s = browse(CYC_MAP_MODE_MAP);
    expectGolden("cycling_map_browse.png");
    s->Destroy();
    pump();

    s = browse(CYC_MAP_MODE_PANELS);
    // Opens the step buttons so that they are part of the picture.
    tapItem(this, s->ScaleBar());
    pump();
    expectGolden("cycling_map_panels.png");
    s->Destroy();
}

TEST_F(MapScreens, DialogPictures) {
    const ImageSetHandle mainMenu = canvas->OpenImageSet("MAINMENU");
    ASSERT_GE(mainMenu, 0);
    auto* d = new CNumberEntryDialog(nullptr, mainMenu, 77, "30", 2, 0);
    d->Show();
    pump();
    // Leaves "50" with the cursor moved on to the second digit, so the picture shows an edit in
    // progress.
    d->OnKey(4);
    pump();
    expectGolden("cycling_number_entry.png");
    d->Destroy();
    pump();

    uint8_t config[16] = {};
    auto* k = new CValueKindDialog(nullptr, CYC_KIND_TARGET_MAP_PANEL, 0, config);
    k->Show();
    pump();
    expectGolden("cycling_value_kind.png");
    k->Destroy();
}

}  // namespace
