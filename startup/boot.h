#pragma once
// The start-up program: binds the device library by name, puts the USB
// function into a known state, starts the first navigation program it finds
// and otherwise shows that no program was found until the right key is
// released, then switches the device off.

#include <cstdint>
#include <string>

struct HostLibrary;

typedef int32_t (*BootFn0)();
typedef int32_t (*BootFn1)(int32_t);
typedef int32_t (*BootFnPtr)(uint32_t*);

// One pointer per export of the device library, in the order they are bound.
// Only the USB functions and the power-down are called; the rest must exist
// for the binding to count.
struct CDeviceApiBinding {
    CDeviceApiBinding();
    ~CDeviceApiBinding();
    CDeviceApiBinding(const CDeviceApiBinding&) = delete;
    CDeviceApiBinding& operator=(const CDeviceApiBinding&) = delete;

    // 1 when the library was loaded and all 53 names were found; else 0
    // with nothing loaded. The library lies beside the program's executable,
    // or in libraryFolder when that is set (tests; a host folder ending in '/').
    int Load();
    void Unload();
    bool IsBound() const { return module != nullptr; }

    static constexpr int kExportCount = 53;
    static const char* const kExportNames[kExportCount];
    void* exports[kExportCount];
    HostLibrary* module;
    std::string libraryFolder;

    // The functions the start-up program calls, by their place in the table.
    int32_t usbOpenDevice() const;
    int32_t usbCloseDevice() const;
    int32_t usbGetStatus() const;
    int32_t usbSetFunctionMode(int32_t mode) const;
    int32_t usbGetFunctionMode() const;
    int32_t usbDisableFunction() const;
    int32_t usbGetMSObject(uint32_t* mask) const;
    int32_t usbSetMSObject(uint32_t* mask) const;
    int32_t TQ880PowerDown() const;
};

extern CDeviceApiBinding theDeviceApiBinding;

struct BootRect {
    int32_t left, top, right, bottom;
};

// The folder of the start-up program's own file, with its trailing backslash.
std::u16string bootGetModuleDirectory();
// 1 when the program at the device path exists and was started.
int bootStartProgram(const char16_t* path);
void bootEnsureMassStorage();
void bootEnsureSerial();
// Says on the host's terminal what the notice means and what ends it: the
// device's own text is Japanese only.
void bootTellNotice();
BootRect bootCentreRect(const BootRect& measured, const BootRect& client);

// The notice that no program was found: black, full screen, the text in
// white in the middle; ends with 1 when the right key is released.
class CProgramNotFoundDlg {
public:
    CProgramNotFoundDlg();
    ~CProgramNotFoundDlg();
    int DoModal();

    int OnInitDialog();
    int OnEraseBkgnd();
    void OnPaint();
    void OnKeyUp(uint32_t key);
    void EndDialog(int result);

    // The pixels of the dialog, for the window and for tests.
    int width;
    int height;
    uint16_t* pixels;

private:
    struct Impl;
    Impl* m_impl;
};

class CStartupApp {
public:
    // The whole run; always false, so no message loop of its own follows.
    bool InitInstance();
};

extern CStartupApp theStartupApp;

// The notice text and the program table.
extern const char16_t* const BOOT_NOTICE_TEXT;
constexpr int BOOT_PROGRAM_COUNT = 3;
extern const char16_t* const BOOT_PROGRAMS[BOOT_PROGRAM_COUNT];
