#pragma once
// TQ880API: the programs' road to the device hardware. One plain function
// per hardware operation, exported under exactly these names: the start-up
// program finds them by name at run time, the navigation programs link them.
// Families go by prefix: bl backlight, bar barometer, temp temperature, pwr
// battery, buzz buzzer, gps GPS power, lit light sensor, comp compass, usb
// USB function; the ANT, key and system exports carry their own names.
//
// Every family keeps one driver handle per process, invalid until the
// family's open; a request on an invalid handle fails. Results are 1 or 0
// (the request's success) unless a value is named. A getter whose driver is
// not open or whose request fails gives 0.

#include <cstdint>

#define TQ880_API __attribute__((visibility("default")))

extern "C" {

// Backlight "BAK1:" (the 72-byte settings record: word 0 time-out in seconds,
// word 5 level, word 8 automatic level; other words travel back unchanged).
TQ880_API int32_t blOpenDevice();
TQ880_API int32_t blCloseDevice();
TQ880_API int32_t blGetTimeout();
TQ880_API int32_t blSetTimeout(int32_t seconds);
TQ880_API int32_t blGetLevel();
TQ880_API int32_t blSetLevel(int32_t level);
TQ880_API int32_t blIsAutoLevel();
// Opens "LIT1:" for the call: automatic brightness on (nonzero) or off.
TQ880_API int32_t blEnAutoLevel(int32_t on);

// Barometer "BAR1:".
TQ880_API int32_t barOpenDevice();
TQ880_API int32_t barCloseDevice();
TQ880_API int32_t barGetAltitude();  // metres
TQ880_API float barGetPressure();    // hPa
TQ880_API int32_t barCalibrate(int32_t altitude);  // always 0

// Temperature "TMP1:".
TQ880_API int32_t tempOpenDevice();
TQ880_API int32_t tempCloseDevice();
TQ880_API int32_t tempGetValue();

// Battery "BVL1:".
TQ880_API int32_t pwrOpenDevice();
TQ880_API int32_t pwrCloseDevice();
TQ880_API int32_t pwrGetStatus();  // 0 on battery, 1 external power
TQ880_API int32_t pwrGetLevel();   // percent

// Buzzer "BUZ1:".
TQ880_API int32_t buzzOpenDevice();
TQ880_API int32_t buzzCloseDevice();
// Sends the words a, b, d, c (the last two change places).
TQ880_API int32_t buzzSound(int32_t a, int32_t b, int32_t c, int32_t d);
TQ880_API int32_t buzzGetMessageVolume();  // 1, 2 or 3
TQ880_API int32_t buzzSetMessageVolume(int32_t volume);
TQ880_API int32_t buzzIsMessageMute();
TQ880_API int32_t buzzMessageMute(int32_t value);

// GPS receiver power and start modes "GPS1:".
TQ880_API int32_t gpsOpenDevice();   // powers the receiver on
TQ880_API int32_t gpsCloseDevice();  // powers it off
TQ880_API int32_t GetGPSData(uint8_t* data);  // the caller's 424 bytes
TQ880_API int32_t GPSColdStart();
TQ880_API int32_t GPSHotStart();
TQ880_API int32_t GPSWarmStart();
TQ880_API int32_t GPSDisStaticNav();
TQ880_API int32_t GPSEnStaticNav();

// Light sensor "LIT1:".
TQ880_API int32_t litOpenDevice();
TQ880_API int32_t litCloseDevice();
TQ880_API int32_t litGetLevel();

// Compass, G-sensor and step counter "COM7:" (the driver; unrelated to a
// serial port of that name).
TQ880_API int32_t compOpenDevice();
TQ880_API int32_t compCloseDevice();
TQ880_API int32_t compResetCalibration();
TQ880_API int32_t compCalibrateOK();
// (status bits AND 7) OR (calibrated flag << 31).
TQ880_API uint32_t compGetCalibrateStatus();
TQ880_API int32_t compGetDirection();  // degrees, 0 to 359
TQ880_API int32_t compResetSlope();
// The outputs are written only when the request succeeds.
TQ880_API int32_t compGetGSensorData(int32_t* x, int32_t* y, int32_t* z);
TQ880_API int32_t compStartStepCount();
TQ880_API int32_t compStopStepCount();
TQ880_API int32_t compResetStepCount();
TQ880_API int32_t compGetStepStatus(int32_t* first, int32_t* second);

// USB function "UFN1:" and the USB function bus.
TQ880_API int32_t usbOpenDevice();
TQ880_API int32_t usbCloseDevice();
TQ880_API uint32_t usbGetStatus();  // bit mask; low three bits set: fully up
TQ880_API int32_t usbEnableFunction();
TQ880_API int32_t usbDisableFunction();
TQ880_API int32_t usbGetMSObject(uint32_t* mask);
TQ880_API int32_t usbSetMSObject(uint32_t* mask);
// 1 when the bus's current client is not "Mass_Storage_Class", else 0.
TQ880_API int32_t usbGetFunctionMode();
// 0: "Mass_Storage_Class", other: "Serial_Class", as current and default
// client. 1 when the bus took both, 0 otherwise (callers need not look).
TQ880_API int32_t usbSetFunctionMode(int32_t mode);

// ANT radio "ANT1:" (opened per call).
TQ880_API int32_t ConfigANTDevAddr(uint8_t* address);  // 2 bytes
TQ880_API int32_t GetANTStatus(uint8_t* status);       // 8 bytes
TQ880_API int32_t GetANTCon(uint8_t* config);          // 4 bytes
TQ880_API int32_t SetANTCon(uint8_t* config);          // 4 bytes
TQ880_API int32_t GetANTConStatus();
// The power manager's results: 0 is success.
TQ880_API uint32_t SetANTPower(int32_t on);
TQ880_API int32_t GetANTPower();  // 1 when on (D0)

// Keys "KEY1:" (opened per call).
TQ880_API int32_t EnableButton(int32_t value);
TQ880_API int32_t EnableMenuButton(int32_t value);
TQ880_API int32_t EnablePowerButton(int32_t value);

// System.
TQ880_API uint32_t GetTQ880IdleTime();  // ms since the last user input
TQ880_API int32_t TQ880Reboot();        // flushes the registry first
TQ880_API uint32_t TQ880PowerDown();    // the power manager's result; the last call of a program
TQ880_API void EnPowerOffAlarm(uint32_t value);
TQ880_API uint32_t IsPowerOffAlarm();

}  // extern "C"

// A class without data, kept for the programs that copy it.
class TQ880_API CTQ880API {
public:
    CTQ880API() = default;
    CTQ880API(const CTQ880API&) = default;
    CTQ880API& operator=(const CTQ880API& other);
};
