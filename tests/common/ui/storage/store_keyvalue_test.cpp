/*
 * Tests the reader of text files whose lines hold a key and its values. The parser is first given
 * single lines in memory and must report the key, the values and how many bytes it used. The
 * KeyValueFiles tests then write a whole file under a temporary device root, load it, look keys up
 * with storeFindKey and walk their values with storeNextValue. Entries belong to the loaded file,
 * which is released with storeFreeKeyValueFile once the test is done with them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "common/ui/storage/store_keyvalue.h"
#include "tests/support/test_support.h"

namespace {

// Collects the values in line order. The cursor must start as null, which asks for the first
// value; each call then moves it on until null comes back.
std::vector<std::string> values(KeyValueEntry* entry) {
    std::vector<std::string> out;
    char* cursor = nullptr;
    while (char* v = storeNextValue(entry, &cursor)) out.push_back(v);
    return out;
}

TEST(KeyValueLine, ParsesOneLineInPlace) {
    const struct {
        const char* what;
        std::string text;
        const char* key;  // null: no entry
        std::vector<std::string> values;
        // Bytes used up from the start of the text. A line with a key includes its line feed:
        // "version 1.02 beta" is 17 characters, which gives 18. A comment stops before its line
        // feed: with the # it is 18 characters, and the result is 18 too.
        int32_t consumed;
    } cases[] = {
        {"key and two values", "version 1.02 beta\nnext 1\n", "version", {"1.02", "beta"}, 18},
        {"comment", "#version 1.02 beta\nnext 1\n", nullptr, {}, 18},
        {"comment after blanks", "  \t# x y\n", nullptr, {}, 8},
        {"key alone", "version\nnext 1\n", "version", {}, 8},
        {"every separator", " \t;key;a\tb  c\r\nx", "key", {"a", "b", "c"}, 15},
        {"slashes become backslashes", "path /sd card/log\n", "path", {"\\sd", "card\\log"}, 18},
        {"last line without a line feed", "version 2", "version", {"2"}, 9},
        {"final comment without a line feed", "# end", nullptr, {}, 5},
        {"NUL run at the end", std::string("\0\0\0\0", 4), nullptr, {}, 4},
        {"blank lines", "\r\n\r\n", nullptr, {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> text(c.text.begin(), c.text.end());
        // The parser changes the text in place, so it gets a writable copy. This closing NUL is
        // not counted in the length passed.
        text.push_back(0);
        KeyValueEntry entry{};
        EXPECT_EQ(storeParseKeyValueLine(text.data(), static_cast<int32_t>(c.text.size()), &entry), c.consumed);
        if (!c.key) {
            EXPECT_EQ(entry.key, nullptr);
            continue;
        }
        ASSERT_NE(entry.key, nullptr);
        EXPECT_STREQ(entry.key, c.key);
        EXPECT_EQ(entry.valueCount, static_cast<int32_t>(c.values.size()));
        EXPECT_EQ(values(&entry), c.values);
    }
    KeyValueEntry entry{};
    EXPECT_EQ(storeParseKeyValueLine(nullptr, 5, &entry), 0);
    char empty[1] = {0};
    EXPECT_EQ(storeParseKeyValueLine(empty, 0, &entry), 0);
}

class KeyValueFiles : public ::testing::Test {
protected:
    // Replaces the file on each call and loads it by its device path. The caller frees the result;
    // null means that nothing was loaded.
    KeyValueFile* load(const std::string& content) {
        root.writeFile("System/prog.inf", content);
        return storeLoadKeyValueFile("\\System\\prog.inf");
    }
    TempDeviceRoot root;
};

TEST_F(KeyValueFiles, LineEndsCommentsAndMissingValues) {
    const std::string lf = "# program information\nversion 1.02 beta\nbuild\nmap /data/navimap.zfs\nversion 9\n";
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"LF", lf},
        {"CR LF", "# program information\r\nversion 1.02 beta\r\nbuild\r\nmap /data/navimap.zfs\r\nversion 9\r\n"},
        {"no final line feed", lf.substr(0, lf.size() - 1)},
        {"final comment without a line feed", lf + "# the end"},
        {"NUL run at the end", lf + std::string(64, '\0')},
        {"separators only on the last line", lf + " \t; \r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyValueFile* file = load(c.content);
        ASSERT_NE(file, nullptr);
        // The three are both version lines and map. A repeated key keeps an entry of its own, yet
        // the lookup gives the first, so "version 9" adds to the count without being found.
        EXPECT_EQ(file->count, 3);  // "build" has no value
        KeyValueEntry* version = storeFindKey(file, "version");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->valueCount, 2);
        EXPECT_EQ(values(version), (std::vector<std::string>{"1.02", "beta"}));  // the first of two lines
        EXPECT_EQ(storeFindKey(file, "build"), nullptr);
        EXPECT_EQ(storeFindKey(file, "Version"), nullptr);  // case counts
        KeyValueEntry* map = storeFindKey(file, "map");
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(storeNextValue(map, nullptr), "\\data\\navimap.zfs");
        storeFreeKeyValueFile(file);
    }
}

TEST_F(KeyValueFiles, ValuesAreTakenOneByOneAndEndWithTheLine) {
    KeyValueFile* file = load("a 1 2\nb 3\n");
    ASSERT_NE(file, nullptr);
    KeyValueEntry* a = storeFindKey(file, "a");
    ASSERT_NE(a, nullptr);
    char* cursor = nullptr;
    EXPECT_STREQ(storeNextValue(a, &cursor), "1");
    EXPECT_STREQ(storeNextValue(a, &cursor), "2");
    EXPECT_EQ(storeNextValue(a, &cursor), nullptr);  // not "b" of the next line
    // Once the values have run out the cursor stays at the end, so a further call neither starts
    // over nor runs into the next line.
    EXPECT_EQ(storeNextValue(a, &cursor), nullptr);
    EXPECT_STREQ(storeNextValue(a, nullptr), "1");  // without a cursor: always the first
    EXPECT_EQ(storeNextValue(nullptr, nullptr), nullptr);
    storeFreeKeyValueFile(file);
}

TEST_F(KeyValueFiles, ManyEntriesAndFilesThatGiveNothing) {
    std::string many;
    for (int i = 0; i < 200; ++i) many += "key" + std::to_string(i) + " " + std::to_string(i * 3) + "\n";
    KeyValueFile* file = load(many);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->count, 200);
    EXPECT_STREQ(storeNextValue(storeFindKey(file, "key199"), nullptr), "597");
    storeFreeKeyValueFile(file);

    EXPECT_EQ(load(""), nullptr);
    file = load("# only a comment\n\n");
    ASSERT_NE(file, nullptr);
    // A file with text but no entries still loads, as an object with count 0 that must be freed;
    // the empty file above gives null instead.
    EXPECT_EQ(file->count, 0);
    EXPECT_EQ(storeFindKey(file, "version"), nullptr);
    storeFreeKeyValueFile(file);

    // Has to exist before the failing load, whose debug message it catches. Error 2 is the Windows
    // code for a file that was not found.
    DebugCapture debug;
    EXPECT_EQ(storeLoadKeyValueFile("\\System\\missing.inf"), nullptr);
    EXPECT_NE(debug.all().find("\\System\\missing.inf : GetLastError no (2)"), std::string::npos) << debug.all();
    EXPECT_EQ(storeFindKey(nullptr, "version"), nullptr);
    storeFreeKeyValueFile(nullptr);
}

}  // namespace
