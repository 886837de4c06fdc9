/*
 * Checks how the matcher's tuning values are read from a text file into a record the caller has
 * already filled. allLines() holds one complete well-formed file and text() turns it into
 * characters. Each reading test writes that file, whole or altered, into a temporary device root
 * and calls mapReadMatchParams. callerRecord() gives starting values unlike those in the file, so
 * a field shows whether it was written or kept, and same() compares whole records where nothing
 * may change. The result is 1 for a file accepted in full, even if single values were refused, and
 * 0 when the record must stay untouched.
 */
#include <string>
#include <utility>
#include <vector>

#include "cycling/map/match/match_params.h"
#include "tests/support/test_support.h"

namespace {

// The same file under two names: the reader gets this device path with backslashes, while the
// fixture writes through the relative one below. Change both together, or the reader will look for
// a file that was not written.
constexpr const char* kPath = "\\sd card\\pconfig.ini";
constexpr const char* kRelative = "sd card/pconfig.ini";

using Lines = std::vector<std::pair<std::string, std::string>>;

// Every key in its order with a value that differs from the default.
Lines allLines() {
    // The order matters as much as the content: the reader expects the keys in this sequence, and
    // the broken-file test erases by index and searches for these exact strings. The first line
    // has no counterpart among the fields that same() compares, so 26 lines set 25 fields.
    return {{"[DEBUG_GPS_FILE]", "\\sd card\\gps.log"},
            {"[PDB_LEVEL]", "1"},
            {"[GET_RANGE]", "80"},
            {"[N_HIS_MAX]", "3"},
            {"[PASS_LENGTH]", "12"},
            {"[MAX_LENGTH]", "900"},
            {"[DEBUG_WAYS_NUM]", "128"},
            {"[IDEN_ANGLE_TH]", "50"},
            {"[IDEN_DIST_TH]", "35"},
            {"[DIST_RATIO]", "0.5"},
            {"[ANGLE_RATIO]", "1"},
            {"[OLD_RATIO_HEAD]", "0.125"},
            {"[NEW_RATIO_HEAD]", "0.875"},
            {"[MAX_RANGE]", "1500"},
            {"[MAX_CHECK_TIME]", "300"},
            {"[ABSOLUTE_MAX_AVG]", "45"},
            {"[ABSOLUTE_MIN_AVG]", "25"},
            {"[SHIFT_MAX_LENGTH]", "700"},
            {"[SHIFT_MAX_TIME]", "500"},
            {"[SIMILAR_ANGLE]", "30"},
            {"[BIG_RELATIVE]", "40"},
            {"[MID_RELATIVE]", "30"},
            {"[SMALL_RELATIVE]", "10"},
            {"[MAX_SHIFT_SAVE]", "6"},
            {"[STOP_JUDGE]", "3"},
            {"[STOP_LENGTH]", "7"}};
}

std::string text(const Lines& lines, const char* between = " ", const char* end = "\n") {
    // The last line gets its line end too, which the case that strips the final value relies on.
    std::string s;
    for (const auto& [key, value] : lines) s += key + between + value + end;
    return s;
}

// A record whose every field differs from both the defaults and the file.
MatchParams callerRecord() {
    // The eight fields without a key in the file, such as FAST_SPEED, are set here as well, so a
    // reader that reset the record to its defaults first would be noticed.
    MatchParams p;
    p.PDB_LEVEL = 2;
    p.GET_RANGE = 61;
    p.N_HIS_MAX = 2;
    p.FAST_SPEED = 15001;
    p.STOP_LENGTH = 6;
    p.PASS_LENGTH = 15;
    p.MAX_LENGTH = 1001;
    p.DEBUG_WAYS_NUM = 255;
    p.IDEN_ANGLE_TH = 61;
    p.IDEN_DIST_TH = 41;
    p.DIST_RATIO = 0.4;
    p.ANGLE_RATIO = 0.6;
    p.OLD_RATIO_HEAD = 0.2;
    p.NEW_RATIO_HEAD = 0.8;
    p.MAX_RANGE = 1001;
    p.MAX_CHECK_TIME = 601;
    p.ABSOLUTE_MAX_AVG = 41;
    p.ABSOLUTE_MIN_AVG = 31;
    p.SHIFT_MAX_LENGTH = 801;
    p.SHIFT_MAX_TIME = 601;
    p.SIMILAR_ANGLE = 36;
    p.BIG_RELATIVE = 44;
    p.MID_RELATIVE = 33;
    p.SMALL_RELATIVE = 16;
    p.MAX_SHIFT_SAVE = 4;
    p.STOP_JUDGE = 1;
    p.STOP_RELEASE_LENGTH = 31;
    p.STOP_RELEASE_SPEED = 10001;
    p.PREDICT_RATIO = 1.4;
    p.NEAR_END_LENGTH = 26;
    p.ANGLE_OUT_SCORE = -301;
    p.ALONG_KEEP_TH = 21;
    p.ALONG_SIMILAR_TH = 14;
    return p;
}

bool same(const MatchParams& a, const MatchParams& b) {
    // Fractions are compared exactly, which is right here because an untouched field keeps its
    // very bits. A field added to MatchParams has to be added here and in callerRecord(), or a
    // change to it goes unseen.
    return a.PDB_LEVEL == b.PDB_LEVEL &&
           a.GET_RANGE == b.GET_RANGE &&
           a.N_HIS_MAX == b.N_HIS_MAX &&
           a.FAST_SPEED == b.FAST_SPEED &&
           a.STOP_LENGTH == b.STOP_LENGTH &&
           a.PASS_LENGTH == b.PASS_LENGTH &&
           a.MAX_LENGTH == b.MAX_LENGTH &&
           a.DEBUG_WAYS_NUM == b.DEBUG_WAYS_NUM &&
           a.IDEN_ANGLE_TH == b.IDEN_ANGLE_TH &&
           a.IDEN_DIST_TH == b.IDEN_DIST_TH &&
           a.DIST_RATIO == b.DIST_RATIO &&
           a.ANGLE_RATIO == b.ANGLE_RATIO &&
           a.OLD_RATIO_HEAD == b.OLD_RATIO_HEAD &&
           a.NEW_RATIO_HEAD == b.NEW_RATIO_HEAD &&
           a.MAX_RANGE == b.MAX_RANGE &&
           a.MAX_CHECK_TIME == b.MAX_CHECK_TIME &&
           a.ABSOLUTE_MAX_AVG == b.ABSOLUTE_MAX_AVG &&
           a.ABSOLUTE_MIN_AVG == b.ABSOLUTE_MIN_AVG &&
           a.SHIFT_MAX_LENGTH == b.SHIFT_MAX_LENGTH &&
           a.SHIFT_MAX_TIME == b.SHIFT_MAX_TIME &&
           a.SIMILAR_ANGLE == b.SIMILAR_ANGLE &&
           a.BIG_RELATIVE == b.BIG_RELATIVE &&
           a.MID_RELATIVE == b.MID_RELATIVE &&
           a.SMALL_RELATIVE == b.SMALL_RELATIVE &&
           a.MAX_SHIFT_SAVE == b.MAX_SHIFT_SAVE &&
           a.STOP_JUDGE == b.STOP_JUDGE &&
           a.STOP_RELEASE_LENGTH == b.STOP_RELEASE_LENGTH &&
           a.STOP_RELEASE_SPEED == b.STOP_RELEASE_SPEED &&
           a.PREDICT_RATIO == b.PREDICT_RATIO &&
           a.NEAR_END_LENGTH == b.NEAR_END_LENGTH &&
           a.ANGLE_OUT_SCORE == b.ANGLE_OUT_SCORE &&
           a.ALONG_KEEP_TH == b.ALONG_KEEP_TH &&
           a.ALONG_SIMILAR_TH == b.ALONG_SIMILAR_TH;
}

TEST(MatchParams, DefaultsAreTheTunedValues) {
    const MatchParams p;
    // The fractions can be compared without a tolerance because both sides come from the same
    // decimal value rounded to the same double.
    EXPECT_EQ(p.PDB_LEVEL, 0);
    EXPECT_EQ(p.GET_RANGE, 60);
    EXPECT_EQ(p.FAST_SPEED, 15000);
    EXPECT_EQ(p.STOP_LENGTH, 5);
    EXPECT_EQ(p.PASS_LENGTH, 14u);
    EXPECT_EQ(p.MAX_LENGTH, 1000u);
    EXPECT_EQ(p.IDEN_ANGLE_TH, 60);
    EXPECT_EQ(p.IDEN_DIST_TH, 40u);
    EXPECT_EQ(p.DIST_RATIO, 0.5);
    EXPECT_EQ(p.ANGLE_RATIO, 0.5);
    EXPECT_EQ(p.OLD_RATIO_HEAD, 0.25);
    EXPECT_EQ(p.NEW_RATIO_HEAD, 0.75);
    EXPECT_EQ(p.ABSOLUTE_MAX_AVG, 40u);
    EXPECT_EQ(p.ABSOLUTE_MIN_AVG, 30u);
    EXPECT_EQ(p.STOP_JUDGE, 2);
    EXPECT_EQ(p.STOP_RELEASE_LENGTH, 30u);
    EXPECT_EQ(p.STOP_RELEASE_SPEED, 10000);
    EXPECT_EQ(p.PREDICT_RATIO, 1.3);
    EXPECT_EQ(p.NEAR_END_LENGTH, 25);
    EXPECT_EQ(p.ANGLE_OUT_SCORE, -300);
    EXPECT_EQ(p.ALONG_KEEP_TH, 20u);
    EXPECT_EQ(p.ALONG_SIMILAR_TH, 13u);
}

TEST(MatchParams, MissingFileChangesNothing) {
    // The root stays empty: no file is written before the read.
    TempDeviceRoot root;
    MatchParams p = callerRecord();
    EXPECT_EQ(mapReadMatchParams(&p, kPath), 0);
    EXPECT_TRUE(same(p, callerRecord()));
}

// All 26 lines: every keyed field takes the file's value, fractions as real
// numbers; the fields without a key keep the caller's.
TEST(MatchParams, CompleteFileSetsEveryKeyedField) {
    // Two ways to write the same file. The second shows that a tab separates as well as a blank
    // and that the carriage return before the line feed does not spoil a value.
    struct Form {
        const char* name;
        const char* between;
        const char* end;
    } forms[] = {{"blank", " ", "\n"}, {"tab, CR LF", "\t", "\r\n"}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        TempDeviceRoot root;
        root.writeFile(kRelative, text(allLines(), f.between, f.end));
        // Starting from the caller's record matters for DIST_RATIO: the file's 0.5 is also the
        // default, so only a start from 0.4 shows that the value was read.
        MatchParams p = callerRecord();
        ASSERT_EQ(mapReadMatchParams(&p, kPath), 1);
        EXPECT_EQ(p.PDB_LEVEL, 1);
        EXPECT_EQ(p.GET_RANGE, 80);
        EXPECT_EQ(p.N_HIS_MAX, 3);
        EXPECT_EQ(p.PASS_LENGTH, 12u);
        EXPECT_EQ(p.MAX_LENGTH, 900u);
        EXPECT_EQ(p.DEBUG_WAYS_NUM, 128);
        EXPECT_EQ(p.IDEN_ANGLE_TH, 50);
        EXPECT_EQ(p.IDEN_DIST_TH, 35u);
        EXPECT_EQ(p.DIST_RATIO, 0.5);  // a real number, not cut to 0
        EXPECT_EQ(p.ANGLE_RATIO, 1.0);
        EXPECT_EQ(p.OLD_RATIO_HEAD, 0.125);
        EXPECT_EQ(p.NEW_RATIO_HEAD, 0.875);
        EXPECT_EQ(p.MAX_RANGE, 1500u);
        EXPECT_EQ(p.MAX_CHECK_TIME, 300u);
        EXPECT_EQ(p.ABSOLUTE_MAX_AVG, 45u);
        EXPECT_EQ(p.ABSOLUTE_MIN_AVG, 25u);
        EXPECT_EQ(p.SHIFT_MAX_LENGTH, 700u);
        EXPECT_EQ(p.SHIFT_MAX_TIME, 500u);
        EXPECT_EQ(p.SIMILAR_ANGLE, 30u);
        EXPECT_EQ(p.BIG_RELATIVE, 40u);
        EXPECT_EQ(p.MID_RELATIVE, 30u);
        EXPECT_EQ(p.SMALL_RELATIVE, 10u);
        EXPECT_EQ(p.MAX_SHIFT_SAVE, 6u);
        EXPECT_EQ(p.STOP_JUDGE, 3);
        EXPECT_EQ(p.STOP_LENGTH, 7);
        // These eight have no line in the file, so the expected values come from a fresh copy of
        // the caller's record.
        const MatchParams c = callerRecord();
        EXPECT_EQ(p.FAST_SPEED, c.FAST_SPEED);
        EXPECT_EQ(p.STOP_RELEASE_LENGTH, c.STOP_RELEASE_LENGTH);
        EXPECT_EQ(p.STOP_RELEASE_SPEED, c.STOP_RELEASE_SPEED);
        EXPECT_EQ(p.PREDICT_RATIO, c.PREDICT_RATIO);
        EXPECT_EQ(p.NEAR_END_LENGTH, c.NEAR_END_LENGTH);
        EXPECT_EQ(p.ANGLE_OUT_SCORE, c.ANGLE_OUT_SCORE);
        EXPECT_EQ(p.ALONG_KEEP_TH, c.ALONG_KEEP_TH);
        EXPECT_EQ(p.ALONG_SIMILAR_TH, c.ALONG_SIMILAR_TH);
    }
}

// Any line out of place or without a value leaves the whole record as the
// caller gave it, also the fields of the lines read before.
TEST(MatchParams, BrokenFileLeavesEveryField) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::vector<Case> cases;
    {
        Lines l = allLines();
        // The nine lines before the gap are well formed, so this also shows that values already
        // read are not left behind in the record.
        l.erase(l.begin() + 9);  // the 10th line holds [ANGLE_RATIO]
        cases.push_back({"DIST_RATIO line missing", text(l)});
    }
    {
        Lines l = allLines();
        // 25 good lines are not enough: the end of the file does not stand in for the missing key.
        l.pop_back();
        cases.push_back({"file ends early", text(l)});
    }
    {
        std::string s = text(allLines());
        s.pop_back();
        // After the line end is gone, two more characters are the blank and the 7. This works only
        // while the last value has one digit.
        s.resize(s.size() - 2);  // "[STOP_LENGTH]" ends the file without a value
        cases.push_back({"last key without a value", s});
    }
    {
        std::string s = text(allLines());
        // 17 is the length of the searched text, line end included. If the value in allLines()
        // changes, find() fails and replace() throws instead of testing anything.
        s.replace(s.find("[MAX_RANGE] 1500\n"), 17, "[MAX_RANGE]\n");
        cases.push_back({"key alone on its line", s});
    }
    {
        std::string s = text(allLines());
        // The opening bracket in the search text keeps it from matching inside [SHIFT_MAX_LENGTH].
        s.insert(s.find("[MAX_LENGTH]"), 1, ' ');
        cases.push_back({"line starting with a blank", s});
    }
    {
        std::string s = text(allLines());
        // The replacement has the same 13 characters, so letter case is the only difference.
        s.replace(s.find("[PASS_LENGTH]"), 13, "[pass_length]");
        cases.push_back({"key in other case", s});
    }
    {
        std::string s = text(allLines());
        // The line feed lands right after the one that ends the [GET_RANGE] line, and that makes
        // the empty line.
        s.insert(s.find("[N_HIS_MAX]"), 1, '\n');
        cases.push_back({"empty line between", s});
    }
    {
        // 300 characters: the rest of the line is read as the next line.
        std::string s = text(allLines());
        // One position before the key is the line end of [GET_RANGE] 80, so the zeros extend that
        // value: 14 + 300 = 314 characters. The part left over then stands where [N_HIS_MAX] is
        // expected.
        s.insert(s.find("[N_HIS_MAX]") - 1, std::string(300, '0'));
        cases.push_back({"overlong line", s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.writeFile(kRelative, c.text);
        // A new record for each case, so a field changed by one case cannot hide or cause a
        // failure in the next.
        MatchParams p = callerRecord();
        EXPECT_EQ(mapReadMatchParams(&p, kPath), 0);
        EXPECT_TRUE(same(p, callerRecord()));
    }
}

// The value is the token right after the key's one separator: a second
// blank gives an empty value, read as 0, which most fields take; 0 where it
// would divide by zero or switch the search off, and real values that are
// not numbers, are refused and the field keeps its value. Whole numbers
// are cut to the field's width.
TEST(MatchParams, ValuesAreTakenOrRefusedFieldByField) {
    struct Case {
        const char* name;
        const char* key;
        const char* line;  // the key's whole line
        // Brings fields of different types to an int so that one table can hold them. Fractions
        // are scaled first (0.4 x 10 gives 4), and the 32-bit case compares inside the function
        // because its value does not fit an int.
        int (*read)(const MatchParams&);
        // A refused value shows as the caller's own: 61, 41, or 4 for 0.4. Cut values follow from
        // the width: 300 - 256 = 44 in 8 bits, and 65536 becomes 0 in 16 bits, which is then
        // refused like a written 0.
        int expected;
    } cases[] = {
        {"two blanks", "[PASS_LENGTH]", "[PASS_LENGTH]  80",
         [](const MatchParams& p) { return static_cast<int>(p.PASS_LENGTH); }, 0},
        {"two blanks before a range", "[GET_RANGE]", "[GET_RANGE]  80",
         [](const MatchParams& p) { return static_cast<int>(p.GET_RANGE); }, 61},
        {"no search box", "[GET_RANGE]", "[GET_RANGE] 0",
         [](const MatchParams& p) { return static_cast<int>(p.GET_RANGE); }, 61},
        {"box cut to 0 by its width", "[GET_RANGE]", "[GET_RANGE] 65536",
         [](const MatchParams& p) { return static_cast<int>(p.GET_RANGE); }, 61},
        {"angle threshold 0", "[IDEN_ANGLE_TH]", "[IDEN_ANGLE_TH] 0",
         [](const MatchParams& p) { return static_cast<int>(p.IDEN_ANGLE_TH); }, 61},
        {"distance threshold 0", "[IDEN_DIST_TH]", "[IDEN_DIST_TH] 0",
         [](const MatchParams& p) { return static_cast<int>(p.IDEN_DIST_TH); }, 41},
        {"ratio not a number", "[DIST_RATIO]", "[DIST_RATIO] nan",
         [](const MatchParams& p) { return static_cast<int>(p.DIST_RATIO * 10); }, 4},
        {"ratio with a unit", "[ANGLE_RATIO]", "[ANGLE_RATIO] 0.75x",
         [](const MatchParams& p) { return static_cast<int>(p.ANGLE_RATIO * 100); }, 75},
        {"width of 8 bits", "[STOP_LENGTH]", "[STOP_LENGTH] 300",
         [](const MatchParams& p) { return static_cast<int>(p.STOP_LENGTH); }, 44},
        {"negative into 32 bits", "[MAX_LENGTH]", "[MAX_LENGTH] -1",
         [](const MatchParams& p) { return p.MAX_LENGTH == 0xFFFFFFFFu ? 1 : 0; }, 1},
        {"whole part of a fraction", "[MAX_RANGE]", "[MAX_RANGE] 12.9",
         [](const MatchParams& p) { return static_cast<int>(p.MAX_RANGE); }, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s;
        // Only the line of the case's key is swapped, in its place, so the order stays valid and
        // the outcome depends on the value alone.
        for (const auto& [key, value] : allLines()) s += (key == c.key ? std::string(c.line) : key + " " + value) + "\n";
        TempDeviceRoot root;
        root.writeFile(kRelative, s);
        MatchParams p = callerRecord();
        // A refused value does not make the file fail: the call still reports 1.
        ASSERT_EQ(mapReadMatchParams(&p, kPath), 1);
        EXPECT_EQ(c.read(p), c.expected);
        // The caller had 16 here, so 10 can only have come from the file.
        EXPECT_EQ(p.SMALL_RELATIVE, 10u);  // the other lines still count
    }
}

// Without a path the data root's file is read.
TEST(MatchParams, ReadFromTheDataRootByDefault) {
    TempDeviceRoot root;
    root.writeFile("Storage Card/pconfig.ini", text(allLines()));
    // The path is shared by the whole test program, so it is put back at the end. The checks in
    // between are EXPECT, not ASSERT, because an early return would skip that and leave later
    // tests with this root.
    const std::string kept = theMatchParamsPath;
    mapSetMatchParamsRoot("\\Storage Card");
    EXPECT_EQ(theMatchParamsPath, "\\Storage Card\\pconfig.ini");
    MatchParams p;
    // The root has to be set before this call, which names no path of its own. The record starts
    // from the defaults, so GET_RANGE going from 60 to 80 shows that the file was found.
    EXPECT_EQ(mapReadMatchParams(&p), 1);
    EXPECT_EQ(p.GET_RANGE, 80);
    theMatchParamsPath = kept;
}

}  // namespace
