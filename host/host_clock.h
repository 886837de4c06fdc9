#pragma once
// The device clock: host UTC plus an offset that setting the system time
// moves. Ticks and sleeps run through it so tests can make waits short
// (a speed factor) or jump ahead, and can freeze the wall clock.

#include <chrono>
#include <cstdint>

struct HostSystemTime {
    uint16_t year;
    uint16_t month;      // 1..12
    uint16_t dayOfWeek;  // 0 = Sunday
    uint16_t day;        // 1..31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// The device's own time zone: local time is UTC plus nine hours.
constexpr int HOST_LOCAL_UTC_OFFSET_HOURS = 9;

void hostGetSystemTime(HostSystemTime* utc);
// Sets the device clock (UTC). False, and nothing changed, for fields that
// are not a real date and time.
bool hostSetSystemTime(const HostSystemTime* utc);
void hostGetLocalTime(HostSystemTime* local);
// Device clock as milliseconds since 1970-01-01 UTC.
int64_t hostUnixTimeMs();

// Milliseconds since the process started, wrapping at 2^32, at clock speed.
uint32_t hostTickCount();
void hostSleep(uint32_t ms);
// The real duration that a span of device-clock milliseconds takes.
std::chrono::microseconds hostRealDuration(uint32_t deviceMs);

// Calendar helpers shared by the clock and its users.
bool hostCivilToUnixMs(const HostSystemTime& t, int64_t* unixMs);
void hostUnixMsToCivil(int64_t unixMs, HostSystemTime* t);

// Test controls.
void hostClockSetSpeed(double factor);  // > 0; 10 makes a 1000 ms sleep take 100 ms
void hostClockFreeze(int64_t unixMs);   // the wall clock stands still at this value
void hostClockUnfreeze();
void hostClockAdvance(uint32_t ms);     // ticks and the wall clock jump forward
void hostClockReset();                  // speed 1, no offset, not frozen
