/*
 * Checks the small platform helpers by their results: the keyed CRC-32, the calorie rate, the
 * debug print with its last-error log, and files opened by UTF-8 device paths. The debug and file
 * cases each set up a scoped helper first, a DebugCapture or a TempDeviceRoot, and every print or
 * open they check happens while it is alive. Expected results are mostly written out as literals,
 * so a changed key, band limit or path rule shows up as a failure here.
 */
#include <cstring>
#include <string>

#include "common/platform/plat_crc32_key.h"
#include "common/platform/platform.h"
#include "host/host_debug.h"
#include "tests/support/test_support.h"

namespace {

TEST(PlatCrc32, TableIsThePublishedTableXoredWithTheKey) {
    const uint32_t* t = platCrc32Table();
    // Entry 0 of the published table is zero, so the stored word is the key itself.
    EXPECT_EQ(t[0], PLAT_CRC32_TABLE_XOR);
    EXPECT_EQ(t[1], 0x77073096u ^ PLAT_CRC32_TABLE_XOR);
    EXPECT_EQ(t[255], 0x2D02EF8Du ^ PLAT_CRC32_TABLE_XOR);
}

TEST(PlatCrc32, KnownValues) {
    // Values computed apart from this code for our key, start 0 and no
    // inversion; stored files depend on them staying the same.
    const char* digits = "123456789";
    // No bytes means the start value comes back unchanged, whatever it is.
    EXPECT_EQ(platCrc32(digits, 0, 0x1234u), 0x1234u);
    EXPECT_EQ(platCrc32(digits, 9, 0), 0xF61DDF82u);
    EXPECT_EQ(platCrc32("a", 1, 0), 0x06DBA2BCu);
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(platCrc32(fox, static_cast<uint32_t>(std::strlen(fox)), 0), 0x59AC7665u);
    // Running values chain: two halves give the same as the whole.
    uint32_t half = platCrc32(digits, 4, 0);
    EXPECT_EQ(platCrc32(digits + 4, 5, half), platCrc32(digits, 9, 0));
}

TEST(PlatCalories, BandsAtTheirLimits) {
    // Upper limits belong to their band: activity 0 keeps 0.001020834 at 3.18 and moves to
    // 0.0013125 at 3.19. Speeds up to 1.0, negative speeds and activities outside 0 to 2 give a
    // rate of zero.
    struct Row {
        int activity;
        float speed;
        float factor;
    } rows[] = {
        {0, 1.0f, 0.0f},          {1, 1.0f, 0.0f},          {2, 1.0f, 0.0f},
        {0, 1.01f, 0.001020834f}, {0, 3.18f, 0.001020834f}, {0, 3.19f, 0.0013125f},
        {0, 4.8f, 0.001604167f},  {0, 9.6f, 0.003208334f},  {0, 9.61f, 0.006416668f},
        {1, 7.98f, 0.0021875f},   {1, 10.0f, 0.002625f},    {1, 12.0f, 0.002625f},
        {1, 12.01f, 0.0035f},     {1, 31.92f, 0.00875f},    {1, 40.0f, 0.0175f},
        {2, 9.6f, 0.001020834f},  {2, 19.2f, 0.0018967f},   {2, 38.4f, 0.0037934f},
        {2, 76.8f, 0.0075868f},   {2, 76.81f, 0.0151736f},  {3, 20.0f, 0.0f},
        {-1, 20.0f, 0.0f},        {0, -5.0f, 0.0f},
    };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(platCalorieRate(r.activity, 60, r.speed), 60.0f * r.factor)
            << "activity " << r.activity << " speed " << r.speed;
    // The second argument scales the factor: 10.0 lies in the activity 1 band that ends at 12.0,
    // so 60 * 0.002625 = 0.1575.
    EXPECT_FLOAT_EQ(platCalorieRate(1, 60, 10.0f), 0.1575f);
}

TEST(PlatDebug, PrintAndLastError) {
    DebugCapture capture;
    platDebugPrint("fix %d of %s\n", 3, "\xE6\x97\xA5");
    hostSetLastError(5);
    // The log line joins this name with the error code set just before, so nothing that could
    // change the code may come between the two calls.
    platLogLastError("\\sd card\\x.blg");
    // The overlong message still counts as a line, which is why three are expected below.
    std::string longText(600, 'x');
    platDebugPrint("%s", longText.c_str());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "fix 3 of \xE6\x97\xA5\n");
    EXPECT_EQ(lines[1], "\\sd card\\x.blg : GetLastError no (5)\n");
    EXPECT_EQ(lines[2], "") << "a message that does not fit is written empty";
}

TEST(PlatFile, OpenReadWriteSeek) {
    TempDeviceRoot root;
    // HOST_OPEN_ALWAYS creates a missing file but not a missing folder.
    PlatFile f = platFileOpenUtf8("\\sd card\\\xE6\x97\xA5.txt", HOST_GENERIC_READ | HOST_GENERIC_WRITE, 0,
                                  HOST_OPEN_ALWAYS, HOST_FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(f, PLAT_INVALID_FILE) << "the folder does not exist yet";
    root.writeFile("sd card/keep", "");
    // The folder is spelled in another case than on the host; reading the file back under "sd
    // card" at the end shows that both spellings reach the same folder.
    f = platFileOpenUtf8("\\SD Card\\\xE6\x97\xA5.txt", HOST_GENERIC_READ | HOST_GENERIC_WRITE, 0, HOST_OPEN_ALWAYS,
                         HOST_FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(f, PLAT_INVALID_FILE);
    EXPECT_EQ(platFileWrite(f, "abcdef", 6), 6u);
    EXPECT_EQ(platFileSeek(f, 2, HOST_FILE_BEGIN), 2);
    char buf[8] = {};
    // Six bytes were written and the position is 2, so a request for 8 returns the 4 that are
    // left. The zeroed buffer terminates them for the string check.
    EXPECT_EQ(platFileRead(f, buf, 8), 4u);
    EXPECT_STREQ(buf, "cdef");
    // The read left the position at 6; going back 100 would land before the start, so the seek
    // reports -1.
    EXPECT_EQ(platFileSeek(f, -100, HOST_FILE_CURRENT), -1);
    platFileClose(f);
    EXPECT_EQ(root.readFile("sd card/\xE6\x97\xA5.txt"), "abcdef");
}

TEST(PlatFile, PathsThatWouldNameAnotherFileFail) {
    TempDeviceRoot root;
    // The file exists beforehand so that a name cut at its bad byte would hit it; its content is
    // compared at the end.
    root.writeFile("a", "short name");
    const uint32_t rw = HOST_GENERIC_READ | HOST_GENERIC_WRITE;
    // "a" followed by an overlong NUL must not open or create "a".
    EXPECT_EQ(platFileOpenUtf8("\\a\xC0\x80zzz", rw, 0, HOST_OPEN_ALWAYS, 0), PLAT_INVALID_FILE);
    EXPECT_EQ(platFileOpenUtf8("\\a\xFFzzz", rw, 0, HOST_OPEN_ALWAYS, 0), PLAT_INVALID_FILE);
    // An overlong three-byte form here, and an encoded surrogate (U+D800) in the next call; both
    // are refused like the stray 0xFF above.
    EXPECT_EQ(platFileOpenUtf8("\\a\xE0\x81\x81", rw, 0, HOST_OPEN_ALWAYS, 0), PLAT_INVALID_FILE);
    EXPECT_EQ(platFileOpenUtf8("\\a\xED\xA0\x80", rw, 0, HOST_OPEN_ALWAYS, 0), PLAT_INVALID_FILE);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_INVALID_NAME);
    // 259 units fit, 260 do not (the longer one would otherwise be cut).
    std::string fits = "\\" + std::string(258, 'b');
    // The backslash counts as a unit too: 1 + 258 makes 259, and 1 + 259 makes 260.
    std::string tooLong = "\\" + std::string(259, 'b');
    PlatFile f = platFileOpenUtf8(fits.c_str(), rw, 0, HOST_OPEN_ALWAYS, 0);
    if (f != PLAT_INVALID_FILE) platFileClose(f);  // host file systems may refuse 258-byte names
    EXPECT_EQ(platFileOpenUtf8(tooLong.c_str(), rw, 0, HOST_OPEN_ALWAYS, 0), PLAT_INVALID_FILE);
    EXPECT_FALSE(root.exists(std::string(258, 'b').substr(0, 1)));
    EXPECT_EQ(root.readFile("a"), "short name");
}

}  // namespace
