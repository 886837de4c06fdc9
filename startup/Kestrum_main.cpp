/*
 * Hands the whole run to InitInstance and ignores its result.
 */
#include "startup/boot.h"

int main() {
    theStartupApp.InitInstance();
    return 0;
}
