/* The system library's touch calibration, counting its calls so that the
   settings screen's tests see whether it was reached. */
static int calls;
__attribute__((visibility("default"))) void TouchCalibrate(void) { ++calls; }
__attribute__((visibility("default"))) int StubTouchCalibrateCalls(void) { return calls; }
