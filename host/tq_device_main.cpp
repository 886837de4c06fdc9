// tq_device: the device at a terminal. Runs the start-up program and every
// program it hands over to in the foreground until the device switches off
// (host_device_run.h); --check only says whether a device already runs on
// the root (TQ_ROOT).
#include <cstdio>
#include <cstring>

#include "host/host_device_run.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return hostDeviceAlreadyRunning() ? 1 : 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: tq_device <start-up program>   runs the device until it switches off\n"
                     "       tq_device --check              exit status 1 (and a message) when a device\n"
                     "                                      already runs on the device root (TQ_ROOT)\n");
        return 2;
    }
    return hostRunDevice(argv[1]);
}
