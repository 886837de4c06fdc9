#pragma once
// Widgets on a real window manager and canvas: a registry, the program
// globals the toolkit reads (screen size, "MENU" open as theMenuImages, a
// key click that counts), an archive whose pictures are plain colours so a
// pixel tells which picture lies there, and helpers that dispatch the queue
// as the event loop does and put pen and key input through the manager.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/dev_wrappers.h"
#include "common/ui/widgets/screen.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/widgets/widget.h"
#include "common/ui/widgets/widget_registry.h"
#include "tests/common/ui/ui_fixture.h"

// A picture whose pixels come from fn(x, y): the colour, and whether the
// pixel is drawn (masked pictures).
template <class Fn>
BitmapArcImage pictureOf(int32_t width, int32_t height, Fn fn) {
    BitmapArcImage image;
    image.type = UI_IMAGE_RGB565_MASKED;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool drawn = true;
            image.pixels.push_back(fn(x, y, &drawn));
            image.drawn.push_back(drawn);
        }
    return image;
}
inline BitmapArcImage solidPicture(int32_t width, int32_t height, Rgb565 colour) {
    return pictureOf(width, height, [colour](int, int, bool*) { return colour; });
}

// The "TEST" set: one colour per picture.
namespace pic {
enum : int32_t {
    kNormal = 0, kPressed, kFocused, kDisabled,  // 20 x 10
    kLeftCap, kMiddle, kRightCap,                 // 10 x 8, 4 x 8, 10 x 8
    kWordA, kWordB, kWordAPressed, kWordBPressed, // 30 x 8, 40 x 12, and the same pressed
    kIcon, kPressedIcon,                          // 12 x 12
    kFrame,                                       // 16 x 16 ring
    kZone0, kZone1, kZone2,                       // 120 x 30 bar pictures
    kCount
};
constexpr Rgb565 kColour[kCount] = {0x001F, 0x07E0, 0xFFE0, 0x8410, 0xF81F, 0x07FF, 0x780F, 0x4208, 0x2945,
                                    0x03E0, 0x0210, 0xFD20, 0xA145, 0x8010, 0x0010, 0x0400, 0x4000};
}  // namespace pic

constexpr Rgb565 kWhite = 0xFFFF;
constexpr Rgb565 kBlack = 0x0000;

// Records every signal it is connected for, with the widget state the
// handlers of the toolkit's signals read.
struct SignalLog {
    struct Entry {
        std::string name;
        int32_t argument;
    };
    std::vector<Entry> entries;
    static void Record(void* log, const char* name, int32_t argument, void*) {
        static_cast<SignalLog*>(log)->entries.push_back({name, argument});
    }
    void Listen(CWidget* widget, const char* name) { widget->ConnectSignal(name, this, Record, nullptr); }
    int32_t Count(const std::string& name) const {
        int32_t n = 0;
        for (const Entry& e : entries) n += e.name == name;
        return n;
    }
};

class WidgetTest : public UiTest {
protected:
    std::vector<BitmapArcSet> archiveSets() const override {
        BitmapArcSet test{"TEST", {}};
        const int32_t sizes[pic::kCount][2] = {{20, 10}, {20, 10}, {20, 10}, {20, 10}, {10, 8},  {4, 8},
                                               {10, 8},  {30, 8},  {40, 12}, {30, 8},  {40, 12}, {12, 12},
                                               {12, 12}, {16, 16}, {120, 30}, {120, 30}, {120, 30}};
        for (int32_t i = 0; i < pic::kCount; ++i)
            test.images.push_back(solidPicture(sizes[i][0], sizes[i][1], pic::kColour[i]));
        // The frame picture is a ring: its middle is not drawn.
        test.images[pic::kFrame] = pictureOf(16, 16, [](int x, int y, bool* drawn) {
            *drawn = x < 2 || y < 2 || x > 13 || y > 13;
            return pic::kColour[pic::kFrame];
        });
        return {{"COMMON", {testImage(UI_IMAGE_RGB565, 32, 32)}}, menuSet(), test};
    }

    // "MENU" with the pictures of the title bar: 567 a 240 x 40 band, the
    // back arrow 138/139 and the home sign 334/335, 40 x 32 each and masked;
    // a button face in three slices, 271 to 273; every other index is a
    // 1 x 1 dot.
    static BitmapArcSet menuSet() {
        BitmapArcSet menu{"MENU", std::vector<BitmapArcImage>(568, solidPicture(1, 1, 0x0000))};
        menu.images[567] = pictureOf(240, 40, [](int x, int y, bool*) {
            return static_cast<Rgb565>(y < 2 || y > 37 ? 0x18C3 : uiPackRgb565(40 + x / 3, 90 + y * 2, 160));
        });
        auto arrow = [](Rgb565 colour) {
            return pictureOf(40, 32, [colour](int x, int y, bool* drawn) {
                const int dy = y < 16 ? 15 - y : y - 16;
                *drawn = (x >= 6 + dy && x <= 12 + dy) || (y >= 14 && y <= 17 && x >= 8 && x <= 34);
                return colour;
            });
        };
        auto house = [](Rgb565 colour) {
            return pictureOf(40, 32, [colour](int x, int y, bool* drawn) {
                const int dx = x < 20 ? 20 - x : x - 19;
                *drawn = (y >= 3 && y < 16 && dx <= y + 2 && dx >= y - 3) || (y >= 16 && y <= 28 && dx <= 12 &&
                                                                                (dx >= 10 || y >= 27 || (dx <= 3 && y >= 20)));
                return colour;
            });
        };
        // A rounded button face in three slices: caps 8 x 40, middle 1 x 40.
        auto face = [](int x, int y, bool* drawn, int cornerX) {
            const int dx = cornerX - x, dy = y < 4 ? 4 - y : y > 35 ? y - 35 : 0;
            *drawn = dx <= 0 || dy <= 0 || dx * dx + dy * dy <= 20;
            const bool edge = y == 0 || y == 39 || (dx > 0 && dx * dx + dy * dy > 10);
            return static_cast<Rgb565>(edge ? 0x4A69 : uiPackRgb565(232 - y * 2, 236 - y * 2, 240));
        };
        menu.images[271] = pictureOf(8, 40, [face](int x, int y, bool* drawn) { return face(x, y, drawn, 4); });
        menu.images[272] = pictureOf(1, 40, [face](int, int y, bool* drawn) { return face(0, y, drawn, -1); });
        menu.images[273] = pictureOf(8, 40, [face](int x, int y, bool* drawn) { return face(7 - x, y, drawn, 4); });
        menu.images[138] = arrow(0xFFFF);
        menu.images[139] = arrow(0xFFE0);
        menu.images[334] = house(0xFFFF);
        menu.images[335] = house(0xFFE0);
        return menu;
    }

    void SetUp() override {
        UiTest::SetUp();
        registry = std::make_unique<CWidgetRegistry>();
        theScreenWidth = kWidth;
        theScreenHeight = displayHeight();
        theMenuImages = canvas->OpenImageSet("MENU");
        testImages = canvas->OpenImageSet("TEST");
        ASSERT_GE(theMenuImages, 0);
        ASSERT_GE(testImages, 0);
        // The device wrappers' key click, with the settings' key-click
        // option on, counting instead of sounding.
        keyClicks = 0;
        savedView = theDevProgramView;
        savedClickHook = theKeyClickHook;
        theDevProgramView.settingsBytes = [] {
            static uint8_t bytes[16] = {};
            bytes[DEV_OPTION_KEY_CLICK] = 1;
            return static_cast<const uint8_t*>(bytes);
        };
        theKeyClickHook = [] { ++keyClicks; };
        theProgramKeyClick = devKeyClickIfEnabled;
    }

    void TearDown() override {
        // Every widget a test left behind goes the way programs close them.
        uiCloseAllScreens(nullptr, nullptr, 0, nullptr);
        for (uint32_t handle = 2; handle < 65536; ++handle)
            if (CWidget* widget = registry->Find(static_cast<UiHandle>(handle))) widget->Destroy();
        pump();
        EXPECT_EQ(registry->Count(), 0) << "widgets without a window are never deleted";
        EXPECT_EQ(theScreenStack.count, 0);
        theScreenStack.closingAll = 0;
        registry.reset();
        canvas->CloseImageSet(testImages);
        canvas->CloseImageSet(theMenuImages);
        theMenuImages = -1;
        theScreenWidth = 240;
        theScreenHeight = 400;
        theDevProgramView = savedView;
        theKeyClickHook = savedClickHook;
        UiTest::TearDown();
    }

public:
    // Dispatches every queued event as the event loop does (quit events
    // are dropped); returns how many were dispatched.
    int pump() {
        int dispatched = 0;
        while (manager->HasPendingEvents()) {
            UiEvent event{};
            const int32_t type = manager->GetEvent(&event);
            if (type == -1 || type == static_cast<int32_t>(UI_MSG_QUIT)) continue;
            registry->Dispatch(event);
            ++dispatched;
        }
        return dispatched;
    }
    // Dispatches events as the event loop does, waiting for more, until
    // done() holds.
    template <class Done>
    void runUntil(Done done) {
        while (!done()) {
            UiEvent event{};
            const int32_t type = manager->GetEvent(&event);
            if (type == -1 || type == static_cast<int32_t>(UI_MSG_QUIT)) continue;
            registry->Dispatch(event);
        }
        pump();
    }
    // Pen input in display coordinates, dispatched at once.
    void penDown(int x, int y) { manager->PostPen(1, 0, 0, x, y), pump(); }
    void penMove(int x, int y) { manager->PostPen(1, 1, 0, x, y), pump(); }
    void penUp(int x, int y) { manager->PostPen(0, 0, 0, x, y), pump(); }
    void tap(int x, int y) { penDown(x, y), penUp(x, y); }
    // A key press on the focus window, dispatched at once.
    void keyDown(int32_t key, int32_t longPress = 0) { manager->PostKey(1, longPress, key), pump(); }
    void keyUp(int32_t key) { manager->PostKey(0, 0, key), pump(); }
    void press(int32_t key) { keyDown(key), keyUp(key); }

    // A pixel of the back buffer, in display coordinates.
    Rgb565 pixel(int x, int y) const { return *canvas->PixelAddress(x, y); }
protected:
    // A plain widget under everything, so that the pen always hits a window
    // (leave and enter need one beside the pressed window).
    CWidget* background() {
        auto* desk = new CWidget(nullptr, 0, 0, kWidth, displayHeight(), 1);
        desk->Show();
        return desk;
    }

    std::unique_ptr<CWidgetRegistry> registry;
    ImageSetHandle testImages = -1;
    static inline int keyClicks = 0;

private:
    DevProgramView savedView{};
    DevHookProc savedClickHook = nullptr;
};
