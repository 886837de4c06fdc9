// Writes the seed corpus of every fuzz target: small valid files made with
// the tools/ writers and the protocol builders, one folder per target below
// the folder given on the command line. Existing files are replaced; what
// the fuzzer added beside them stays.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/platform/gps_protocol.h"
#include "golf/course/course_data_file.h"
#include "tests/fuzz/fuzz_course.h"
#include "tests/fuzz/fuzz_logs.h"
#include "tests/fuzz/fuzz_maps.h"
#include "tests/fuzz/fuzz_record_store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/course_description.h"
#include "tools/cyc_records_writer.h"
#include "tools/golf_records_writer.h"
#include "tools/hole_image_writer.h"
#include "tools/osm_golf.h"
#include "tools/record_store_writer.h"
#include "tools/score_card_writer.h"
#include "tools/string_arc_writer.h"

namespace {

// ---- GPS ----------------------------------------------------------------------------

std::string nmea(const std::string& body) {
    // The '$' goes in front first, because gpsNmeaChecksum is handed the sentence from its '$' on.
    const std::string sentence = "$" + body;
    // Room for '*', two hex digits, CR, LF and the closing NUL, six bytes; snprintf cuts off
    // anything longer.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n",
                  gpsNmeaChecksum(sentence.c_str(), static_cast<int>(sentence.size())));
    return sentence + tail;
}

// Complete sentences with checksum and line end. Beside full ones there are an RMC with status V
// and empty fields, and a GSV whose last satellite has no final value.
std::vector<std::string> sentences() {
    std::vector<std::string> out = {
        nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
        nmea("GPRMC,235959.99,V,,,,,,,010100,,"),
        nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"),
        nmea("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45"),
        nmea("GPGSV,2,2,08,32,90,359,50,33,05,010,"),
        nmea("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"),
    };
    char buffer[GPS_NMEA_LINE];
    // The builder fills buffer and returns the length before the string is made from both, so one
    // buffer serves each of these sentences in turn.
    out.emplace_back(buffer, static_cast<size_t>(gpsBuildPsrf208Pair(buffer, 3, 1)));
    out.emplace_back(buffer, static_cast<size_t>(gpsBuildPsrf115(buffer, 2)));
    // This builder takes the buffer size first, and its sentence is left out when the length it
    // returns is not positive.
    const int n = gpsBuildPsrf101(sizeof buffer, buffer);
    if (n > 0) out.emplace_back(buffer, static_cast<size_t>(n));
    return out;
}

// Stores the low 16 bits of x, high byte first: 2024 is 0x07E8 and becomes 07 E8. The vector must
// already reach at + 1, as the index is not checked.
void putBe16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x >> 8);
    v[at + 1] = static_cast<uint8_t>(x);
}
// Splits the value into two halves, high half first: 356800000 is 0x15445600 and becomes 15 44 56
// 00.
void putBe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    putBe16(v, at, x >> 16);
    putBe16(v, at + 2, x & 0xFFFF);
}

// Bare payloads without start bytes, length or checksum; sirfFrame adds those for the recording.
// Byte 0 is the message number, which also names the seed, so 0x29 gives "message-41".
std::vector<std::vector<uint8_t>> sirfPayloads() {
    std::vector<uint8_t> geodetic(91, 0);
    geodetic[0] = 0x29;
    putBe16(geodetic, 11, 2024);  // year, month, day, hour, minute, seconds (ms)
    geodetic[13] = 5;
    geodetic[14] = 17;
    geodetic[15] = 9;
    geodetic[16] = 30;
    // The seconds field counts milliseconds, so 15000 stands for 15 seconds.
    putBe16(geodetic, 17, 15000);
    // Degrees times ten million: 356800000 is 35.68 degrees.
    putBe32(geodetic, 23, static_cast<uint32_t>(356800000));   // latitude 1e-7
    putBe32(geodetic, 27, static_cast<uint32_t>(1397600000));  // longitude 1e-7
    std::vector<uint8_t> version(1, 0x06);
    // Going through std::string leaves out the literal's closing NUL, so the payload ends with the
    // last character of the text.
    for (char c : std::string("GSW3.5.0_3.5.00.00-SDK-3EP2.01")) version.push_back(static_cast<uint8_t>(c));
    std::vector<uint8_t> params(65, 0);
    params[0] = 0x13;
    params[2] = 1;
    // Eight bytes of head and 12 channels of 15 bytes make 188. The size and the offsets below
    // have to change together.
    std::vector<uint8_t> tracker(188, 0);
    tracker[0] = 0x04;
    tracker[7] = 12;
    for (int c = 0; c < 12; ++c) {
        tracker[8 + 15 * c] = static_cast<uint8_t>(c + 1);
        tracker[9 + 15 * c] = static_cast<uint8_t>(30 * c);
        tracker[10 + 15 * c] = static_cast<uint8_t>(10 + 5 * c);
        // Ten bytes at the end of each channel's 15. For the last channel, c = 11, they run from
        // 178 to 187, the final byte of the payload.
        for (int k = 0; k < 10; ++k) tracker[13 + 15 * c + k] = static_cast<uint8_t>(30 + c);
    }
    return {geodetic, version, params, tracker};
}

// A message without its frame. The ubx seeds use the class, id and payload as they are, while
// ubxFrame adds sync bytes, length and checksum for the recording.
struct UbxMessage {
    uint8_t cls, id;
    std::vector<uint8_t> payload;
};

std::vector<UbxMessage> ubxMessages() {
    // Fills a payload with a fixed pattern, so running the tool again gives the same bytes: 11,
    // 48, 85 and so on, wrapping at 256.
    auto sized = [](size_t n) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
        return v;
    };
    // Eight bytes of head and six channels of 12 bytes, 80 in all. The count in byte 4 has to be
    // set by hand, because the pattern leaves 159 there, more than the payload has room for.
    std::vector<uint8_t> svinfo = sized(8 + 12 * 6);
    svinfo[4] = 6;  // channels
    std::vector<uint8_t> version = sized(40 + 30 * 2);
    // Copies the 12 characters without a NUL, and the 8 below likewise, so pattern bytes follow
    // each text directly: byte 12 is 0xC7. A reader cannot count on a terminator there.
    std::memcpy(version.data(), "7.03 (45969)", 12);
    std::memcpy(version.data() + 30, "00040007", 8);
    return {{0x01, 0x02, sized(28)}, {0x01, 0x03, sized(16)}, {0x01, 0x04, sized(18)}, {0x01, 0x12, sized(36)},
            {0x01, 0x21, sized(20)}, {0x01, 0x30, svinfo},    {0x06, 0x11, sized(2)},  {0x0A, 0x04, version}};
}

std::vector<uint8_t> sirfFrame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f = {0xA0, 0xA2, 0, 0};
    // Fills the two zero bytes left after the start bytes, high byte first. The length counts the
    // payload alone, without start bytes, checksum or end bytes.
    putBe16(f, 2, static_cast<uint32_t>(payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t sum[2];
    // The sum is taken over the payload only, unlike the UBX one, which also covers the bytes in
    // front of it.
    gpsSirfChecksum(static_cast<int>(payload.size()), payload.data(), sum);
    f.insert(f.end(), {sum[0], sum[1], 0xB0, 0xB3});
    return f;
}

std::vector<uint8_t> ubxFrame(const UbxMessage& m) {
    // The length is stored low byte first, the opposite of the SiRF frame.
    std::vector<uint8_t> f = {0xB5, 0x62, m.cls, m.id, static_cast<uint8_t>(m.payload.size()),
                              static_cast<uint8_t>(m.payload.size() >> 8)};
    f.insert(f.end(), m.payload.begin(), m.payload.end());
    uint8_t sum[2];
    // Covers class, id, length and payload but not the two sync bytes, and has to be taken before
    // the sum itself is appended. For a 2-byte payload the frame is 8 bytes at this point and the
    // sum covers 6.
    gpsUbxChecksum(static_cast<int>(f.size() - 2), f.data() + 2, sum);
    f.insert(f.end(), {sum[0], sum[1]});
    return f;
}

// ---- Storage and pictures ------------------------------------------------------------

StringArcLanguage language(const std::string& tag, int texts) {
    StringArcLanguage l;
    // Each text names its own place: the second text of group 3 in "ja" is "ja-3.1", so a text
    // read from the wrong slot can be recognised.
    for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g)
        for (int i = 0; i < texts; ++i) l.groups[g].push_back(tag + "-" + std::to_string(g) + "." + std::to_string(i));
    l.groups[STORE_ARC_MESSAGE_GROUP].push_back("日本語のテキスト");
    // Cleared after the loop has filled it, so that the archive holds a group without texts.
    l.groups[4].clear();
    // One id for each numbered text, counting from 100: three texts give 100 to 102. The Japanese
    // message added above gets no id of its own.
    for (int i = 0; i < texts; ++i) l.ids.push_back(static_cast<uint16_t>(100 + i));
    return l;
}

std::vector<BitmapArcSet> pictureSets() {
    // Four bytes for each pixel in a pattern computed from the index alone, so the pictures come
    // out the same on each run. A width or height of 0 would give an empty buffer.
    auto rgba = [](int w, int h) {
        std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 53) ^ (i >> 3));
        return p;
    };
    BitmapArcSet icons{"icons", {}};
    // One picture for each type value in the range, which needs the values to follow one another
    // without gaps. The size grows with the type, so no two pictures here share their dimensions.
    for (int32_t type = UI_IMAGE_RGB565; type <= UI_IMAGE_RGB565_MASKED; ++type)
        icons.images.push_back(toolMakeImage(type, 5 + type, 3 + type, rgba(5 + type, 3 + type)));
    // Extreme shapes, one very wide and one a single pixel across; the set after it holds a
    // picture of 0 by 0 with no pixels.
    BitmapArcSet wide{"wide", {toolMakeImage(UI_IMAGE_RGB565_MASKED, 70, 2, rgba(70, 2)),
                               toolMakeImage(UI_IMAGE_BGRA32, 1, 50, rgba(1, 50))}};
    BitmapArcSet empty{"empty", {toolMakeImage(UI_IMAGE_ARGB4444, 0, 0, {})}};
    return {icons, wide, empty};
}

std::vector<uint8_t> recordStore(const FuzzBlockLayout& b, uint32_t damaged) {
    RecordStoreBlock block;
    block.offset = b.offset;
    block.size = b.size;
    block.tag = b.tag;
    block.version1 = b.version1;
    block.version2 = b.version2;
    // The layout's size includes the block's fixed part, so the body gets only what is left, and
    // nothing when the size is just the minimum.
    for (int32_t i = 0; i < b.size - STORE_BLOCK_MIN_SIZE; ++i) block.body.push_back(static_cast<uint8_t>(i * 13));
    // 0 leaves the records whole; the seeds named "primary-damaged" pass 1.
    block.damagedRecords = damaged;
    return toolBuildRecordStoreFile({block});
}

// ---- Maps -----------------------------------------------------------------------------

std::vector<uint8_t> archive(CMapArchiveWriter w) {
    // The writer comes by value, so building works on a copy and the caller can go on changing its
    // own.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!w.Build(&bytes, &error)) fuzzFail(__FILE__, __LINE__, error.c_str());
    return bytes;
}

// The search sections in their 0x1500 forms, beside the base map's 0x1700 ones.
std::vector<uint8_t> oldSearchSection(uint32_t section) {
    const FuzzMapBase& base = fuzzMapBase();
    // A copy, so that the versions changed on the next line do not touch the shared base map. The
    // roads still come from the base, which keeps the old tables matched to the same map.
    MapSearchDescription s = base.search;
    s.addressVersion = s.poiVersion = s.nameIndexVersion = MAP_VERSION_1500;
    std::vector<uint8_t> sections[8];
    MapBuiltSearch built;
    std::string error;
    if (!mapBuildSearchSections(base.map, base.roads, s, sections, &built, &error))
        fuzzFail(__FILE__, __LINE__, error.c_str());
    // All eight search sections are built and one is handed out. They are numbered 15 to 22, so 19
    // is taken from index 4; a number outside that range would miss the array.
    return sections[section - 15];
}

// A map target's seeds: its selector byte and the base map's section.
std::vector<FuzzSeed> sectionSeeds(const std::vector<uint32_t>& sections, bool withOld = false) {
    std::vector<FuzzSeed> out;
    // The selector byte is the position in the list, not the section number: in {15, 16, 17, 21}
    // section 21 gets 3. Reordering a list therefore changes which selector goes with which
    // section.
    for (size_t i = 0; i < sections.size(); ++i) {
        const uint32_t s = sections[i];
        out.push_back({"section-" + std::to_string(s), fuzzWithChoice(static_cast<uint8_t>(i), fuzzMapBase().sections[s])});
        // Only these three sections get a second seed in the old form, one for each of the
        // versions that oldSearchSection sets. It carries the same selector as the new form.
        if (withOld && (s == 15 || s == 19 || s == 20))
            out.push_back({"section-" + std::to_string(s) + "-1500", fuzzWithChoice(static_cast<uint8_t>(i), oldSearchSection(s))});
    }
    return out;
}

// ---- The targets ----------------------------------------------------------------------

std::map<std::string, std::function<std::vector<FuzzSeed>()>> seedMakers() {
    // Maps a target's name, which is also its folder, to the function that makes its seeds.
    // Nothing is built until main calls the function, so a run for one target does not pay for the
    // others.
    std::map<std::string, std::function<std::vector<FuzzSeed>()>> m;
    m["nmea"] = [] {
        std::vector<FuzzSeed> out;
        int i = 0;
        for (const std::string& s : sentences()) out.push_back({"sentence-" + std::to_string(i++), fuzzBytes(s)});
        return out;
    };
    m["sirf"] = [] {
        std::vector<FuzzSeed> out;
        for (const auto& p : sirfPayloads()) out.push_back({"message-" + std::to_string(p[0]), p});
        return out;
    };
    m["ubx"] = [] {
        std::vector<FuzzSeed> out;
        for (const UbxMessage& u : ubxMessages()) {
            // Class and id come first and the payload follows directly, with no length or
            // checksum. The seed's name shows both in decimal, so 0x0A 0x04 becomes
            // "message-10-4".
            std::vector<uint8_t> bytes{u.cls, u.id};
            bytes.insert(bytes.end(), u.payload.begin(), u.payload.end());
            out.push_back({"message-" + std::to_string(u.cls) + "-" + std::to_string(u.id), bytes});
        }
        return out;
    };
    // Joins the messages of each protocol into one stream, framed this time, so that the target
    // meets several messages in a row. The text stream starts with a comment line before its first
    // sentence.
    m["gps_capture"] = [] {
        std::vector<uint8_t> sirf, ubx;
        std::string text = "# a recording\r\n";
        for (const std::string& s : sentences()) text += s;
        for (const auto& p : sirfPayloads()) {
            const std::vector<uint8_t> f = sirfFrame(p);
            sirf.insert(sirf.end(), f.begin(), f.end());
        }
        for (const UbxMessage& u : ubxMessages()) {
            const std::vector<uint8_t> f = ubxFrame(u);
            ubx.insert(ubx.end(), f.begin(), f.end());
        }
        // The choice byte holds the protocol number. The UBX seed also sets 0x08, so it starts
        // from a different option than the other two.
        return std::vector<FuzzSeed>{{"sirf", fuzzWithChoice(GPS_PROTO_SIRF, sirf)},
                                     {"nmea", fuzzWithChoice(GPS_PROTO_NMEA, fuzzBytes(text))},
                                     {"ubx", fuzzWithChoice(GPS_PROTO_UBX | 0x08, ubx)}};
    };
    m["string_archive"] = [] {
        // Three texts against two, so the languages differ in the size of their groups.
        const std::vector<StringArcLanguage> languages = {language("ja", 3), language("en", 2)};
        return std::vector<FuzzSeed>{{"cycling", fuzzWithChoice(2, toolBuildStringArchive(languages, STORE_ARC_CYCLING))},
                                     {"golf", fuzzWithChoice(1, toolBuildStringArchive(languages, STORE_ARC_GOLF))}};
    };
    m["image_archive"] = [] {
        // Both seeds hold the same archive and differ only in the choice byte.
        return std::vector<FuzzSeed>{{"sets", fuzzWithChoice(0, toolBuildBitmapArchive(pictureSets()))},
                                     {"sets-rotated", fuzzWithChoice(1, toolBuildBitmapArchive(pictureSets()))}};
    };
    m["keyvalue"] = [] {
        // The first text has a key without a value, an empty line and a last line without a line
        // end. The second needs its length spelled out, since a NUL lies inside it: 9 + 1 + 10 + 5
        // characters and the literal's own closing NUL make 26, so the seed also ends in a NUL.
        return std::vector<FuzzSeed>{
            {"settings", fuzzBytes("# settings\r\nLanguage 1\r\nMapPath \\sd card\\map;/sd card/alt\r\n"
                                   "Volume\t3 4 5\r\nEmpty\r\n\r\nLast 7")},
            {"nul", fuzzBytes(std::string("Key value\0Other 1 2\n#x y\n", 26))}};
    };
    m["record_store"] = [] {
        std::vector<FuzzSeed> out;
        // The choice byte is the index into kFuzzBlocks, the table the target picks its layout
        // from, so each store holds the very block that will be looked for.
        for (int i = 0; i < kFuzzBlockCount; ++i) {
            const uint8_t choice = static_cast<uint8_t>(i);
            out.push_back({"block-" + std::to_string(i), fuzzWithChoice(choice, recordStore(kFuzzBlocks[i], 0))});
            out.push_back({"block-" + std::to_string(i) + "-primary-damaged",
                           fuzzWithChoice(choice, recordStore(kFuzzBlocks[i], 1))});
        }
        // Just the choice byte: the store's file is then empty and its records read as zeros.
        out.push_back({"empty", {0}});
        return out;
    };
    m["match_params"] = [] {
        const char* lines[][2] = {
            {"[DEBUG_GPS_FILE]", "\\sd card\\gps.log"}, {"[PDB_LEVEL]", "1"}, {"[GET_RANGE]", "80"},
            {"[N_HIS_MAX]", "3"}, {"[PASS_LENGTH]", "12"}, {"[MAX_LENGTH]", "900"}, {"[DEBUG_WAYS_NUM]", "128"},
            {"[IDEN_ANGLE_TH]", "50"}, {"[IDEN_DIST_TH]", "35"}, {"[DIST_RATIO]", "0.5"}, {"[ANGLE_RATIO]", "1"},
            {"[OLD_RATIO_HEAD]", "0.125"}, {"[NEW_RATIO_HEAD]", "0.875"}, {"[MAX_RANGE]", "1500"},
            {"[MAX_CHECK_TIME]", "300"}, {"[ABSOLUTE_MAX_AVG]", "45"}, {"[ABSOLUTE_MIN_AVG]", "25"},
            {"[SHIFT_MAX_LENGTH]", "700"}, {"[SHIFT_MAX_TIME]", "500"}, {"[SIMILAR_ANGLE]", "30"},
            {"[BIG_RELATIVE]", "40"}, {"[MID_RELATIVE]", "30"}, {"[SMALL_RELATIVE]", "10"},
            {"[MAX_SHIFT_SAVE]", "6"}, {"[STOP_JUDGE]", "3"}, {"[STOP_LENGTH]", "7"}};
        // The same settings in two spellings: a space and LF in one, a tab and CRLF in the other.
        // The target takes its whole input as the file, so no choice byte goes in front.
        std::string spaced, tabbed;
        for (const auto& l : lines) {
            spaced += std::string(l[0]) + " " + l[1] + "\n";
            tabbed += std::string(l[0]) + "\t" + l[1] + "\r\n";
        }
        return std::vector<FuzzSeed>{{"lines", fuzzBytes(spaced)}, {"crlf", fuzzBytes(tabbed)}};
    };
    m["map_archive"] = [] {
        CMapArchiveWriter table = fuzzMapWriter();
        table.SetStorage(CMapArchiveWriter::MAP_STORE_BLOCK_TABLE);
        // Copied after the storage mode is set, so this writer keeps the block table and differs
        // from the first only in its compression and block size.
        CMapArchiveWriter stored = table;
        stored.SetCompressionLevel(CMapArchiveWriter::MAP_NO_COMPRESSION);
        stored.SetBlockShift(MAP_MIN_BLOCK_SHIFT);
        CMapArchiveWriter bigBlocks = fuzzMapWriter();
        // A shift of 13 means blocks of 8192 bytes, against 1024 in the other plain archive.
        bigBlocks.SetBlockShift(13);
        return std::vector<FuzzSeed>{{"zlib-blocks", archive(table)},
                                     {"stored-blocks", archive(stored)},
                                     {"plain", archive(fuzzMapWriter())},
                                     {"plain-8k", archive(bigBlocks)}};
    };
    // Together these five lists take in sections 0 to 22, each of them once. The last three also
    // ask for the old forms, which exist here for sections 15, 19 and 20.
    m["map_tiles"] = [] { return sectionSeeds({0, 11, 12, 13, 14}); };
    m["map_roads"] = [] { return sectionSeeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); };
    m["map_places"] = [] { return sectionSeeds({15, 16, 17, 21}, true); };
    m["map_name_index"] = [] { return sectionSeeds({19, 22}, true); };
    m["map_poi"] = [] { return sectionSeeds({18, 20}, true); };
    const auto logs = [] {
        std::vector<FuzzSeed> out;
        for (int32_t activity = 0; activity < 3; ++activity) {
            // The logs carry no version of their own here: the name counts up from the oldest one,
            // so it is right only while fuzzTrackLogSeeds returns one log per version, oldest
            // first.
            int version = BLG_OLDEST_VERSION;
            for (const auto& log : fuzzTrackLogSeeds(activity))
                out.push_back({"activity-" + std::to_string(activity) + "-v" + std::to_string(version++), log});
        }
        return out;
    };
    // Both targets start from the same logs, so the one function is stored under two names.
    m["track_log"] = logs;
    m["gpx_export"] = logs;
    m["course_club"] = [] {
        return std::vector<FuzzSeed>{{"file", fuzzWithChoice(0, fuzzClubFile())},
                                     {"records", fuzzWithChoice(1, fuzzClubRecords())}};
    };
    m["course_index"] = [] {
        // Inside the first club's area, in prefecture 13, kana row of its reading.
        const std::vector<uint8_t> choices = {0, 100, 0, 100, 0, 13, 0xCC};
        // Puts the seven choice bytes in front of the payload and replaces the first of them: 0
        // goes with the whole file, 1 with the bare records.
        auto seed = [&](uint8_t sealed, const std::vector<uint8_t>& payload) {
            std::vector<uint8_t> out = choices;
            out[0] = sealed;
            out.insert(out.end(), payload.begin(), payload.end());
            return out;
        };
        return std::vector<FuzzSeed>{{"file", seed(0, fuzzIndexFile())}, {"records", seed(1, fuzzIndexRecords())}};
    };
    m["score_card"] = [] {
        const std::vector<uint8_t> card = toolScoreCardBytes(toolSampleRound());
        // The card is the same in both. With choice 1 the target recomputes the header and body
        // CRCs, so a changed field still gets past them to the range checks.
        return std::vector<FuzzSeed>{{"card", fuzzWithChoice(0, card)}, {"card-mended", fuzzWithChoice(1, card)}};
    };
    m["hole_image"] = [] {
        HoleImageWriter small(60, 80, 40, 160, 40);
        small.Polygon({{5, 5}, {50, 10}, {30, 70}}, 200, 200, 90);
        small.Fill(30, 90, 220);
        small.MoveTo(10, 40);
        small.Curve3(20, 60, 40, 40);
        small.Curve4(45, 30, 35, 20, 10, 40);
        small.Ellipse(30, 60, 8, 5, true);
        // Finish comes after all the drawing and its bytes serve three seeds, which differ in the
        // bytes put in front of the picture.
        const std::vector<uint8_t> bytes = small.Finish();
        // The choice byte 4 and twelve further bytes that go ahead of the picture, where the other
        // seeds have a single byte.
        std::vector<uint8_t> corners = {4, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0x60, 0};
        corners.insert(corners.end(), bytes.begin(), bytes.end());
        return std::vector<FuzzSeed>{{"demo", fuzzWithChoice(0, holeImageDemo())},
                                     {"small-bottom-up", fuzzWithChoice(1, bytes)},
                                     {"small-zoomed", fuzzWithChoice(2, bytes)},
                                     {"small-corners", corners}};
    };
    m["cyc_records"] = [] {
        ToolPosMemoBlock memos;
        memos.memos = {{139824320, 35668530, 1, u"自宅"}, {135760000, 35000000, 2, u"Kyoto station"}};
        memos.destinationSet = true;
        memos.destination = {139700000, 35600000, 3, u"Goal"};
        ToolBikeCfg config;
        config.memos = memos;
        const std::vector<uint8_t> lastInfo = toolBuildLastInfo({});
        // Cuts the finished block down to its body by dropping the header and the last two bytes.
        // The "last-info" seed carries this body, while "file-last-info" carries the block whole.
        const std::vector<uint8_t> lastBody(lastInfo.begin() + STORE_BLOCK_HEADER_SIZE, lastInfo.end() - 2);
        // The low bits name the kind: 0 settings, 1 memos, 2 last info. The seed for a damaged
        // primary adds 0x40, and those that carry a finished file instead of a body add 0x80.
        return std::vector<FuzzSeed>{{"settings", fuzzWithChoice(0, toolBuildSettingsBody({}))},
                                     {"memos", fuzzWithChoice(1, toolBuildPosMemoBody(memos))},
                                     {"memos-primary-damaged", fuzzWithChoice(0x41, toolBuildPosMemoBody(memos))},
                                     {"last-info", fuzzWithChoice(2, lastBody)},
                                     {"file-settings", fuzzWithChoice(0x80, toolBuildBikeCfg(config))},
                                     {"file-memos", fuzzWithChoice(0x81, toolBuildBikeCfg(config))},
                                     {"file-last-info", fuzzWithChoice(0x82, lastInfo)}};
    };
    m["golf_records"] = [] {
        ToolGolfFavourites favourites;
        // The leading number is the count of ids that follow, so the two have to be changed
        // together.
        favourites.favourites = {3, {101, 202, 303}};
        favourites.recent = {1, {7}};
        const RecordStoreBlock settings = toolGolfSettingsBlock({});
        const RecordStoreBlock list = toolGolfFavouritesBlock(favourites);
        // Uses the same scheme as the cyc_records seeds: the kind in the low bits, 0x40 for a
        // damaged primary and 0x80 for a whole store file, here built around the same block.
        return std::vector<FuzzSeed>{{"settings", fuzzWithChoice(0, settings.body)},
                                     {"favourites", fuzzWithChoice(1, list.body)},
                                     {"settings-primary-damaged", fuzzWithChoice(0x40, settings.body)},
                                     {"file-settings", fuzzWithChoice(0x80, toolBuildRecordStoreFile({settings}))},
                                     {"file-favourites", fuzzWithChoice(0x81, toolBuildRecordStoreFile({list}))}};
    };
    m["osm"] = [] {
        std::ifstream in(TQ_OSM_SEED, std::ios::binary);
        const std::vector<uint8_t> pbf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that cannot be opened reads as no bytes, so this one test covers a missing
        // extract as well as an empty one. TQ_OSM_SEED has to be a string literal, as it is joined
        // to the message.
        if (pbf.empty()) fuzzFail(__FILE__, __LINE__, "cannot read " TQ_OSM_SEED);
        // A few streets, a named shop and a station with its reading.
        const std::string xml =
            "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
            " <node id='1' lat='34.9900' lon='135.7550'/>\n <node id='2' lat='34.9910' lon='135.7560'/>\n"
            " <node id='3' lat='34.9920' lon='135.7550'/>\n <node id='4' lat='34.9910' lon='135.7540'/>\n"
            " <node id='5' lat='34.9912' lon='135.7551'><tag k='shop' v='bakery'/><tag k='name' v='パン屋'/>"
            "<tag k='phone' v='+81 75 123 4567'/></node>\n"
            " <node id='6' lat='34.9905' lon='135.7545'><tag k='railway' v='station'/><tag k='name' v='京都'/>"
            "<tag k='name:ja-Hira' v='きょうと'/></node>\n"
            " <way id='10'><nd ref='1'/><nd ref='2'/><nd ref='3'/><tag k='highway' v='primary'/>"
            "<tag k='name' v='烏丸通'/><tag k='ref' v='24'/></way>\n"
            " <way id='11'><nd ref='2'/><nd ref='4'/><tag k='highway' v='residential'/><tag k='oneway' v='yes'/></way>\n"
            " <way id='12'><nd ref='1'/><nd ref='4'/><nd ref='3'/><nd ref='1'/><tag k='building' v='yes'/></way>\n"
            "</osm>\n";
        // Bit 0 of the choice byte tells the target the form, 1 for PBF and 0 for XML. In the XML,
        // way 12 starts and ends at node 1, which gives a closed outline beside the open streets.
        return std::vector<FuzzSeed>{{"kyoto-pbf", fuzzWithChoice(1, pbf)}, {"streets-xml", fuzzWithChoice(0, fuzzBytes(xml))}};
    };
    m["course_description"] = [] {
        // What the tool writes, and what a person writes: comments, CRLF,
        // pictures inline, a club with nothing but its id.
        std::vector<FuzzSeed> out = {
            {"three-clubs", fuzzBytes(fuzzCourseDescription())},
            {"by-hand", fuzzBytes("# by hand\r\nindex-header 2406150000\r\nclub 12345\r\n  header 2406150042\r\n"
                                  "  name \xE8\xA1\xA8\xE3\x82\xBD\r\n  pref 38 \xE6\x9D\xB1\xE4\xBA\xAC\r\n"
                                  "  base 35.5 139.5\r\n  area 35.6 139.6 35.5 139.5\r\n  actions\r\n"
                                  "  action 35.5001 139.5002 1 2 3 4 5\r\n  course 10 0 East\r\n    name-e East\r\n"
                                  "    hole 4\r\n      hdcp 3\r\n      info dogleg\r\n"
                                  "      frame 35.50 139.50 35.50 139.51 35.51 139.51 35.51 139.50\r\n"
                                  "      point 102 35.501 139.501\r\n      entrance 35.5002 139.5003 30\r\n"
                                  "      image-hex 7 00010203 ff\r\n    hole 3\r\nclub 8\r\n")}};
        CourseDescSet mapped;
        std::string error;
        // Runs the golf converter so that the third seed is a description made from map data, not
        // from the sample clubs or by hand. A refusal ends the run instead of leaving the seed
        // out.
        if (!osmGolfConvert(TQ_OSM_GOLF_SEED, OsmGolfOptions{}, &mapped, &error)) fuzzFail(__FILE__, __LINE__, error.c_str());
        out.push_back({"mapped", fuzzBytes(courseFormatDescription(mapped))});
        return out;
    };
    m["osm_golf"] = [] {
        std::ifstream in(TQ_OSM_GOLF_SEED, std::ios::binary);
        const std::vector<uint8_t> pbf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (pbf.empty()) fuzzFail(__FILE__, __LINE__, "cannot read " TQ_OSM_GOLF_SEED);
        // The bare extract, without a choice byte, because the target hands its whole input to the
        // converter.
        return std::vector<FuzzSeed>{{"allenmore-pbf", pbf}};
    };
    m["score_export"] = [] {
        // Two rounds as the golf program exports them, one with shots.
        ScoreExportHeader header{};
        header.clubId = 7;
        header.courseId1 = 100;
        header.courseId2 = 101;
        header.year = 26;
        header.month = 3;
        header.day = 9;
        // Par runs 3, 4, 5 and strokes 4 to 7 in turn, so neighbouring holes differ: index 3 has
        // par 3 and 7 strokes.
        for (int k = 0; k < 18; ++k) {
            header.par[k] = static_cast<uint8_t>(3 + k % 3);
            header.strokes[k] = static_cast<uint8_t>(4 + k % 4);
        }
        // Five bytes, so the closing NUL is copied along with the name.
        std::memcpy(header.clubName, "Fuzz", 5);
        ScoreExportShot shot{};
        // Positions are stored enciphered in a shot, so they are written through the cipher and
        // not assigned.
        crsEncipherShotPos(35.5, 139.5, shot.latitude, shot.longitude);
        shot.clubId = 7;
        shot.courseId = 100;
        // Sets all three numbers to 1 in one go: the first shot on the first hole.
        shot.holeInCourse = shot.hole = shot.shot = 1;
        shot.value = 1;
        std::vector<FuzzSeed> out;
        CCourseDataFile file;
        // The shot is passed both times, but with a count of 0 the first round is written without
        // it.
        for (int shots : {0, 1}) {
            const std::string folder = "score-" + std::to_string(shots);
            const std::string root = "\\" + folder + "\\";
            // Written first so that the log folder exists when WriteScoreFile is given its parent
            // folder.
            fuzzWriteFile(folder + "/log/.keep", "", 0);
            if (file.WriteScoreFile(root.c_str(), header, &shot, shots) != 1)
                fuzzFail(__FILE__, __LINE__, "the score export cannot be written");
            // The writer picks the file's name itself, so the folder is searched for it. The .keep
            // file is passed over, since a name with only a leading dot has no extension.
            for (const auto& e : std::filesystem::directory_iterator(fuzzDeviceRoot() + "/" + folder + "/log"))
                if (e.path().extension() == ".sc4")
                    out.push_back({"round-" + std::to_string(shots) + "-shots",
                                   fuzzReadFile(folder + "/log/" + e.path().filename().string())});
        }
        return out;
    };
    m["input_script"] = [] {
        // Every command, as the tests and a person write them.
        return std::vector<FuzzSeed>{
            {"every-command", fuzzBytes("# a walk through the menus\nwait 1500\nkey L press 50\nkey R down\nwait 2000\n"
                                        "key R up\ntap 120 240\npen down 10 20\npen move 12 24\npen up 12 24\n"
                                        "drag 10 300 200 300 12\nshot /dev/null\npaint\nuntil /dev/null 500\nclose\n")},
            {"short", fuzzBytes("wait 3000\nshot map.png\nkey R press 1600\n")}};
    };
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder> [target...]\n");
        return 2;
    }
    // The result is not needed here; the call comes before any maker runs, as the score export
    // seeds are written and read back below this folder.
    fuzzDeviceRoot();
    const auto makers = seedMakers();
    // Empty when only the corpus folder is given, and then the names of all makers are taken
    // instead.
    std::vector<std::string> wanted(argv + 2, argv + argc);
    if (wanted.empty())
        for (const auto& [name, make] : makers) wanted.push_back(name);
    for (const std::string& name : wanted) {
        const auto it = makers.find(name);
        // An unknown name ends the run with 1, while the seeds of targets named before it are
        // already written and stay.
        if (it == makers.end()) {
            std::fprintf(stderr, "fuzz_seeds: no seeds for target %s\n", name.c_str());
            return 1;
        }
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name;
        // Also creates a missing corpus folder above it, and does nothing when the folder is
        // already there.
        std::filesystem::create_directories(folder);
        for (const FuzzSeed& seed : it->second()) {
            // Truncating replaces a seed from an earlier run, and the "seed-" prefix gives the
            // written files names of their own among the fuzzer's.
            std::ofstream out(folder / ("seed-" + seed.name), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
            // Catches a failed open too, since writing to a stream that did not open leaves it in
            // the failed state.
            if (!out) {
                std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (folder / seed.name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
