/*
 * Runs a reader thread that opens the serial port, loops on the configured protocol and shares the
 * results with other threads. A loop such as RunNmea hands each fix to StoreFix, which adjusts a
 * copy, raises a sequence number and wakes the waiters; these compare that number with the last
 * one they saw. Requests travel the other way as flags that the loop collects with takeRequests.
 * m_lock guards this shared state. To stop, m_stop is set and the thread joined with the lock
 * free, before records are cleared or events closed.
 */
#include "common/platform/gps_receiver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/platform/geo.h"
#include "host/host_clock.h"
#include "host/host_debug.h"

// Values are matched to members by position, so a change in the order of GpsConfig has to be
// followed here.
GpsConfig theGpsConfig = {2010, GPS_PROTO_NMEA, u"COM7:", 9600, 1, 0};
GpsHooks theGpsHooks = {};
// Null means that the raw-sentence hook is called without a lock.
CHostLock* theNmeaHookLock = nullptr;
CGpsReceiver* theGpsReceiver = nullptr;

namespace {
constexpr uint32_t kStoppedPollMs = 1000;
}  // namespace

// Started from the body, when the members are already initialised, because ReaderMain may use them
// at once.
CGpsReceiver::CGpsReceiver() { platThreadStart(&m_reader, &CGpsReceiver::ReaderMain, this); }

CGpsReceiver::~CGpsReceiver() {
    m_lock.Enter();
    m_stop = 1;
    m_lock.Leave();
    // Joined without the lock: the reader needs it in stopRequested and would otherwise never end.
    platThreadJoin(&m_reader);
    // No thread may still sit on an event when the events go: wake each
    // waiter until it has seen that the reader ended and left its slot.
    m_lock.Enter();
    m_running = 0;
    ++m_readerEnds;
    // The lock is given up during the sleep because a woken waiter needs it to return and free its
    // slot. Signalling is repeated until no slot is busy.
    while (m_waiters.busyMask != 0) {
        platEventSetSignalAll(&m_waiters);
        m_lock.Leave();
        hostSleep(1);
        m_lock.Enter();
    }
    platEventSetClose(&m_waiters);
    m_lock.Leave();
}

uint32_t CGpsReceiver::ReaderMain(void* receiver) {
    auto* self = static_cast<CGpsReceiver*>(receiver);
    // Read once per thread, so a changed protocol takes effect with the next Restart.
    const int32_t protocol = theGpsConfig.protocol;
    if (protocol != GPS_PROTO_NMEA && protocol != GPS_PROTO_SIRF && protocol != GPS_PROTO_UBX) {
        self->readerFinished();
        return 0;
    }
    HostSerial port = gpsOpenPort(&theGpsConfig);
    if (port == HOST_INVALID_SERIAL) {
        self->readerFinished();
        return 0;
    }
    // Set only after the port is open; until then a wait returns as for a stopped reader. The
    // early exits above go through readerFinished for the same reason.
    self->m_lock.Enter();
    self->m_running = 1;
    self->m_lock.Leave();
    // A protocol loop that returns without a stop request is entered again, with fresh working
    // state.
    while (!self->stopRequested()) {
        if (protocol == GPS_PROTO_NMEA)
            self->RunNmea(port);
        else if (protocol == GPS_PROTO_SIRF)
            self->RunSirf(port);
        else
            self->RunUbx(port);
    }
    hostSerialClose(port);
    self->readerFinished();
    return 0;
}

// Raises a counter besides clearing m_running: if Restart has a new reader running before a waiter
// gets the lock, the changed count still tells it that its reader ended.
void CGpsReceiver::readerFinished() {
    CHostLockGuard guard(m_lock);
    m_running = 0;
    ++m_readerEnds;
    platEventSetSignalAll(&m_waiters);
}

HostSerial gpsOpenPort(const GpsConfig* config) {
    HostSerial port = hostSerialOpen(config->portName);
    if (port == HOST_INVALID_SERIAL) {
        platLogLastError("open gps port");
        return port;
    }
    HostSerialTimeouts timeouts;
    HostSerialState state;
    // Each step runs only if the one before succeeded, so a single failure branch can log and
    // close the port.
    bool ok = hostSerialGetTimeouts(port, &timeouts);
    if (ok) {
        // In the Win32 scheme these fields follow, this combination returns at once with whatever
        // has arrived, or waits up to 500 ms for a first byte. The loops thus get to check for a
        // stop on a silent line.
        timeouts.readInterval = HOST_MAXDWORD;
        timeouts.readTotalMultiplier = HOST_MAXDWORD;
        timeouts.readTotalConstant = 500;
        timeouts.writeTotalMultiplier = 0;
        timeouts.writeTotalConstant = 0;
        ok = hostSerialSetTimeouts(port, &timeouts);
    }
    // The current state is read first so that settings not named here keep their values.
    if (ok) ok = hostSerialGetState(port, &state);
    if (ok) {
        state.baudRate = config->baudRate;
        state.byteSize = 8;
        state.parity = HOST_NOPARITY;
        state.stopBits = HOST_ONESTOPBIT;
        state.abortOnError = 0;
        ok = hostSerialSetState(port, &state);
    }
    // Drops what came in before the new line settings applied.
    if (ok) ok = hostSerialPurge(port, HOST_PURGE_RXCLEAR);
    if (!ok) {
        platLogLastError("set up gps port");
        hostSerialClose(port);
        return HOST_INVALID_SERIAL;
    }
    return port;
}

int gpsSerialWrite(HostSerial port, const void* bytes, int length) {
    uint32_t done = 0;
    // The builders return -1 on failure, so a failed build can be passed on and writes nothing.
    if (length < 0) return 0;
    return hostSerialWrite(port, bytes, static_cast<uint32_t>(length), &done) ? 1 : 0;
}

// Blocks for at least 200 ms. The second pause keeps a following sentence apart from this one.
void gpsSerialWriteTwice(HostSerial port, const void* bytes, int length) {
    gpsSerialWrite(port, bytes, length);
    platSleep(100);
    gpsSerialWrite(port, bytes, length);
    platSleep(100);
}

int gpsSetSystemClock(const GpsFix* fix) {
    auto field = [](int32_t v) -> uint16_t { return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xFFFF)); };
    // A negative field refuses the whole fix, so the clamp above acts only at the top: 70000 would
    // become 65535.
    if (fix->year < 0 || fix->month < 0 || fix->day < 0 || fix->hour < 0 || fix->minute < 0 || fix->second < 0)
        return 0;
    HostSystemTime t = {};
    t.year = field(fix->year);
    t.month = field(fix->month);
    t.day = field(fix->day);
    t.hour = field(fix->hour);
    t.minute = field(fix->minute);
    t.second = field(fix->second);
    return hostSetSystemTime(&t) ? 1 : 0;
}

// ---- Waiting ---------------------------------------------------------------------

int CGpsReceiver::WaitNextFix(int lastValid, GpsFix* out, uint32_t* sequence) {
    return waitCommon(lastValid, out, sequence, false, 0);
}

int CGpsReceiver::WaitNextFixTimeout(int lastValid, GpsFix* out, uint32_t* sequence, uint32_t milliseconds) {
    return waitCommon(lastValid, out, sequence, true, milliseconds);
}

// Returns 1 with a new fix, or 0. On a timeout the outputs stay untouched; with the reader down
// they receive the last valid fix.
int CGpsReceiver::waitCommon(int lastValid, GpsFix* out, uint32_t* sequence, bool timed, uint32_t milliseconds) {
    m_lock.Enter();
    const uint32_t ends = m_readerEnds;
    const uint32_t start = hostTickCount();
    bool stopped = !m_running;
    while (!stopped) {
        uint32_t current = lastValid ? m_validSequence : m_sequence;
        // Tests for a difference, not for greater, so numbers that restart at 0 after Restart are
        // noticed too. A slow caller gets the newest fix and skips those between.
        if (*sequence != current) {
            *out = lastValid ? m_validFix : m_fix;
            *sequence = current;
            m_lock.Leave();
            return 1;
        }
        if (timed) {
            // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is
            // 32. A wake-up without a matching fix waits only for the remaining time.
            uint32_t spent = hostTickCount() - start;
            if (spent >= milliseconds || platEventSetWaitTimeout(&m_waiters, &m_lock, milliseconds - spent)) {
                m_lock.Leave();
                return 0;
            }
        } else {
            platEventSetWait(&m_waiters, &m_lock);
        }
        stopped = !m_running || m_readerEnds != ends;
    }
    // The reader is down: hand out what is known and let a polling consumer
    // come back once a second.
    *out = m_validFix;
    *sequence = m_validSequence;
    m_lock.Leave();
    // Slept without the lock. A limit of 200 ms sleeps 200, one of 5000 only 1000.
    platSleep(timed ? std::min(milliseconds, kStoppedPollMs) : kStoppedPollMs);
    return 0;
}

int CGpsReceiver::GetFix(int lastValid, GpsFix* out) {
    CHostLockGuard guard(m_lock);
    *out = lastValid ? m_validFix : m_fix;
    // Sequence 0 means nothing has been stored yet; the record is copied out in either case.
    return (lastValid ? m_validSequence : m_sequence) != 0 ? 1 : 0;
}

int CGpsReceiver::IsRunning() {
    CHostLockGuard guard(m_lock);
    return m_running;
}

// ---- Requests -----------------------------------------------------------------------

void CGpsReceiver::RequestReinit() {
    CHostLockGuard guard(m_lock);
    // Readers of the current fix lose the position at once, while m_validFix stays. Until the loop
    // takes the request, StoreFix discards what it is given.
    m_fix.valid = 0;
    m_reinitRequest = 1;
}

void CGpsReceiver::RequestColdStart() {
    CHostLockGuard guard(m_lock);
    m_coldStartRequest = 1;
}

void CGpsReceiver::takeRequests(int* coldStart, int* reinit) {
    CHostLockGuard guard(m_lock);
    *coldStart = m_coldStartRequest;
    *reinit = m_reinitRequest;
    // Cleared under the same lock as the reads, so a request arriving in between cannot be lost.
    m_coldStartRequest = 0;
    m_reinitRequest = 0;
}

int CGpsReceiver::stopRequested() {
    CHostLockGuard guard(m_lock);
    return m_stop;
}

int CGpsReceiver::autoCalibrated() {
    CHostLockGuard guard(m_lock);
    return m_autoCalibrated;
}

void CGpsReceiver::setAutoCalibrated() {
    CHostLockGuard guard(m_lock);
    m_autoCalibrated = 1;
}

void CGpsReceiver::clearAutoCalibrated() {
    CHostLockGuard guard(m_lock);
    m_autoCalibrated = 0;
}

void CGpsReceiver::CalibrateBarometer(int altitude) {
    // Altitudes above 9999 are refused: the hook then gets 0, and the cleared flag lets RunNmea
    // calibrate by itself again.
    bool accepted = altitude <= 9999 && altitude != 65535;
    {
        // The inner scope frees the lock before the hook runs, so a slow hook does not hold up the
        // reader or the waiters.
        CHostLockGuard guard(m_lock);
        m_autoCalibrated = accepted ? 1 : 0;
    }
    if (theGpsHooks.calibrateBarometer) theGpsHooks.calibrateBarometer(accepted ? altitude : 0);
}

// The caller must hold m_lock. Sequences at 0 make GetFix report that there is no fix.
void CGpsReceiver::clearRecordsLocked() {
    m_sequence = 0;
    m_validSequence = 0;
    m_coldStartRequest = 0;
    m_fix = {};
    m_validFix = {};
    m_sirfNavParams = {};
    m_sirfTracker = {};
    m_gsa = {};
    m_gsv = {};
    m_ubxNav = {};
    m_ubxRxm = {};
    m_ubxVersion = {};
}

void CGpsReceiver::Restart() {
    m_lock.Enter();
    m_stop = 1;
    m_lock.Leave();
    // Once the old reader has ended, nothing it still had in hand can be stored over the cleared
    // records.
    platThreadJoin(&m_reader);
    m_lock.Enter();
    clearRecordsLocked();
    m_running = 0;
    // Must be back at 0 before the new thread starts, or its loop would end at once.
    m_stop = 0;
    m_lock.Leave();
    platThreadStart(&m_reader, &CGpsReceiver::ReaderMain, this);
}

// ---- Storing --------------------------------------------------------------------------

void CGpsReceiver::StoreFix(const GpsFix* fix) {
    CHostLockGuard guard(m_lock);
    // This fix was gathered before the pending re-initialisation and would undo the cleared valid
    // flag.
    if (m_reinitRequest) return;
    m_fix = *fix;
    // Works on m_fix only, so the caller's fix keeps its own coordinates for later distance
    // calculations.
    if (theGpsConfig.tokyoDatum) {
        double lon, lat, height;
        geoWgs84ToTokyo(m_fix.longitude, m_fix.latitude, m_fix.height, &lon, &lat, &height);
        m_fix.longitude = lon;
        m_fix.latitude = lat;
        m_fix.height = height;
        double declination;
        if (m_fix.valid && geoDeclinationInIslandAreas(lon, lat, &declination)) {
            // The fraction is cut toward zero: direction 90 with declination -7.5 gives 82.
            double corrected = std::trunc(m_fix.compass.direction + declination);
            m_fix.compass.direction = static_cast<int32_t>(std::clamp(corrected, -2147483648.0, 2147483647.0));
        }
    }
    // Hour, day, month and year carry in this order. With 9 hours added, 20:00 on 31 December
    // becomes hour 29, then 5 on day 32, then day 1 of month 13, then January of the next year.
    if (theGpsHooks.timeZoneHours > 0) {
        m_fix.hour += theGpsHooks.timeZoneHours;
        if (m_fix.hour > 23) {
            m_fix.hour %= 24;
            m_fix.day += 1;
        }
        if (m_fix.day > geoDaysInMonth(m_fix.year, m_fix.month)) {
            m_fix.day = 1;
            m_fix.month += 1;
        }
        if (m_fix.month > 12) {
            m_fix.month = 1;
            m_fix.year += 1;
        }
    }
    ++m_sequence;
    if (m_fix.valid) {
        m_validFix = m_fix;
        // Takes over the common number, so it can jump: after valid fix 5 and invalid fix 6, the
        // next valid one is 7.
        m_validSequence = m_sequence;
    }
    platEventSetSignalAll(&m_waiters);
}

// The record is copied whole under the lock, here and in the setters below, so a getter cannot see
// a half-written one.
void CGpsReceiver::SetGsa(const GsaRecord* gsa) {
    CHostLockGuard guard(m_lock);
    m_gsa = *gsa;
}

void CGpsReceiver::GetGsa(GsaRecord* out) {
    CHostLockGuard guard(m_lock);
    *out = m_gsa;
}

void CGpsReceiver::SetGsv(const GsvTable* gsv) {
    CHostLockGuard guard(m_lock);
    m_gsv = *gsv;
}

void CGpsReceiver::GetGsv(GsvTable* out) {
    CHostLockGuard guard(m_lock);
    *out = m_gsv;
}

void CGpsReceiver::SetSirfNavParams(const GpsSirfNavParams* params) {
    CHostLockGuard guard(m_lock);
    m_sirfNavParams = *params;
}

void CGpsReceiver::SetSirfTrackerData(const GpsSirfTracker* tracker) {
    CHostLockGuard guard(m_lock);
    m_sirfTracker = *tracker;
}

void CGpsReceiver::SetUbxSvInfo(const GpsUbxNav* nav) {
    CHostLockGuard guard(m_lock);
    m_ubxNav = *nav;
}

void CGpsReceiver::SetUbxRxmConfig(const GpsUbxRxmConfig* config) {
    CHostLockGuard guard(m_lock);
    m_ubxRxm = *config;
}

void CGpsReceiver::SetUbxMonVer(const GpsUbxMonVer* version) {
    CHostLockGuard guard(m_lock);
    m_ubxVersion = *version;
}
