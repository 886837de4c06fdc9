#pragma once
// The GPS information page: the position in degrees, minutes and seconds, a
// sky plot of the satellites the receiver hears and two lines with the
// numbers and levels of up to eight of them. A worker waits for each stored
// fix and asks the UI thread to repaint; the paint reads the receiver's
// satellite records itself.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/screen.h"

// Posted by the worker to the screen's window after every stored fix.
constexpr uint32_t UI_MSG_GPS_INFO = 250;

// Pictures of "GPSINFO".
enum : int32_t {
    CYC_GPSINFO_SKY = 0,
    CYC_GPSINFO_MARK_FIRST = 1,  // levels 0-9; 2, 3 and 4 for each ten more
    CYC_GPSINFO_TITLE = 5,
};
constexpr int32_t CYC_GPSINFO_LINE_ENTRIES = 8;

// "<label>: N  35°30' 0.0"" of a latitude (positive 'N', negative 'S') or a
// longitude ('E', 'W'); the fields are truncated, not rounded.
void cycFormatDms(char* out, size_t size, const char* label, double value, char positive, char negative);
// Where the mark of a satellite at elevation e and azimuth a goes, for a
// screen of width w with the sky plot picture (w0 x h0) drawn centred from
// skyTop down: the zenith at its centre, the horizon on a circle 22 pixels
// inside its edge, north up.
void cycSkyPoint(int32_t w, int32_t skyTop, int32_t w0, int32_t h0, int32_t elevation, int32_t azimuth, int32_t* x,
                 int32_t* y);
// The mark picture of a signal level.
int32_t cycSatelliteMark(int32_t level);
// Line A ("No." and numbers) and line B ("Lv." and levels): the satellites
// of the fix first, strongest first, then the others until eight are listed.
void cycSatelliteLines(const GsaRecord& gsa, const GsvTable& gsv, char* lineA, char* lineB, size_t size);
// 1 when p (1-32) is one of the fix's twelve satellites.
int32_t cycSatelliteUsed(const GsaRecord& gsa, int32_t p);

class CGpsInfoScreen : public CScreen {
public:
    explicit CGpsInfoScreen(CWidget* parent);
    ~CGpsInfoScreen() override;

    // Starts the worker and listens for its events.
    void OnCreate(const UiEvent& event) override;
    // Stops the worker by its flag and joins it.
    void OnClose(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;

    // The fix the worker handed over last.
    GpsFix Fix();
    // 1 from OnCreate until OnClose has joined the worker.
    int32_t WorkerRunning() const { return m_worker.running; }

private:
    static uint32_t WaitThread(void* screen);
    void OnGpsInfo(const UiEvent& event);
    void DrawPosition(const GpsFix& fix);
    void DrawSatellite(int32_t p, int32_t elevation, int32_t azimuth, int32_t level);
    void DrawSatelliteLines(const GsaRecord& gsa, const GsvTable& gsv);

    std::atomic<int32_t> m_stop{0};
    FontHandle m_font = -1;
    ImageSetHandle m_images = -1;
    CHostLock m_fixLock;
    GpsFix m_fix{};
    ThreadRecord m_worker{};
    GsaRecord m_gsa{};
    GsvTable m_gsv{};
};
