#include "common/platform/dev_wrappers.h"
#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "golf/app/golf_hooks.h"
#include "golf/app/golf_shell.h"

namespace {

// Before main and before any thread: the locks of the NMEA callback and the
// compass wrappers, and the golf key click for the toolkit's widgets. The
// locks are never freed: workers may use them until the process ends.
struct Initialisers {
    Initialisers() {
        if (!theNmeaHookLock) theNmeaHookLock = new CHostLock;
        if (!theCompassLock) theCompassLock = new CHostLock;
        theProgramKeyClick = golfKeyClickIfEnabled;
    }
} theInitialisers;

}  // namespace

int main(int argc, char** argv) { return golfWinMain(argc > 1 ? argv[1] : nullptr); }
