// The registry in its text file: opening never creates, values of every
// kind round-trip, and people may edit the file.

#include <cstring>

#include "host/host_call_log.h"
#include "host/host_debug.h"
#include "host/host_registry.h"
#include "tests/support/test_support.h"

namespace {

// Reads a four-byte value. The result is 0 when the query fails without writing, so callers must
// look at the error to tell a missing value from a stored zero.
uint32_t dwordOf(HostRegKey key, const char16_t* name, uint32_t* error) {
    uint32_t v = 0, type = 0, size = 4;
    *error = hostRegQueryValue(key, name, &type, &v, &size);
    return v;
}

class Registry : public ::testing::Test {
protected:
    // The expected error is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value. On failure the test goes on, usually with key 0. The caller closes a key
    // that was opened.
    HostRegKey open(HostRegKey parent, const char16_t* sub, uint32_t expected = HOST_ERROR_SUCCESS) {
        HostRegKey key = 0;
        EXPECT_EQ(hostRegOpenKey(parent, sub, HOST_KEY_READ, &key), expected);
        return key;
    }
    TempDeviceRoot root;
};

TEST_F(Registry, FreshDeviceHasItsFactoryKeys) {
    HostRegKey ident = open(HOST_HKEY_LOCAL_MACHINE, u"Ident");
    char16_t desc[64] = {};
    uint32_t type = 0, size = sizeof desc;
    ASSERT_EQ(hostRegQueryValue(ident, u"Desc", &type, desc, &size), HOST_ERROR_SUCCESS);
    EXPECT_EQ(type, HOST_REG_SZ);
    EXPECT_EQ(std::u16string(desc), u"TQ880 host");
    // Sizes are in bytes and include the terminator: "TQ880 host" has 10 characters, so 2 * (10 +
    // 1) = 22.
    EXPECT_EQ(size, 2 * (std::u16string(desc).size() + 1));
    hostRegCloseKey(ident);
    HostRegKey alarm = open(HOST_HKEY_CURRENT_USER, u"ControlPanel\\Alarm");
    uint32_t error = 0;
    dwordOf(alarm, u"PowerOffAlarm", &error);
    // The key itself opened, so this error speaks of the value alone: the factory registry has the
    // Alarm key without PowerOffAlarm.
    EXPECT_EQ(error, HOST_ERROR_FILE_NOT_FOUND);
    hostRegCloseKey(alarm);
    EXPECT_TRUE(root.exists("hardware/registry.txt"));
    EXPECT_EQ(hostRegistryPath(), root.hostPath("hardware/registry.txt"));
}

TEST_F(Registry, OpeningNeverCreatesAKey) {
    // This open has to come before the file is read, or the writing of the factory file would look
    // like a change made by the failed opens below.
    hostRegCloseKey(open(HOST_HKEY_LOCAL_MACHINE, u"Ident"));  // the factory file now exists
    std::string before = root.readFile("hardware/registry.txt");
    open(HOST_HKEY_CURRENT_USER, u"ControlPanel\\Missing", HOST_ERROR_FILE_NOT_FOUND);
    open(HOST_HKEY_USERS, u"a\\b\\c", HOST_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root.readFile("hardware/registry.txt"), before);
    // Parents of listed keys and the roots exist.
    hostRegCloseKey(open(HOST_HKEY_CURRENT_USER, u"controlpanel"));
    // An empty sub-path opens the parent key itself, here the root.
    hostRegCloseKey(open(HOST_HKEY_CURRENT_USER, u""));
    HostRegKey created = 0;
    ASSERT_EQ(hostRegCreateKey(HOST_HKEY_CURRENT_USER, u"ControlPanel\\Missing", &created), HOST_ERROR_SUCCESS);
    hostRegCloseKey(created);
    hostRegCloseKey(open(HOST_HKEY_CURRENT_USER, u"ControlPanel\\Missing"));
}

TEST_F(Registry, ValuesOfEveryKindRoundTripThroughTheFile) {
    HostRegKey key = 0;
    ASSERT_EQ(hostRegCreateKey(HOST_HKEY_LOCAL_MACHINE, u"Software\\Test", &key), HOST_ERROR_SUCCESS);
    uint32_t dword = 0xDEADBEEF;
    const char16_t text[] = u"a \"quoted\" \\ 日本";
    const uint8_t blob[] = {0, 1, 0xFF};
    // The literal adds its own terminator after the written one, which gives the empty string that
    // closes the list: 9 units, 18 bytes.
    const char16_t multi[] = u"one\0two\0";
    ASSERT_EQ(hostRegSetValue(key, u"D", HOST_REG_DWORD, &dword, 4), HOST_ERROR_SUCCESS);
    ASSERT_EQ(hostRegSetValue(key, u"S", HOST_REG_SZ, text, sizeof text), HOST_ERROR_SUCCESS);
    ASSERT_EQ(hostRegSetValue(key, u"B", HOST_REG_BINARY, blob, sizeof blob), HOST_ERROR_SUCCESS);
    ASSERT_EQ(hostRegSetValue(key, u"M", HOST_REG_MULTI_SZ, multi, sizeof multi), HOST_ERROR_SUCCESS);
    // A null name means the key's default value, written as @ in the file. The size is 10 because
    // "dflt" and its terminator take 5 units of 2 bytes.
    ASSERT_EQ(hostRegSetValue(key, nullptr, HOST_REG_SZ, u"dflt", 10), HOST_ERROR_SUCCESS);
    hostRegCloseKey(key);
    std::string file = root.readFile("hardware/registry.txt");
    // Quotes and backslashes are escaped in the text. The string list is stored as UTF-16 bytes,
    // low byte first, so it begins with 6f,00 for the 'o' of "one".
    for (const char* line : {"[HKEY_LOCAL_MACHINE\\Software\\Test]", "\"D\"=dword:deadbeef",
                             "\"S\"=\"a \\\"quoted\\\" \\\\ 日本\"", "\"B\"=hex:00,01,ff", "\"M\"=hex(7):6f,00",
                             "@=\"dflt\""})
        EXPECT_NE(file.find(line), std::string::npos) << line;

    // Another program (a fresh read of the same text) sees the same values.
    root.writeFile("hardware/registry.txt", file + "\n");
    key = open(HOST_HKEY_LOCAL_MACHINE, u"SOFTWARE\\test");
    uint32_t error = 0;
    EXPECT_EQ(dwordOf(key, u"d", &error), 0xDEADBEEFu);
    uint8_t buffer[64];
    uint32_t type = 0, size = sizeof buffer;
    ASSERT_EQ(hostRegQueryValue(key, u"S", &type, buffer, &size), HOST_ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(std::memcmp(buffer, text, size), 0);
    // The size goes in as the buffer's capacity and comes out as the value's length, so it must be
    // set again before each query.
    size = sizeof buffer;
    ASSERT_EQ(hostRegQueryValue(key, u"M", &type, buffer, &size), HOST_ERROR_SUCCESS);
    EXPECT_EQ(type, HOST_REG_MULTI_SZ);
    EXPECT_EQ(std::memcmp(buffer, multi, sizeof multi), 0);
    size = sizeof buffer;
    // An empty name reaches the same default value that was stored under a null name.
    ASSERT_EQ(hostRegQueryValue(key, u"", &type, buffer, &size), HOST_ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    hostRegCloseKey(key);
}

TEST_F(Registry, QueriesReportSizesAndShortBuffers) {
    HostRegKey key = 0;
    ASSERT_EQ(hostRegCreateKey(HOST_HKEY_CURRENT_USER, u"K", &key), HOST_ERROR_SUCCESS);
    const uint8_t blob[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(hostRegSetValue(key, u"V", HOST_REG_BINARY, blob, 10), HOST_ERROR_SUCCESS);
    uint32_t type = 0, size = 0;
    // With no buffer the query succeeds and only reports type and size, so a caller can ask first
    // and allocate afterwards.
    EXPECT_EQ(hostRegQueryValue(key, u"V", &type, nullptr, &size), HOST_ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(type, HOST_REG_BINARY);
    uint8_t small[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    size = 4;
    EXPECT_EQ(hostRegQueryValue(key, u"V", &type, small, &size), HOST_ERROR_MORE_DATA);
    // The 10 bytes do not fit into 4, and the size now tells how many are needed.
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(small[0], 0xAA);  // nothing written into a short buffer
    uint32_t wrongSize = 7;
    // A DWORD must be given as exactly 4 bytes; 2 are refused.
    EXPECT_EQ(hostRegSetValue(key, u"W", HOST_REG_DWORD, &wrongSize, 2), HOST_ERROR_INVALID_PARAMETER);
    hostRegCloseKey(key);
    EXPECT_EQ(hostRegQueryValue(key, u"V", &type, small, &size), HOST_ERROR_INVALID_HANDLE);
    EXPECT_EQ(hostRegCloseKey(key), HOST_ERROR_INVALID_HANDLE);
}

TEST_F(Registry, KeyRemovedFromTheFileIsNotMadeAgain) {
    HostRegKey alarm = 0;
    ASSERT_EQ(hostRegOpenKey(HOST_HKEY_CURRENT_USER, u"ControlPanel\\Alarm", HOST_KEY_ALL_ACCESS, &alarm),
              HOST_ERROR_SUCCESS);
    // The file is replaced while the Alarm handle is still open, as when somebody edits it during
    // a run.
    root.writeFile("hardware/registry.txt", "[HKEY_LOCAL_MACHINE\\Ident]\n");
    uint32_t one = 1;
    // An open handle does not keep its key alive. Writing through it would otherwise bring back a
    // key that was deleted by hand.
    EXPECT_EQ(hostRegSetValue(alarm, u"PowerOffAlarm", HOST_REG_DWORD, &one, 4), HOST_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root.readFile("hardware/registry.txt").find("Alarm"), std::string::npos);
    hostRegCloseKey(alarm);
}

TEST_F(Registry, BadLinesAreReportedAndTheRestApplies) {
    DebugCapture debug;
    root.writeFile("hardware/registry.txt",
                   "; comment\n[HKEY_NOWHERE\\x]\n\"A\"=dword:1\n[HKCU\\Good]\n\"B\"=dword:123456789\n"
                   "\"C\"=hex:zz\n\"D\"=\"open\n\"E\"=dword:2a\n[HKCU\\..\\Up]\n");
    HostRegKey good = open(HOST_HKEY_CURRENT_USER, u"Good");
    uint32_t error = 0;
    EXPECT_EQ(dwordOf(good, u"E", &error), 42u);
    // A value that cannot be read stays missing; it is neither cut to 32 bits nor taken as zero.
    dwordOf(good, u"B", &error);
    EXPECT_EQ(error, HOST_ERROR_FILE_NOT_FOUND);
    hostRegCloseKey(good);
    std::string all = debug.all();
    for (const char* what : {"line 2:", "line 3:", "line 5:", "line 6:", "line 7:", "line 9:"})
        EXPECT_NE(all.find(what), std::string::npos) << what;
}

TEST_F(Registry, PathsStayInsideTheirRoot) {
    HostRegKey key = 0;
    EXPECT_EQ(hostRegOpenKey(HOST_HKEY_CURRENT_USER, u"ControlPanel\\..\\..\\HKEY_LOCAL_MACHINE\\Ident",
                             HOST_KEY_READ, &key),
              HOST_ERROR_INVALID_PARAMETER);
    // The file holds one key heading per line, so a line feed in a key name is refused.
    EXPECT_EQ(hostRegCreateKey(HOST_HKEY_CURRENT_USER, u"a\nb", &key), HOST_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(hostRegOpenKey(0x12345, u"x", HOST_KEY_READ, &key), HOST_ERROR_INVALID_HANDLE);
}

TEST_F(Registry, OpenKeysServeAsParentsAndEveryCallIsLogged) {
    hostCallLogClear();
    HostRegKey panel = open(HOST_HKEY_CURRENT_USER, u"ControlPanel");
    HostRegKey alarm = open(panel, u"Alarm");
    EXPECT_EQ(hostRegFlushKey(HOST_HKEY_CURRENT_USER), HOST_ERROR_SUCCESS);
    hostRegCloseKey(alarm);
    hostRegCloseKey(panel);
    std::vector<HostCall> log = hostCallLog();
    // Two opens, one flush and two closes, in call order. The log was cleared first, so nothing
    // from the fixture or earlier tests counts.
    ASSERT_EQ(log.size(), 5u);
    // Alarm was opened relative to the panel handle, yet the log names its full path from the
    // root.
    EXPECT_EQ(log[1].target, "HKEY_CURRENT_USER\\ControlPanel\\Alarm");
    EXPECT_EQ(log[2].operation, "flush");
    EXPECT_EQ(log[2].target, "HKEY_CURRENT_USER");
}

}  // namespace
