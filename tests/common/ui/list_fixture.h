#pragma once
// Lists on a real window manager: the widget fixture's "MENU" set with the
// list pictures added, each a plain colour so a pixel tells which picture
// lies there, and a log of the lists' signals.

#include <string>
#include <vector>

#include "tests/common/ui/widget_fixture.h"

namespace listpic {
// Arrows: short lists 350-355 are 20 x 24, tall lists 140-145 24 x 30.
constexpr int kShortW = 20, kShortH = 24, kTallW = 24, kTallH = 30;
constexpr Rgb565 kArrow[6] = {0x8000, 0x0400, 0x0010, 0x8400, 0x0410, 0x8010};  // 140..145 and 350..355
// Row frames: ends 6 x 30, middles 1 x 30.
constexpr int kFrameEndW = 6, kFrameH = 30;
constexpr Rgb565 kFrameNormal = 0xDEFB;
constexpr Rgb565 kFramePressed = 0x2A7F;
// Level bar: ends 4 x 10, middles 2 x 10.
constexpr Rgb565 kLevel[7] = {0x4208, 0x8410, 0x4208, 0x0300, 0x07E0, 0xF800, 0xFFE0};  // 520..526
// The index bar's pictures (556-565), 75 x 230; the header button 240 x 41.
constexpr int kIndexW = 75, kIndexH = 230;
constexpr Rgb565 kHeaderButton = 0x4A49, kHeaderButtonPressed = 0x9CD3;
constexpr Rgb565 kTitleMode1 = 0x7800, kTitleMode4 = 0x03EF;
}  // namespace listpic

// Every signal the lists raise.
inline const std::vector<std::string>& listSignals() {
    static const std::vector<std::string> names = {
        "item_selchanged", "item_selected", "subitem_selected", "list_area_pressed",
        "scrollbar_up_clicked", "scrollbar_dn_clicked", "esc_clicked", "btn_pageup_clicked",
        "btn_pagedn_clicked", "boxitem_selected", "subitem1_selected", "scrollbar_boxup_clicked",
        "scrollbar_boxdn_clicked"};
    return names;
}

class ListTest : public WidgetTest {
protected:
    std::vector<BitmapArcSet> archiveSets() const override {
        std::vector<BitmapArcSet> sets = WidgetTest::archiveSets();
        for (BitmapArcSet& set : sets)
            if (set.name == "MENU") addListPictures(&set);
        return sets;
    }

    static void addListPictures(BitmapArcSet* menu) {
        using namespace listpic;
        auto& images = menu->images;
        if (images.size() < 596) images.resize(596, solidPicture(1, 1, 0x0000));
        for (int i = 0; i < 6; ++i) {
            images[140 + i] = solidPicture(kTallW, kTallH, kArrow[i]);
            images[350 + i] = solidPicture(kShortW, kShortH, kArrow[i]);
        }
        images[271] = solidPicture(kFrameEndW, kFrameH, kFrameNormal);
        images[272] = solidPicture(1, kFrameH, kFrameNormal);
        images[273] = solidPicture(kFrameEndW, kFrameH, kFrameNormal);
        images[274] = solidPicture(kFrameEndW, kFrameH, kFramePressed);
        images[275] = solidPicture(1, kFrameH, kFramePressed);
        images[276] = solidPicture(kFrameEndW, kFrameH, kFramePressed);
        for (int i = 0; i < 7; ++i) {
            const bool middle = i == 1 || i == 4;
            images[520 + i] = solidPicture(middle ? 2 : 4, 10, kLevel[i]);
        }
        // Each index bar picture shows the whole bar with its zone marked.
        const int zoneY[10] = {5, 32, 59, 86, 113, 140, 167, 194, 221, 248};
        const int zoneX[10] = {41, 10, 41, 10, 41, 10, 41, 10, 41, 10};
        const int zonePicture[10] = {556, 558, 562, 563, 560, 557, 559, 565, 561, 564};
        for (int zone = 0; zone < 10; ++zone)
            images[zonePicture[zone]] = pictureOf(kIndexW, kIndexH, [&](int x, int y, bool*) {
                const bool marked = x >= zoneX[zone] && x < zoneX[zone] + 31 && y >= zoneY[zone] &&
                                    y < zoneY[zone] + 44;
                return static_cast<Rgb565>(marked ? 0xFD20 : (y / 27) % 2 ? 0x9E7F : 0xBF1F);
            });
        images[120] = solidPicture(240, 41, kHeaderButton);
        images[121] = solidPicture(240, 41, kHeaderButtonPressed);
        images[595] = solidPicture(240, 40, kTitleMode1);
        images[566] = solidPicture(240, 40, kTitleMode4);
    }

    // Listens to every list signal of the widget.
    void listen(CWidget* list) {
        for (const std::string& name : listSignals()) log.Listen(list, name.c_str());
    }
    // The names raised since the last call, in order.
    std::vector<std::string> raised() {
        std::vector<std::string> names;
        for (const SignalLog::Entry& e : log.entries) names.push_back(e.name);
        log.entries.clear();
        return names;
    }
    void repaint(CWidget* w) {
        w->Invalidate();
        pump();
    }

    SignalLog log;
};

using Names = std::vector<std::string>;
