#pragma once
// The texts the course data, the score exports and the shot positions are
// enciphered under. The programs and the data tools both take them from
// here; each can be replaced by a setting (data made under other texts), and
// a change makes existing files unreadable.

#include <string>

constexpr char CRS_INDEX_KEY_PREFIX[] = "Gx7kWq2N";     // 8, TQ_COURSE_INDEX_KEY
constexpr char CRS_CLUB_KEY_PREFIX[] = "Cr4mZt9L";      // 8, TQ_COURSE_CLUB_KEY
constexpr char CRS_IMAGE_KEY_PREFIX[] = "Hv3pY";        // 5, TQ_COURSE_IMAGE_KEY
constexpr char CRS_SCORE_KEY_PREFIX[] = "Sk8dNb5QwJe";  // 11, TQ_SCORE_KEY
constexpr char CRS_SHOT_KEY[] = "KWDelp";               // 6, TQ_SHOT_KEY

enum CrsKeyKind { CRS_KEY_INDEX, CRS_KEY_CLUB, CRS_KEY_IMAGE, CRS_KEY_SCORE, CRS_KEY_SHOT };

// The setting's text when it is set, else the built-in one.
std::string crsKeyText(CrsKeyKind kind);
