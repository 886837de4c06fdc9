/* A device library that lacks one export ("IsPowerOffAlarm"): binding it
   must fail as a whole. Every function does nothing. */
#define STUB(name) int name(void) { return 0; }
/* A loader looks these up by name, so the missing parameters and the plain int results do not
   matter for binding. The list has to stay complete except for the one absent name: adding that
   name would let the binding succeed, and dropping others would blur which absence is being
   tested. EnPowerOffAlarm, similar in name, is present on purpose. */
STUB(blOpenDevice) STUB(blCloseDevice) STUB(blGetTimeout) STUB(blSetTimeout) STUB(blGetLevel) STUB(blSetLevel)
STUB(blIsAutoLevel) STUB(blEnAutoLevel) STUB(barOpenDevice) STUB(barCloseDevice) STUB(barGetAltitude)
STUB(barGetPressure) STUB(barCalibrate) STUB(pwrOpenDevice) STUB(pwrCloseDevice) STUB(pwrGetStatus)
STUB(pwrGetLevel) STUB(buzzOpenDevice) STUB(buzzCloseDevice) STUB(buzzSound) STUB(buzzGetMessageVolume)
STUB(buzzSetMessageVolume) STUB(buzzIsMessageMute) STUB(buzzMessageMute) STUB(gpsOpenDevice)
STUB(gpsCloseDevice) STUB(litOpenDevice) STUB(litCloseDevice) STUB(litGetLevel) STUB(compOpenDevice)
STUB(compCloseDevice) STUB(compResetCalibration) STUB(compCalibrateOK) STUB(compResetSlope)
STUB(compGetDirection) STUB(compGetGSensorData) STUB(compStartStepCount) STUB(compStopStepCount)
STUB(compResetStepCount) STUB(compGetStepStatus) STUB(usbOpenDevice) STUB(usbCloseDevice) STUB(usbGetStatus)
STUB(usbSetFunctionMode) STUB(usbGetFunctionMode) STUB(usbEnableFunction) STUB(usbDisableFunction)
STUB(usbGetMSObject) STUB(usbSetMSObject) STUB(TQ880PowerDown) STUB(GetTQ880IdleTime) STUB(EnPowerOffAlarm)
