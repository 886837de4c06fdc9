#pragma once
// The score-card screens on a real window manager: a club of two courses
// (ids 100 "Out" and 101 "In", club 7 "Fixture") in the course session, the
// score-card store on the save folder, the golf texts these screens show,
// and placeholder pictures of plain colours for their backgrounds and
// buttons.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/widgets/static_text.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/records/score_card_store.h"
#include "golf/app/widgets/golf_screen.h"
#include "golf/course/course_session.h"
#include "host/host_clock.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/score_card_writer.h"
#include "tools/tool_file.h"

// The tests' texts are ASCII: '?' stands for anything else.
inline std::string asciiText(const char16_t* text, int32_t length) {
    std::string out;
    for (int32_t i = 0; i < length && text; ++i) out += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return out;
}
inline std::string asciiText(const CStaticText* box) { return asciiText(box->GetText(), box->GetLength()); }

namespace cardpic {
constexpr Rgb565 kListScreen = 0x0841, kCardScreen = 0x1082, kTable = 0x2945, kExportScreen = 0x3186,
                 kNoDots = 0x4A49, kDot = 0xFFE0, kPageUp = 0x07FF, kPageDown = 0xF81F, kPrevious = 0x5AEB,
                 kNext = 0x632C, kOk = 0x07E0, kRetry = 0xF800;
constexpr int kButtonW = 130, kButtonH = 40;
}  // namespace cardpic

// The setting every score-card test shares, over either picture set.
template <class Base>
class GolfCardsFixture : public Base {
protected:
    using Base::pump;
    using Base::root;
    using Base::tap;

    int displayHeight() const override { return 400; }

    void SetUp() override {
        Base::SetUp();
        StringArcLanguage language;
        language.groups[0].resize(120);
        language.groups[0][89] = "Score card";
        language.groups[0][108] = "Rounds";
        language.groups[0][113] = "Data";
        language.groups[0][114] = "Clear all";
        language.groups[0][115] = "Export";
        language.groups[2].resize(50);
        language.groups[2][18] = "Stored data";
        language.groups[2][40] = "Writing";
        language.groups[2][41] = "Written";
        language.groups[3].resize(30);
        language.groups[3][10] = "Cleared";
        language.groups[3][17] = "Clear everything?";
        language.groups[3][20] = "More putts than strokes";
        this->useGolfStrings(language);
        writeClub(root, fixtureClub(7, 2));
        session = std::make_unique<CCourseSession>(kCourseRoot);
        theCourseSession = session.get();
        store = std::make_unique<CScoreCardStore>();
        theScoreCardStore = store.get();
        std::filesystem::create_directories(saveFolder());
    }

    void TearDown() override {
        Base::TearDown();
        theCourseSession = nullptr;
        theScoreCardStore = nullptr;
        hostClockReset();
    }

    std::string saveFolder() const { return root.hostPath("Storage Card/orvgolf/save"); }
    std::string exportFolder() const { return root.hostPath("Storage Card/log"); }

    void writeCard(const std::string& name, const RoundRecord& record, const ScoreCardDamage& damage = {}) {
        ASSERT_TRUE(toolWriteScoreCard(saveFolder() + "/" + name, record, damage));
    }

    // A round at club 7 on 2024-06-15 10:20 over `blocks` nines, alternating
    // the two courses, every hole played: par 4, strokes 5 + block, putts 2,
    // and on hole 1 of each block `shots` recorded shots.
    static RoundRecord round(int blocks, int shots = 0) {
        RoundRecord r;
        sccClearRecord(&r);
        r.year = 24, r.month = 6, r.day = 15, r.hour = 10, r.minute = 20;
        r.gcid = 7;
        r.blockIndex = static_cast<uint8_t>(blocks - 1);
        for (int b = 0; b < blocks; ++b) {
            RoundCourseBlock& block = r.blocks[b];
            block.cid = static_cast<uint16_t>(100 + b % 2);
            block.courseIndex = static_cast<uint8_t>(b % 2);
            block.lastHole = 9;
            for (int h = 0; h < SCC_HOLES; ++h) {
                block.par[h] = 4;
                block.strokes[h] = static_cast<uint8_t>(5 + b);
                block.putts[h] = 2;
            }
            for (int s = 0; s < shots; ++s) block.shots[0][s] = {35.5 + 0.001 * s, 139.5 + 0.002 * b, {0, 0}};
        }
        return r;
    }

    // Opens a screen as the menu does: shown, on the golf stack, painted.
    template <class Screen>
    Screen* open(Screen* screen) {
        screen->Show();
        pump();
        return screen;
    }

    // The export screen's ticks, as its tick thread posts them.
    void saveTicks(CWidget* screen, int n) {
        for (int i = 0; i < n; ++i) {
            uiPostEvent(UiEvent{GOLF_MSG_SAVE_TICK, screen->GetHandle(), 0, 0, 0, 0, 0});
            pump();
        }
    }

    // A tap in the window of a golf screen (below the status strip).
    void tapScreen(int x, int y) { tap(x, y + GOLF_STATUS_HEIGHT); }
    void tapTitle(int32_t which) { tapScreen(which == GOLF_TITLE_RIGHT ? 200 : 40 + 80 * which, 400 - 32 - 30); }

    std::unique_ptr<CCourseSession> session;
    std::unique_ptr<CScoreCardStore> store;
};

class GolfCardsTest : public GolfCardsFixture<GolfWidgetTest> {
protected:
    std::vector<BitmapArcSet> golfSets() const override {
        using namespace cardpic;
        std::vector<BitmapArcSet> sets = GolfCardsFixture<GolfWidgetTest>::golfSets();
        std::vector<BitmapArcImage>& menu565 = sets[0].images;
        const int screenH = 400 - GOLF_STATUS_HEIGHT;
        menu565[4] = solidPicture(240, screenH, kExportScreen);
        menu565[6] = solidPicture(240, 42, kNoDots);
        menu565[15] = solidPicture(240, screenH, kListScreen);
        menu565[21] = solidPicture(240, screenH, kCardScreen);
        menu565[22] = solidPicture(240, 199, kTable);
        const std::pair<int, Rgb565> titles[] = {{70, kPageUp}, {71, kPageUp},     {52, kPageDown}, {53, kPageDown},
                                                 {58, kPrevious}, {59, kPrevious}, {68, kNext},     {69, kNext}};
        for (const auto& [index, colour] : titles) menu565[index] = solidPicture(80, 60, colour);
        const std::pair<int, Rgb565> buttons[] = {{73, kOk}, {74, kOk}, {75, kRetry}, {76, kRetry}, {85, kOk}};
        for (const auto& [index, colour] : buttons) menu565[index] = solidPicture(kButtonW, kButtonH, colour);
        sets[1].images[95] = solidPicture(12, 12, kDot);
        return sets;
    }
};

// The device's own pictures, for golden images.
using GolfCardsDeviceTest = GolfCardsFixture<GolfDeviceTest>;
