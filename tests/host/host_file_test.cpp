/*
 * Checks how device paths become host paths below a root folder, and how the file calls built on
 * that mapping behave. Tests that touch the disk first create a temporary root, then compare what
 * the device calls report with what the root's own helpers read or write directly. After a refused
 * call the reason is fetched at once through hostGetLastError, before another call can replace it.
 * The free-space override is not tied to a root, so the tests that set it lift it again with -1.
 */
#include <sys/stat.h>

#include "host/host_debug.h"
#include "host/host_file.h"
#include "tests/support/test_support.h"

namespace {

// Makes a single read from the current position, so it returns at most 4096 bytes. Reaching the
// end early counts as success, and the string is cut to the bytes that arrived.
std::string readAll(HostFile f) {
    std::string s(4096, '\0');
    uint32_t done = 0;
    EXPECT_TRUE(hostFileRead(f, s.data(), static_cast<uint32_t>(s.size()), &done));
    s.resize(done);
    return s;
}

// None of these paths exist under the fresh root: mapping works on the text and does not need the
// file. Doubled separators and "." elements drop out, and an empty path is the root itself.
TEST(HostPath, MapsBelowRootWithEitherSeparator) {
    TempDeviceRoot root;
    std::string hp;
    ASSERT_TRUE(hostMapPath(u"\\sd card\\log\\a.blg", &hp));
    EXPECT_EQ(hp, root.path() + "/sd card/log/a.blg");
    ASSERT_TRUE(hostMapPathUtf8("/System//x/./y.txt", &hp));
    EXPECT_EQ(hp, root.path() + "/System/x/y.txt");
    ASSERT_TRUE(hostMapPathUtf8("", &hp));
    EXPECT_EQ(hp, root.path());
}

TEST(HostPath, LooksUpEachElementIgnoringCase) {
    TempDeviceRoot root;
    root.writeFile("SD Card/Data/NaviMap.zfs", "map");
    std::string hp;
    // Each element takes the spelling found on the disk, not the one asked for. This matters on
    // hosts whose file names are case-sensitive.
    ASSERT_TRUE(hostMapPath(u"\\sd card\\DATA\\navimap.ZFS", &hp));
    EXPECT_EQ(hp, root.path() + "/SD Card/Data/NaviMap.zfs");
    HostFile f = hostFileOpen(u"\\SD CARD\\data\\NAVIMAP.zfs", HOST_GENERIC_READ, 0, HOST_OPEN_EXISTING, 0);
    ASSERT_NE(f, HOST_INVALID_FILE);
    EXPECT_EQ(readAll(f), "map");
    hostFileClose(f);
}

TEST(HostPath, RefusesEscapes) {
    TempDeviceRoot root;
    std::string hp;
    // The paths step down before climbing, so counting matters: "a/../../b" enters one folder and
    // leaves two, which ends above the root. Opening has to refuse the same paths as mapping does.
    for (const char16_t* p : {u"\\..\\etc\\passwd", u"\\sd card\\..\\..\\x", u"a/../../b", u".."}) {
        EXPECT_FALSE(hostMapPath(p, &hp)) << "escaped";
        EXPECT_EQ(hostFileOpen(p, HOST_GENERIC_READ, 0, HOST_OPEN_EXISTING, 0), HOST_INVALID_FILE);
    }
    // A lone surrogate is not valid text and names no file.
    const char16_t bad[] = {u'a', 0xD800, u'b', 0};
    EXPECT_FALSE(hostMapPath(bad, &hp));
}

TEST(HostPath, SafeNamesStayOneElement) {
    // Separators and colons become underscores while dots inside a longer name stay. A name that
    // is empty or just ".." would not name a file of its own and turns into "_".
    EXPECT_EQ(hostSafeName(u"..\\..\\etc"), u".._.._etc");
    EXPECT_EQ(hostSafeName(u".."), u"_");
    EXPECT_EQ(hostSafeName(u""), u"_");
    EXPECT_EQ(hostSafeName(u"Club A/B:C"), u"Club A_B_C");
    EXPECT_EQ(hostSafeName(u"ゴルフ倶楽部"), u"ゴルフ倶楽部");
}

TEST(HostPath, CreatesFoldersOnRequest) {
    TempDeviceRoot root;
    std::string hp;
    // With the last argument true the folders above the final element are made, but not the file
    // itself.
    ASSERT_TRUE(hostMapPath(u"\\Storage Card\\log\\bike\\2026\\12\\t.blg", &hp, true));
    EXPECT_TRUE(root.exists("Storage Card/log/bike/2026/12"));
    EXPECT_FALSE(root.exists("Storage Card/log/bike/2026/12/t.blg"));
}

TEST(HostFile, CreationDispositions) {
    TempDeviceRoot root;
    const char16_t* p = u"\\f.bin";
    EXPECT_EQ(hostFileOpen(p, HOST_GENERIC_READ, 0, HOST_OPEN_EXISTING, 0), HOST_INVALID_FILE);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_FILE_NOT_FOUND);

    HostFile f = hostFileOpen(p, HOST_GENERIC_READ | HOST_GENERIC_WRITE, 0, HOST_CREATE_NEW, 0);
    ASSERT_NE(f, HOST_INVALID_FILE);
    uint32_t done = 0;
    ASSERT_TRUE(hostFileWrite(f, "hello world", 11, &done));
    EXPECT_EQ(done, 11u);
    // Offset 6 of "hello world" is the start of "world". Counting 5 back from the end of 11 bytes
    // gives 6 again, and setting the end there cuts the file to "hello ".
    EXPECT_EQ(hostFileSeek(f, 6, HOST_FILE_BEGIN), 6);
    EXPECT_EQ(readAll(f), "world");
    EXPECT_EQ(hostFileSeek(f, -5, HOST_FILE_END), 6);
    EXPECT_TRUE(hostFileSetEnd(f));
    EXPECT_EQ(hostFileSize(f), 6);
    EXPECT_TRUE(hostFileFlush(f));
    hostFileClose(f);

    // The two dispositions differ on a file that exists: CREATE_NEW refuses it, while
    // CREATE_ALWAYS opens it and empties it.
    EXPECT_EQ(hostFileOpen(p, HOST_GENERIC_WRITE, 0, HOST_CREATE_NEW, 0), HOST_INVALID_FILE);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_FILE_EXISTS);

    f = hostFileOpen(p, HOST_GENERIC_WRITE, 0, HOST_CREATE_ALWAYS, 0);
    ASSERT_NE(f, HOST_INVALID_FILE);
    EXPECT_EQ(hostFileSize(f), 0);
    hostFileClose(f);

    EXPECT_TRUE(hostFileDelete(p));
    EXPECT_EQ(hostFileAttributes(p), HOST_INVALID_ATTRIBUTES);
}

TEST(HostFile, FoldersBehaveAsOnTheDevice) {
    TempDeviceRoot root;
    // Only the last element is created, so a missing parent is an error of its own, different from
    // a folder that already exists.
    EXPECT_FALSE(hostCreateFolder(u"\\a\\b"));
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(hostCreateFolder(u"\\a"));
    EXPECT_FALSE(hostCreateFolder(u"\\A"));
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(hostCreateFolder(u"\\A\\b"));
    EXPECT_EQ(hostFileAttributes(u"\\a\\B"), HOST_FILE_ATTRIBUTE_DIRECTORY);
    // A folder is not a file.
    EXPECT_EQ(hostFileOpen(u"\\a", HOST_GENERIC_READ, 0, HOST_OPEN_EXISTING, 0), HOST_INVALID_FILE);
    // The refused delete must leave the folder in place, since the next call removes it.
    EXPECT_FALSE(hostFileDelete(u"\\a\\b"));
    EXPECT_TRUE(hostRemoveFolder(u"\\a\\b"));
}

TEST(HostFile, MoveRefusesAnExistingFileReplaceTakesItsPlace) {
    TempDeviceRoot root;
    root.writeFile("d/Card.SCC", "old");
    root.writeFile("d/card.new", "new");
    // The refused move leaves both files as they were, which the replace after it relies on.
    EXPECT_FALSE(hostFileMove(u"\\d\\card.new", u"\\d\\card.scc"));
    // The existing name is found whatever its case, and nothing else is left.
    EXPECT_TRUE(hostFileReplace(u"\\d\\card.new", u"\\d\\card.scc"));
    // The content is new but the name keeps the spelling of the file it replaced.
    EXPECT_EQ(root.readFile("d/Card.SCC"), "new");
    EXPECT_FALSE(root.exists("d/card.new"));
    EXPECT_FALSE(hostFileReplace(u"\\d\\card.new", u"\\d\\card.scc"));
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(hostFileReplace(u"\\d\\Card.SCC", u"\\..\\x"));
}

TEST(HostFile, FindListsMatchesSortedByName) {
    TempDeviceRoot root;
    root.writeFile("log/b.blg", "12345");
    root.writeFile("log/A.BLG", "1");
    root.writeFile("log/c.gpx", "");
    root.writeFile("log/sub/x.blg", "");
    HostFindData d;
    HostFind h = hostFindFirst(u"\\LOG\\*.blg", &d);
    ASSERT_NE(h, HOST_INVALID_FIND);
    // The search already delivers its first match when it is opened, so the list starts with that
    // one and the loop adds the others.
    std::vector<std::u16string> names{d.name};
    EXPECT_EQ(d.size, 1u);
    while (hostFindNext(h, &d)) names.push_back(d.name);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_NO_MORE_FILES);
    hostFindClose(h);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.BLG", u"b.blg"}));

    h = hostFindFirst(u"\\log\\*.*", &d);
    ASSERT_NE(h, HOST_INVALID_FIND);
    // Starts at 1 for the match from the opening call. The four are the three files and the folder
    // "sub": "*.*" also takes names without a dot.
    int n = 1;
    while (hostFindNext(h, &d)) ++n;
    hostFindClose(h);
    EXPECT_EQ(n, 4);

    // A search without a match yields no handle at all, so there is nothing to close.
    EXPECT_EQ(hostFindFirst(u"\\log\\*.txt", &d), HOST_INVALID_FIND);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(hostFindFirst(u"\\nothing\\*", &d), HOST_INVALID_FIND);
}

TEST(HostFile, WildcardTable) {
    // The pattern has to cover the whole name, ignoring case: "*.blg" does not take "x.blgx". A
    // "?" stands for exactly one character, so "a?c" refuses "ac".
    struct Row {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } rows[] = {
        {u"*", u"abc", true},       {u"*.*", u"noext", true},   {u"a?c", u"ABC", true},
        {u"a?c", u"ac", false},     {u"*.blg", u"x.blg", true}, {u"*.blg", u"x.blgx", false},
        {u"2026*", u"202612", true}, {u"*a*b", u"xaxxb", true},  {u"", u"a", false},
    };
    for (const Row& r : rows) EXPECT_EQ(hostWildcardMatch(r.pattern, r.name), r.match);
}

TEST(HostFile, FreeSpaceOverride) {
    TempDeviceRoot root;
    uint64_t freeBytes = 0, total = 0, totalFree = 0;
    // The path need not exist; the call still answers for the disk that would hold it.
    ASSERT_TRUE(hostDiskFreeSpace(u"\\not\\there\\yet", &freeBytes, &total, &totalFree));
    EXPECT_GT(total, 0u);
    hostSetFreeSpaceOverride(4096);
    ASSERT_TRUE(hostDiskFreeSpace(u"\\", &freeBytes, &total, &totalFree));
    EXPECT_EQ(freeBytes, 4096u);
    EXPECT_EQ(totalFree, 4096u);
    hostSetFreeSpaceOverride(-1);
    ASSERT_TRUE(hostDiskFreeSpace(u"\\", &freeBytes, nullptr, nullptr));
    EXPECT_NE(freeBytes, 4096u);
}

// A card that fills up: growth beyond the file's end comes out of the
// override, a write needing more writes what fits and fails, and rewriting
// bytes already in the file takes nothing.
TEST(HostFile, FreeSpaceOverrideFailsWritesPastIt) {
    TempDeviceRoot root;
    HostFile f = hostFileOpen(u"\\card.bin", HOST_GENERIC_WRITE, 0, HOST_CREATE_NEW, 0);
    ASSERT_NE(f, HOST_INVALID_FILE);
    // Leaves room for 10 bytes of growth. The first write uses 6; writing over those 6 uses none;
    // the third write wants 8, gets the remaining 4 and fails with a full disk.
    hostSetFreeSpaceOverride(10);
    uint32_t done = 0;
    EXPECT_TRUE(hostFileWrite(f, "123456", 6, &done));
    EXPECT_EQ(done, 6u);
    hostFileSeek(f, 0, HOST_FILE_BEGIN);
    EXPECT_TRUE(hostFileWrite(f, "abcdef", 6, &done));
    EXPECT_EQ(done, 6u);
    EXPECT_FALSE(hostFileWrite(f, "ABCDEFGH", 8, &done));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_DISK_FULL);
    // Starts at 1 so that the 0 below must have come from the call.
    uint64_t freeBytes = 1;
    ASSERT_TRUE(hostDiskFreeSpace(u"\\", &freeBytes, nullptr, nullptr));
    EXPECT_EQ(freeBytes, 0u);
    EXPECT_FALSE(hostFileWrite(f, "x", 1, &done));
    EXPECT_EQ(done, 0u);
    hostSetFreeSpaceOverride(-1);
    // The failed writes moved the position only by the bytes they stored, so this byte lands at
    // offset 10, right behind "ABCD".
    EXPECT_TRUE(hostFileWrite(f, "x", 1, &done));
    hostFileClose(f);
    EXPECT_EQ(root.readFile("card.bin"), "abcdefABCDx");
}

}  // namespace
