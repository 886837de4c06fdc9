#pragma once

// Fills the main menu's screen makers with the screens each area builds.
// Called once by the program before the menu shows; tests that want a bare
// menu leave it out.
void golfRegisterMenuItems();
