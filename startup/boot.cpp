/*
 * Runs the device's start-up once, from InitInstance: it loads the library table, turns USB off
 * before and after putting it in mode 0, then tries the programs in BOOT_PROGRAMS and stops at the
 * first that starts. If none does, it leaves USB in a nonzero mode, prints what the notice means
 * and blocks in a modal dialog whose result decides about powering down. The USB helpers share
 * theDeviceApiBinding with InitInstance, so Load has to come first; without a bound library the
 * USB steps are skipped and the programs are still tried.
 */
#include "startup/boot.h"

#include <algorithm>
#include <vector>

#include "common/platform/platform.h"
#include "host/host_debug.h"
#include "host/host_file.h"
#include "host/host_library.h"
#include "host/host_process.h"
#include "host/host_text.h"
#include "host/host_window.h"

CDeviceApiBinding theDeviceApiBinding;
CStartupApp theStartupApp;

const char16_t* const BOOT_NOTICE_TEXT = u"プログラムが\r\n見つかりません";
// The order is the preference: a program on the card wins over those under \System.
const char16_t* const BOOT_PROGRAMS[BOOT_PROGRAM_COUNT] = {
    u"\\sd card\\TREVANO.exe",
    u"\\System\\TREVANO.exe",
    u"\\System\\BRISQUAL.exe",
};

// The position of a name is its index in exports, and the enum below holds such indexes as plain
// numbers. Inserting or moving a name shifts the later ones, so both must change together.
const char* const CDeviceApiBinding::kExportNames[kExportCount] = {
    "blOpenDevice",       "blCloseDevice",        "blGetTimeout",       "blSetTimeout",
    "blGetLevel",         "blSetLevel",           "blIsAutoLevel",      "blEnAutoLevel",
    "barOpenDevice",      "barCloseDevice",       "barGetAltitude",     "barGetPressure",
    "barCalibrate",       "pwrOpenDevice",        "pwrCloseDevice",     "pwrGetStatus",
    "pwrGetLevel",        "buzzOpenDevice",       "buzzCloseDevice",    "buzzSound",
    "buzzGetMessageVolume", "buzzSetMessageVolume", "buzzIsMessageMute", "buzzMessageMute",
    "gpsOpenDevice",      "gpsCloseDevice",       "litOpenDevice",      "litCloseDevice",
    "litGetLevel",        "compOpenDevice",       "compCloseDevice",    "compResetCalibration",
    "compCalibrateOK",    "compResetSlope",       "compGetDirection",   "compGetGSensorData",
    "compStartStepCount", "compStopStepCount",    "compResetStepCount", "compGetStepStatus",
    "usbOpenDevice",      "usbCloseDevice",       "usbGetStatus",       "usbSetFunctionMode",
    "usbGetFunctionMode", "usbEnableFunction",    "usbDisableFunction", "usbGetMSObject",
    "usbSetMSObject",     "TQ880PowerDown",       "GetTQ880IdleTime",   "EnPowerOffAlarm",
    "IsPowerOffAlarm",
};

namespace {
// Indexes into kExportNames, counted from 0: usbOpenDevice is the 41st name, hence 40. Index 45,
// usbEnableFunction, has no entry because nothing here calls it.
enum : int {
    kUsbOpen = 40,
    kUsbClose = 41,
    kUsbGetStatus = 42,
    kUsbSetMode = 43,
    kUsbGetMode = 44,
    kUsbDisable = 46,
    kUsbGetMS = 47,
    kUsbSetMS = 48,
    kPowerDown = 49,
};
// A bit mask, not a value to compare with: a status of 5 counts as enabled, a status of 3 does
// not.
constexpr uint32_t kUsbStatusEnabled = 4;
// Becomes a pixel height in OnInitDialog: 24 * 96 / 72 = 32. Multiplying first keeps the integer
// division exact.
constexpr int kNoticePointSize = 24;
constexpr int kDisplayDpi = 96;
}  // namespace

CDeviceApiBinding::CDeviceApiBinding() : exports{}, module(nullptr) {}
CDeviceApiBinding::~CDeviceApiBinding() { Unload(); }

int CDeviceApiBinding::Load() {
    // The device looks beside the start-up program's own file; here the
    // build puts the library beside the executable.
    Unload();
    // libraryFolder is joined as it stands, so it must already end in a separator.
    module = hostLoadLibrary((libraryFolder.empty() ? hostProgramFolder() : libraryFolder) + "TQ880API.dll");
    if (!module) return 0;
    for (int i = 0; i < kExportCount; ++i) {
        exports[i] = reinterpret_cast<void*>(hostGetProcAddress(module, kExportNames[i]));
        // One missing name drops the whole library. IsBound looks only at module, so a half-filled
        // table must not survive with module set.
        if (!exports[i]) {
            Unload();
            return 0;
        }
    }
    return 1;
}

void CDeviceApiBinding::Unload() {
    if (module) hostFreeLibrary(module);
    module = nullptr;
    // Clearing the table along with module leaves no pointer into a library that has been freed,
    // and makes a second Unload harmless.
    std::fill(std::begin(exports), std::end(exports), nullptr);
}

// These wrappers cast the untyped table entry to its signature and call it without a check. Call
// them only while IsBound is true; otherwise the entry is null.
int32_t CDeviceApiBinding::usbOpenDevice() const { return reinterpret_cast<BootFn0>(exports[kUsbOpen])(); }
int32_t CDeviceApiBinding::usbCloseDevice() const { return reinterpret_cast<BootFn0>(exports[kUsbClose])(); }
int32_t CDeviceApiBinding::usbGetStatus() const { return reinterpret_cast<BootFn0>(exports[kUsbGetStatus])(); }
int32_t CDeviceApiBinding::usbSetFunctionMode(int32_t mode) const {
    return reinterpret_cast<BootFn1>(exports[kUsbSetMode])(mode);
}
int32_t CDeviceApiBinding::usbGetFunctionMode() const { return reinterpret_cast<BootFn0>(exports[kUsbGetMode])(); }
int32_t CDeviceApiBinding::usbDisableFunction() const { return reinterpret_cast<BootFn0>(exports[kUsbDisable])(); }
int32_t CDeviceApiBinding::usbGetMSObject(uint32_t* mask) const {
    return reinterpret_cast<BootFnPtr>(exports[kUsbGetMS])(mask);
}
int32_t CDeviceApiBinding::usbSetMSObject(uint32_t* mask) const {
    return reinterpret_cast<BootFnPtr>(exports[kUsbSetMS])(mask);
}
int32_t CDeviceApiBinding::TQ880PowerDown() const { return reinterpret_cast<BootFn0>(exports[kPowerDown])(); }

std::u16string bootGetModuleDirectory() {
    std::u16string self = hostModuleDevicePath();
    size_t slash = self.find_last_of(u'\\');
    return slash == std::u16string::npos ? u"\\" : self.substr(0, slash + 1);
}

int bootStartProgram(const char16_t* path) {
    HostFindData data;
    HostFind find = hostFindFirst(path, &data);
    // A missing file and a failed start both return 0, so the caller moves on to the next path in
    // either case.
    if (find == HOST_INVALID_FIND) return 0;
    hostFindClose(find);
    return hostStartProgram(path, nullptr) ? 1 : 0;
}

void bootEnsureMassStorage() {
    const CDeviceApiBinding& api = theDeviceApiBinding;
    if (!api.IsBound()) return;
    api.usbOpenDevice();
    // The mode is written only when it differs, and the device is open just for this check.
    if (api.usbGetFunctionMode() != 0) api.usbSetFunctionMode(0);
    api.usbCloseDevice();
}

void bootEnsureSerial() {
    const CDeviceApiBinding& api = theDeviceApiBinding;
    if (!api.IsBound()) return;
    api.usbOpenDevice();
    // Only mode 0 is replaced. Another nonzero mode, such as 2, stays as it is.
    if (api.usbGetFunctionMode() == 0) api.usbSetFunctionMode(1);
    api.usbCloseDevice();
}

BootRect bootCentreRect(const BootRect& measured, const BootRect& client) {
    int32_t w = measured.right - measured.left, h = measured.bottom - measured.top;
    int32_t cw = client.right - client.left, ch = client.bottom - client.top;
    BootRect r;
    // Each extent is halved by itself, rounding down. A box 101 wide in a client from 0 to 240
    // gets left = 120 - 50 = 70 and right = 171, so the measured size is kept exactly.
    r.left = client.left + (cw >> 1) - (w >> 1);
    r.top = client.top + (ch >> 1) - (h >> 1);
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// The dialog is a window of its own over the host display, drawn with the
// system font as the device's dialog is.
struct CProgramNotFoundDlg::Impl : CHostWindowHandler {
    CProgramNotFoundDlg* owner = nullptr;
    HostWindow* window = nullptr;
    HostFont* font = nullptr;
    std::vector<uint16_t> buffer;
    int result = 0;
    bool ended = false;

    void OnMessage(const HostMessage& m) override {
        switch (m.type) {
            case HOST_MSG_PAINT:
                // Erasing has to come first, since it blackens the whole buffer and would wipe the
                // text. Nothing is presented until the end of OnPaint, so the window is not handed
                // the bare black frame.
                owner->OnEraseBkgnd();
                owner->OnPaint();
                break;
            case HOST_MSG_KEY_UP: owner->OnKeyUp(m.key); break;
            default: break;
        }
    }
};

CProgramNotFoundDlg::CProgramNotFoundDlg() : width(240), height(400), pixels(nullptr), m_impl(new Impl) {
    m_impl->owner = this;
}

CProgramNotFoundDlg::~CProgramNotFoundDlg() {
    if (m_impl->font) hostFontDelete(m_impl->font);
    delete m_impl;
}

int CProgramNotFoundDlg::OnInitDialog() {
    // A point size at the display's resolution, like the device's point fonts.
    m_impl->font = hostFontCreate(HostFontSpec{kNoticePointSize * kDisplayDpi / 72, 400, false, 0});
    return 1;
}

int CProgramNotFoundDlg::OnEraseBkgnd() {
    std::fill(m_impl->buffer.begin(), m_impl->buffer.end(), 0x0000);
    return 1;
}

namespace {
// The notice's lines: the text split at its line breaks.
std::vector<std::u16string> noticeLines() {
    std::vector<std::u16string> lines;
    std::u16string text = BOOT_NOTICE_TEXT, cur;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the line feed ends a line; the carriage return is dropped so that it is neither
        // measured nor drawn.
        if (text[i] == u'\r') continue;
        if (text[i] == u'\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += text[i];
        }
    }
    // The text has no break at its end, so the last line is still in cur here. The notice gives
    // two lines.
    lines.push_back(cur);
    return lines;
}
}  // namespace

void CProgramNotFoundDlg::OnPaint() {
    if (!m_impl->font) return;
    auto lines = noticeLines();
    int lineHeight = 0, widest = 0;
    std::vector<int> widths;
    for (const auto& l : lines) {
        int w = 0, h = 0;
        hostTextExtent(m_impl->font, l.data(), static_cast<int>(l.size()), &w, &h);
        widths.push_back(w);
        widest = std::max(widest, w);
        // The last line's height serves for all lines, as they share one font.
        lineHeight = h;
    }
    BootRect measured{0, 0, widest, lineHeight * static_cast<int>(lines.size())};
    BootRect box = bootCentreRect(measured, BootRect{0, 0, width, height});
    // The last value is the row length in bytes: 240 pixels of 16 bits make 480.
    HostPixelTarget target{pixels, width, height, width * 2};
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line centred within the measured box.
        int x = box.left + (widest - widths[i]) / 2;
        int y = box.top + static_cast<int>(i) * lineHeight;
        hostDrawText(target, m_impl->font, x, y, lines[i].data(), static_cast<int>(lines[i].size()), 0xFFFF, nullptr);
    }
    // Without a window the text is still drawn into pixels, but nothing is presented.
    if (m_impl->window) hostWindowPresent(m_impl->window, pixels, width * 2, nullptr);
}

void CProgramNotFoundDlg::OnKeyUp(uint32_t key) {
    if (key == 'R') EndDialog(1);
}

void CProgramNotFoundDlg::EndDialog(int result) {
    // The result is stored before the window is destroyed, so DoModal finds it in place once the
    // message loop returns.
    m_impl->result = result;
    m_impl->ended = true;
    if (m_impl->window) hostWindowDestroy(m_impl->window);
}

int CProgramNotFoundDlg::DoModal() {
    // The buffer gets its full size before pixels points into it. Resizing it later could move the
    // storage and leave pixels dangling.
    m_impl->buffer.assign(static_cast<size_t>(width) * height, 0);
    pixels = m_impl->buffer.data();
    // The font is made before the window exists, so the first paint message already finds it;
    // OnPaint draws nothing without one.
    OnInitDialog();
    m_impl->window = hostWindowCreate("", width, height, m_impl);
    if (!m_impl->window) return -1;
    hostRunMessageLoop(m_impl->window);
    // EndDialog only destroys the window; its release waits until the loop no longer uses it.
    // Clearing the pointer then keeps later calls from touching it.
    hostWindowRelease(m_impl->window);
    m_impl->window = nullptr;
    return m_impl->ended ? m_impl->result : 2;  // any other end counts as cancel
}

void bootTellNotice() {
    std::u16string flat;
    // The line breaks are left out so that the notice fits in one terminal line.
    for (const char16_t* c = BOOT_NOTICE_TEXT; *c; ++c)
        if (*c != u'\r' && *c != u'\n') flat += *c;
    std::string notice, looked;
    hostUtf16ToUtf8(flat.c_str(), notice);
    for (const char16_t* program : BOOT_PROGRAMS) {
        std::string path;
        hostUtf16ToUtf8(program, path);
        looked += (looked.empty() ? "" : ", ") + path;
    }
    hostTerminalLine("Kestrum: the notice \"" + notice + "\" means \"No program found\": none of " + looked +
                     " is there; releasing the right key switches the device off");
}

bool CStartupApp::InitInstance() {
    CDeviceApiBinding& api = theDeviceApiBinding;
    api.Load();
    if (api.IsBound()) {
        api.usbOpenDevice();
        uint32_t mask = 0;
        api.usbGetMSObject(&mask);
        // Either of the two lowest bits is enough to write the mask back as 0; higher bits alone
        // leave it unchanged.
        if (mask & 3) {
            mask = 0;
            api.usbSetMSObject(&mask);  // no storage volume offered to a host
        }
        if (api.usbGetStatus() & kUsbStatusEnabled) api.usbDisableFunction();
        api.usbCloseDevice();
    }
    bootEnsureMassStorage();
    if (api.IsBound()) {
        // The status is read afresh after the mode step, so a function that is enabled at this
        // point is turned off before a program starts.
        api.usbOpenDevice();
        if (api.usbGetStatus() & kUsbStatusEnabled) api.usbDisableFunction();
        api.usbCloseDevice();
    }
    // A successful start ends the run here, leaving out the switch away from mode 0, the notice
    // and the power-down.
    for (const char16_t* program : BOOT_PROGRAMS)
        if (bootStartProgram(program)) return false;

    bootEnsureSerial();
    bootTellNotice();
    // The dialog lives only inside this scope: nothing refers to it after.
    int result;
    {
        CProgramNotFoundDlg dialog;
        result = dialog.DoModal();
    }
    // Only 1, from the right key, powers down. The cancel value 2 and the -1 of a window that
    // could not be created just end the run.
    if (result == 1 && api.IsBound()) api.TQ880PowerDown();
    return false;
}
