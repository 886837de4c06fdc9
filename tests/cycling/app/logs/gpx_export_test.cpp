// The GPX export: golden documents, well-formed XML, and the points as a
// separate GPX reader sees them. TQ_UPDATE_GOLDEN=1 rewrites the documents.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/platform/geo.h"
#include "tests/cycling/app/logs/log_test_support.h"
#include "host/host_settings.h"
#include "tools/blg_writer.h"

namespace {

std::string goldenPath(const std::string& name) { return testDataDir() + "/gpx/" + name; }

// A file that can't be opened gives an empty string rather than an error; expectGolden counts on
// this to notice a missing golden document.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// exportLaps puts a log built by the tool straight on the card, without the manager's writer, and
// lets the manager export it. expectGolden then compares the returned text with a stored document.
class GpxExportTest : public LogTestBase {
protected:
    void SetUp() override {
        LogTestBase::SetUp();
        hostSetSetting("GPX_CREATOR_URL", "https://example.org/trevano");
    }
    void TearDown() override {
        hostSetSetting("GPX_CREATOR_URL", nullptr);
        LogTestBase::TearDown();
    }
    // Writes the laps as the stored log of `start` and exports it.
    std::string exportLaps(const std::vector<BlgToolLap>& laps, int version, int activity, std::string* hostFile) {
        BlgToolOptions options;
        options.version = version;
        options.activity = activity;
        // The log is named after its first point, so laps[0] must hold at least one. For 1 March
        // 2024 08:30:00 the year field is 24 and the name becomes 2024/03/20240301083000, the path
        // ExportGpx must work out again from the activity and `s`.
        const BlgDateTime s = toolBlgTime(laps[0].points[0].time);
        char name[64];
        std::snprintf(name, sizeof name, "%04d/%02d/%04d%02d%02d%02d%02d%02d", s.year + 2000, s.month, s.year + 2000,
                      s.month, s.day, s.hour, s.minute, s.second);
        const char* folder = cycActivityFolderName(activity) == std::u16string(u"walk") ? "walk"
                             : activity == 1                                             ? "run"
                                                                                         : "bike";
        const std::vector<uint8_t> bytes = toolBuildBlg(laps, options);
        m_root.writeFile(std::string("sd card/log/") + folder + "/" + name + ".blg", std::string(bytes.begin(), bytes.end()));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function
        // that returns a value. After a failure the text read below is whatever the export left,
        // or empty.
        EXPECT_EQ(m_manager.ExportGpx(activity, s, u"\\sd card\\log\\track"), 0);
        *hostFile = m_root.hostPath(std::string("sd card/log/track/") + folder + "/" + name + ".gpx");
        return slurp(*hostFile);
    }
    void expectGolden(const std::string& text, const std::string& name) {
        const std::string path = goldenPath(name);
        const char* update = std::getenv("TQ_UPDATE_GOLDEN");
        // Only the exact value "1" rewrites the document. Such a run compares nothing, so it says
        // nothing about whether the new text is right.
        if (update && std::string(update) == "1") {
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        const std::string golden = slurp(path);
        // A failed ASSERT leaves this helper only; the calling test goes on with its next check.
        ASSERT_FALSE(golden.empty()) << path << " is missing: run with TQ_UPDATE_GOLDEN=1 to make it";
        EXPECT_EQ(text, golden) << name;
    }
};

// Takes the time first, while BlgToolPoint keeps it last. Positions are in units of 1e-5 degree in
// the Tokyo datum, so 13950000 is 139.5 degrees, and times are local seconds.
BlgToolPoint pt(int64_t t, int32_t lon, int32_t lat, int16_t baro, int16_t gps, uint8_t kmh) {
    return BlgToolPoint{lon, lat, baro, gps, kmh, t};
}

TEST_F(GpxExportTest, GoldenDocuments) {
    std::string file;
    {
        // Started 08:30 local on 1 March: the header's time is 23:30 UTC on
        // the last day of February; a point 200 s after 12:59:30 is 13:02:50.
        std::vector<BlgToolLap> laps(3);
        laps[0].points = {pt(logUnix(2024, 3, 1, 8, 30, 0), 13950000, 3550000, 12, 40, 18),
                          pt(logUnix(2024, 3, 1, 8, 30, 5), 13950010, 3550003, 13, 41, 19)};
        // logDecode reads the time step as one unsigned byte: 200 fits, but would become -56 if it
        // were taken as signed.
        laps[1].points = {pt(logUnix(2024, 3, 1, 12, 59, 30), 13950100, 3550050, 15, 43, 0),
                          pt(logUnix(2024, 3, 1, 13, 2, 50), 13950100, 3550051, 15, 43, 1)};
        // A lap of a single point, with both altitudes below zero.
        laps[2].points = {pt(logUnix(2024, 3, 1, 13, 10, 0), 13950200, 3550100, -3, -1, 36)};
        expectGolden(exportLaps(laps, 4, CYC_ACTIVITY_BIKE, &file), "three_laps_v4.gpx");
        const std::string text = slurp(file);
        // These searches also run when the golden documents are being rewritten, so the times are
        // still checked then. The second one is 13:02:50 local less nine hours.
        EXPECT_NE(text.find("<time>2024-02-29T23:30:00Z</time>"), std::string::npos);
        EXPECT_NE(text.find("<time>2024-03-01T04:02:50Z</time>"), std::string::npos);
        EXPECT_NE(text.find("<name>lap3</name>"), std::string::npos);
    }
    {
        // Older files carry no GPS altitude: both extension elements hold the barometric one.
        std::vector<BlgToolLap> laps(1);
        // The input's GPS altitudes, 40 and 44, differ from the barometric 12 and 14, so a value
        // taken from the wrong source would show in the document. 2023 has no 29 February, so the
        // first point falls on the 28th in UTC.
        laps[0].points = {pt(logUnix(2023, 3, 1, 8, 30, 0), 13950000, 3550000, 12, 40, 10),
                          pt(logUnix(2023, 3, 1, 8, 31, 0), 13950050, 3550020, 14, 44, 12)};
        expectGolden(exportLaps(laps, 2, CYC_ACTIVITY_WALK, &file), "walk_v2.gpx");
        EXPECT_NE(slurp(file).find("<time>2023-02-28T23:30:00Z</time>"), std::string::npos);
        expectGolden(exportLaps(laps, 3, CYC_ACTIVITY_RUN, &file), "run_v3.gpx");
    }
}

TEST_F(GpxExportTest, WellFormedAndReadBackPointByPoint) {
    std::vector<BlgToolLap> laps(2);
    // The first pass of the loop adds 201 s before storing, so the first point is 00:02:21 on 1
    // January 2024 local, which is 15:02:21 on 31 December 2023 in UTC.
    int64_t t = logUnix(2023, 12, 31, 23, 59, 0);  // crosses into the new year in local time
    int32_t lon = 13945000, lat = 3560000;
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < 400; ++i) {
            // Longitude moves by -3 to 5 units and latitude by -1 to 2, so steps of both signs and
            // of zero are covered. Every fourth point also comes 201 s after the one before it
            // instead of 1 s.
            lon += (i % 9) - 3;
            lat += (i % 4) - 1;
            t += 1 + (i % 4 == 0 ? 200 : 0);
            laps[static_cast<size_t>(l)].points.push_back(pt(t, lon, lat, static_cast<int16_t>(i % 50), 7, 20));
        }
    // A comma as the decimal mark must not reach the document.
    const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::string file;
    exportLaps(laps, 4, CYC_ACTIVITY_BIKE, &file);
    // Must come before the document is read back: logGpsbabelTrack uses atof, which follows the
    // locale's decimal mark.
    if (locale) std::setlocale(LC_NUMERIC, "C");

    int status = -1;
    logRunCommand("xmllint --noout '" + file + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << "xmllint";
    std::vector<BabelPoint> read;
    std::string error;
    ASSERT_TRUE(logGpsbabelTrack(file, &read, &error)) << error;
    // Counts across laps, because the reader returns one flat list in document order.
    size_t k = 0;
    for (const BlgToolLap& lap : laps)
        for (const BlgToolPoint& p : lap.points) {
            ASSERT_LT(k, read.size());
            double wgsLon = 0, wgsLat = 0, h = 0;
            // The log holds Tokyo positions and the document WGS84 ones, so the expected value is
            // converted here. The tolerance of 1e-6 degree is a tenth of the log's own unit.
            geoTokyoToWgs84(p.longitude * 1e-5, p.latitude * 1e-5, 0, &wgsLon, &wgsLat, &h);
            EXPECT_NEAR(read[k].latitude, wgsLat, 1e-6) << k;
            EXPECT_NEAR(read[k].longitude, wgsLon, 1e-6) << k;
            // Times are compared only where gpsbabel gave one. Point times are local, so nine
            // hours come off before the change to milliseconds.
            if (!read[k].when.empty()) {
                HostSystemTime u{};
                hostUnixMsToCivil((p.time - 9 * 3600) * 1000, &u);
                char expect[64];
                std::snprintf(expect, sizeof expect, "%04d/%02d/%02d %02d:%02d:%02d", u.year, u.month, u.day, u.hour,
                              u.minute, u.second);
                EXPECT_EQ(read[k].when, expect) << k;
            }
            ++k;
        }
    // Catches extra points at the end, which the loop above would not see.
    EXPECT_EQ(read.size(), k);
}

TEST_F(GpxExportTest, AFailedWriteLeavesNoDocument) {
    std::vector<BlgToolLap> laps(1);
    for (int i = 0; i < 3000; ++i)
        laps[0].points.push_back(pt(logUnix(2023, 5, 5, 10, 0, 0) + i, 13950000 + i % 50, 3550000, 10, 10, 10));
    const std::vector<uint8_t> bytes = toolBuildBlg(laps, BlgToolOptions{});
    m_root.writeFile("sd card/log/bike/2023/05/20230505100000.blg", std::string(bytes.begin(), bytes.end()));
    const BlgDateTime start{23, 5, 5, 10, 0, 0};
    // A card with room for part of the document only.
    hostSetFreeSpaceOverride(100000);
    // The write fails partway, and the partial document must be gone afterwards.
    EXPECT_EQ(m_manager.ExportGpx(CYC_ACTIVITY_BIKE, start, u"\\sd card\\log\\track"), -1);
    EXPECT_FALSE(m_root.exists("sd card/log/track/bike/2023/05/20230505100000.gpx"));
    hostSetFreeSpaceOverride(-1);
    m_root.writeFile("sd card/log/track/bike/2023/05/.keep", "");
    hostSetFailingFolder(u"\\sd card\\log\\track");
    EXPECT_EQ(m_manager.ExportGpx(CYC_ACTIVITY_BIKE, start, u"\\sd card\\log\\track"), -1);
    EXPECT_FALSE(m_root.exists("sd card/log/track/bike/2023/05/20230505100000.gpx"));
    hostSetFailingFolder(nullptr);
    // The same log exports once the failure is lifted, so the two failed attempts did not harm it.
    EXPECT_EQ(m_manager.ExportGpx(CYC_ACTIVITY_BIKE, start, u"\\sd card\\log\\track"), 0);
    // A plain file where a folder goes.
    m_root.writeFile("sd card/log/other/bike", "x");
    EXPECT_EQ(m_manager.ExportGpx(CYC_ACTIVITY_BIKE, start, u"\\sd card\\log\\other"), -1);
    std::u16string path;
    // With 0 as the last argument the file sits directly in the given folder, without the
    // activity, year and month folders that ExportGpx uses above.
    EXPECT_EQ(cycGpxFilePath(CYC_ACTIVITY_BIKE, start, u"\\d", &path, 0), 0);
    EXPECT_EQ(path, u"\\d\\20230505100000.gpx");
    // 7 is no activity, so no path is made.
    EXPECT_EQ(cycGpxFilePath(7, start, u"\\d", &path, 0), -1);
}

}  // namespace
