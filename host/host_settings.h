#pragma once
// Settings of the Linux stand-in: environment variables with the prefix TQ_,
// overridable in-process by tests. Defaults make a plain run work.
//
//   TQ_ROOT       device root folder (default: the build tree's device/)
//   TQ_PLATFORM   "device" (default), "emulator", anything else = unknown
//   TQ_HEADLESS   1 = no window
//   TQ_SCALE      desktop pixels per display pixel, 1 to 8 (default: what fits)
//   TQ_DEBUG      1 = debug output to stderr
//   TQ_FREE_SPACE free bytes reported for every volume; growing writes take from it (tests)
//   TQ_CLOCK_SPEED  factor for ticks and sleeps (tests; default 1)
//   TQ_DEVICE_LOG   1 = driver, registry and power calls also go to hardware/calls.log
//   TQ_POWER_NO_EXIT 1 = power-off and reboot do not end the process (tests)
//   TQ_SAID       the notices already said in this device run (set by the
//                 host for the programs it starts; see hostSettingNotice)

#include <string>

// Value of TQ_<key>, or the fallback when it is unset or empty.
std::string hostSetting(const char* key, const char* fallback = "");
// Integer form; the fallback also for text that is not a number.
long long hostSettingInt(const char* key, long long fallback);
// An in-process override (tests); a null value removes it.
void hostSetSetting(const char* key, const char* value);

// The device root, an absolute host folder without a trailing slash.
std::string hostDeviceRoot();
void hostSetDeviceRoot(const std::string& folder);

enum HostPlatform { HOST_PLATFORM_UNKNOWN = 0, HOST_PLATFORM_DEVICE = 1, HOST_PLATFORM_EMULATOR = 2 };
HostPlatform hostPlatform();

bool hostHeadless();

// A setting that cannot be honoured is said once on the terminal, with the
// setting's name and what is done instead. "Once" holds across the device's
// programs: a started program inherits what was said (TQ_SAID), so a
// hand-over does not repeat it. The key is the setting's name without TQ_
// (or another short word for notices that are not a setting). True when
// the line was said now.
bool hostSettingNotice(const std::string& key, const std::string& line);
// Marks a notice as said without saying it (the caller said it itself).
void hostSettingNoticeSaid(const std::string& key);
// "TQ_SAID=<keys>": what a started program inherits.
std::string hostSettingNoticesForChild();
// Forgets what was said (tests that say the same notice again).
void hostSettingNoticesForget();

// Checks the settings every program reads (TQ_ROOT, TQ_PLATFORM, TQ_SCALE)
// and says each one that cannot be honoured (once, as above).
void hostCheckSettings();
