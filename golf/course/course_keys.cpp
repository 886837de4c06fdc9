/*
 * Maps each kind of enciphered data to the name of the setting that can replace its key text,
 * passing the built-in text along as the fallback.
 */
#include "golf/course/course_keys.h"

#include "host/host_settings.h"

std::string crsKeyText(CrsKeyKind kind) {
    switch (kind) {
    case CRS_KEY_INDEX: return hostSetting("COURSE_INDEX_KEY", CRS_INDEX_KEY_PREFIX);
    case CRS_KEY_CLUB: return hostSetting("COURSE_CLUB_KEY", CRS_CLUB_KEY_PREFIX);
    case CRS_KEY_IMAGE: return hostSetting("COURSE_IMAGE_KEY", CRS_IMAGE_KEY_PREFIX);
    case CRS_KEY_SCORE: return hostSetting("SCORE_KEY", CRS_SCORE_KEY_PREFIX);
    case CRS_KEY_SHOT: return hostSetting("SHOT_KEY", CRS_SHOT_KEY);
    }
    return std::string();
}
