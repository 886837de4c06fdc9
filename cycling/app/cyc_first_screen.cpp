// The program's first screen is the main map at the start position; the
// shell hands it the flags and the top menu it cannot reach on its own.
#include <new>

#include "common/ui/draw/canvas.h"
#include "cycling/app/cyc_menus.h"
#include "cycling/app/cyc_shell.h"
#include "cycling/app/cyc_startup.h"
#include "cycling/app/screens/main_map_screen.h"
#include "cycling/app/search/point_detail.h"

namespace {

CWidget* openTopMenu() { return new (std::nothrow) CTopMenuScreen(nullptr); }

CWidget* openDestinationDetail() {
    return new (std::nothrow) CPointDetailScreen(nullptr, nullptr, CYC_POINT_DESTINATION, nullptr, 0, nullptr, 0, 0);
}

}  // namespace

CWidget* cycCreateFirstScreen(CCanvas* canvas, MapPoint start) {
    auto* screen = new CMainMapScreen(canvas, start);
    screen->hasDevice = &theHasDevice;
    screen->dataScreenActive = &theDataScreenActive;
    screen->openTopMenu = openTopMenu;
    screen->openDestinationDetail = openDestinationDetail;
    screen->Show();
    return screen;
}
