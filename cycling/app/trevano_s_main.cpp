/*
 * Hands control to cycWinMain and returns its result as the exit code.
 */
#include "cycling/app/cyc_shell.h"

int main() { return cycWinMain(); }
