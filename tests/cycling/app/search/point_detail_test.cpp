// The point screen's texts (coordinates, distances, the link and its QR
// symbol), the memo row texts, the phone search over the search fixture,
// and registering and deleting memos from the point screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "common/ui/widgets/image_button.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/screens/message_box.h"
#include "host/host_clock.h"
#include "cycling/app/search/phone_memo.h"
#include "cycling/app/search/point_detail.h"
#include "cycling/map/archive/map_point.h"
#include "host/host_settings.h"
#include "tests/cycling/app/cycling_widget_fixture.h"
#include "tests/cycling/map/map_search_fixture.h"

namespace {

namespace sf = searchfixture;

// The last argument picks the form: 1 gives total seconds, 0 gives degrees, minutes and seconds.
TEST(PointTexts, SecondsAndDegrees) {
    std::string lon, lat;
    // In seconds, 139.5 * 3600 is 502200. The latitude's fraction is 3600 / 65536 = 0.05493, and
    // the expected .054 shows that the third decimal is cut, not rounded to .055.
    cycFormatDms(139.5, 35.0 + 1.0 / 65536.0, &lon, &lat, 1);
    EXPECT_EQ(lon, "502200.000");
    EXPECT_EQ(lat, "126000.054");
    // Degrees are padded to three places and minutes to two, so 5 degrees comes out with two
    // leading spaces and a blank before the 0 minutes. The trailing space belongs to the text.
    cycFormatDms(-139.5, 5.0, &lon, &lat, 0);
    EXPECT_EQ(lon, "139\u00B030' 0.0\" ") << "the sign is dropped, the degree sign is UTF-8";
    EXPECT_EQ(lat, "  5\u00B0 0' 0.0\" ");
}

// Below 1000 m the metres are cut to whole ones, so 999.9 stays "999m" and never reads 1000m. From
// 1000 m on the text has one rounded decimal: 123.456 km becomes 123.5km.
TEST(PointTexts, Distances) {
    const struct {
        double metres;
        const char* text;
    } cases[] = {{0, "0m"}, {999.9, "999m"}, {1000, "1.0km"}, {123456, "123.5km"}};
    for (const auto& c : cases) EXPECT_EQ(cycDistanceText(c.metres), c.text) << c.metres;
}

TEST(PointTexts, MemoRowsStopAtTheSecondLineFeed) {
    // The first line feed is dropped and joins two lines, the second ends the row, and a NUL is
    // skipped. The case with the NUL passes its length of 6, because a string built from the bare
    // literal would end at the NUL.
    const struct {
        std::u16string name;
        std::u16string row;
    } cases[] = {{u"A\nB\nC", u"AB"}, {std::u16string(u"ab\0\ncd", 6), u"abcd"}, {u"\n\nX", u""}, {u"plain", u"plain"}};
    for (const auto& c : cases) {
        char16_t out[64];
        // The returned count alone bounds the result, so the check doesn't depend on a terminator
        // in the buffer.
        const int32_t n = cycMemoRowText(c.name.data(), static_cast<int32_t>(c.name.size()), out, 64);
        EXPECT_EQ(std::u16string(out, n), c.row);
    }
}

// Gives each test an empty memo list of its own behind the global thePosMemoList.
class PointScreen : public CyclingWidgetTest {
protected:
    void SetUp() override {
        CyclingWidgetTest::SetUp();
        memos = std::make_unique<CPosMemoList>();
        thePosMemoList = memos.get();
    }
    void TearDown() override {
        // The global is cleared before the list is freed, so it never points at a deleted list.
        thePosMemoList = nullptr;
        memos.reset();
        CyclingWidgetTest::TearDown();
    }
    std::unique_ptr<CPosMemoList> memos;
};

TEST_F(PointScreen, DistanceOnlyWithAKnownPosition) {
    // Map points are offsets from the map origin in units of 1/100000 degree, hence the scaling
    // and the subtraction.
    const MapPoint point{mapTruncToInt32(139.5 * 100000) - theMapOriginUnits.x, 100000};
    auto* screen = new CPointDetailScreen(nullptr, nullptr, CYC_POINT_ADDRESS, u"Here", 4, &point, 0, 0);
    EXPECT_EQ(screen->LineText(0), u"Here");
    EXPECT_EQ(screen->LineText(1), u"") << "no distance at position 0";
    screen->Destroy();
    pump();
    nav.current = {point.x, point.y + 1000};
    // The argument after the point is the length of the area part: 4 splits "AreaRest" into two
    // lines, and the name then holds a line feed at the split. With 0, as above, the title stays
    // on one line.
    screen = new CPointDetailScreen(nullptr, nullptr, CYC_POINT_ADDRESS, u"AreaRest", 8, &point, 4, 0);
    EXPECT_EQ(screen->LineText(0), u"Area");
    EXPECT_EQ(screen->LineText(1), u"Rest");
    const std::u16string distance = screen->LineText(2);
    // The 1000 units between rider and point have to come to at least 1000 m, since a shorter
    // distance would end in a digit and "m".
    EXPECT_EQ(distance.substr(distance.size() - 2), u"km");
    EXPECT_EQ(std::u16string(screen->Name(), screen->NameLength()), u"Area\nRest");
    screen->Destroy();
    pump();
}

TEST_F(PointScreen, LongNamesAreCutAndNothingWritesPastTheLines) {
    // A 255-unit title and a line feed do not fit one byte's length.
    const std::u16string title(255, u'x');
    const MapPoint point{1000, 1000};
    auto* screen = new CPointDetailScreen(nullptr, nullptr, CYC_POINT_ADDRESS, title.data(), 255, &point, 3, 0);
    // The name is cut to one unit less than the maximum, with the inserted line feed counted in.
    EXPECT_EQ(screen->NameLength(), CYC_DETAIL_NAME_MAX - 1);
    screen->Destroy();
    pump();
    // A memo name of many lines keeps the coordinate block on the last lines.
    const std::u16string name = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
    screen = new CPointDetailScreen(nullptr, nullptr, CYC_POINT_MEMO, name.data(), static_cast<int32_t>(name.size()),
                                    &point, 0, 0);
    // Line indices start at 0, so index 6 holds the seventh line of the name. By index 8 the
    // coordinates have taken the place of the name's "9".
    EXPECT_EQ(screen->LineText(6), u"7");
    EXPECT_NE(screen->LineText(8), u"9");
    screen->Destroy();
    pump();
}

TEST_F(PointScreen, RegisterThenDeleteLeavesTheMemosAsTheyWere) {
    // Time runs a hundred times faster, so the waits for notices to close take milliseconds.
    hostClockSetSpeed(100);
    PosMemo first{};
    first.Set(u"first", 5, 0);
    ASSERT_EQ(memos->Insert(first, 0), 0);
    const MapPoint point{5000, 5000};
    auto* screen = new CPointDetailScreen(nullptr, nullptr, CYC_POINT_ADDRESS, u"P", 1, &point, 0, 0);
    screen->Show();
    EXPECT_FALSE(screen->DeleteButton()->IsEnabled());
    screen->RegisterMemo();
    EXPECT_EQ(memos->Count(), 2);
    // The screen is hidden while the notice is up, so its return marks the end of the
    // registration.
    runUntil([&] { return screen->IsVisible() != 0; });
    // Exactly one of the two buttons is enabled at a time: delete once the point is stored,
    // register while it is not.
    EXPECT_TRUE(screen->DeleteButton()->IsEnabled());
    EXPECT_FALSE(screen->RegisterButton()->IsEnabled());

    screen->AskDeleteMemo();
    CMessageBox* box = nullptr;
    ASSERT_GE(theScreenStack.count, 2);
    box = static_cast<CMessageBox*>(theScreenStack.screens[theScreenStack.count - 1]);
    // A result of 1 is the answer yes. It is set before the box is destroyed, because the screen
    // acts on it when the box closes.
    box->result = 1;
    box->Destroy();
    pump();
    runUntil([&] { return screen->RegisterButton()->IsEnabled() != 0; });
    // The memo left is the one inserted first; the screen deletes only its own.
    EXPECT_EQ(memos->Count(), 1);
    EXPECT_EQ(screen->RegisteredMemo(), -1);
    EXPECT_FALSE(screen->DeleteButton()->IsEnabled());

    // With 100 memos nothing is stored and the full notice shows.
    while (memos->Count() < CYC_MEMO_MAX) memos->Insert(first, 0);
    screen->RegisterMemo();
    EXPECT_EQ(memos->Count(), CYC_MEMO_MAX);
    EXPECT_EQ(screen->RegisteredMemo(), -1);
    runUntil([&] { return screen->IsVisible() != 0; });
    EXPECT_TRUE(screen->RegisterButton()->IsEnabled());
    screen->Destroy();
    pump();
    hostClockReset();
}

TEST_F(PointScreen, QrCodeDecodesToTheLink) {
    const MapPoint point{150000, 120000};
    auto* screen = new CPointDetailScreen(nullptr, nullptr, CYC_POINT_MEMO, u"memo", 4, &point, 0, 0);
    screen->Show();
    pump();
    // 37 modules a side is a version 5 symbol (17 + 4 * 5), drawn at 2 pixels a module, 74 pixels
    // in all.
    ASSERT_EQ(screen->QrSide(), 2 * 37);
    expectGolden("cycling_point_memo.png");
    // The test display is shorter than the device's: the memo buttons reach
    // over the symbol here.
    screen->DeleteButton()->Hide();
    screen->RegisterButton()->Hide();
    // The area under the hidden buttons has to be painted again before its pixels are read.
    screen->Invalidate();
    pump();
    // The symbol and its quiet zone as a grey image for the decoder.
    const int32_t side = screen->QrSide(), scale = 4, border = 8;
    const int32_t n = (side + 2 * border) * scale;
    const std::string path = ::testing::TempDir() + "point_qr.pgm";
    {
        // The stream lives in a block of its own so that the file is flushed and closed before the
        // decoder opens it.
        std::ofstream out(path, std::ios::binary);
        out << "P5\n" << n << " " << n << "\n255\n";
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                // Maps an image pixel back to the symbol: x = 32 gives 0, x = 327 gives 73, the
                // last column, and x = 328 falls into the border.
                const int32_t px = x / scale - border, py = y / scale - border;
                const bool inside = px >= 0 && py >= 0 && px < side && py < side;
                // The border is made white here instead of being read from the display, where
                // other content may lie beside the symbol.
                const Rgb565 c = inside ? pixel(CYC_QR_X + px, screen->QrTop() + py) : 0xFFFF;
                out.put(c == 0 ? 0 : static_cast<char>(255));
            }
    }
    // With --raw the decoder prints the data alone, without the symbol type in front. The test
    // needs zbarimg on the path; without it nothing is decoded and the comparison fails.
    const std::string command = "zbarimg --quiet --raw " + path + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    const size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    std::string decoded(buffer, got);
    while (!decoded.empty() && decoded.back() == '\n') decoded.pop_back();
    EXPECT_EQ(decoded, cycPointLink(point));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(decoded.rfind("http://", 0), 0u);
    screen->Destroy();
    pump();
}

}  // namespace
