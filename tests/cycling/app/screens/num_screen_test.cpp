// The numeric data screen over a headless main map: the layouts' cells,
// the record controls by log state, first fix and free space, the storage,
// battery and log-error warnings, the pen on every control, the ways the
// map opens and reopens it, and two pictures.

#include "cycling/app/screens/num_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_records.h"
#include "cycling/app/screens/gps_status_popup.h"
#include "cycling/app/screens/main_map_screen.h"
#include "cycling/app/screens/map_browse_screen.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "host/host_call_log.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "host/host_file.h"
#include "hwlib/tq880api.h"
#include "tests/cycling/app/recording/recording_fixture.h"
#include "tests/cycling/app/logs/log_test_support.h"

namespace {

TEST(NumLayout, CellPlacesOfEveryLayout) {
    const int32_t counts[] = {4, 5, 5, 6, 6, 7, 8, 9, 10, 0};
    for (int32_t layout = 0; layout <= 9; ++layout) {
        EXPECT_EQ(cycNumCellCount(layout), counts[layout]) << layout;
        // No two cells of a layout overlap, and all lie between the top band
        // and the control band.
        const int32_t* places = cycNumLayoutPlaces(layout);
        int32_t area = 0;
        for (int32_t i = 0; i < counts[layout]; ++i) {
            const CycRect r = cycNumPlace(places[i], 240);
            EXPECT_GE(r.y, 58);
            EXPECT_LE(r.y + r.h, 400 - CYC_NUM_BOTTOM_BAND);
            area += r.w * r.h;
        }
        if (counts[layout]) {
            EXPECT_EQ(area, 240 * 290) << "layout " << layout << " fills the grid";
        }
    }
    EXPECT_EQ(cycNumLayoutPlaces(9), nullptr);
    EXPECT_EQ(cycNumLayoutPlaces(255), nullptr);

    struct Case {
        int32_t layout, cell;
        CycRect rect;
    } cases[] = {
        {0, 0, {0, 58, 240, 87}},   {0, 1, {0, 145, 240, 87}},  {0, 2, {0, 232, 240, 58}},
        {0, 3, {0, 290, 240, 58}},  {8, 0, {0, 58, 120, 58}},   {8, 1, {120, 58, 120, 58}},
        {8, 8, {0, 290, 120, 58}},  {8, 9, {120, 290, 120, 58}}, {7, 0, {0, 58, 240, 58}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cycNumPlace(cycNumLayoutPlaces(c.layout)[c.cell], 240), c.rect) << c.layout << "/" << c.cell;
    EXPECT_EQ(cycNumPlace(17, 240), (CycRect{0, 0, 0, 0}));

    // Digit sets by cell size: tall, half and full-width rows.
    struct Glyph {
        int32_t kind, place, base;
    } glyphs[] = {
        {CYC_VALUE_DATE, 15, 224}, {CYC_VALUE_SPEED, 16, 146},    {CYC_VALUE_TRIP_TIME, 0, 198},
        {CYC_VALUE_CALORIES, 1, 198}, {CYC_VALUE_DATE, 9, 198},   {CYC_VALUE_SPEED, 4, 172},
        {CYC_VALUE_TRIP_TIME, 12, 172}, {CYC_VALUE_DATE, 10, 172},
    };
    for (const Glyph& g : glyphs) EXPECT_EQ(cycNumGlyphBase(g.kind, g.place), g.base) << g.kind << "@" << g.place;
}

class NumScreen : public RecordingTest {
protected:
    int displayHeight() const override { return 400; }

    void SetUp() override {
        RecordingTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(pwrOpenDevice(), 0);
        ASSERT_TRUE(hostSetDeviceState("BVL1.level", "80"));
        ASSERT_TRUE(hostSetDeviceState("BVL1.status", "0"));
        lastInfo.SetDefaults();
        lastInfo.mode = CYC_ACTIVITY_BIKE;
        // This run's storage warning is behind us (its own test gives it).
        lastInfo.storageWarningPending = 0;
        theLastInfo = &lastInfo;
        std::snprintf(theLastInfoPath, sizeof theLastInfoPath, "%s", "\\lastinfo.lxt");
        thePosMemoList = &memos;
        theFirstFixSeen = 0;
        theFirstPaint = 1;
        theDataScreenActive = 0;
        settings.display[CYC_ACTIVITY_BIKE].dataLayout = 8;
        for (int i = 0; i < 10; ++i) settings.display[CYC_ACTIVITY_BIKE].dataKinds[i] = static_cast<uint8_t>(i);
    }
    void TearDown() override {
        // Closing the data screen with its flag set would open it again.
        for (uint8_t& shown : lastInfo.dataScreen) shown = 0;
        RecordingTest::TearDown();
        EXPECT_EQ(theNumRecordCell, nullptr);
        EXPECT_EQ(theDataScreenActive, 0);
        theLastInfo = nullptr;
        thePosMemoList = nullptr;
        pwrCloseDevice();
    }

    // The main map, shown (and opening the data screen when its flag is
    // set); the shell's flags as the program hands them.
    void makeMap() {
        map = new CMainMapScreen();
        map->dataScreenActive = &theDataScreenActive;
        map->Show();
        pump();
    }
    // The map, then the data screen through its button B.
    CNumScreen* open() {
        makeMap();
        CTextCell* b = map->TopButtonB();
        EXPECT_TRUE(b->visible);
        tap(b->x + b->width / 2, b->y + b->height / 2);
        return top<CNumScreen>();
    }
    template <class T>
    T* top() {
        return theScreenStack.count > 0 ? dynamic_cast<T*>(theScreenStack.screens[theScreenStack.count - 1]) : nullptr;
    }
    // A new position from the map, as its fix handler sends it and then
    // records it.
    void update(int valid = 1) {
        nav.position.fix = logFix(m_time, 135.75 + (m_time % 1000) * 0.0001, 35.0);
        ++m_time;
        nav.position.fix.valid = static_cast<uint8_t>(valid);
        if (valid) theFirstFixSeen = 1;
        map->EmitSignal("numscreen_update", 0);
        map->RecordStep(nav.position);
        pump();
    }
    template <class T>
    T* findWidget() {
        for (uint32_t handle = 2; handle < 65536; ++handle)
            if (auto* w = dynamic_cast<T*>(registry->Find(static_cast<UiHandle>(handle)))) return w;
        return nullptr;
    }
    void tapCell(CTextCell* cell) { tap(cell->x + cell->width / 2, cell->y + cell->height / 2); }
    // Free space of the log volume in percent (whole percent of the real total).
    void setFree(int percent) {
        uint64_t freeBytes = 0, total = 0;
        ASSERT_TRUE(hostDiskFreeSpace(u"\\sd card\\log", &freeBytes, &total, nullptr));
        hostSetFreeSpaceOverride(static_cast<int64_t>(total / 100 * percent));
        ASSERT_EQ(100 - manager.UsedPercent(), percent);
    }
    struct Controls {
        int32_t lap, stop, record, normal, pressed, disabled;
        bool operator==(const Controls&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& out, const Controls& c) {
        return out << "{" << c.lap << c.stop << c.record << " " << c.normal << "/" << c.pressed << "/" << c.disabled
                   << "}";
    }
    static Controls controls() {
        return {theNumLapCell->enabled,        theNumStopCell->enabled,       theNumRecordCell->enabled,
                theNumRecordCell->normalImage, theNumRecordCell->pressedImage, theNumRecordCell->disabledImage};
    }
    // Sounds sent to the buzzer since the last call ('E' errors, 'L' laps).
    std::string sounds() {
        std::string out;
        for (const HostCall& c : hostCallLog()) {
            if (c.kind != HOST_CALL_CONTROL || c.target != "BUZ1:" || c.code != 3 || c.output.size() < 16) continue;
            out += c.output[12] == 2 ? 'L' : 'E';
        }
        hostCallLogClear();
        return out;
    }
    // Closes the box on top with the result; returns its picture.
    int32_t answerTop(int32_t result) {
        CMessageBox* box = top<CMessageBox>();
        if (!box) return -1;
        const int32_t picture = box->Image();
        box->result = result;
        box->Destroy();
        pump();
        return picture;
    }

    CLogManager& manager = m_manager;
    CLastInfo lastInfo;
    CPosMemoList memos;
    CMainMapScreen* map = nullptr;
    int64_t m_time = 1600000000;
};

TEST_F(NumScreen, BuildsTheLayoutsCellsAndIcons) {
    settings.display[CYC_ACTIVITY_BIKE].dataLayout = 0;
    const uint8_t kinds[10] = {CYC_VALUE_DATE, CYC_VALUE_SPEED, CYC_VALUE_TRIP_TIME, 25};
    std::copy(kinds, kinds + 10, settings.display[CYC_ACTIVITY_BIKE].dataKinds);
    CNumScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->CellCount(), 4);
    struct Want {
        int32_t y, h, icon, glyphs, border;
    } want[] = {
        {58, 87, cycValueIcon(CYC_VALUE_DATE), 224, CYC_CELL_BORDER_TOP},
        {145, 87, cycValueIcon(CYC_VALUE_SPEED), 146, CYC_CELL_BORDER_TOP},
        {232, 58, cycValueIcon(CYC_VALUE_TRIP_TIME), 172, CYC_CELL_BORDER_TOP},
        {290, 58, -1, 172, CYC_CELL_BORDER_TOP},
    };
    for (int i = 0; i < 4; ++i) {
        const CDataCell* cell = screen->Cell(i);
        EXPECT_EQ(cell->y, want[i].y);
        EXPECT_EQ(cell->height, want[i].h);
        EXPECT_EQ(cell->icon, want[i].icon) << i;
        EXPECT_EQ(cell->glyphBase, want[i].glyphs) << i;
        EXPECT_EQ(cell->border, want[i].border);
        EXPECT_TRUE(cell->visible);
    }
    EXPECT_FALSE(screen->DestinationCell()->visible) << "no destination";
    EXPECT_EQ(theDataScreenActive, 1);
    EXPECT_EQ(lastInfo.dataScreen[CYC_ACTIVITY_BIKE], 1);
    EXPECT_EQ(cycOpenScreenCount(), 1);
    EXPECT_FALSE(map->IsVisible());
    // The GPS and back cells take the top right, where the map screens'
    // base makes its top buttons (the main map shows its own lower down).
    EXPECT_EQ(screen->GpsCell()->y, 0);
    EXPECT_EQ(screen->BackCell()->y, 0);
    EXPECT_EQ(screen->GpsCell()->x, kWidth / 2 + 9 + 30 + 1);
    EXPECT_EQ(screen->BackCell()->x, screen->GpsCell()->x + 30 + 8);

    // Back: the flag goes, the map comes back.
    tapCell(screen->BackCell());
    EXPECT_EQ(top<CNumScreen>(), nullptr);
    EXPECT_EQ(lastInfo.dataScreen[CYC_ACTIVITY_BIKE], 0);
    EXPECT_EQ(theDataScreenActive, 0);
    EXPECT_EQ(cycOpenScreenCount(), 0);
    EXPECT_TRUE(map->IsVisible());

    // Layout 9 has no cells; a destination shows its cell; half cells draw
    // the line between them on the left one.
    memos.destinationSet = 1;
    settings.display[CYC_ACTIVITY_BIKE].dataLayout = 9;
    map->OpenNumScreen(1);
    pump();
    ASSERT_NE(top<CNumScreen>(), nullptr);
    EXPECT_EQ(top<CNumScreen>()->CellCount(), 0);
    EXPECT_TRUE(top<CNumScreen>()->DestinationCell()->visible);
    tapCell(top<CNumScreen>()->BackCell());
    settings.display[CYC_ACTIVITY_BIKE].dataLayout = 8;
    map->OpenNumScreen(1);
    pump();
    EXPECT_EQ(top<CNumScreen>()->Cell(0)->border, CYC_CELL_BORDER_TOP_RIGHT);
    EXPECT_EQ(top<CNumScreen>()->Cell(1)->border, CYC_CELL_BORDER_TOP);
    memos.destinationSet = 0;
}

TEST_F(NumScreen, ControlsFollowTheFirstFixSpaceAndAutomaticStart) {
    CNumScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(controls(), (Controls{0, 0, 0, 18, 19, 17}));
    // Before the first valid fix nothing reacts.
    for (CTextCell* cell : {theNumLapCell, theNumStopCell, theNumRecordCell}) tapCell(cell);
    EXPECT_EQ(manager.Writer(), nullptr);
    EXPECT_EQ(top<CNumScreen>(), screen);
    update(0);
    EXPECT_EQ(controls().record, 0) << "an invalid fix enables nothing";

    // 2 % free keeps the record control off; 3 % lets it on.
    setFree(2);
    update();
    EXPECT_EQ(controls().record, 0);
    setFree(3);
    update();
    EXPECT_EQ(controls(), (Controls{0, 0, 1, 18, 19, 17}));
    EXPECT_EQ(manager.Writer(), nullptr) << "no automatic start";
    hostSetFreeSpaceOverride(-1);

    // Start, pause, resume by the record control; lap on the lap control.
    tapCell(theNumRecordCell);
    ASSERT_NE(manager.Writer(), nullptr);
    EXPECT_EQ(controls(), (Controls{1, 0, 1, 20, 21, 19}));
    EXPECT_EQ(theRecordButton->normalImage, 30) << "the map's buttons follow";
    tapCell(theNumLapCell);
    EXPECT_EQ(sounds(), "L");
    tapCell(theNumRecordCell);
    EXPECT_EQ(theRecordPaused, 1);
    EXPECT_EQ(controls(), (Controls{0, 1, 1, 18, 19, -1}));
    tapCell(theNumRecordCell);
    EXPECT_EQ(theRecordPaused, 0);
    EXPECT_EQ(controls(), (Controls{1, 0, 1, 20, 21, 19}));
    EXPECT_TRUE(screen->IsVisible());
    manager.Stop(nullptr);
}

TEST_F(NumScreen, AutomaticStartOnTheFirstRefreshWithAFix) {
    settings.pauseLap[CYC_ACTIVITY_BIKE].autoStart = 1;
    open();
    update(0);
    EXPECT_EQ(manager.Writer(), nullptr);
    update();
    ASSERT_NE(manager.Writer(), nullptr);
    EXPECT_EQ(controls(), (Controls{1, 0, 1, 20, 21, 19}));
    manager.Stop(nullptr);
}

TEST_F(NumScreen, StartFailuresPostTheirNotices) {
    struct Case {
        const char* what;
        bool noSpace;
        int32_t notice;
    } cases[] = {{"no space", true, CYC_PIC_LOG_NO_SPACE}, {"no folder for the mode", false, CYC_PIC_LOG_ERROR}};
    open();
    update();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cycClearNotices();
        theNumRecordCell->enabled = 1;
        // The card fills between the press and the release (a paint with a
        // full card would have disabled the control).
        CTextCell* record = theNumRecordCell;
        penDown(record->x + 4, record->y + 4);
        if (c.noSpace)
            hostSetFreeSpaceOverride(0);
        else
            root.writeFile("sd card/log/bike", "a file where the mode's folder goes");
        penUp(record->x + 4, record->y + 4);
        hostSetFreeSpaceOverride(-1);
        EXPECT_EQ(manager.Writer(), nullptr);
        ASSERT_EQ(theNoticeList.count, 1);
        EXPECT_EQ(theNoticeList.entries[0].picture, c.notice);
        EXPECT_EQ(theNoticeList.entries[0].durationSeconds, 5u);
        // The started state stays, but a paint with a full card takes the
        // record control away.
        EXPECT_EQ(controls(), c.noSpace ? (Controls{1, 0, 0, 18, 19, 17}) : (Controls{1, 0, 1, 20, 21, 19}));
    }
}

TEST_F(NumScreen, StorageWarningsOncePerStart) {
    struct Case {
        const char* what;
        int free;  // -1: no log folder
        int32_t picture;
        int32_t recordAfter;
    } cases[] = {
        {"no log folder", -1, 22, 0}, {"2 %", 2, 36, 0}, {"5 %", 5, 35, 1}, {"6 %", 6, -1, 1},
    };
    CLogManager noRoot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLastInfo fresh;  // a new run
        fresh.SetDefaults();
        fresh.mode = CYC_ACTIVITY_BIKE;
        fresh.dataScreen[CYC_ACTIVITY_BIKE] = 1;
        lastInfo = fresh;
        ASSERT_EQ(lastInfo.storageWarningPending, 1);
        if (c.free < 0) {
            theLogManager = &noRoot;
        } else {
            setFree(c.free);
        }
        theFirstFixSeen = 1;
        makeMap();
        // The first paint of the run only notes that it happened.
        CNumScreen* screen = top<CNumScreen>();
        ASSERT_NE(screen, nullptr) << "the flag opens the data screen with the map";
        EXPECT_EQ(theFirstPaint, 0);
        if (c.free >= 3) {
            EXPECT_EQ(theNumRecordCell->enabled, 1);
        }
        theNumRecordCell->enabled = 1;
        theRecordButton->enabled = 1;
        screen->Invalidate();
        pump();
        EXPECT_EQ(answerTop(0), c.picture);
        EXPECT_EQ(theNumRecordCell->enabled, c.recordAfter);
        EXPECT_EQ(theRecordButton->enabled, c.recordAfter);
        EXPECT_EQ(lastInfo.storageWarningPending, c.picture < 0 ? 1 : 0);
        EXPECT_TRUE(screen->IsVisible());
        screen->Invalidate();
        pump();
        EXPECT_EQ(top<CNumScreen>(), screen) << "once per start";
        tapCell(screen->BackCell());
        map->Destroy();
        pump();
        theLogManager = &manager;
        hostSetFreeSpaceOverride(-1);
    }
}

TEST_F(NumScreen, FirstPaintWithLowSpaceDisablesRecording) {
    lastInfo.storageWarningPending = 1;
    theFirstFixSeen = 1;
    setFree(2);
    // The flag was saved: the screen comes before the map ever painted.
    lastInfo.dataScreen[CYC_ACTIVITY_BIKE] = 1;
    makeMap();
    ASSERT_NE(top<CNumScreen>(), nullptr);
    theNumRecordCell->enabled = 1;
    top<CNumScreen>()->Invalidate();
    pump();
    EXPECT_EQ(theFirstPaint, 0);
    EXPECT_EQ(controls(), (Controls{0, 0, 0, 18, 19, 17}));
    // The next paint warns (36), not this one.
    EXPECT_EQ(answerTop(0), 36);
}

TEST_F(NumScreen, LowBatteryWarnsOnceIn20Seconds) {
    // Timers run ten times faster: the hold-off takes 2 s.
    hostClockSetSpeed(10);
    CNumScreen* screen = open();
    update();
    tapCell(theNumRecordCell);
    ASSERT_NE(manager.Writer(), nullptr);
    sounds();
    ASSERT_TRUE(hostSetDeviceState("BVL1.level", "5"));
    update();
    CMessageBox* box = top<CMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Image(), 21);
    EXPECT_GE(box->PowerTimer(), 0) << "closes when power comes";
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(manager.Writer(), nullptr) << "the log is stopped";
    EXPECT_EQ(sounds(), "E");
    EXPECT_EQ(theRecordButton->enabled, 0);
    EXPECT_EQ(controls(), (Controls{0, 0, 1, 18, 19, 17})) << "a new log only by the rider";
    EXPECT_EQ(lastInfo.position[CYC_ACTIVITY_BIKE].x, nav.current.x);
    EXPECT_TRUE(root.exists("lastinfo.lxt"));

    // External power closes it at the next watch tick. The hold-off runs
    // from that close, which comes after this moment.
    const uint32_t closedAt = hostTickCount();
    ASSERT_TRUE(hostSetDeviceState("BVL1.status", "1"));
    runUntil([&] { return top<CMessageBox>() == nullptr; });
    ASSERT_TRUE(hostSetDeviceState("BVL1.status", "0"));
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_GE(screen->BatteryTimer(), 0);
    update();
    EXPECT_EQ(top<CMessageBox>(), nullptr) << "held off";
    runUntil([&] { return screen->BatteryTimer() < 0; });
    EXPECT_GE(hostTickCount() - closedAt, 19900u);
    update();
    EXPECT_NE(top<CMessageBox>(), nullptr) << "again after 20 s";
    answerTop(1);
}

TEST_F(NumScreen, LogErrorStopsTheLogOnceAndNotALaterOne) {
    CNumScreen* screen = open();
    update();
    tapCell(theNumRecordCell);
    ASSERT_NE(manager.Writer(), nullptr);
    sounds();
    // The map meets a write error while it is hidden.
    thePendingLogError = CYC_PIC_LOG_NO_SPACE;
    update();
    EXPECT_EQ(manager.Writer(), nullptr);
    EXPECT_EQ(thePendingLogError, -1);
    EXPECT_EQ(sounds(), "E");
    EXPECT_EQ(controls().record, 0);
    EXPECT_EQ(controls().normal, 18);
    EXPECT_EQ(answerTop(0), CYC_PIC_LOG_NO_SPACE);
    EXPECT_TRUE(screen->IsVisible());
    update();
    EXPECT_EQ(top<CNumScreen>(), screen) << "shown once";
    tapCell(theNumRecordCell);
    ASSERT_NE(manager.Writer(), nullptr) << "the record control came back with the next fix";
    update();
    EXPECT_NE(manager.Writer(), nullptr);

    // An error left over from a log that has ended does not stop the next.
    tapCell(theNumRecordCell);  // pause
    tapCell(theNumStopCell);
    thePendingLogError = CYC_PIC_LOG_ERROR;
    answerTop(1);
    EXPECT_EQ(manager.Writer(), nullptr);
    tapCell(theNumRecordCell);
    update();
    EXPECT_NE(manager.Writer(), nullptr);
    EXPECT_EQ(top<CNumScreen>(), screen);
    manager.Stop(nullptr);
}

TEST_F(NumScreen, GpsCellAndStopQuestionKeepTheScreenHiddenUntilTheyClose) {
    CNumScreen* screen = open();
    update();
    tapCell(screen->GpsCell());
    EXPECT_NE(top<CGpsStatusPopup>(), nullptr);
    EXPECT_FALSE(screen->IsVisible()) << "not painted over the popup";
    EXPECT_EQ(screen->PopupOpen(), 1);
    const uint32_t fixTime = screen->Fix().second;
    update();
    EXPECT_EQ(screen->Fix().second, fixTime) << "no refresh under the popup";
    top<CGpsStatusPopup>()->Destroy();
    pump();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_EQ(screen->PopupOpen(), 0);

    tapCell(theNumRecordCell);
    for (int i = 0; i < 3; ++i) update();
    tapCell(theNumRecordCell);
    ASSERT_EQ(theRecordPaused, 1);
    // "No" keeps the log, "yes" stops it; the screen comes back each time.
    for (int32_t answer : {0, 1}) {
        tapCell(theNumStopCell);
        EXPECT_FALSE(screen->IsVisible());
        EXPECT_EQ(screen->PopupOpen(), 1);
        EXPECT_EQ(answerTop(answer), 30);
        EXPECT_TRUE(screen->IsVisible());
        EXPECT_EQ(screen->PopupOpen(), 0);
        EXPECT_EQ(manager.Writer() == nullptr, answer == 1);
    }
    EXPECT_EQ(controls().stop, 0);
    std::u16string gpx;
    ASSERT_EQ(cycGpxFilePath(CYC_ACTIVITY_BIKE, theLogStartTime, theTrackFolder, &gpx, 1), 0);
    EXPECT_NE(hostFileAttributes(gpx.c_str()), HOST_INVALID_ATTRIBUTES) << "exported at the stop";
}

TEST_F(NumScreen, MapReopensItAndTheHomeKeyKeepsTheFlag) {
    // A browse screen asking for it: opened in its place.
    makeMap();
    map->OpenBrowse();
    auto* browse = findWidget<CMapBrowseScreen>();
    ASSERT_NE(browse, nullptr);
    browse->dataScreenRequest = 1;
    browse->Destroy();
    pump();
    CNumScreen* screen = top<CNumScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(cycOpenScreenCount(), 1);

    // A child of the map closing while the flag is set brings it back.
    screen->Destroy();
    pump();
    EXPECT_NE(top<CNumScreen>(), nullptr);
    EXPECT_EQ(cycOpenScreenCount(), 1);
    EXPECT_FALSE(map->IsVisible());

    // Short left key: every screen closes, the flag stays for the next start.
    keyDown(UI_KEY_HOME);
    keyUp(UI_KEY_HOME);
    EXPECT_EQ(uiGetScreenCount(), 0);
    EXPECT_EQ(cycOpenScreenCount(), 0);
    EXPECT_EQ(lastInfo.dataScreen[CYC_ACTIVITY_BIKE], 1);
    EXPECT_EQ(theDataScreenActive, 0);
    theScreenStack.closingAll = 0;
}

// The record panel of both screens: two notices in framed boxes, centred.
TEST_F(NumScreen, PicturesOfLayouts8And0WithTwoNotices) {
    mapDegreesToPoint(135.75, 35.0, &nav.current);
    memos.destinationSet = 1;
    memos.destination.position = {nav.current.x + 20000, nav.current.y};
    for (int32_t layout : {8, 0}) {
        SCOPED_TRACE(layout);
        settings.display[CYC_ACTIVITY_BIKE].dataLayout = static_cast<uint8_t>(layout);
        theFirstFixSeen = 1;
        theFirstPaint = 1;  // no storage check in the picture
        nav.position.fix = logFix(1600000000, 135.75, 35.0);
        nav.position.fix.satellitesUsed = 8;
        theHeading = 30;
        if (!map) makeMap();
        map->OpenNumScreen(1);
        pump();
        CNumScreen* screen = top<CNumScreen>();
        ASSERT_NE(screen, nullptr);
        cycClearNotices();
        const uint32_t now = static_cast<uint32_t>(geoUnixNow(nullptr));
        cycPostNotice(theCommonImages, CYC_NOTICE_LAP_CLOSED, 0, now);
        cycPostNotice(theCommonImages, CYC_NOTICE_SPEED_ALARM, 0, now);
        screen->Invalidate();
        pump();
        expectGolden(layout == 8 ? "num_screen_layout8.png" : "num_screen_layout0.png");
        tapCell(screen->BackCell());
    }
    memos.destinationSet = 0;
}

}  // namespace
