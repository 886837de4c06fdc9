// The round screen over the mapped course's club written as course files:
// play and the automatic hole change, the score card it keeps, its menu,
// title buttons, keys and taps, the tables of its overlays, its workers
// under a replayed walk, and golden pictures of its views.
//
// Unless a test replays a walk, the device clock is slowed so far that the
// workers sleep: fixes are handed to the screen and renders asked for by
// the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "golf/app/golf_globals.h"
#include "golf/app/records/score_card_store.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/round/round_children.h"
#include "golf/app/round/round_screen.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_session.h"
#include "host/host_clock.h"
#include "host/host_settings.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/osm_golf.h"
#include "tools/walk_writer.h"

namespace {

// One id serves the conversion, LoadClub and the gcid expected in the saved cards, so these must
// keep using the same constant.
constexpr int kClubId = 7;
// Length of one degree of latitude; offset() shortens it for longitude.
constexpr double kMetresPerDegree = 111320.0;

// Converts the map once per process, on first use, and hands out the same set afterwards. A failed
// conversion is reported here by EXPECT, which doesn't stop the test; the ASSERT on an empty club
// list in SetUp does that. Tests that edit holes work on the fixture's own copy, so this set stays
// as converted.
const CourseDescSet& mappedCourse() {
    static const CourseDescSet set = [] {
        CourseDescSet converted;
        std::string error;
        OsmGolfOptions options;
        options.clubId = kClubId;
        EXPECT_TRUE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", options, &converted, &error))
            << error;
        return converted;
    }();
    return set;
}

// Builds a fix with every other field zero. The date matters: cards are filed by day, and
// readCard() and the ninth-block test look for 24, 6, 15, so a change here must be made there too.
GpsFix fixAt(double lat, double lon, bool valid = true) {
    GpsFix fix = {};
    fix.valid = valid ? 1 : 0;
    fix.latitude = lat;
    fix.longitude = lon;
    fix.year = 2024, fix.month = 6, fix.day = 15, fix.hour = 1;
    return fix;
}

// A place in degrees. The default 0, 0 serves where no position is meant, as with the invalid fix
// that opens the replayed walk.
struct Spot {
    double lat = 0, lon = 0;
};

// The live map the round screen opens on a plain tap, as a stand-in screen.
struct LiveMapProbe {
    // Both fields are static because the maker is a plain function without an object. SetUp resets
    // the count but not the arguments, so args means something only after a test has seen the
    // count rise.
    static inline int opened = 0;
    static inline RoundLiveMapArgs args;
    static CGolfScreen* make(const RoundLiveMapArgs& a) {
        ++opened;
        args = a;
        return new CGolfScreen(nullptr, 1);
    }
};

// Gives each test a club on disk, a session that has loaded it, an empty card store and a base
// screen, with the program's globals pointing at them. Tests drive a CRoundScreen through open(),
// moveTo(), the tap helpers and longLeft(), then check its state, the globals, or the card file
// through readCard(). Editing `set` changes nothing by itself: writeCourse() must follow, before
// the round screen is opened.
class RoundScreenTest : public GolfDeviceTest {
protected:
    // The device's display: the hole drawings are made for its view area.
    int displayHeight() const override { return 400; }

    void SetUp() override {
        GolfDeviceTest::SetUp();
        // At this speed one device second lasts 100,000 real seconds, so the workers' waits don't
        // end within a test. That leaves positions and renders entirely to the test's own calls.
        hostClockSetSpeed(0.00001);
        // A copy, so that a test can add, swap or erase points without touching the next test's
        // course.
        set = mappedCourse();
        ASSERT_FALSE(set.clubs.empty());
        StringArcLanguage language;
        // Text i of group 3 becomes "text i", which lets a test tell which message a box shows:
        // text 18 reads back as "text 18".
        language.groups[3].resize(30);
        for (int i = 0; i < 30; ++i) language.groups[3][i] = "text " + std::to_string(i);
        useGolfStrings(language);
        // These globals outlive a screen, and the view and chosen green are deliberately carried
        // from one round screen to the next. They are set back here so that no test inherits
        // another's choice.
        theNoFixCount = 0;
        theRoundView = 0;
        theRoundChosenGreen = 0;
        theLiveScreenShown = 0;
        savedMakers = theRoundChildMakers;
        theRoundChildMakers = {};
        LiveMapProbe::opened = 0;
        golfPublishSharedFix(GpsFix{});
        store = std::make_unique<CScoreCardStore>();
        // The screen reaches the store through this global, so it has to be set before a test
        // opens one.
        theScoreCardStore = store.get();
        writeCourse();
        // The screen every round lies above, as the main menu does.
        base = new CGolfScreen(nullptr, 1);
    }

    void TearDown() override {
        while (golfGetScreenCount() > 0) golfCloseTopScreen();
        // The screens are closed and their pending events handled first, because they work with
        // the session and the store. For both of those the global pointer is cleared before the
        // object goes, so it never points at a destroyed one.
        pump();
        theCourseSession = nullptr;
        session.reset();
        theScoreCardStore = nullptr;
        store.reset();
        theNoFixCount = 5;
        theRoundChildMakers = savedMakers;
        theLiveScreenShown = 0;
        theRoundView = 0;
        theRoundChosenGreen = 0;
        golfPublishSharedFix(GpsFix{});
        hostClockReset();
        GolfDeviceTest::TearDown();
    }

    // Writes `set` as the club's files and loads the club into a new session.
    void writeCourse() {
        std::string error;
        ASSERT_TRUE(courseWriteSet(set, courseDataPath(root, ""), &error)) << error;
        theCourseSession = nullptr;
        // A new session reads the club from the files just written; the old one would still hold
        // the previous points. The global stays null until LoadClub has succeeded.
        session = std::make_unique<CCourseSession>(kCourseRoot);
        ASSERT_EQ(session->LoadClub(kClubId), 1);
        theCourseSession = session.get();
    }

    // Hole numbers start at 1 and the list at 0. The reference points into `set`, so changes
    // through it last for the test and reach the session with the next writeCourse().
    CourseDescHole& hole(int number) { return set.clubs[0].courses[0].holes[number - 1]; }
    // Returns the first point of that type in the hole's list. Of the types used here 101 is the
    // green's front, 102 its centre and 103 its back. A missing type fails the test but still
    // returns 0, 0, so the caller runs on.
    Spot point(int number, int type) {
        for (const CourseDescPoint& p : hole(number).points)
            if (p.type == type) return {p.lat, p.lon};
        ADD_FAILURE() << "hole " << number << " has no point " << type;
        return {};
    }
    // metres north and east of a place
    static Spot offset(Spot s, double north, double east) {
        // A degree of longitude shrinks with the cosine of the latitude. At 60 degrees the cosine
        // is 0.5, so 25 m east is 25 / 55660 = 0.00045 degrees, while 25 m north is 25 / 111320 =
        // 0.00022.
        return {s.lat + north / kMetresPerDegree, s.lon + east / (kMetresPerDegree * std::cos(s.lat * M_PI / 180))};
    }
    Spot entrance(int number) { return {hole(number).entrances[0].lat, hole(number).entrances[0].lon}; }
    // A spot on the line from the hole's entrance to its green, a share of the way.
    Spot along(int number, double share) {
        // Needs point 102, so a test that removes the green points has to take its spot before it
        // does so. Share 0 is the entrance and 1 the green's centre.
        const Spot from = entrance(number), to = point(number, 102);
        return {from.lat + (to.lat - from.lat) * share, from.lon + (to.lon - from.lon) * share};
    }

    // The fix is published before the screen is made, so that the screen has a position from the
    // start. With the workers asleep no render would come by itself, hence RenderNow() and a
    // second repaint. The screen stays open until close(), the end of the round or TearDown.
    CRoundScreen* open(int course, int holeNumber, Spot at, bool valid = true) {
        golfPublishSharedFix(fixAt(at.lat, at.lon, valid));
        auto* screen = new CRoundScreen(nullptr, kClubId, static_cast<uint8_t>(course), static_cast<uint8_t>(holeNumber));
        screen->Show();
        screen->SetFocus();
        pump();
        screen->RenderNow();
        screen->Invalidate();
        pump();
        return screen;
    }
    // Does by hand what a new position does in the running program: the fix is handed over first,
    // then the message that makes the screen act on it is posted and pumped. Nothing is rendered,
    // so a test that compares pictures must call RenderNow() itself.
    void moveTo(CRoundScreen* screen, Spot at, bool valid = true) {
        screen->TakeFix(fixAt(at.lat, at.lon, valid));
        uiPostEvent(UiEvent{GOLF_MSG_GPS, screen->GetHandle(), 0, 0, 0, 0, 0});
        pump();
    }
    // Don't use the pointer afterwards: Destroy() and the pump finish the screen off.
    void close(CRoundScreen* screen) {
        screen->Destroy();
        pump();
    }
    // A tap in window coordinates of the golf screen area.
    void tapArea(int x, int y) { tap(x, y + GOLF_STATUS_HEIGHT); }
    // Button positions are relative to the area below the status bar, so the centre goes through
    // tapArea(), which adds the bar's height.
    void tapButton(const CGolfButton* b) { tapArea(b->x + b->width / 2, b->y + b->height / 2); }

    // Null when the front screen is something other than a message box.
    CGolfMessageBox* frontBox() { return dynamic_cast<CGolfMessageBox*>(golfFrontScreen()); }
    std::string boxText(CGolfMessageBox* box) {
        // The box has no direct way here to its text, so the registry is searched for a text box
        // whose parent is the box. The counter is wider than 16 bits because a 16-bit one could
        // never reach 65536 and the loop would not end.
        for (uint32_t handle = 2; handle < 65536; ++handle) {
            CWidget* widget = registry->Find(static_cast<UiHandle>(handle));
            if (widget && widget->GetParent() == box)
                if (auto* text = dynamic_cast<CGolfTextBox*>(widget)) {
                    std::string out;
                    // Narrowing each UTF-16 unit to a char is enough for the plain ASCII "text N"
                    // strings set in SetUp.
                    for (const char16_t* c = text->GetText(); c && *c; ++c) out += static_cast<char>(*c);
                    return out;
                }
        }
        return "";
    }
    // Answers the front box with its first (or second) button.
    void answer(bool first = true) {
        CGolfMessageBox* box = frontBox();
        ASSERT_NE(box, nullptr);
        // On a question box the first button accepts and the second declines.
        tapButton(first ? box->firstButton : box->secondButton);
        pump();
    }

    // Today's card of the club as the store reads it back.
    bool readCard(RoundRecord* out) {
        // A store of its own, apart from the one the screen uses, so the result is what was
        // written to disk and not what is still in memory. Without a card for the day it returns
        // false and leaves *out alone.
        CScoreCardStore reader;
        const int result = reader.OpenForDate(theSaveFolder, 24, 6, 15, session->GetClub()->GetName());
        if (result == 1) reader.GetRecord(out);
        reader.Close();
        return result == 1;
    }
    // The raw content of the first .scc file found under the device root, or an empty string if
    // there is none. Comparing two results shows whether the card was rewritten with other
    // content, which reading single fields could miss.
    std::string cardBytes() {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::recursive_directory_iterator(root.hostPath("")))
            if (entry.path().extension() == ".scc") {
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }
        return "";
    }
    // Opens the menu and takes item i. The third column lies past the
    // display's edge with the device's pictures: the buttons are pressed
    // where they are rather than through the display.
    void menuItem(CRoundScreen* screen, int item) {
        tapButton(screen->titleButtons[GOLF_TITLE_LEFT]);
        ASSERT_TRUE(screen->MenuShown());
        const CGolfButton* b = screen->MenuButton(item);
        // A press followed by a release at the same point inside the button; the item acts on the
        // release, which must report 1 as handled. The pump then lets a box or child screen come
        // to the front.
        screen->OnMenuButton(1, b->x + 1, b->y + 1);
        EXPECT_EQ(screen->OnMenuButton(0, b->x + 1, b->y + 1), 1);
        pump();
    }
    // A held left key records a shot at the current position. A short press of the same key, as
    // press(UI_KEY_HOME) sends it, switches to the next green instead.
    void longLeft() { keyDown(UI_KEY_HOME, 1), keyUp(UI_KEY_HOME); }

    CourseDescSet set;
    std::unique_ptr<CCourseSession> session;
    std::unique_ptr<CScoreCardStore> store;
    // Not owned by the fixture: TearDown closes it with the other open screens. While it is the
    // only one, the screen count is 1.
    CGolfScreen* base = nullptr;
    RoundChildMakers savedMakers;
};

TEST_F(RoundScreenTest, AtTheNextEntranceTheHoleAdvancesOnlyWithAutomaticChange) {
    for (int automatic : {0, 1})
        for (int unit : {0, 1}) {
            SCOPED_TRACE("autoHoleChange " + std::to_string(automatic) + " unit " + std::to_string(unit));
            // The hole follows the player when this option is 0 and stays when it is 1, as the
            // expectations after the last move show.
            settings->options_.autoHoleChange = static_cast<uint8_t>(automatic);
            settings->options_.distanceUnit = static_cast<uint8_t>(unit);
            const Spot tee = along(3, 0.1);
            CRoundScreen* screen = open(0, 3, tee);
            ASSERT_FALSE(screen->OffImage());
            EXPECT_EQ(theStatusHoleNumber.load(), 3);
            EXPECT_EQ(theStatusPar.load(), hole(3).par);
            EXPECT_EQ(theStatusMetres.load(), unit);
            EXPECT_EQ(theRoundInPlay.load(), 1);

            const Spot centre = point(3, 102), edge = point(3, 103);
            // Unit 1 shows metres and unit 0 yards of 0.9144 m, so 100 m is expected as 109.4. The
            // display holds whole numbers, and the tolerance of 1.01 accepts rounding either way.
            const double toUnit = unit ? 1.0 : 1.0 / 0.9144;
            const CGolfButton* green = screen->GreenDisplay();
            EXPECT_EQ(green->digitBase1, GOLF_PIC_HOLE_DIGIT);
            EXPECT_EQ(green->digitBase2, GOLF_PIC_VIEW_DIGIT);
            EXPECT_NEAR(green->number1, crsDistance(tee.lat, tee.lon, edge.lat, edge.lon) * toUnit, 1.01);
            EXPECT_NEAR(green->number2, crsDistance(tee.lat, tee.lon, centre.lat, centre.lon) * toUnit, 1.01);

            // The player goes to the green first, and the hole must still be 3 there under both
            // settings. The change checked next is therefore due to the entrance of hole 4,
            // approached to within 4 m.
            moveTo(screen, centre);
            EXPECT_EQ(screen->HoleNumber(), 3);
            moveTo(screen, offset(entrance(4), 4, 0));
            EXPECT_EQ(screen->HoleNumber(), automatic == 0 ? 4 : 3);
            EXPECT_EQ(theStatusHoleNumber.load(), automatic == 0 ? 4 : 3);
            close(screen);
            // Closing the round must also clear what the status bar shows, or the menu would go on
            // displaying a hole in play.
            EXPECT_EQ(theRoundInPlay.load(), 0);
            EXPECT_EQ(theStatusHoleNumber.load(), 0);
        }
}

TEST_F(RoundScreenTest, ReplayedWalkAdvancesAndClosingJoinsTheWorkersAtOnce) {
    GpsGlobalsGuard guard(40.0);
    HoleWalkOptions timing;
    timing.standAtTee = 5;
    timing.standAtEnd = 2400;  // the replay still runs when the screen closes
    Walk walk;
    std::string error;
    ASSERT_TRUE(walkAcrossHoles(set.clubs[0], 0, 3, timing, &walk, &error)) << error;
    WalkOptions options;
    root.writeFile("walk.nmea", walkToNmea(walkGenerate(walk, options), options, kOsmAttribution));
    hostSetSetting("SERIAL_COM7", ("capture:" + root.hostPath("walk.nmea")).c_str());
    CGpsReceiver* saved = theGpsReceiver;
    auto receiver = std::make_unique<CGpsReceiver>();
    theGpsReceiver = receiver.get();

    // Opened with an invalid fix, so the screen starts off the image and can get a position only
    // from the replayed walk through its workers.
    CRoundScreen* screen = open(0, 3, Spot{}, false);
    EXPECT_TRUE(screen->OffImage()) << "no fix yet";
    // The limit is in real time, independent of the device clock, so a walk that never reaches
    // hole 4 fails the test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool wasOnImage = false;
    while (screen->HoleNumber() != 4 && std::chrono::steady_clock::now() < limit) {
        pump();
        // Remembers that the screen was on the image at some moment, since the state may have
        // changed again by the time the loop ends.
        wasOnImage = wasOnImage || !screen->OffImage();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(wasOnImage);
    EXPECT_EQ(screen->HoleNumber(), 4);
    EXPECT_EQ(theStatusHoleNumber.load(), 4);
    EXPECT_TRUE(screen->WorkersRunning());

    close(screen);
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_TRUE(receiver->IsRunning()) << "the screen went while the walk was still replayed";
    // The global goes back to the saved receiver before this one is destroyed, so that nothing can
    // reach a dead receiver through it.
    theGpsReceiver = saved;
    receiver.reset();
}

TEST_F(RoundScreenTest, TodaysCardResumesAndBlocksChangeAfterHoleNine) {
    // Holes 5-9, then 1: one block for 5-9, the next for 1.
    CRoundScreen* screen = open(0, 5, along(5, 0.2));
    ASSERT_FALSE(screen->RecordingBlocked());
    // Two shots from two places on hole 5. The card counts holes and shots from 0, so the second
    // one is expected in shots[4][1].
    longLeft();
    moveTo(screen, along(5, 0.5));
    longLeft();
    EXPECT_EQ(screen->ShotCount(), 2);
    close(screen);

    RoundRecord card;
    ASSERT_TRUE(readCard(&card));
    EXPECT_EQ(card.gcid, kClubId);
    EXPECT_EQ(card.blockIndex, 0);
    EXPECT_EQ(card.blocks[0].lastHole, 5);
    EXPECT_EQ(card.blocks[0].par[4], hole(5).par);
    EXPECT_NEAR(card.blocks[0].shots[4][1].latitude, along(5, 0.5).lat, 1e-9);

    // A new screen on the same day and hole has to take its shots from the saved card. It opens at
    // 0.6 of the way, so a last shot at 0.5 can't have come from the current position.
    screen = open(0, 5, along(5, 0.6));
    EXPECT_FALSE(store->IsOpen()) << "no handle stays open on today's card";
    EXPECT_EQ(screen->ShotCount(), 2) << "the shots come back from the card";
    EXPECT_NEAR(screen->LastShot().Lat(), along(5, 0.5).lat, 1e-9);
    close(screen);

    // Hole 9 still belongs to the block that began with hole 5. Going on to hole 1 after it starts
    // block 1, although the course, and so the cid, is the same.
    screen = open(0, 9, along(9, 0.3));
    longLeft();
    EXPECT_EQ(screen->Record().blockIndex, 0);
    close(screen);
    screen = open(0, 1, along(1, 0.3));
    longLeft();
    EXPECT_EQ(screen->Record().blockIndex, 1);
    close(screen);

    ASSERT_TRUE(readCard(&card));
    EXPECT_EQ(card.blocks[0].lastHole, 9);
    EXPECT_EQ(card.blocks[1].lastHole, 1);
    EXPECT_EQ(card.blocks[1].cid, card.blocks[0].cid);
    EXPECT_NEAR(card.blocks[0].shots[4][0].latitude, along(5, 0.2).lat, 1e-9);
    // An entry without a shot holds 0.0, so a latitude of 1 or more shows that one was recorded.
    EXPECT_GE(card.blocks[1].shots[0][0].latitude, 1.0);
}

TEST_F(RoundScreenTest, TheThirtyThirdShotShowsText18AndLeavesTheCard) {
    CRoundScreen* screen = open(0, 5, along(5, 0.3));
    for (int i = 0; i < SCC_SHOTS_PER_HOLE; ++i) longLeft();
    ASSERT_EQ(screen->ShotCount(), SCC_SHOTS_PER_HOLE);
    // The last shot that fits must not raise the box; only the next one does.
    ASSERT_EQ(golfFrontScreen(), screen);
    const std::string before = cardBytes();
    ASSERT_FALSE(before.empty());
    longLeft();
    CGolfMessageBox* box = frontBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), "text 18");
    EXPECT_EQ(box->mode, GOLF_BOX_OK);
    EXPECT_EQ(box->style, 1);
    EXPECT_EQ(cardBytes(), before);
    answer();
    EXPECT_TRUE(screen->IsVisible());
}

TEST_F(RoundScreenTest, ANinthBlockReusesAClearedBlockZeroAndSaysSoOnce) {
    RoundRecord full;
    // Builds a card whose last block is already in use. With blockIndex 7 the next block would be
    // number 8, which the card doesn't have, so the round has to wrap to block 0.
    sccClearRecord(&full);
    full.year = 24, full.month = 6, full.day = 15;
    full.gcid = kClubId;
    full.blockIndex = 7;
    for (RoundCourseBlock& block : full.blocks) {
        // Differs from the id of the course played below, which forces a new block instead of
        // going on with this one. It also marks the old blocks: block 1 must still hold 999
        // afterwards.
        block.cid = 999;
        block.lastHole = 3;
        block.strokes[0] = 5;
        block.shots[0][0] = ShotEntry{40.0, 140.0, {}};
    }
    store->SetRecord(full);
    ASSERT_EQ(store->CreateForDate(theSaveFolder, 24, 6, 15, session->GetClub()->GetName(), 2), 1);
    ASSERT_EQ(store->Save(), 1);
    // Closed before the round opens, because the screen has to find this card on disk by itself.
    store->Close();

    CRoundScreen* screen = open(0, 2, along(2, 0.3));
    const RoundRecord& record = screen->Record();
    EXPECT_EQ(record.blockIndex, 0);
    EXPECT_EQ(record.blocks[0].cid, session->GetCourse(0)->GetId());
    EXPECT_EQ(record.blocks[0].lastHole, 2);
    // The round starts on hole 2, so hole 1's old score and shot could survive if the block were
    // taken over without being cleared.
    EXPECT_EQ(record.blocks[0].strokes[0], 0) << "the old course's scores are gone";
    EXPECT_EQ(record.blocks[0].shots[0][0].latitude, 0.0);
    EXPECT_EQ(record.blocks[1].cid, 999);
    EXPECT_EQ(screen->ShotCount(), 0);

    CGolfMessageBox* box = frontBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), "text 19");
    answer();
    // A repaint must not bring the message up again.
    screen->Invalidate();
    pump();
    EXPECT_EQ(golfFrontScreen(), screen) << "text 19 comes once";
}

TEST_F(RoundScreenTest, ASecondRoundScreenKeepsTheViewAndTheChosenGreen) {
    // Hole 3 with a second green beside the first.
    for (int type : {101, 102, 103}) {
        // The second green uses the types 111 to 113, each 25 m east of its counterpart on the
        // first.
        const Spot p = offset(point(3, type), 0, 25);
        hole(3).points.push_back({type + 10, p.lat, p.lon});
    }
    writeCourse();
    CRoundScreen* screen = open(0, 3, along(3, 0.2));
    ASSERT_EQ(session->GetCurrentGreenCount(), 2);
    press(UI_KEY_HOME);
    EXPECT_EQ(theRoundChosenGreen, 1);
    // 2e-6 degrees is at most 0.22 m, which clearly separates two greens 25 m apart.
    EXPECT_NEAR(screen->GreenCentre().Lon(), offset(point(3, 102), 0, 25).lon, 2e-6);
    // Switches from the aimed view, 0, to the whole hole, 1.
    tapButton(screen->titleButtons[GOLF_TITLE_RIGHT]);
    EXPECT_EQ(theRoundView, 1);
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->normalImage, ROUND_PIC_WHOLE);
    close(screen);

    screen = open(0, 3, along(3, 0.2));
    EXPECT_EQ(theRoundView, 1);
    EXPECT_EQ(theRoundChosenGreen, 1);
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->normalImage, ROUND_PIC_WHOLE);
    EXPECT_NEAR(screen->GreenCentre().Lon(), offset(point(3, 102), 0, 25).lon, 2e-6);
    // While measuring the green stays.
    menuItem(screen, ROUND_MENU_MEASURE);
    ASSERT_TRUE(screen->Measuring());
    press(UI_KEY_HOME);
    EXPECT_EQ(boxText(frontBox()), "text 22");
    answer();
    EXPECT_EQ(theRoundChosenGreen, 1);
}

TEST_F(RoundScreenTest, EndOfRoundDeclinedKeepsTheRoundAcceptedLeavesTheRoot) {
    CRoundScreen* screen = open(0, 3, along(3, 0.2));
    // Taken while the screen exists: once the end of the round is accepted, only the handle can be
    // used to ask whether it is gone.
    const UiHandle handle = screen->GetHandle();
    // Declining has to come first, as accepting destroys the screen that both passes use.
    for (bool accept : {false, true}) {
        tapButton(screen->titleButtons[GOLF_TITLE_LEFT]);
        ASSERT_TRUE(screen->MenuShown());
        tapButton(screen->MenuButton(ROUND_MENU_END_ROUND));
        CGolfMessageBox* box = frontBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), "text 21");
        EXPECT_EQ(box->mode, GOLF_BOX_QUESTION);
        answer(accept);
        if (!accept) {
            EXPECT_EQ(golfFrontScreen(), screen);
            EXPECT_TRUE(screen->IsVisible());
            EXPECT_FALSE(screen->MenuShown());
        }
    }
    EXPECT_EQ(registry->Find(handle), nullptr);
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_EQ(golfFrontScreen(), base);
}

TEST_F(RoundScreenTest, ATapOpensTheLiveMapOnlyAboveTheBottomBar) {
    theRoundChildMakers.liveMap = LiveMapProbe::make;
    CRoundScreen* screen = open(0, 3, along(3, 0.2));
    // 30 pixels above the lower edge lies in the bottom bar, where a tap must leave the live map
    // closed.
    tapArea(120, screen->GetHeight() - 30);
    EXPECT_EQ(LiveMapProbe::opened, 0);
    EXPECT_EQ(golfFrontScreen(), screen);

    tapArea(100, 120);
    ASSERT_EQ(LiveMapProbe::opened, 1);
    EXPECT_EQ(LiveMapProbe::args.hole, 3);
    EXPECT_EQ(LiveMapProbe::args.tapX, 100);
    EXPECT_EQ(LiveMapProbe::args.tapY, 120);
    EXPECT_NEAR(LiveMapProbe::args.latitude, along(3, 0.2).lat, 1e-9);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(theLiveScreenShown.load(), 0) << "the live map takes the touch-lock display";
    golfFrontScreen()->Destroy();
    pump();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_EQ(theLiveScreenShown.load(), 1);

    // A double tap queued before the first is handled: the second was aimed
    // at the round screen, which the first hid under its live map, and
    // opens nothing more.
    for (int i = 0; i < 2; ++i) {
        // Both taps are queued before either is handled; pumping between them would test two
        // separate taps and not the double tap.
        manager->PostPen(1, 0, 0, 100, 120 + GOLF_STATUS_HEIGHT);
        manager->PostPen(0, 0, 0, 100, 120 + GOLF_STATUS_HEIGHT);
    }
    pump();
    EXPECT_EQ(LiveMapProbe::opened, 2);
    EXPECT_EQ(golfGetScreenCount(), 3) << "the menu's stand-in, the round and one live map";
    golfFrontScreen()->Destroy();
    pump();
    EXPECT_EQ(golfFrontScreen(), screen);
    EXPECT_TRUE(screen->IsVisible());
}

TEST_F(RoundScreenTest, OffTheImageTheWholeHoleWithoutRecordingOrScoreCard) {
    int cards = 0;
    // The maker is a lambda without captures, which can't reach a local such as `cards`. It can
    // use a static pointer, which is set to this run's counter.
    static int* made = nullptr;
    made = &cards;
    theRoundChildMakers.scoreCard = [](RoundRecord*) -> CGolfScreen* {
        ++*made;
        return new CGolfScreen(nullptr, 1);
    };
    // 3 km north of the green is far outside the hole's picture, though the fix itself is valid.
    CRoundScreen* screen = open(0, 3, offset(point(3, 102), 3000, 0));
    EXPECT_TRUE(screen->OffImage());
    EXPECT_TRUE(screen->RecordingBlocked());
    EXPECT_EQ(theRoundView, 1);
    // Without a position on the image there is no aimed view to change to, so the button loses its
    // picture and the display shows no distance.
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->normalImage, -1);
    EXPECT_EQ(screen->GreenDisplay()->number1, -1);
    longLeft();
    EXPECT_EQ(screen->ShotCount(), 0);
    EXPECT_EQ(golfFrontScreen(), screen);
    EXPECT_TRUE(cardBytes().empty());
    for (int item : {ROUND_MENU_MEASURE, ROUND_MENU_SCORE_CARD, ROUND_MENU_SHOT_ENTRY}) {
        SCOPED_TRACE(item);
        menuItem(screen, item);
        EXPECT_EQ(boxText(frontBox()), "text 22");
        answer();
        EXPECT_FALSE(screen->Measuring());
        EXPECT_FALSE(screen->ShotEntryArmed());
    }
    EXPECT_EQ(cards, 0);

    // Back on the image recording works again; the view stays whole until changed.
    moveTo(screen, along(3, 0.3));
    // The block on recording follows the position and is lifted by the next fix on the image,
    // without reopening the screen.
    EXPECT_FALSE(screen->RecordingBlocked());
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->normalImage, ROUND_PIC_WHOLE);
    longLeft();
    EXPECT_EQ(screen->ShotCount(), 1);
}

// Stand-ins for the screens other areas build, recording how they were made.
struct ChildProbe {
    static inline std::vector<std::string> made;
    // The address given to the score card, kept so that the test can check that it is the round's
    // own record and edit it as the card would.
    static inline RoundRecord* record = nullptr;
    static inline bool changed = false;
    static CGolfScreen* crosshair(int32_t course, int32_t hole) {
        made.push_back("crosshair " + std::to_string(course) + " " + std::to_string(hole));
        return new CGolfScreen(nullptr, 1);
    }
    static CGolfScreen* overview(int32_t course, int32_t hole) {
        made.push_back("overview " + std::to_string(course) + " " + std::to_string(hole));
        // The overview browses other holes in the session.
        theCourseSession->SelectHole(0, 7);
        return new CGolfScreen(nullptr, 1);
    }
    static CGolfScreen* scoreCard(RoundRecord* r) {
        made.push_back("card");
        record = r;
        return new CGolfScreen(nullptr, 1);
    }
    // The round asks this when the score card closes, and saves the record only if the answer is
    // true.
    static bool cardChanged(CGolfScreen*) { return changed; }
};

TEST_F(RoundScreenTest, ChildScreensHideTheRoundAndGiveItBackOnClose) {
    theRoundChildMakers.crosshair = ChildProbe::crosshair;
    theRoundChildMakers.overview = ChildProbe::overview;
    theRoundChildMakers.scoreCard = ChildProbe::scoreCard;
    theRoundChildMakers.scoreCardChanged = ChildProbe::cardChanged;
    // Calibration opens the real screen and not a probe, so it is missing from the list of made
    // screens at the end.
    theRoundChildMakers.calibration = savedMakers.calibration;
    ASSERT_NE(theRoundChildMakers.calibration, nullptr);
    ChildProbe::made.clear();
    CRoundScreen* screen = open(0, 3, along(3, 0.2));
    bool saved = false;
    struct Case {
        int item;
        bool changed;
        // The value expected in theSkipBaseTitleButtons while the child is in front. It has to be
        // 1 again once the round is back.
        int titleButtonsByBase;
    } cases[] = {{ROUND_MENU_CROSSHAIR, false, 1},
                 {ROUND_MENU_OVERVIEW, false, 1},
                 {ROUND_MENU_SCORE_CARD, false, 0},
                 {ROUND_MENU_SCORE_CARD, true, 0},
                 {ROUND_MENU_CALIBRATION, false, 0}};
    // The order of the cases matters. No shot is recorded, so no card exists until the score card
    // reports a change; from then on every later case finds it. Both score card cases edit the
    // record, but the unchanged one must leave the disk alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ChildProbe::changed = c.changed;
        menuItem(screen, c.item);
        CGolfScreen* child = golfFrontScreen();
        ASSERT_NE(child, screen);
        EXPECT_FALSE(screen->IsVisible());
        EXPECT_TRUE(child->IsVisible());
        EXPECT_EQ(screen->LastMenuAction(), c.item);
        EXPECT_EQ(theSkipBaseTitleButtons, c.titleButtonsByBase);
        EXPECT_EQ(theLiveScreenShown.load(), 0);
        if (c.item == ROUND_MENU_SCORE_CARD) {
            EXPECT_EQ(ChildProbe::record, &screen->Record());
            ChildProbe::record->blocks[0].strokes[2] = 5;  // the card edits the round in place
        }
        child->Destroy();
        pump();
        EXPECT_TRUE(screen->IsVisible());
        EXPECT_EQ(golfFrontScreen(), screen);
        EXPECT_EQ(theSkipBaseTitleButtons, 1);
        EXPECT_EQ(theLiveScreenShown.load(), 1);
        EXPECT_EQ(session->GetHoleIndex(), 3) << "the round's hole again";
        RoundRecord card;
        saved = saved || c.changed;
        EXPECT_EQ(readCard(&card), saved) << "saved only after changes";
        if (saved) {
            EXPECT_EQ(card.blocks[0].strokes[2], 5);
        }
    }
    EXPECT_EQ(ChildProbe::made, (std::vector<std::string>{"crosshair 0 3", "overview 0 3", "card", "card"}));
}

TEST_F(RoundScreenTest, ShotEntryRecordsTheTappedPoint) {
    CRoundScreen* screen = open(0, 3, along(3, 0.2));
    tapButton(screen->titleButtons[GOLF_TITLE_LEFT]);
    const CGolfButton* b = screen->MenuButton(ROUND_MENU_SHOT_ENTRY);
    tapButton(b);
    ASSERT_TRUE(screen->ShotEntryArmed());
    EXPECT_FALSE(screen->MenuShown());
    // The target is well ahead of the player at 0.2, so a shot recorded at the player's own
    // position would fail. A tap can only hit a whole pixel, which is why the result may be up to
    // 3 m off.
    const Spot target = along(3, 0.6);
    const RoundPixel at = screen->PixelOf(target.lat, target.lon);
    ASSERT_TRUE(at.ok);
    tapArea(at.x, at.y);
    EXPECT_FALSE(screen->ShotEntryArmed());
    ASSERT_EQ(screen->ShotCount(), 1);
    EXPECT_LT(crsDistance(screen->LastShot().Lat(), screen->LastShot().Lon(), target.lat, target.lon), 3.0);
    EXPECT_EQ(LiveMapProbe::opened, 0);
    RoundRecord card;
    ASSERT_TRUE(readCard(&card));
    EXPECT_NEAR(card.blocks[0].shots[2][0].latitude, screen->LastShot().Lat(), 1e-12);
}

// In these rows the number of rings is the count of whole spacings in the distance plus 4, or none
// if not even one fits. 79 at spacing 10 holds 7, giving 11 rings; 30 at spacing 50 holds none.
// The aimed view changes its spacing at 10, 80 and 180, while the whole view has 50 throughout.
TEST(RoundTables, RingsSpacingCountAndRadii) {
    struct Case {
        double d;
        bool whole;
        int spacing, rings;
    } cases[] = {
        {9.99, false, 0, 0},  {10, false, 10, 5},   {79, false, 10, 11},  {80, false, 20, 8},
        {179, false, 20, 12}, {180, false, 50, 7},  {30, true, 50, 0},    {120, true, 50, 6},
        {0, false, 0, 0},     {-5, true, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(CRoundScreen::RingSpacing(c.d, c.whole), c.spacing);
        const std::vector<int32_t> radii = CRoundScreen::RingRadii(c.d, 100, c.whole);
        EXPECT_EQ(static_cast<int>(radii.size()), c.rings);
        // Ring i lies at i x spacing on the way to the target 100 pixels away.
        for (size_t i = 0; i < radii.size(); ++i)
            EXPECT_EQ(radii[i], static_cast<int32_t>((i + 1) * c.spacing / c.d * 100));
    }
    // At a distance of 10 and spacing 10 the first ring passes through the target at 100 pixels
    // and the other four lie beyond it.
    EXPECT_EQ(CRoundScreen::RingRadii(10, 100, false), (std::vector<int32_t>{100, 200, 300, 400, 500}));
}

// Angles are brought into 0 to 359: north at heading 359 gives 90 + 0 - 359 = -269, so 91, and
// west at heading 0 gives 90 + 270 = 360, so 0. Equal steps of latitude and longitude count as a
// bearing of 45, even at latitude 35.
TEST(RoundTables, ArrowAngleIsNinetyPlusBearingLessHeading) {
    const double lat = 35.0, lon = 139.0, d = 0.001;
    struct Case {
        double dLat, dLon;
        int heading, angle;
    } cases[] = {
        {d, 0, 0, 90},   {d, 0, 90, 0},    {0, d, 0, 180},  {0, d, 90, 90},   {-d, 0, 0, 270},
        {0, -d, 0, 0},   {d, d, 45, 90},   {d, 0, 359, 91}, {-d, 0, 180, 90}, {0, d, 270, 270},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRoundScreen::ArrowAngle(lat, lon, lat + c.dLat, lon + c.dLon, c.heading), c.angle)
            << c.dLat << " " << c.dLon << " heading " << c.heading;
}

TEST_F(RoundScreenTest, TheEdgePointIsTheLaterOfFrontAndBack) {
    const Spot front = point(3, 101), back = point(3, 103);
    for (bool backFirst : {false, true}) {
        std::vector<CourseDescPoint>& points = hole(3).points;
        auto at = [&](int type) {
            return std::find_if(points.begin(), points.end(), [type](const CourseDescPoint& p) { return p.type == type; });
        };
        // Swaps the two entries only if they aren't yet in the wanted order. Whole entries move,
        // so the coordinates stay with their type and just the order in the list changes.
        if (backFirst != (at(103) < at(101))) std::iter_swap(at(101), at(103));
        writeCourse();
        CRoundScreen* screen = open(0, 3, along(3, 0.2));
        const Spot later = backFirst ? front : back;
        EXPECT_NEAR(screen->GreenEdge().Lat(), later.lat, 1e-6) << "back first " << backFirst;
        EXPECT_NEAR(screen->GreenEdge().Lon(), later.lon, 1e-6);
        close(screen);
    }
}

TEST_F(RoundScreenTest, WithoutGreenPointsTheAimedViewFallsBackToTheWholeHole) {
    // Worked out before the points are erased, because along() needs the green's centre.
    const Spot at = along(3, 0.2);
    std::vector<CourseDescPoint>& points = hole(3).points;
    points.erase(std::remove_if(points.begin(), points.end(), [](const CourseDescPoint& p) { return p.type > 100; }),
                 points.end());
    writeCourse();
    CRoundScreen* screen = open(0, 3, at);
    ASSERT_FALSE(screen->OffImage());
    ASSERT_EQ(theRoundView, 0);
    // The values are copied first, as FitToCanvas() then sets the whole-hole fit on the same
    // image. If they are equal afterwards, the aimed view was already using that fit.
    const double aimedScale = screen->Image()->Scale(), aimedAngle = screen->Image()->Angle();
    screen->Image()->FitToCanvas();
    EXPECT_DOUBLE_EQ(aimedScale, screen->Image()->Scale());
    EXPECT_DOUBLE_EQ(aimedAngle, screen->Image()->Angle());
    EXPECT_FALSE(screen->GreenCentre().IsSet());
    EXPECT_EQ(screen->GreenDisplay()->numberKind, GOLF_NUMBERS_NONE) << "the displays stay as they were";
    longLeft();
    EXPECT_EQ(screen->ShotCount(), 1);
}

TEST_F(RoundScreenTest, HoleChangesDuringRendersFreeNothingInUse) {
    // Undoes the slow clock of SetUp, so that the workers really render while the loop replaces
    // the images under them.
    hostClockSetSpeed(40.0);
    CRoundScreen* screen = open(0, 3, along(3, 0.2));
    for (int i = 0; i < 60; ++i) {
        // Goes round holes 3, 4 and 5, so each pass replaces the drawing by that of another hole.
        // The short sleep gives a worker the chance to be in the middle of a render at the next
        // change.
        session->SelectHole(0, 3 + i % 3);
        screen->ReloadHoleImage();
        screen->SetView();
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(screen->CanvasRendered());
    close(screen);
    EXPECT_EQ(golfGetScreenCount(), 1);
}

// Hole 1 of the demo course as a player sees it: upright and filling the
// view in both views, and in the hole overview.
TEST_F(RoundScreenTest, Goldens) {
    const Spot tee = along(1, 0.25);
    CRoundScreen* screen = open(0, 1, tee);
    longLeft();
    // Moved on after the shot, so that the recorded shot and the player appear at different
    // places.
    moveTo(screen, along(1, 0.4));
    screen->RenderNow();
    screen->Invalidate();
    pump();
    expectGolden("round_aimed.png", 0, 0, kWidth, displayHeight());

    tapButton(screen->titleButtons[GOLF_TITLE_RIGHT]);
    screen->RenderNow();
    screen->Invalidate();
    pump();
    expectGolden("round_whole.png", 0, 0, kWidth, displayHeight());

    tapButton(screen->titleButtons[GOLF_TITLE_LEFT]);
    expectGolden("round_menu.png", 0, 0, kWidth, displayHeight());

    // The left title button also closes the menu, which would otherwise cover the round in the
    // next picture.
    tapButton(screen->titleButtons[GOLF_TITLE_LEFT]);
    press(UI_KEY_R);
    ASSERT_EQ(theTouchLock.load(), 1);
    // A tap while the lock is on, ahead of the picture of the locked screen. The lock has to be
    // released again before the menu can be used below.
    tapArea(120, 150);
    screen->Invalidate();
    pump();
    expectGolden("round_lock.png", 0, 0, kWidth, displayHeight());
    press(UI_KEY_R);
    EXPECT_EQ(theTouchLock.load(), 0);

    // SetUp emptied the maker table, so the real overview is put back for its picture.
    theRoundChildMakers.overview = savedMakers.overview;
    ASSERT_NE(theRoundChildMakers.overview, nullptr);
    menuItem(screen, ROUND_MENU_OVERVIEW);
    ASSERT_NE(golfFrontScreen(), screen);
    golfFrontScreen()->Invalidate();
    pump();
    expectGolden("round_overview.png", 0, 0, kWidth, displayHeight());
}

}  // namespace
