/*
 * Defines the shell's shared state: at load input is on and the image sets are closed.
 */
#include "golf/app/golf_globals.h"

std::atomic<int32_t> theInputEnabled{1};
std::atomic<int32_t> theCyclingSwitched{0};

ImageSetHandle theLogo4444Images = -1;
ImageSetHandle theMenu4444Images = -1;
ImageSetHandle theCommon4444Images = -1;
ImageSetHandle theMenu565Images = -1;
ImageSetHandle theLogo565Images = -1;
ImageSetHandle theBoot565Images = -1;
