#pragma once
// Two small pages of the settings: the compass calibration, which starts a
// calibration in the device and polls it twice a second for about ten
// seconds, and the version page with the device description, the program
// version, the map and a fixed text.

#include <cstddef>
#include <cstdint>

#include "common/ui/widgets/screen.h"

class CImageButton;

// Pictures of theMainMenuImages.
enum : int32_t {
    CYC_COMPASS_START = 8,
    CYC_COMPASS_START_PRESSED = 9,
    CYC_COMPASS_CANCEL = 12,
    CYC_COMPASS_CANCEL_PRESSED = 13,
    CYC_COMPASS_RETRY = 24,
    CYC_COMPASS_RETRY_PRESSED = 25,
    CYC_COMPASS_RUNNING_BAR = 53,
    CYC_COMPASS_TITLE = 75,
    CYC_COMPASS_READY = 85,
    CYC_COMPASS_RUNNING = 86,
    CYC_COMPASS_DONE = 87,
    CYC_COMPASS_FAILED = 88,
    CYC_VERSION_TITLE = 84,
};
constexpr int32_t CYC_BUSY_IMAGE = 39;  // of theCommonImages
constexpr int32_t CYC_COMPASS_POLL_MS = 500;
constexpr int32_t CYC_COMPASS_CLOSE_MS = 3000;
constexpr int32_t CYC_COMPASS_MAX_POLLS = 20;

enum : int32_t {
    CYC_COMPASS_STATE_READY = 0,
    CYC_COMPASS_STATE_RUNNING = 1,
    CYC_COMPASS_STATE_DONE = 2,
    CYC_COMPASS_STATE_FAILED = 3,
};

class CCompassCalibScreen : public CScreen {
public:
    explicit CCompassCalibScreen(CWidget* parent);
    ~CCompassCalibScreen() override;

    void OnCreate(const UiEvent& event) override;
    void OnClose(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;

    // Start and retry: nothing without the device's compass hooks.
    void OnStart();

    int32_t State() const { return m_state; }
    int32_t Polls() const { return m_polls; }
    int32_t Timer() const { return m_timer; }
    CImageButton* StartButton() const { return m_start; }
    CImageButton* CancelButton() const { return m_cancel; }
    CImageButton* RetryButton() const { return m_retry; }

private:
    void CreateButtons();
    void OnTick(const UiEvent& event);
    void StopPolling();
    static void OnButtonGone(void* screen, const UiEvent& event, void* button);

    CImageButton* m_start = nullptr;
    CImageButton* m_cancel = nullptr;
    CImageButton* m_retry = nullptr;
    int32_t m_timer = -1;
    int32_t m_polls = 0;
    int32_t m_state = CYC_COMPASS_STATE_READY;
};

constexpr size_t CYC_VERSION_LINE_SIZE = 128;  // 127 characters and the NUL

// Line 1's description: the registry's "Ident" "Desc" narrowed to bytes,
// "Unkown" when it cannot be read or does not fit 64 bytes.
void cycDeviceDescription(char* out, size_t size);
// Line 2's version: the first "version" value of the program's .inf file,
// empty when the file or the key is missing.
void cycProgramVersion(char* out, size_t size);
// The four lines, each cut to 127 characters.
void cycVersionLines(char lines[4][CYC_VERSION_LINE_SIZE]);

class CVersionScreen : public CScreen {
public:
    explicit CVersionScreen(CWidget* parent);
    ~CVersionScreen() override;

    void Paint(const UiEvent& event) override;

private:
    FontHandle m_font = -1;
};
