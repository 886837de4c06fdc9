#pragma once
// How the start-hole list reaches the round screen: a maker for the round
// on a course and hole, and the course the round ended on, read when the
// round screen closes (a round may move on to another course of the club).
// Tests put stand-ins here.

#include <cstdint>

class CGolfScreen;

// Makes (not shows) the round screen for the club, course index and hole
// index 1-9; null leaves the player on the start-hole list.
typedef CGolfScreen* (*GolfRoundMaker)(uint16_t clubId, int32_t courseIndex, int32_t holeIndex);
// The course index the closing round screen was on.
typedef int32_t (*GolfRoundCourse)(CGolfScreen* round);

extern GolfRoundMaker theGolfRoundMaker;
extern GolfRoundCourse theGolfRoundCourse;

// The defaults: the program's round screen and its course index.
CGolfScreen* golfMakeRoundScreen(uint16_t clubId, int32_t courseIndex, int32_t holeIndex);
int32_t golfRoundScreenCourse(CGolfScreen* round);
