/*
 * Runs the program on two main threads. The start-up thread settles platform, paths, window and
 * canvas, then stays in the message loop; the application thread builds the long-lived objects,
 * runs the UI event loop and saves state when that loop returns. Paths and display sizes are
 * filled in before the application thread starts, and the canvas passes to that thread, which
 * deletes it. Key-lock input crosses from the message loop to the UI thread as posted events. On a
 * device, a third thread polls USB and asks for a quit after long idleness.
 */
#include "cycling/app/cyc_shell.h"

#include <atomic>
#include <cstring>
#include <string>

#include "common/platform/dev_wrappers.h"
#include "common/platform/gps_receiver.h"
#include "common/ui/draw/canvas.h"
#include "common/ui/draw/font_manager.h"
#include "common/ui/storage/store_record.h"
#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/widgets/widget.h"
#include "common/ui/widgets/widget_registry.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/ui_window_proc.h"
#include "common/ui/window/window_manager.h"
#include "cycling/app/cyc_startup.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_records.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/map_screen.h"
#include "cycling/app/search/area_name.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/match/positioner.h"
#include "cycling/map/render/map_drawer.h"
#include "cycling/map/render/map_region.h"
#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_file.h"
#include "host/host_process.h"
#include "host/host_text.h"
#include "host/host_window.h"
#include "hwlib/tq880api.h"

char16_t theDataRoot[PLAT_MAX_PATH] = {};
char16_t theLogRoot[PLAT_MAX_PATH] = {};
int32_t theHasDevice = 0;
char theStringArcPath[PLAT_MAX_PATH] = {};
char theBitmapArcPath[PLAT_MAX_PATH] = {};
char theProgramInfPath[PLAT_MAX_PATH] = {};
char16_t theLogFolder[PLAT_MAX_PATH] = {};

HostWindow* theMainWindow = nullptr;
// The map frame's size: the display with room to pan; the shell sets it
// from the display at start.
int32_t theMapImageWidth = 290;
int32_t theMapImageHeight = 450;
int32_t theKeyLock = 0;
ImageSetHandle theLogoImages = -1;
ImageSetHandle theTopMenuImages = -1;
ImageSetHandle theSmallMenuImages = -1;
ImageSetHandle theMainMenuImages = -1;

namespace {

constexpr uint32_t kMapCacheBytes = 4194304;
constexpr uint32_t kMapCacheSections = 23;
constexpr uint32_t kEndLogoMs = 1000;
// Tested as a single bit of the status, while the two idle values below are compared with the
// whole status word.
constexpr uint32_t kUsbFunctionOff = 4;
constexpr uint32_t kUsbStatusIdleA = 1;
constexpr uint32_t kUsbStatusIdleB = 5;

// ---- Paths ----------------------------------------------------------------------

void copyWide(char16_t* out, const std::u16string& text) {
    // Text longer than PLAT_MAX_PATH - 1 units is cut; copy() writes no terminator, so the next
    // line adds it.
    const size_t n = text.copy(out, PLAT_MAX_PATH - 1);
    out[n] = 0;
}

// Roots and names are plain ASCII: the low byte of each unit.
void narrowPath(char* out, const std::u16string& text) {
    size_t n = std::min(text.size(), static_cast<size_t>(PLAT_MAX_PATH - 1));
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    out[n] = 0;
}

// ---- The message loop's side: input policy and key lock ------------------------

UiHandle theKeyLockHost = 0;  // the window that receives UI_MSG_KEY_LOCK

void postKeyLock(int32_t toggle) {
    // Until cycAppMain has made the host widget the handle is 0 and requests are dropped; the lock
    // itself still flips.
    if (theKeyLockHost) uiPostEvent(UiEvent{UI_MSG_KEY_LOCK, theKeyLockHost, 0, toggle, 0, 0, 0});
}

// Only posts: the overlay is made, changed and destroyed on the UI thread,
// so no two threads ever touch the message box or the overlay count.
class CCycInputHooks : public CUiInputHooks {
public:
    void OnKeyPressed(uint32_t) override {
        devKeyClickIfEnabled();
        devWakeBacklight();
    }
    void OnPenPressed() override { devWakeBacklight(); }
    bool IsKeyLocked() override { return theKeyLock != 0; }
    // Posts with toggle 0: a visible overlay keeps its picture and only starts its 3 s again, and
    // a missing one is created.
    void OnLockedInput(bool pen) override {
        if (pen) devKeyClickIfEnabled();
        postKeyLock(0);
    }
    void OnShortRightRelease() override {
        // Flipped before posting, because the handler reads theKeyLock to choose the picture of a
        // new overlay.
        theKeyLock = !theKeyLock;
        postKeyLock(1);
    }
};

// The overlay: one picture of "COMMON" centred on the display, above every
// screen, until 3 s after its last restart.
class CKeyLockOverlay : public CWidget {
public:
    CKeyLockOverlay(int32_t image, int32_t x, int32_t y, int32_t w, int32_t h)
        : CWidget(nullptr, x, y, w, h, 0), m_image(image) {
        AddMessageHandler(UI_MSG_KEY_LOCK_TICK, this, uiMessageThunk<CKeyLockOverlay, &CKeyLockOverlay::OnTick>,
                          nullptr);
        m_timer = StartTimer(UI_MSG_KEY_LOCK_TICK, CYC_KEY_LOCK_TICK_MS);
    }
    void Paint(const UiEvent&) override { DrawImage(0, 0, theCommonImages, m_image); }
    void SetImage(int32_t image) {
        m_image = image;
        Invalidate();
    }
    void Restart() { m_ticks = 0; }
    int32_t Image() const { return m_image; }
    // The one overlay on display, or null. The host widget sets it and the last tick clears it.
    static CKeyLockOverlay* shown;

private:
    void OnTick(const UiEvent&) {
        // Ticks 1 to 14 return here and the 15th closes the overlay: 15 x 200 ms = 3 s. Restart()
        // sets the count back to 0, so a full 15 ticks follow.
        if (++m_ticks < CYC_KEY_LOCK_TICKS) return;
        StopTimer(m_timer);
        // Takes back the increment made when the overlay was shown; the test keeps the word from
        // going below 0.
        if (theNavState && theNavState->stateWord > 0) --theNavState->stateWord;
        // Cleared before Destroy(), so the next request makes a new overlay instead of using the
        // destroyed one.
        shown = nullptr;
        Destroy();
    }
    int32_t m_image;
    int32_t m_ticks = 0;
    int32_t m_timer = -1;
};
CKeyLockOverlay* CKeyLockOverlay::shown = nullptr;

// A hidden widget that receives the overlay requests of the message loop.
class CKeyLockHost : public CWidget {
public:
    CKeyLockHost() : CWidget(nullptr, 0, 0, 1, 1, 0) {
        AddMessageHandler(UI_MSG_KEY_LOCK, this, uiMessageThunk<CKeyLockHost, &CKeyLockHost::OnRequest>, nullptr);
    }

private:
    void OnRequest(const UiEvent& event) {
        int32_t image = theKeyLock ? CYC_KEY_LOCK_IMAGE_LOCKED : CYC_KEY_LOCK_IMAGE_UNLOCKED;
        // A reference to the static pointer, so the assignment below also records the new overlay
        // for later requests.
        CKeyLockOverlay*& overlay = CKeyLockOverlay::shown;
        if (!overlay) {
            int32_t w = 0, h = 0;
            uiGetImageSize(1, theCommonImages, image, &w, &h);
            // With no usable picture size the overlay still gets a valid 1 x 1 window, and its
            // timer and state word count work as usual.
            if (w <= 0 || h <= 0) w = h = 1;
            overlay = new CKeyLockOverlay(image, (theScreenWidth - w) / 2, (theScreenHeight - h) / 2, w, h);
            overlay->Show();
            // Counted once per overlay, not per request, to match the single decrement in OnTick.
            // The return then skips the toggle: the new overlay already has the current picture,
            // and swapping it would show the opposite.
            if (theNavState) ++theNavState->stateWord;
            return;
        }
        if (event.p1)
            overlay->SetImage(overlay->Image() == CYC_KEY_LOCK_IMAGE_LOCKED ? CYC_KEY_LOCK_IMAGE_UNLOCKED
                                                                             : CYC_KEY_LOCK_IMAGE_LOCKED);
        overlay->Restart();
    }
};

// ---- USB and idle watcher (device only) -------------------------------------------

std::atomic<bool> theUsbWatchStop{false};
// Cuts the watcher's 200 ms wait short when the process is ending.
CHostEvent theUsbWatchWake;
HostThread* theUsbWatchThread = nullptr;

uint32_t cycUsbIdleThread(void*) {
    // Without the USB device the thread ends at once, so the idle check below does not run either.
    if (!usbOpenDevice()) {
        hostTerminalLine("TREVANO: usbOpenDevice : failed");
        return 1;
    }
    usbSetFunctionMode(0);
    uint32_t mask = 2;
    usbSetMSObject(&mask);
    while (!theUsbWatchStop) {
        uint32_t status = usbGetStatus();
        // A status of 5 contains bit 4, so it disables the function here and also counts as an
        // idle status below.
        if (status & kUsbFunctionOff) usbDisableFunction();
        uint32_t idle = GetTQ880IdleTime();
        // Time-out in milliseconds plus the grace time: 30 gives 30 x 1000 + 300000 = 330000. The
        // 64-bit product keeps a large time-out from wrapping to a short limit.
        uint64_t limit = static_cast<uint64_t>(blGetTimeout()) * 1000 + CYC_IDLE_GRACE_MS;
        CWindowManager* manager = uiGetWindowManager();
        // The manager is null until cycAppMain publishes it, and this thread starts earlier. The
        // key is posted again on each poll while the condition holds.
        if ((status == kUsbStatusIdleA || status == kUsbStatusIdleB) && idle > limit && manager)
            manager->PostKey(1, 0, UI_KEY_QUIT);
        theUsbWatchWake.Wait(CYC_USB_POLL_MS);
    }
    usbCloseDevice();
    return 0;
}

CCycInputHooks theInputHooks;
CUiWindowProc* theWindowProc = nullptr;

uint32_t appThreadProc(void* canvas) {
    cycAppThread(static_cast<CCanvas*>(canvas));
    return 0;
}

}  // namespace

// ---- Program folder and paths ---------------------------------------------------------

bool cycFileExists(const char16_t* folder, const char16_t* name) {
    // Builds a string of zero or one backslash: a bare name from the folder search gets one, while
    // a root such as "\sd card" already has it.
    std::u16string path(folder[0] == u'\\' ? 0 : 1, u'\\');
    path += folder;
    path += name;
    uint32_t attributes = hostFileAttributes(path.c_str());
    // The invalid value is tested first, since its bits would otherwise be read as attributes.
    return attributes != HOST_INVALID_ATTRIBUTES && !(attributes & HOST_FILE_ATTRIBUTE_DIRECTORY);
}

void cycBuildProgramPaths(const char16_t*, const char16_t* dataRoot) {
    std::u16string root = dataRoot;
    narrowPath(theMapArchivePath, root + u"\\navimap.zfs");
    narrowPath(theStringArcPath, root + u"\\string.arc");
    narrowPath(theBitmapArcPath, root + u"\\bitmap.arc");
    narrowPath(theProgramInfPath, root + u"\\trevano_s.inf");
}

int32_t cycFindProgramFolder(const char16_t* dataRoot, const char16_t* logRoot) {
    HostFindData data;
    HostFind find = hostFindFirst(u"\\*.*", &data);
    if (find == HOST_INVALID_FIND) return 0;
    bool found = false;
    do {
        if (!(data.attributes & HOST_FILE_ATTRIBUTE_DIRECTORY)) continue;
        // The first folder holding both archives ends the search. The map archive is looked for
        // under the data root, so that test gives the same answer for every folder.
        if (cycFileExists(data.name, u"\\string.arc") && cycFileExists(data.name, u"\\bitmap.arc") &&
            cycFileExists(dataRoot, u"\\navimap.zfs")) {
            found = true;
            break;
        }
    } while (hostFindNext(find, &data));
    hostFindClose(find);
    // Nothing has been written so far, so a failed search leaves the path variables as they were.
    if (!found) return 0;
    cycBuildProgramPaths(data.name, dataRoot);
    std::u16string root = dataRoot;
    narrowPath(theSettingsPath, root + u"\\bikecfg.ext");
    narrowPath(theLastInfoPath, root + u"\\lastinfo.lxt");
    copyWide(theLogFolder, logRoot);
    // With the roots set by cycSetupPlatform this gives "\sd card\track" on the device and
    // "\Storage Card\log\track" on the emulator.
    copyWide(theTrackFolder, std::u16string(logRoot) + u"\\track");
    return 1;
}

// ---- Logo ---------------------------------------------------------------------------------

void cycShowLogo(CCanvas* canvas, int32_t image) {
    if (!canvas) return;
    theLogoImages = canvas->OpenImageSet("LOGO");
    int32_t w = 0, h = 0;
    canvas->GetImageSize(theLogoImages, image, &w, &h);
    canvas->DrawImage((theScreenWidth - w) / 2, (theScreenHeight - h) / 2, theLogoImages, image);
    // The set is open only for this one drawing, and the handle goes back to -1 so that no closed
    // handle stays visible.
    canvas->CloseImageSet(theLogoImages);
    theLogoImages = -1;
    canvas->Present(0, 0, 0);
}

// ---- Application thread -----------------------------------------------------------------

namespace {
void saveLastPosition() {
    if (!theLastInfo) return;
    // The remainder keeps the index inside the position array whatever mode is stored. Without a
    // navigation record the old position stays and the rest is still saved.
    if (theNavState) theLastInfo->position[theLastInfo->mode % CYC_ACTIVITY_COUNT] = theNavState->current;
    theLastInfo->Save(theLastInfoPath);
}
}  // namespace

MapRegionLookup cycRegionLookupFor(const char* edition) {
    static const char* const kEditions[] = {"K7302MRB2291Q", "K7302MRB2207Q"};
    // The whole edition string must match, including case; a null edition falls through to null.
    for (const char* e : kEditions)
        if (edition && std::strcmp(edition, e) == 0) return mapLookupRegion;
    return nullptr;
}

void cycAppMain(CCanvas* canvas) {
    // The golf program hands over by starting us before it has gone; its
    // window must be away first. A short sleep keeps the wait off the CPU.
    while (hostWindowClassExists(CYC_GOLF_WINDOW_CLASS)) hostSleep(10);

    // The order of construction matters from here on: later steps take the objects, paths and map
    // values that earlier ones have set up.
    theRecordStore = new CRecordStore;
    theRecordStore->Open(theSettingsPath);
    theSettings = new CSettings;
    if (!theSettings->Load()) theSettings->SetDefaults();
    theNavState = new NavState;
    mapInitNavState(theNavState);
    storeSetStringArchivePath(theStringArcPath);
    storeSelectLanguage(0);
    mapOpenArchive();
    // Only these editions carry partial cells that need the region table;
    // the archives built by our tools have none, so the lookup stays null.
    theRegionLookup = cycRegionLookupFor(theMapEdition);
    mapSetOrigin(theMapArchiveOrigin.lon, theMapArchiveOrigin.lat);
    theGpsReceiver = new CGpsReceiver;
    theLastInfo = new CLastInfo;
    if (!theLastInfo->Load(theLastInfoPath)) theLastInfo->SetDefaults();
    // A stored mode outside the range becomes 0, so the array access below stays valid and the
    // settings receive a usable mode.
    uint8_t mode = theLastInfo->mode < CYC_ACTIVITY_COUNT ? theLastInfo->mode : 0;
    theSettings->activityMode = mode;
    // Each activity keeps its own last position; the one for the current mode becomes both the
    // current position and the first screen's start.
    MapPoint start = theLastInfo->position[mode];
    theNavState->current = start;
    theMapBlockCache = new CMapBlockCache;
    theMapBlockCache->Init(theMapArchive, kMapCacheBytes, kMapCacheSections);
    theAreaNameHook = cycAreaNameAt;
    thePositioner = new CPositioner;
    thePositioner->SetGpsSource(theGpsReceiver);
    auto* manager = new CWindowManager;
    manager->Init(canvas);
    theLogManager = new CLogManager;
    theLogManager->Init(theLogFolder);
    thePosMemoList = new CPosMemoList;
    thePosMemoList->Load();
    // From this call on the USB watcher can find the manager and post its quit key, so the manager
    // is initialised first.
    uiSetWindowManager(manager);
    auto* registry = new CWidgetRegistry;

    // Must come before the event loop, as key-lock requests need this handle. The widget is never
    // shown here; it only receives messages.
    theKeyLockHost = (new CKeyLockHost)->GetHandle();
    cycCreateFirstScreen(canvas, start);
    devWakeBacklight();
    uiRunEventLoop(registry);

    // Picture 0 is the end logo and picture 1 the start logo; the sleep keeps it on the display
    // for a second.
    cycShowLogo(canvas, 0);
    hostSleep(kEndLogoMs);
    cycStopRecording();
    saveLastPosition();
    // Flushed last, so that changes made to the stores by the steps above are written too.
    storeFlushAll();
}

void cycAppThread(CCanvas* canvas) {
    cycAppMain(canvas);
    TQ880PowerDown();
    // Paint requests from now on present nothing: the canvas goes.
    if (theWindowProc) theWindowProc->SetCanvas(nullptr);
    theCanvas = nullptr;
    delete canvas;
    // Destroyed after the canvas has been detached and deleted, so a paint during the destruction
    // has no canvas to use.
    hostWindowDestroy(theMainWindow);
}

void cycHandOverToGolf() {
    saveLastPosition();
    storeFlushAll();
    // Only an open track has a block to flush. The writer is checked first because this can run
    // with no log manager or writer.
    if (theLogManager && theLogManager->Writer() && theLogManager->Writer()->TrackOpen())
        theLogManager->Writer()->FlushBlock();
    // Devices are closed before the golf program starts, so the two programs do not hold them at
    // the same time.
    if (theDeviceCloseHook) theDeviceCloseHook();
    if (!hostStartProgram(CYC_GOLF_PROGRAM, CYC_GOLF_RELOAD)) {
        std::string path;
        hostUtf16ToUtf8(CYC_GOLF_PROGRAM, path);
        hostTerminalLine("trevano_s: the golf program " + path + " could not be started");
    }
    // Ends the process without going back to the event loop or waiting for other threads, which is
    // why all saving is done above.
    hostEndProcess(0);
}

// ---- Start-up thread ---------------------------------------------------------------------

int cycWinMain() {
    // A second instance brings the running one to the front and leaves before touching devices or
    // files.
    if (!hostClaimWindowClass(CYC_WINDOW_CLASS)) {
        hostBringWindowClassToFront(CYC_WINDOW_CLASS);
        return 0;
    }
    cycDetectPlatform();
    // The host has said why (the platform setting) by now.
    if (thePlatformKind == CYC_PLATFORM_UNKNOWN) hostEndProcess(0);
    uiDisplaySize(&theScreenWidth, &theScreenHeight);
    // Fills the storage roots and device hooks, so it has to run before the folder search and
    // before the hooks are called.
    cycSetupPlatform();
    if (!cycFindProgramFolder(theDataRoot, theLogRoot)) {
        hostTerminalLine("ORVMAP: check storage card");
        return 0;
    }
    // Lives on this stack frame, which lasts until hostEndProcess below. It starts without a
    // canvas because the canvas needs the window, and the window needs this object.
    CUiWindowProc windowProc(nullptr, &theInputHooks);
    theWindowProc = &windowProc;
    theMainWindow = hostWindowCreate(CYC_WINDOW_CLASS, theScreenWidth, theScreenHeight, &windowProc);
    if (!theMainWindow) return 16;
    // The rotated fonts are made with the canvas, 14 pixels high here.
    uiRotatedFontSize = 14;
    theCanvas = new CCanvas;
    if (!theCanvas->Init(theBitmapArcPath, theMainWindow, uiBusyIcon())) return 1;
    windowProc.SetCanvas(theCanvas);
    // Adds 50 pixels each way for panning: a 240 x 400 display gives 290 x 450, the same as the
    // initial values.
    theMapImageWidth = theScreenWidth + 50;
    theMapImageHeight = theScreenHeight + 50;
    if (theDeviceOpenHook) theDeviceOpenHook();
    if (theHasDevice) {
        theUsbWatchThread = hostThreadCreate(cycUsbIdleThread, nullptr, nullptr);
        hostSleep(100);
    }
    // Drawn before the application thread exists, so the two threads do not draw on the canvas
    // together.
    cycShowLogo(theCanvas, 1);
    HostThread* app = hostThreadCreate(appThreadProc, theCanvas, nullptr);
    hostRunMessageLoop(theMainWindow);
    if (app) {
        // Waits for the closing saves in cycAppMain; ending the process earlier could cut them
        // off.
        hostThreadWait(app);
        hostThreadClose(app);
    }
    if (theDeviceCloseHook) theDeviceCloseHook();
    if (theUsbWatchThread) {
        // The flag is set before the wake-up. In the other order the watcher could wake, still see
        // false and wait for another poll.
        theUsbWatchStop = true;
        theUsbWatchWake.Set();
        hostThreadWait(theUsbWatchThread);
        hostThreadClose(theUsbWatchThread);
    }
    hostEndProcess(0);
}
