#pragma once
// The screens the round screen opens over itself, reached through one table
// of makers so that the round screen does not depend on how each is built.
// The table starts with every maker that exists in the program; a null maker
// opens nothing (the menu action is still taken, and the round screen stays
// in front).
//
// Every maker returns a new golf screen, made with a null parent and not yet
// shown: the round screen hides itself, shows the child and hooks its
// destroy event.

#include <cstdint>

#include "golf/app/records/score_card_format.h"

class CGolfScreen;

// What the live map needs from the round screen: the tap in screen and in
// image coordinates, the distance from the last shot and the player.
struct RoundLiveMapArgs {
    int32_t courseIndex = 0;
    int32_t hole = 1;
    int32_t tapX = 0, tapY = 0;
    double imageX = 0, imageY = 0;
    double shotDistance = 0;
    int32_t view = 0;
    double latitude = 0, longitude = 0;
};

struct RoundChildMakers {
    CGolfScreen* (*crosshair)(int32_t courseIndex, int32_t hole) = nullptr;
    CGolfScreen* (*overview)(int32_t courseIndex, int32_t hole) = nullptr;
    // The score card of the round in play edits the record in place; the
    // second function tells, once the card has closed, whether it changed it.
    CGolfScreen* (*scoreCard)(RoundRecord* record) = nullptr;
    bool (*scoreCardChanged)(CGolfScreen* card) = nullptr;
    CGolfScreen* (*calibration)() = nullptr;
    CGolfScreen* (*liveMap)(const RoundLiveMapArgs& args) = nullptr;
};
extern RoundChildMakers theRoundChildMakers;
// The makers of the screens the program has.
RoundChildMakers golfRoundChildMakers();
