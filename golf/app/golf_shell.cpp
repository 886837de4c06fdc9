#include "golf/app/golf_shell.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "common/platform/gps_receiver.h"
#include "common/ui/draw/canvas.h"
#include "common/ui/storage/store_record.h"
#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/widgets/widget.h"
#include "common/ui/widgets/widget_registry.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/ui_shell.h"
#include "common/ui/window/ui_window_proc.h"
#include "common/ui/window/window_manager.h"
#include "golf/app/golf_globals.h"
#include "golf/app/golf_hooks.h"
#include "golf/app/golf_menu_items.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/records/score_card_store.h"
#include "golf/app/root/golf_menu_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/course/course_session.h"
#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_file.h"
#include "host/host_process.h"
#include "host/host_thread.h"
#include "hwlib/tq880api.h"

char theStringArcPath[260] = "";
char theBitmapArcPath[260] = "";
char theProgramInfPath[260] = "";
char theGolfDataRoot[260] = "";
HostWindow* theMainWindow = nullptr;

CGolfStatusFrame* theGolfStatusFrame = nullptr;
CGolfMenuFrame* theGolfMenuFrame = nullptr;

namespace {

// Paint requests of the start-up thread; the application thread takes the
// canvas away before it frees it.
CUiPresenter thePresenter;

// Input state of the start-up thread.
struct GolfInputState {
    int32_t repeat[2];  // 'L', 'R': 0 while not held
    int32_t penDown;
    int32_t lastX;
    int32_t lastY;
    int32_t wakeTap;
};
GolfInputState theInput = {};

class CGolfWindowProc : public CHostWindowHandler {
public:
    void OnMessage(const HostMessage& message) override { golfWndProc(message); }
};

// The watchdog waits in steps that the teardown can cut short: it must not
// call into the receiver, or report its reader stopped, once the teardown
// has begun.
struct GolfWatchdog {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    CGpsReceiver* receiver = nullptr;
    HostThread* thread = nullptr;

    // False once stopped; else true after the device-clock time.
    bool Sleep(uint32_t ms) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, hostRealDuration(ms), [this] { return stop; });
        return !stop;
    }
};
GolfWatchdog theWatchdog;

void watchdogPublish(CGpsReceiver* receiver) {
    std::lock_guard<std::mutex> lock(theWatchdog.mutex);
    theWatchdog.receiver = receiver;
    theWatchdog.wake.notify_all();
}

void watchdogStop() {
    {
        std::lock_guard<std::mutex> lock(theWatchdog.mutex);
        theWatchdog.stop = true;
        theWatchdog.wake.notify_all();
    }
    HostThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(theWatchdog.mutex);
        thread = theWatchdog.thread;
        theWatchdog.thread = nullptr;
    }
    if (thread) {
        hostThreadWait(thread);
        hostThreadClose(thread);
    }
}

bool copyPath(char (&out)[260], const std::string& path) {
    if (path.size() >= sizeof out) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

void closeImageSet(CCanvas* canvas, ImageSetHandle& handle) {
    if (handle >= 0) canvas->CloseImageSet(handle);
    handle = -1;
}

template <typename T>
void deleteAndClear(T*& object) {
    delete object;
    object = nullptr;
}

}  // namespace

// ---- Platform and paths ---------------------------------------------------------

void golfSetupPlatform() {
    theGpsHooks.noStaticHold = 1;
    theGpsConfig.tokyoDatum = 0;
    // The golf build calibrates the barometer again whenever its reader loop
    // starts anew (after a restart), not only once per receiver.
    theGpsConfig.baroCalibrationPerLoop = 1;
    if (thePlatformKind != CYC_PLATFORM_DEVICE) return;
    devInstallGpsLink();
    theGolfDeviceHooks = golfDeviceHookTable();
}

bool golfFileExists(const char16_t* folder, const char16_t* name) {
    std::u16string path = u"\\";
    path += folder;
    path += name;
    const uint32_t attributes = hostFileAttributes(path.c_str());
    constexpr uint32_t kSystem = 0x4;
    return attributes != HOST_INVALID_ATTRIBUTES && !(attributes & (HOST_FILE_ATTRIBUTE_DIRECTORY | kSystem));
}

int32_t golfFindProgramFolder(const char* settingsRoot, const char* dataRoot, const char* cardRoot) {
    (void)cardRoot;  // the storage card's own files are found by the screens that use them
    HostFindData data;
    HostFind find = hostFindFirst(u"\\*.*", &data);
    if (find == HOST_INVALID_FIND) return 0;
    std::u16string folder;
    bool found = false;
    do {
        if (!(data.attributes & HOST_FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (golfFileExists(data.name, u"\\string.arc") && golfFileExists(data.name, u"\\bitmap.arc")) {
            folder = data.name;
            found = true;
        }
    } while (!found && hostFindNext(find, &data));
    hostFindClose(find);
    if (!found) return 0;
    // Paths are the UTF-8 form of the folder's name, so a name outside ASCII
    // still opens.
    std::string narrow;
    if (!hostUtf16ToUtf8(folder.c_str(), narrow)) return 0;
    const std::string base = "\\" + narrow;
    const std::string settings = settingsRoot ? settingsRoot : "";
    const std::string data_ = dataRoot ? dataRoot : "";
    char strings[260], bitmaps[260], inf[260], settingsPath[260], favourites[260], golfData[260];
    if (!copyPath(strings, base + "\\string.arc") || !copyPath(bitmaps, base + "\\bitmap.arc") ||
        !copyPath(inf, base + "\\brisqual.inf") || !copyPath(settingsPath, settings + "\\golfcfg.ext") ||
        !copyPath(favourites, settings + "\\fvlist.fvr") || !copyPath(golfData, data_ + "\\"))
        return 0;
    std::memcpy(theStringArcPath, strings, sizeof strings);
    std::memcpy(theBitmapArcPath, bitmaps, sizeof bitmaps);
    std::memcpy(theProgramInfPath, inf, sizeof inf);
    std::memcpy(theSettingsPath, settingsPath, sizeof settingsPath);
    std::memcpy(theFavouritesPath, favourites, sizeof favourites);
    std::memcpy(theGolfDataRoot, golfData, sizeof golfData);
    return 1;
}

// ---- Window and pictures ------------------------------------------------------

HostWindow* golfCreateMainWindow(CHostWindowHandler* handler) {
    return hostWindowCreate(GOLF_WINDOW_CLASS, theScreenWidth, theScreenHeight, handler);
}

void golfShowSplash(CCanvas* canvas, int32_t boot) {
    ImageSetHandle set = canvas->OpenImageSet(boot ? "BOOT565" : "LOGO565");
    if (set >= 0) {
        canvas->DrawImage(0, 0, set, 0);
        canvas->CloseImageSet(set);
    }
    canvas->Present(0, 0, 0);
}

void golfShowClosingLogo(CCanvas* canvas) {
    canvas->DrawImageBlended(0, 0, theLogo4444Images, 0);
    canvas->Present(0, 0, 0);
}

void golfCloseStringArchive() {
    if (theStringArchive) storeCloseStringArchive();
}

// ---- Window procedure ----------------------------------------------------------

void golfWndProc(const HostMessage& message) {
    switch (message.type) {
        case HOST_MSG_PAINT: golfOnPaint(); break;
        case HOST_MSG_DESTROY: cycOnDestroy(theMainWindow); break;
        case HOST_MSG_ACTIVATE: cycOnActivate(theMainWindow, 1); break;
        default: golfOnInput(message); break;
    }
}

void golfOnPaint() { thePresenter.Present(); }

// ---- Input -------------------------------------------------------------------

void golfResetInputState() { theInput = {}; }

void golfOnInput(const HostMessage& message) {
    CWindowManager* manager = uiGetWindowManager();
    if (!manager) return;
    // The first tap after the backlight went out only wakes the screen:
    // nothing reaches a widget until the pen is lifted.
    const uint32_t idleMs = GetTQ880IdleTime();
    const int32_t timeout = blGetTimeout();
    if (timeout > 0 && static_cast<uint64_t>(timeout) * 1000 <= idleMs && message.type == HOST_MSG_PEN_DOWN)
        theInput.wakeTap = 1;
    if (theInput.wakeTap) {
        if (message.type == HOST_MSG_PEN_UP) theInput.wakeTap = 0;
        return;
    }
    if (!theInputEnabled.load()) return;

    const bool right = message.key == 'R';
    const bool key = right || message.key == 'L';
    int32_t& count = theInput.repeat[right ? 1 : 0];
    const int32_t code = right ? UI_KEY_R : UI_KEY_HOME;
    switch (message.type) {
        case HOST_MSG_KEY_DOWN:
            if (theGolfDeviceHooks.applyBacklightTimeout) theGolfDeviceHooks.applyBacklightTimeout();
            if (!key) break;
            if (right && theGolfSettings && theGolfSettings->sound_.keyClick && theGolfDeviceHooks.keyBeep)
                theGolfDeviceHooks.keyBeep();
            count = 1;
            manager->PostKey(1, 0, code);
            break;
        case HOST_MSG_KEY_REPEAT:
            if (!key || count == 0) break;
            if (count < INT32_MAX) ++count;
            if (count == CUiWindowProc::kLongPressCount) {
                manager->PostKey(1, 1, code);
                if (right) manager->PostKey(1, 0, UI_KEY_QUIT);
            }
            break;
        case HOST_MSG_KEY_UP:
            if (!key || count == 0) break;
            manager->PostKey(0, count > CUiWindowProc::kLongPressCount - 1 ? 1 : 0, code);
            count = 0;
            break;
        case HOST_MSG_PEN_DOWN:
            if (theGolfDeviceHooks.applyBacklightTimeout) theGolfDeviceHooks.applyBacklightTimeout();
            theInput.lastX = message.x;
            theInput.lastY = message.y;
            manager->PostPen(1, 0, 0, message.x, message.y);
            theInput.penDown = 1;
            break;
        case HOST_MSG_PEN_MOVE:
            theInput.lastX = message.x;
            theInput.lastY = message.y;
            manager->PostPen(theInput.penDown, 1, 0, message.x, message.y);
            break;
        case HOST_MSG_PEN_UP:
            manager->PostPen(0, 0, 0, theInput.lastX, theInput.lastY);
            theInput.penDown = 0;
            break;
        default: break;
    }
}

// ---- Threads -------------------------------------------------------------------

uint32_t golfGpsWatchdogThread(void*) {
    CGpsReceiver* receiver = nullptr;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(theWatchdog.mutex);
            if (theWatchdog.stop) return 0;
            receiver = theWatchdog.receiver;
        }
        if (receiver) break;
        if (!theWatchdog.Sleep(1000)) return 0;
    }
    if (!theWatchdog.Sleep(60000)) return 0;
    GpsFix fix = {};
    uint32_t sequence = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(theWatchdog.mutex);
            if (theWatchdog.stop) return 0;
        }
        // Timed, so that a stop is seen within a second; a time-out with the
        // reader still running is only a wait without a new valid fix.
        if (receiver->WaitNextFixTimeout(1, &fix, &sequence, 1000) == 1 || receiver->IsRunning()) continue;
        break;
    }
    {
        std::lock_guard<std::mutex> lock(theWatchdog.mutex);
        if (theWatchdog.stop) return 0;
    }
    hostMessageBox(u"invalid GPS configuration", u"ORVGOLF", 0x50010);
    hostWindowDestroy(theMainWindow);
    return 0;
}

uint32_t golfAppThread(void* argument) {
    auto* canvas = static_cast<CCanvas*>(argument);
    golfAppMain(canvas);
    thePresenter.SetCanvas(nullptr);
    if (theCanvas == canvas) theCanvas = nullptr;
    delete canvas;
    hostWindowDestroy(theMainWindow);
    return 0;
}

void golfAppMain(CCanvas* canvas) {
    // 1. The cycling program is still ending after its hand-over.
    while (hostWindowClassExists(GOLF_CYCLING_WINDOW_CLASS)) hostSleep(20);
    // 2-10. The long-lived objects, each using what came before it.
    theRecordStore = new CRecordStore;
    theRecordStore->Open(theSettingsPath);
    geoBuildTrigTables();
    theGolfSettings = new CGolfSettings;
    if (!theGolfSettings->Load()) {
        theGolfSettings->SetDefaults();
        theGolfSettings->ClearWalkTotals();
        theGolfSettings->ClearMeasureStart();
    }
    theGolfFavourites = new CGolfFavourites;
    theGolfFavourites->Load();
    theScoreCardStore = new CScoreCardStore;
    storeSetStringArchivePath(theStringArcPath, STORE_ARC_GOLF);
    storeSelectLanguage(0);
    golfApplyBacklight();
    golfKeyClickIfEnabled();
    theGpsReceiver = new CGpsReceiver;
    watchdogPublish(theGpsReceiver);
    theCourseSession = new CCourseSession(theGolfDataRoot);
    // 11-13. The toolkit and the image sets.
    auto* manager = new CWindowManager;
    manager->Init(canvas);
    uiSetWindowManager(manager);
    auto* registry = new CWidgetRegistry;
    theLogo4444Images = canvas->OpenImageSet("LOGO4444");
    theMenu4444Images = canvas->OpenImageSet("MENU4444");
    theCommon4444Images = canvas->OpenImageSet("COMMON4444");
    theMenu565Images = canvas->OpenImageSet("MENU565");
    theLogo565Images = canvas->OpenImageSet("LOGO565");
    theBoot565Images = canvas->OpenImageSet("BOOT565");
    // 14-15. The status strip, then the main menu's frame; events until the
    // quit event, which the menu's frame posts when the menu closes.
    golfRegisterMenuItems();
    theGolfStatusFrame = new CGolfStatusFrame;
    theGolfStatusFrame->Show();
    theGolfMenuFrame = new CGolfMenuFrame;
    theGolfMenuFrame->Show();
    uiRunEventLoop(registry);

    // The teardown. The watchdog stops first, so that it neither waits in
    // the receiver nor reports its reader stopped from here on.
    theInputEnabled = 0;
    watchdogStop();
    // The menu frame deletes the menu while it is still open (its workers
    // stop and it saves); the status bar goes with the registry's end.
    deleteAndClear(theGolfMenuFrame);
    deleteAndClear(theGolfStatusFrame);
    // Every widget still alive goes now, its threads with it, while the
    // settings, the receiver and the session they may use still exist.
    registry->DestroyAll();
    golfShowClosingLogo(canvas);
    golfKeyClickIfEnabled();
    golfBacklightAlwaysOn();
    deleteAndClear(theGolfSettings);
    deleteAndClear(theGolfFavourites);
    golfCloseStringArchive();
    closeImageSet(canvas, theLogo4444Images);
    closeImageSet(canvas, theMenu4444Images);
    closeImageSet(canvas, theCommon4444Images);
    closeImageSet(canvas, theMenu565Images);
    closeImageSet(canvas, theLogo565Images);
    closeImageSet(canvas, theBoot565Images);
    deleteAndClear(theRecordStore);
    deleteAndClear(theGpsReceiver);
    deleteAndClear(theScoreCardStore);
    deleteAndClear(theCourseSession);
    delete registry;
    // The paint handler of the start-up thread finds no manager from here on.
    uiSetWindowManager(nullptr);
    delete manager;
    if (!theCyclingSwitched.load()) TQ880PowerDown();
}

// ---- The process -------------------------------------------------------------

void golfEndProcess(uint32_t exitCode) {
    // Changes the writers still hold would be lost with the process.
    if (CRecordStore* store = theRecordStore) store->Flush();
    if (CGolfFavourites* favourites = theGolfFavourites)
        if (CRecordStore* store = favourites->Store()) store->Flush();
    hostEndProcess(exitCode);
}

int32_t golfWinMain(const char* commandLine) {
    if (hostWindowClassExists(GOLF_WINDOW_CLASS)) {
        hostBringWindowClassToFront(GOLF_WINDOW_CLASS);
        return 0;
    }
    cycDetectPlatform();
    if (thePlatformKind == CYC_PLATFORM_UNKNOWN) hostEndProcess(0);
    uiDisplaySize(&theScreenWidth, &theScreenHeight);
    golfSetupPlatform();
    if (!golfFindProgramFolder("\\System", "\\Storage Card", "\\sd card")) {
        hostMessageBox(u"check storage card", u"ORVGOLF", HOST_MB_ICONHAND);
        return 0;
    }
    static CGolfWindowProc windowProc;
    theMainWindow = golfCreateMainWindow(&windowProc);
    if (!theMainWindow) return 16;
    auto* canvas = new CCanvas;
    if (!canvas->Init(theBitmapArcPath, theMainWindow, uiBusyIcon())) {
        delete canvas;
        hostWindowRelease(theMainWindow);
        theMainWindow = nullptr;
        return 1;
    }
    theCanvas = canvas;
    thePresenter.SetCanvas(canvas);
    const bool reload = commandLine && std::strcmp(commandLine, GOLF_RELOAD_PARAMETER) == 0;
    golfShowSplash(canvas, reload ? 0 : 1);
    if (theGolfDeviceHooks.openDevices) theGolfDeviceHooks.openDevices();
    HostThread* app = hostThreadCreate(golfAppThread, canvas, nullptr);
    {
        std::lock_guard<std::mutex> lock(theWatchdog.mutex);
        theWatchdog.thread = hostThreadCreate(golfGpsWatchdogThread, nullptr, nullptr);
    }
    hostRunMessageLoop(theMainWindow);
    if (theGolfDeviceHooks.closeDevices) theGolfDeviceHooks.closeDevices();
    (void)app;  // ends with the process, as the device's termination ends it
    golfEndProcess(0);
}
