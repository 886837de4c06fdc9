#include "golf/app/search/golf_round_link.h"

#include "golf/course/course_session.h"

GolfRoundMaker theGolfRoundMaker = golfNoRoundScreen;
GolfRoundCourse theGolfRoundCourse = golfSessionRoundCourse;

CGolfScreen* golfNoRoundScreen(uint16_t, int32_t, int32_t) { return nullptr; }

int32_t golfSessionRoundCourse(CGolfScreen*) { return theCourseSession ? theCourseSession->GetCourseIndex() : -1; }
