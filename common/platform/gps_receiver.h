#pragma once
// The GPS receiver of both navigation programs: the fix record, the
// satellite views, the link configuration and the program's hooks, and the
// receiver object whose reader thread reads the serial port, turns what the
// receiver chip sends into fixes and wakes every consumer on each one.
//
// Threads: the reader thread writes; consumers block in WaitNextFix (or the
// timed form) and copy records out under the receiver's one lock. Callbacks
// and the clock setting run on the reader thread outside the lock.

#include <cstdint>

#include "common/platform/platform.h"
#include "host/host_serial.h"

// ---- Records ---------------------------------------------------------------

struct BaroReading {
    int32_t calibrated;
    double pressure;           // hPa
    int32_t altitude;          // metres, as the driver reports it (calibrated)
    int32_t altitudeNoOffset;  // the same less every calibration jump since start
};

struct CompassReading {
    int32_t calibrated;
    int32_t direction;  // whole degrees; not reduced to 0..359
};

constexpr int32_t GPS_NO_GRADE = 0x7FFFFFFF;
constexpr uint8_t GPS_SOURCE_SIRF = 1;
constexpr uint8_t GPS_SOURCE_NMEA = 2;

// One fix, copied by value. An input loop keeps its working copy between
// sentences, so fields a sentence does not carry keep their last value.
struct GpsFix {
    int32_t valid;           // 1 with a navigation solution
    int32_t satellitesUsed;
    double longitude;        // degrees east; Tokyo datum after storing when configured
    double latitude;         // degrees north
    int32_t course;          // whole degrees over ground
    int32_t speed;           // metres per hour
    int32_t year, month, day, hour, minute, second;  // UTC (+ the hooks' time-zone hours)
    double altitude;         // metres above mean sea level
    double height;           // NMEA: geoid separation; SiRF binary: height above the ellipsoid
    BaroReading baro;
    int32_t grade;           // percent, GPS_NO_GRADE when there is none
    CompassReading compass;  // declination added in the island areas
    uint8_t source;          // GPS_SOURCE_...
    uint8_t hdop10;          // HDOP x 10
    uint16_t sirfNavValid;
    uint32_t sirfNavType;
    uint32_t sirfSatellites;  // bit set of the satellites used
    uint32_t sirfEhpe;        // estimated horizontal position error, cm
    uint8_t sirfHdop;         // the receiver's raw HDOP byte
    uint8_t spare[11];        // keeps the record at the 136 bytes programs copy
};
static_assert(sizeof(GpsFix) == 136, "GpsFix is a 136-byte record");

// NMEA GSA: every field one byte.
struct GsaRecord {
    uint8_t mode;     // first character of the mode field, 0 when empty
    uint8_t fixType;  // 1 none, 2 two-dimensional, 3 three-dimensional
    uint8_t prn[12];  // satellites used, 0 for an empty slot
    uint8_t pdop10;
    uint8_t hdop10;
    uint8_t vdop10;
};
static_assert(sizeof(GsaRecord) == 17, "GsaRecord is 17 bytes");

constexpr int GPS_MAX_PRN = 32;

struct GsvEntry {
    uint8_t elevation;  // degrees, 0..90 (below the horizon reads 0)
    uint8_t spare0;
    uint16_t azimuth;   // degrees
    uint8_t snr;        // dB-Hz, 0 = not heard
    uint8_t spare1;
};

// NMEA GSV: the satellites in view and one entry per PRN 0..32, indexed by
// PRN. Entries are only overwritten, never cleared one by one.
struct GsvTable {
    uint8_t inView;
    uint8_t spare;
    GsvEntry sat[GPS_MAX_PRN + 1];
};
static_assert(sizeof(GsvTable) == 200, "GsvTable is 200 bytes");

// ---- SiRF binary and UBX side records ------------------------------------------

struct GpsSirfNavParams {
    uint8_t flags;  // bit 0 software version received, bit 1 navigation parameters
    char version[80];  // not terminated when it fills the field
    uint8_t subId;
    uint8_t altHoldMode;
    uint8_t altHoldSource;
    int16_t altSourceInput;  // metres
    uint8_t degradedMode;
    uint8_t degradedTimeout;
    uint8_t drTimeout;
    uint8_t trackSmoothMode;
    uint8_t staticNavigation;
    uint8_t leastSquares3Sv;
    uint8_t dopMaskMode;
    int16_t elevationMask;  // tenths of a degree
    uint8_t powerMask;
    uint8_t dgpsSource;
    uint8_t dgpsMode;
    uint8_t dgpsTimeout;
};

struct GpsSirfChannel {
    uint8_t svId;
    uint8_t azimuth;    // raw: degrees x 2/3
    uint8_t elevation;  // raw: degrees x 2
    uint16_t state;
    uint8_t cn0[10];
    uint8_t cn0Min;
    uint8_t cn0Max;
    uint8_t cn0Average;
};

struct GpsSirfTracker {
    uint8_t channelCount;  // as received, at most 12
    GpsSirfChannel channel[12];
};

constexpr uint32_t GPS_UBX_POSLLH = 1u << 0;
constexpr uint32_t GPS_UBX_DOP = 1u << 1;
constexpr uint32_t GPS_UBX_STATUS = 1u << 2;
constexpr uint32_t GPS_UBX_VELNED = 1u << 3;
constexpr uint32_t GPS_UBX_TIMEUTC = 1u << 4;
constexpr uint32_t GPS_UBX_SVINFO = 1u << 5;
constexpr int GPS_UBX_MAX_CHANNELS = 16;

struct GpsUbxNav {
    uint32_t flags;  // GPS_UBX_... received at least once
    struct {
        uint32_t iTow;
        int32_t longitude, latitude;  // 1e-7 degree
        int32_t height, heightMsl;    // mm
        uint32_t hAcc, vAcc;          // mm
    } posllh;
    struct {
        uint32_t iTow;
        uint16_t gDop, pDop, tDop, vDop, hDop, nDop, eDop;  // x 100
    } dop;
    struct {
        uint32_t iTow;
        uint8_t fixType, flags, fixStatus, flags2;
        uint32_t ttff, msss;  // ms
    } status;
    struct {
        uint32_t iTow;
        int32_t velN, velE, velD;  // cm/s
        uint32_t speed, groundSpeed;  // cm/s
        int32_t heading;  // 1e-5 degree
        uint32_t speedAcc, courseAcc;
    } velned;
    struct {
        uint32_t iTow, tAcc;
        int32_t nano;
        uint16_t year;
        uint8_t month, day, hour, minute, second, valid;
    } timeutc;
    struct {
        uint32_t iTow;
        uint8_t channelCount;  // as stored, at most 16
        struct {
            uint8_t channel, svId, flags, quality, cno;
            int8_t elevation;
            int16_t azimuth;
            int32_t prRes;  // cm
        } sv[GPS_UBX_MAX_CHANNELS];
    } svinfo;
};

struct GpsUbxRxmConfig {
    uint32_t flags;  // bit 1: CFG-RXM received
    uint8_t payload[2];
};

struct GpsUbxMonVer {
    uint32_t flags;  // bit 0: received
    char software[30];
    char hardware[10];
    uint32_t extensionCount;
    char extension[5][30];
};

// ---- Link configuration and hooks -----------------------------------------------

constexpr int32_t GPS_PROTO_SIRF = 0;
constexpr int32_t GPS_PROTO_NMEA = 1;
constexpr int32_t GPS_PROTO_UBX = 2;
constexpr int32_t GPS_CHIP_SIRF = 0;
constexpr int32_t GPS_CHIP_UBLOX = 1;

// Set by the program's platform set-up before the receiver is made.
struct GpsConfig {
    int32_t minClockYear;  // the clock is set from a fix without a position only from this year on
    int32_t protocol;      // GPS_PROTO_...
    char16_t portName[16];
    uint32_t baudRate;
    int32_t tokyoDatum;  // 1: stored fixes in the Tokyo datum, compass corrected in the island areas
    // 1: the barometer is auto-calibrated once per start of the NMEA loop
    // (again after a restart), not once per receiver.
    int32_t baroCalibrationPerLoop;
};
extern GpsConfig theGpsConfig;

typedef void (*GpsCompassProc)(CompassReading* reading);
typedef void (*GpsBaroProc)(BaroReading* reading);
typedef void (*GpsBaroCalibrateProc)(int altitude);
typedef void (*GpsRawSentenceProc)(const char* text, int length);

// All zero at start; filled by the program's platform set-up.
struct GpsHooks {
    GpsCompassProc readCompass;           // once per RMC
    GpsBaroProc readBarometer;            // once per RMC
    GpsBaroCalibrateProc calibrateBarometer;
    int32_t chipKind;                     // GPS_CHIP_...: chooses the start-up commands
    int32_t dgpsSource;                   // for the SiRF binary start-up
    int32_t noStaticHold;
    int32_t timeZoneHours;                // added to stored fixes when positive
    GpsRawSentenceProc rawSentence;       // every NMEA sentence with a good checksum
};
extern GpsHooks theGpsHooks;

// Serialises the raw-sentence callback; made by the program's start-up
// initialisers (null: the callback runs without it).
extern CHostLock* theNmeaHookLock;

// ---- The receiver ----------------------------------------------------------------

class CGpsReceiver final {
public:
    // Starts the reader thread at once, on theGpsConfig and theGpsHooks.
    CGpsReceiver();
    // Stops and joins the reader, releases every waiter, then frees the events.
    ~CGpsReceiver();
    CGpsReceiver(const CGpsReceiver&) = delete;
    CGpsReceiver& operator=(const CGpsReceiver&) = delete;

    // Waits for a fix newer than *sequence (lastValid: a newer valid fix),
    // copies it and its number; 1. While the reader does not run (or when it
    // stops during the wait): copies the last valid fix and its number,
    // sleeps a second and returns 0.
    virtual int WaitNextFix(int lastValid, GpsFix* out, uint32_t* sequence);
    // The same with a limit: 0 when it runs out, out and *sequence unchanged.
    // While the reader does not run it sleeps at most the limit.
    virtual int WaitNextFixTimeout(int lastValid, GpsFix* out, uint32_t* sequence, uint32_t milliseconds);
    // The latest (lastValid 0) or last valid fix without waiting; 1 when one
    // has been stored since the reader started.
    virtual int GetFix(int lastValid, GpsFix* out);
    // Clears the latest fix's valid flag; the input loop purges the port,
    // sends its start-up commands again and clears its working records.
    virtual void RequestReinit();
    // An altitude up to 9999 other than 65535 marks the barometer as
    // calibrated automatically and passes it on; anything else clears the
    // mark and passes 0.
    virtual void CalibrateBarometer(int altitude);
    // Stops and joins the reader, clears fixes and side records, starts it
    // again. Never from the reader thread.
    virtual void Restart();

    // Asks the input loop for a cold start of the chip (SiRF: navigation
    // initialisation with a cold reset).
    void RequestColdStart();
    // 1 while the port is open and an input loop runs.
    int IsRunning();

    void GetGsa(GsaRecord* out);
    void GetGsv(GsvTable* out);

    // ---- Used by the input loops (reader thread) ----
    void StoreFix(const GpsFix* fix);
    void SetGsa(const GsaRecord* gsa);
    void SetGsv(const GsvTable* gsv);
    void SetSirfNavParams(const GpsSirfNavParams* params);
    void SetSirfTrackerData(const GpsSirfTracker* tracker);
    void SetUbxSvInfo(const GpsUbxNav* nav);
    void SetUbxRxmConfig(const GpsUbxRxmConfig* config);
    void SetUbxMonVer(const GpsUbxMonVer* version);

    static uint32_t ReaderMain(void* receiver);
    // Each returns only when the stop flag is set.
    void RunNmea(HostSerial port);
    void RunSirf(HostSerial port);
    void RunUbx(HostSerial port);

private:
    friend struct GpsLoopAccess;

    int waitCommon(int lastValid, GpsFix* out, uint32_t* sequence, bool timed, uint32_t milliseconds);
    void clearRecordsLocked();
    int stopRequested();
    // Takes and clears both requests under the lock.
    void takeRequests(int* coldStart, int* reinit);
    int autoCalibrated();
    void setAutoCalibrated();
    void clearAutoCalibrated();
    void readerFinished();

    CHostLock m_lock;
    int32_t m_coldStartRequest = 0;
    int32_t m_reinitRequest = 0;
    ThreadRecord m_reader = {};
    EventSet m_waiters = {};
    uint32_t m_sequence = 0;
    GpsFix m_fix = {};
    GpsSirfNavParams m_sirfNavParams = {};
    GpsSirfTracker m_sirfTracker = {};
    GsaRecord m_gsa = {};
    GsvTable m_gsv = {};
    GpsUbxNav m_ubxNav = {};
    GpsUbxRxmConfig m_ubxRxm = {};
    GpsUbxMonVer m_ubxVersion = {};
    uint32_t m_validSequence = 0;
    GpsFix m_validFix = {};
    int32_t m_stop = 0;
    int32_t m_running = 0;
    int32_t m_autoCalibrated = 0;
    // Counts the ends of the reader thread, so that a waiter notices a stop
    // even when a restart has set the running flag again meanwhile.
    uint32_t m_readerEnds = 0;
};

extern CGpsReceiver* theGpsReceiver;

// Writes to the port; 1 when the system write succeeded.
int gpsSerialWrite(HostSerial port, const void* bytes, int length);
// Writes, sleeps 100 ms, writes again, sleeps 100 ms.
void gpsSerialWriteTwice(HostSerial port, const void* bytes, int length);
// Sets the device clock (UTC) from the fix's date and time; 1 on success,
// 0 for fields that are no date and time.
int gpsSetSystemClock(const GpsFix* fix);
// Opens the configured port and sets it up: read time-outs of "at once or
// within 500 ms", the configured baud rate, 8N1, receive buffer purged.
// HOST_INVALID_SERIAL on any failure (the port closed again).
HostSerial gpsOpenPort(const GpsConfig* config);
