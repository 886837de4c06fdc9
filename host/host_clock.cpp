/*
 * Provides the device's wall clock, tick counter and sleeps on top of the real clocks. Wall time
 * is the real time plus an offset, or a fixed value while frozen; ticks come from the steady clock
 * and run at a settable speed. Freezing therefore leaves the ticks running, the speed leaves wall
 * time alone, and hostClockAdvance moves both. All of it sits in one ClockState, whose mutex each
 * entry point takes before calling the helpers named Locked.
 */
#include "host/host_clock.h"

#include <mutex>
#include <thread>

#include "host/host_settings.h"

namespace {
using Clock = std::chrono::steady_clock;

struct ClockState {
    std::mutex mutex;
    Clock::time_point start = Clock::now();
    // Device ticks are measured from `anchor` at `speed`, plus what earlier
    // speed settings had accumulated.
    Clock::time_point anchor = start;
    double baseTicks = 0;
    double speed = 0;  // 0 until first read from the setting
    int64_t wallOffsetMs = 0;
    bool frozen = false;
    int64_t frozenMs = 0;
};

ClockState& state() {
    static ClockState s;
    return s;
}

// Reads the setting on first need and again after hostClockReset; a value of 0 or less counts as
// 1. The setting is read with the mutex held, so that code must not call back into this clock.
double speedLocked(ClockState& s) {
    if (s.speed <= 0) {
        double f = static_cast<double>(hostSettingInt("CLOCK_SPEED", 1));
        s.speed = f > 0 ? f : 1;
    }
    return s.speed;
}

// With 1000 base ticks, 200 real ms since the anchor and speed 10 this gives 3000.
double ticksLocked(ClockState& s) {
    double real = std::chrono::duration<double, std::milli>(Clock::now() - s.anchor).count();
    return s.baseTicks + real * speedLocked(s);
}

int64_t realUnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Days from 1970-01-01 in the Gregorian calendar. Years start in March here, so that the leap day
// falls at the end and month lengths follow one formula. 1970-01-01 counts as year 1969: era 4,
// year 369 of the era, day 306, which makes 719468 and thus 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The -3 turns unsigned in this sum and wraps, which still yields m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
}  // namespace

// Checks every field but dayOfWeek, which is ignored. On false *unixMs is left as it was.
bool hostCivilToUnixMs(const HostSystemTime& t, int64_t* unixMs) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1) return false;
    int dim = kDays[t.month - 1] + (t.month == 2 && isLeap(t.year) ? 1 : 0);
    if (t.day > dim || t.hour > 23 || t.minute > 59 || t.second > 59 || t.milliseconds > 999) return false;
    int64_t days = daysFromCivil(t.year, t.month, t.day);
    *unixMs = ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.milliseconds;
    return true;
}

void hostUnixMsToCivil(int64_t ms, HostSystemTime* t) {
    // Rounds down before 1970 too, so that rem stays within 0 to 86399999: -1 ms is day -1 with
    // rem 86399999, which is 23:59:59.999 on 1969-12-31.
    int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    int64_t rem = ms - days * 86400000;
    // civil_from_days
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 gives mp 10, so January, and d = 306 - 306 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    t->year = static_cast<uint16_t>(y + (m <= 2));
    t->month = static_cast<uint16_t>(m);
    t->day = static_cast<uint16_t>(d);
    // For negative days the remainder is -6 to 0; adding 11 rather than 4 keeps the sum positive.
    // Day -1 gives 3, a Wednesday.
    t->dayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t->hour = static_cast<uint16_t>(rem / 3600000);
    t->minute = static_cast<uint16_t>(rem / 60000 % 60);
    t->second = static_cast<uint16_t>(rem / 1000 % 60);
    t->milliseconds = static_cast<uint16_t>(rem % 1000);
}

int64_t hostUnixTimeMs() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.frozen) return s.frozenMs;
    return realUnixMs() + s.wallOffsetMs;
}

void hostGetSystemTime(HostSystemTime* utc) { hostUnixMsToCivil(hostUnixTimeMs(), utc); }

// A fixed offset from UTC, with no daylight saving. It goes through hostUnixTimeMs, so freezing
// and setting the clock show here too.
void hostGetLocalTime(HostSystemTime* local) {
    hostUnixMsToCivil(hostUnixTimeMs() + HOST_LOCAL_UTC_OFFSET_HOURS * 3600000LL, local);
}

bool hostSetSystemTime(const HostSystemTime* utc) {
    int64_t ms;
    if (!utc || !hostCivilToUnixMs(*utc, &ms)) return false;
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A frozen clock stays frozen at the new time. The ticks do not change either way.
    if (s.frozen)
        s.frozenMs = ms;
    else
        s.wallOffsetMs = ms - realUnixMs();
    return true;
}

uint32_t hostTickCount() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Wraps after 2^32 ms, about 49.7 days at speed 1. The step through 64 bits is needed because
    // converting a double too large for uint32_t directly is undefined.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticksLocked(s)));
}

std::chrono::microseconds hostRealDuration(uint32_t deviceMs) {
    ClockState& s = state();
    double speed;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        speed = speedLocked(s);
    }
    // At speed 10, 500 device ms are 50000 real microseconds.
    return std::chrono::microseconds(static_cast<int64_t>(deviceMs * 1000.0 / speed));
}

void hostSleep(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    // hostRealDuration has released the mutex by now, so other threads can use the clock during
    // the sleep. A later change of speed does not shorten it.
    std::this_thread::sleep_for(hostRealDuration(ms));
}

void hostClockSetSpeed(double factor) {
    if (factor <= 0) return;
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The ticks so far are banked at the old speed before anchor and speed change; otherwise the
    // new speed would apply to past time and the counter would jump.
    s.baseTicks = ticksLocked(s);
    s.anchor = Clock::now();
    s.speed = factor;
}

void hostClockFreeze(int64_t unixMs) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.frozen = true;
    s.frozenMs = unixMs;
}

void hostClockUnfreeze() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Wall time runs on from the frozen value instead of jumping back to real time. Without a
    // freeze the offset must stay as it is.
    if (s.frozen) s.wallOffsetMs = s.frozenMs - realUnixMs();
    s.frozen = false;
}

void hostClockAdvance(uint32_t ms) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.baseTicks += ms;
    if (s.frozen)
        s.frozenMs += ms;
    else
        s.wallOffsetMs += ms;
}

void hostClockReset() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ticks are carried over, not zeroed, so the counter does not run backwards for code that
    // holds an earlier value.
    s.baseTicks = ticksLocked(s);
    s.anchor = Clock::now();
    s.speed = 0;
    s.wallOffsetMs = 0;
    s.frozen = false;
}
