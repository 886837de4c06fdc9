#pragma once
// Golf widgets on a real window manager: the toolkit widget fixture with
// the golf image sets open as the program opens them, golf settings whose
// key click is on (counted by the fixture's click hook), and the golf
// globals put back after each test.
//
// GolfWidgetTest uses placeholder pictures of plain colours, so a pixel
// tells which picture lies there; GolfDeviceTest uses the device's own
// MENU565 and MENU4444 pictures, for golden images where layout is the point.

#include <memory>
#include <string>
#include <vector>

#include "common/ui/storage/store_strings.h"
#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/widgets/golf_screen.h"
#include "tests/common/ui/golden.h"
#include "tests/common/ui/widget_fixture.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/picture_painter.h"
#include "tools/string_arc_writer.h"

namespace golfpic {
// MENU565: title buttons 80 x 60; a disabled face; a second picture; the
// menu-list background.
constexpr Rgb565 kBack = 0x001F, kBackPressed = 0x07E0, kDarkBack = 0xF800, kOther = 0x780F,
                 kOtherPressed = 0x03EF, kDisabled = 0x8410, kSecond = 0xFFE0, kListBackground = 0x2104;
constexpr int32_t kOtherPicture = 50, kOtherPressedPicture = 51, kDisabledPicture = 60, kSecondPicture = 61;
constexpr int kButtonW = 80, kButtonH = 60, kSecondSize = 20;
// MENU4444: the row highlight, digits 142-151 (10 x 14), the blank digit 152.
constexpr Rgb565 kHighlight = 0xFD20, kBlank = 0x4208;
constexpr int32_t kDigitBase = 142;
constexpr int kDigitW = 10, kDigitH = 14;
inline Rgb565 digitColour(int d) { return static_cast<Rgb565>(0x0841 * (d + 3) + 0x1000 * (d % 3)); }
}  // namespace golfpic

class GolfWidgetTest : public WidgetTest {
protected:
    std::vector<BitmapArcSet> archiveSets() const override {
        std::vector<BitmapArcSet> sets = WidgetTest::archiveSets();
        std::vector<BitmapArcSet> golf = golfSets();
        sets.insert(sets.end(), golf.begin(), golf.end());
        return sets;
    }

    virtual std::vector<BitmapArcSet> golfSets() const {
        using namespace golfpic;
        BitmapArcSet menu565{"MENU565", std::vector<BitmapArcImage>(90, solidPicture(4, 4, 0x0000))};
        menu565.images[GOLF_PIC_BACK] = solidPicture(kButtonW, kButtonH, kBack);
        menu565.images[GOLF_PIC_BACK_PRESSED] = solidPicture(kButtonW, kButtonH, kBackPressed);
        menu565.images[GOLF_PIC_BACK_DARK] = solidPicture(kButtonW, kButtonH, kDarkBack);
        menu565.images[kOtherPicture] = solidPicture(kButtonW, kButtonH, kOther);
        menu565.images[kOtherPressedPicture] = solidPicture(kButtonW, kButtonH, kOtherPressed);
        menu565.images[kDisabledPicture] = solidPicture(kButtonW, kButtonH, kDisabled);
        menu565.images[kSecondPicture] = solidPicture(kSecondSize, kSecondSize, kSecond);
        menu565.images[17] = solidPicture(240, 120, kListBackground);
        BitmapArcSet menu4444{"MENU4444", std::vector<BitmapArcImage>(160, solidPicture(4, 4, 0x0000))};
        menu4444.images[0] = solidPicture(240, 16, kHighlight);
        for (int d = 0; d < 10; ++d) menu4444.images[kDigitBase + d] = solidPicture(kDigitW, kDigitH, digitColour(d));
        menu4444.images[152] = solidPicture(kDigitW, kDigitH, kBlank);
        return {menu565, menu4444};
    }

    void SetUp() override {
        WidgetTest::SetUp();
        theMenu565Images = canvas->OpenImageSet("MENU565");
        theMenu4444Images = canvas->OpenImageSet("MENU4444");
        ASSERT_GE(theMenu565Images, 0);
        ASSERT_GE(theMenu4444Images, 0);
        settings = std::make_unique<CGolfSettings>();
        settings->SetDefaults();
        settings->sound_.keyClick = 1;
        theGolfSettings = settings.get();
        // The golf key click goes through the device hook table; counted.
        savedGolfHooks = theGolfDeviceHooks;
        theGolfDeviceHooks.keyBeep = [] { ++keyClicks; };
    }

    void TearDown() override {
        WidgetTest::TearDown();
        storeCloseStringArchive();
        EXPECT_EQ(theGolfScreenStack.count, 0);
        EXPECT_EQ(theGolfScreenStack.screens, nullptr);
        theGolfSettings = nullptr;
        theGolfDeviceHooks = savedGolfHooks;
        theSkipBaseTitleButtons = 1;
        theTouchLock = 0;
        theInputEnabled = 1;
        theMenu565Images = -1;
        theMenu4444Images = -1;
    }

    GolfDeviceHooks savedGolfHooks = {};
    // A golf string archive with one language (groups 0, 2 and 3 are the
    // golf program's), selected as the program selects it.
    void useGolfStrings(const StringArcLanguage& language) {
        ASSERT_TRUE(toolWriteStringArchive(root.hostPath("System/string.arc"), {language}, STORE_ARC_GOLF));
        storeSetStringArchivePath("\\System\\string.arc", STORE_ARC_GOLF);
        ASSERT_EQ(storeSelectLanguage(0), 0);
    }

    // Fills the whole display with one colour, so that a drawing shows.
    void clearDisplay(Rgb565 colour) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) *canvas->PixelAddress(x, y) = colour;
    }
    // Pixels of the colour inside the rectangle.
    int countColour(int x, int y, int w, int h, Rgb565 colour) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += pixel(i, j) == colour;
        return n;
    }
    // Pixels inside the rectangle that differ from the colour.
    int countOther(int x, int y, int w, int h, Rgb565 colour) const {
        return w * h - countColour(x, y, w, h, colour);
    }
    void expectGolden(const std::string& name, int x, int y, int w, int h) {
        expectGoldenPixels(name, canvas->PixelAddress(x, y), w, h, kWidth);
    }

    std::unique_ptr<CGolfSettings> settings;
};

// The device's golf MENU565 and MENU4444 pictures, drawn once per run.
class GolfDeviceTest : public GolfWidgetTest {
protected:
    // The device's own display: status strip and a 368-pixel golf screen.
    int displayHeight() const override { return 400; }

    std::vector<BitmapArcSet> golfSets() const override {
        static const std::vector<BitmapArcSet> sets = buildDeviceSets();
        return sets;
    }

    static std::vector<BitmapArcSet> buildDeviceSets() {
        std::vector<CatalogueEntry> catalogue, golf;
        std::string error;
        // The tests run from the tests folder.
        EXPECT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &catalogue, &error)) << error;
        for (const CatalogueEntry& e : catalogue)
            if (e.archive == "golf" && (e.set == "MENU565" || e.set == "MENU4444")) golf.push_back(e);
        PicturePainter painter;
        DeviceArchives archives;
        EXPECT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
        EXPECT_TRUE(toolBuildDeviceArchives(golf, painter, &archives, &error)) << error;
        return archives.sets[1];
    }
};
