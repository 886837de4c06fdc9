// Image buttons drawn from the plain-colour "TEST" pictures, read back from
// the canvas; the multi-button bar's zones, pictures and signals.
#include <string>
#include <vector>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/multi_button_bar.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

// Draws image buttons and the multi-button bar from pictures of one plain colour each and compares
// single canvas pixels, so a colour identifies the picture and its edges give the position. Most
// button tests write public fields, force a repaint and read points relative to the button's
// corner. The bar tests also log the zone and pressed flag at the moment each signal is raised,
// which fixes the order of state changes and signals. Pen input goes through the window manager
// and is dispatched at once, so the result can be read straight after each call.
constexpr int kLeft = 20, kTop = 20;  // where the buttons stand on the display

// Shares a button on a white ground at a fixed place. White is not among the picture colours, so
// it stands for "no picture here".
class ImageButton : public WidgetTest {
protected:
    CImageButton* button(int w, int h, int32_t mode = UI_BACKGROUND_SINGLE) {
        auto* b = new CImageButton(nullptr, kLeft, kTop, w, h, testImages, mode, 1);
        b->backgroundColour = kWhite;
        b->Show();
        pump();
        return b;
    }
    // The colour at window point (x, y) of a button placed at (kLeft, kTop).
    Rgb565 at(int x, int y) const { return pixel(kLeft + x, kTop + y); }
    // Assigning a public field queues no paint, so tests call this before reading pixels that
    // depend on one.
    void repaint(CWidget* w) {
        w->Invalidate();
        pump();
    }
};

TEST_F(ImageButton, StateImagesFollowFocusPressAndEnabled) {
    // Gives the focus somewhere to go when it is taken from the button later.
    CWidget* desk = background();
    CImageButton* b = button(60, 40);
    b->SetImages(pic::kNormal, pic::kPressed, pic::kFocused, pic::kDisabled);
    // No explicit Invalidate precedes this, so the new picture appears only if SetImages queues
    // the paint itself.
    pump();
    // A 20 x 10 picture centred: (20, 15).
    EXPECT_EQ(at(20, 15), pic::kColour[pic::kNormal]);
    // One pixel left of the picture: together with the check above it fixes the left edge at (60 -
    // 20) / 2 = 20.
    EXPECT_EQ(at(19, 15), kWhite);
    b->SetFocus();
    pump();
    EXPECT_EQ(at(25, 20), pic::kColour[pic::kFocused]);
    penDown(kLeft + 30, kTop + 20);
    EXPECT_EQ(at(25, 20), pic::kColour[pic::kPressed]);
    // Lifting the pen leaves the focus on the button, so the focused picture returns and not the
    // normal one.
    penUp(kLeft + 30, kTop + 20);
    EXPECT_EQ(at(25, 20), pic::kColour[pic::kFocused]);
    uiSetFocus(desk->GetHandle());
    pump();
    EXPECT_EQ(at(25, 20), pic::kColour[pic::kNormal]);
    b->SetEnabled(0);
    pump();
    EXPECT_EQ(at(25, 20), pic::kColour[pic::kDisabled]);
    b->stateImages[UI_STATE_DISABLED] = -1;
    repaint(b);
    EXPECT_EQ(at(25, 20), kWhite) << "-1 draws no picture";
}

TEST_F(ImageButton, TheFrameShowsUnlessPressed) {
    background();
    CImageButton* b = button(60, 40);
    b->frame = 1;
    repaint(b);
    // The frame line is two pixels thick and one pixel in from the edge: pixels 1 and 2 carry its
    // colour, 0 and 3 stay white.
    EXPECT_EQ(at(1, 1), UI_FRAME_COLOUR);
    EXPECT_EQ(at(2, 30), UI_FRAME_COLOUR);
    EXPECT_EQ(at(57, 37), UI_FRAME_COLOUR);
    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(3, 3), kWhite);
    b->SetFocus();
    pump();
    EXPECT_EQ(at(1, 1), UI_FRAME_COLOUR) << "focused too";
    penDown(kLeft + 30, kTop + 20);
    EXPECT_EQ(at(1, 1), kWhite) << "not while pressed";
    penUp(kLeft + 30, kTop + 20);
    EXPECT_EQ(at(1, 1), UI_FRAME_COLOUR);

    // A frame picture: centred, or at its own place.
    b->frameImage = pic::kFrame;
    repaint(b);
    EXPECT_EQ(at(22, 12), pic::kColour[pic::kFrame]);  // (60 - 16) / 2, (40 - 16) / 2
    // Point (6, 6) of the ring, which its mask leaves undrawn, so the button's background shows
    // through.
    EXPECT_EQ(at(28, 18), kWhite) << "the ring's middle";
    b->frameX = 3;
    b->frameY = 4;
    repaint(b);
    EXPECT_EQ(at(3, 4), pic::kColour[pic::kFrame]);
    // The ring now covers x 3 to 18, so its former corner has to be background again.
    EXPECT_EQ(at(22, 12), kWhite);
}

TEST_F(ImageButton, BackgroundPictureAlignment) {
    CImageButton* b = button(60, 40);
    b->stateImages[UI_STATE_NORMAL] = pic::kNormal;  // 20 x 10
    struct Case {
        int32_t alignment, marginX, marginY, x, y;
    };
    // A margin of 0 means centred on that axis. Right with margin 5 gives 60 - 20 - 5 = 35, while
    // right with 0 gives the centred 20; a vertical margin of 0 gives (40 - 10) / 2 = 15. Centre
    // alignment ignores both margins.
    const Case cases[] = {
        {UI_ALIGN_RIGHT, 5, 0, 35, 15}, {UI_ALIGN_RIGHT, 0, 0, 20, 15}, {UI_ALIGN_LEFT, 5, 3, 5, 3},
        {UI_ALIGN_LEFT, 0, 7, 20, 7},   {UI_ALIGN_CENTRE, 5, 3, 20, 15},
    };
    for (const Case& c : cases) {
        b->imageAlignment = c.alignment;
        b->marginX = c.marginX;
        b->marginY = c.marginY;
        repaint(b);
        const std::string what = "alignment " + std::to_string(c.alignment) + " margins " +
                                 std::to_string(c.marginX) + "," + std::to_string(c.marginY);
        EXPECT_EQ(at(c.x, c.y), pic::kColour[pic::kNormal]) << what;
        // The last pixel of the 20 x 10 picture; with the two white neighbours below, this pins
        // its place exactly.
        EXPECT_EQ(at(c.x + 19, c.y + 9), pic::kColour[pic::kNormal]) << what;
        EXPECT_EQ(at(c.x - 1, c.y), kWhite) << what;
        EXPECT_EQ(at(c.x, c.y - 1), kWhite) << what;
    }
    // A picture larger than the button starts at the rectangle's corner.
    auto* small = new CImageButton(nullptr, kLeft, kTop + 50, 15, 6, testImages, UI_BACKGROUND_SINGLE, 1);
    // Centring a 20 x 10 picture in 15 x 6 would give negative offsets. Both opposite corners of
    // the button must show it.
    small->stateImages[UI_STATE_NORMAL] = pic::kNormal;
    small->Show();
    pump();
    EXPECT_EQ(pixel(kLeft, kTop + 50), pic::kColour[pic::kNormal]);
    EXPECT_EQ(pixel(kLeft + 14, kTop + 55), pic::kColour[pic::kNormal]);
}

TEST_F(ImageButton, ThreeSliceBackground) {
    CImageButton* b = button(50, 8, UI_BACKGROUND_SLICED);
    // Only the first slice is named; the middle and right cap are the next two pictures of the
    // set, so the three must stay adjacent and in this order.
    b->stateImages[UI_STATE_NORMAL] = pic::kLeftCap;  // caps 10 wide, middle 4
    repaint(b);
    const Rgb565 left = pic::kColour[pic::kLeftCap], middle = pic::kColour[pic::kMiddle],
                 right = pic::kColour[pic::kRightCap];
    // Middles start at 10 and repeat every 4 pixels while they begin before 50 - 10 = 40. The last
    // begins at 38 and ends at 42, so the right cap starts there and only 8 of its 10 columns fit.
    for (int x = 0; x < 50; ++x)
        EXPECT_EQ(at(x, 3), x < 10 ? left : x < 42 ? middle : right) << "x " << x;
    EXPECT_NE(pixel(kLeft + 50, kTop + 3), right) << "the right cap is clipped at the edge";
    // Without a middle picture (past the end of the set) the drawing ends.
    b->DrawStretchedBackground(0, 0, 50, 8, pic::kZone2);
}

TEST_F(ImageButton, TextPicturesIconAndPressedVariants) {
    background();
    CImageButton* b = button(100, 40);
    b->textImageSet = testImages;
    b->textImageCount = 2;
    b->textImages[0] = pic::kWordA;  // 30 x 8
    b->textImages[1] = pic::kWordB;  // 40 x 12
    // The offset is 2 and applies to every word: picture 7 becomes 9 and picture 8 becomes 10
    // while the button is pressed.
    b->textImagePressedOffset = pic::kWordAPressed - pic::kWordA;
    b->icon = pic::kIcon;
    b->pressedIcon = pic::kPressedIcon;
    repaint(b);
    // Words from (100 - 70) / 2 = 15 and 45, at (40 - 12) / 2 = 14.
    EXPECT_EQ(at(15, 14), pic::kColour[pic::kWordA]);
    EXPECT_EQ(at(14, 14), kWhite);
    // The bottom row of the taller word, 14 + 12 - 1. Both words start at row 14, so the shorter
    // one is aligned to the top and not centred by itself.
    EXPECT_EQ(at(45, 25), pic::kColour[pic::kWordB]);
    EXPECT_EQ(at(84, 14), pic::kColour[pic::kWordB]);
    // The icon is centred, (44, 14), and drawn before the words.
    EXPECT_EQ(at(44, 14), pic::kColour[pic::kWordA]);
    EXPECT_EQ(at(50, 12), kWhite);
    // Without words the icon underneath becomes visible at its own corners, (44, 14) and (55, 25).
    b->textImageCount = 0;
    repaint(b);
    EXPECT_EQ(at(44, 14), pic::kColour[pic::kIcon]);
    EXPECT_EQ(at(55, 25), pic::kColour[pic::kIcon]);
    b->textImageCount = 2;
    // The point lies on neither word nor icon: a press anywhere on the button switches the
    // pictures. The press also repaints, so the restored word count needs no repaint of its own.
    penDown(kLeft + 5, kTop + 5);
    EXPECT_EQ(at(15, 14), pic::kColour[pic::kWordAPressed]);
    EXPECT_EQ(at(84, 14), pic::kColour[pic::kWordBPressed]);
    b->textImageCount = 0;
    repaint(b);
    EXPECT_EQ(at(44, 14), pic::kColour[pic::kPressedIcon]);
    penUp(kLeft + 5, kTop + 5);
    b->drawn = 0;
    b->backgroundColour = 0x1234;
    repaint(b);
    EXPECT_EQ(at(44, 14), pic::kColour[pic::kIcon]) << "with drawn 0 nothing is drawn over the last picture";
}

TEST_F(ImageButton, MarkedTextIsDrawnSegmentBySegment) {
    CImageButton* b = button(200, 40);
    b->alignment = UI_ALIGN_LEFT;
    // Three pure colours, blue for plain text, red for p and green for s, let the test find each
    // segment by its dominant channel.
    b->textColours[UI_STATE_NORMAL] = 0x001F;
    b->pbFont = b->OpenFont("VL_GOTHIC_B");
    b->sFont = b->OpenFont("VL_GOTHIC_B");
    b->SetFontSize(b->pbFont, 12, 12);
    b->SetFontSize(b->sFont, 12, 12);
    b->pbColour = 0xF800;
    b->sColour = 0x07E0;
    // The 12 characters hold a p segment "No.", the plain text "5" and an s segment "km". Only the
    // "5" counts toward the plain length.
    b->SetText(u"&pNo.&5&skm&", 12);
    EXPECT_EQ(b->GetMarkup().plainLength, 1);
    repaint(b);
    // Each segment's ink in its own colour (edges are smoothed toward the
    // white behind), left to right: p, plain, s.
    auto firstColumn = [&](int channel) {
        // Scans column by column, so the result is the leftmost x that has ink of the wanted
        // colour at any height.
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 40; ++y) {
                const Rgb565 c = at(x, y);
                const int rgb[3] = {uiRed8(c), uiGreen8(c), uiBlue8(c)};
                // White has all three channels high and is rejected by the two upper limits, as
                // are smoothed edge pixels still close to white.
                if (rgb[channel] > 150 && rgb[(channel + 1) % 3] < 100 && rgb[(channel + 2) % 3] < 100) return x;
            }
        // No ink found. For the p segment this fails the check for at least 2, and for the others
        // the checks of order.
        return -1;
    };
    const int p = firstColumn(0), plain = firstColumn(2), s = firstColumn(1);
    EXPECT_GE(p, 2);
    EXPECT_GT(plain, p);
    EXPECT_GT(s, plain);
    int32_t pWidth = 0;
    // Measures the p segment in its own font, so the expected start of the plain text follows the
    // font's real widths. The check allows one pixel less.
    b->MeasureText(u"No.", 3, b->pbFont, &pWidth, nullptr);
    EXPECT_GE(plain, 2 + pWidth - 1) << "the plain text follows the p segment";
}

// The bar's handlers read its current zone and pressed flag.
struct BarLog {
    std::vector<std::pair<int32_t, int32_t>> seen;  // current zone, pressed
    // The target is the log and the last argument is the bar given to ConnectSignal. Reading the
    // bar here, during the signal, shows what a real handler would see; reading it after the tap
    // would show only the final state.
    static void Record(void* target, const char*, int32_t argument, void* bar) {
        EXPECT_EQ(argument, 0);
        auto* b = static_cast<CMultiButtonBar*>(bar);
        static_cast<BarLog*>(target)->seen.push_back({b->currentZone, b->IsPressed()});
    }
};

// Each test gets a fresh log and builds its bar through the helper, which connects the signal
// before any pen input.
class MultiButtonBar : public WidgetTest {
protected:
    // A 120 x 30 bar at (0, 100) with three zones; x 110 to 119 is in none.
    CMultiButtonBar* bar(int32_t enabled = 1) {
        auto* b = new CMultiButtonBar(nullptr, 0, 100, 120, 30, testImages, enabled);
        EXPECT_EQ(b->AddButton(pic::kZone0, 0, 0, 40, 30), 1);
        EXPECT_EQ(b->AddButton(pic::kZone1, 40, 0, 40, 30), 1);
        EXPECT_EQ(b->AddButton(pic::kZone2, 80, 0, 30, 30), 1);
        b->ConnectSignal("multibtn_clicked", &log, BarLog::Record, b);
        b->Show();
        pump();
        return b;
    }
    BarLog log;
};

TEST_F(MultiButtonBar, ATapSelectsAZoneAndItsPictureStays) {
    background();
    CMultiButtonBar* b = bar();
    EXPECT_EQ(b->ZoneCount(), 3);
    EXPECT_EQ(b->ZoneRect(2).w, 30);
    // Three zones have the indexes 0 to 2, so 3 is past the end and yields -1.
    EXPECT_EQ(b->ZoneImage(3), -1);
    const Rgb565 before = pixel(5, 105);
    EXPECT_NE(before, pic::kColour[pic::kZone0]) << "nothing is drawn before the first touch";
    keyClicks = 0;
    tap(115, 110);
    EXPECT_TRUE(log.seen.empty()) << "a touch outside every zone before any zone touch does nothing";
    EXPECT_EQ(b->currentZone, -1);
    EXPECT_EQ(keyClicks, 0);

    // The press raises the signal with the flag set and the lift raises it again with the flag
    // cleared, but the key click sounds once for the pair.
    tap(95, 110);
    EXPECT_EQ(log.seen, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {2, 0}}));
    EXPECT_EQ(keyClicks, 1);
    EXPECT_EQ(b->currentZone, 2);
    // The point lies inside zone 0, yet it shows zone 2's picture, because each zone's picture
    // covers the full 120 x 30 bar.
    EXPECT_EQ(pixel(5, 105), pic::kColour[pic::kZone2]) << "the picture of the whole bar with zone 2 selected";
    b->Invalidate();
    pump();
    EXPECT_EQ(pixel(5, 105), pic::kColour[pic::kZone2]) << "and it stays after the pen is lifted";

    // Outside every zone now: the current zone keeps its value.
    log.seen.clear();
    // The same point that was ignored before now signals on press and lift, still reporting zone
    // 2. A handler must therefore not assume that the pen is inside the current zone.
    tap(115, 110);
    EXPECT_EQ(log.seen, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {2, 0}}));
}

TEST_F(MultiButtonBar, APenMovingAcrossZonesSignalsEachMove) {
    background();
    CMultiButtonBar* b = bar();
    penDown(10, 110);
    penMove(50, 110);
    penMove(90, 110);
    EXPECT_EQ(log.seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(pixel(5, 105), pic::kColour[pic::kZone2]);
    // Off the bar: leave, pressed cleared; back on: enter.
    log.seen.clear();
    // At y 200 the pen is below the bar, which ends at 129. Leaving keeps zone 2 but clears the
    // flag, giving {2, 0}; coming back raises {0, 1} twice before the lift adds {0, 0}.
    penMove(60, 200);
    penMove(20, 110);
    penUp(20, 110);
    EXPECT_EQ(log.seen, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {0, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(b->currentZone, 0);
    EXPECT_EQ(b->IsPressed(), 0);
    // Moves without the pen pressing the bar signal nothing.
    log.seen.clear();
    // Posted directly because penMove reports the pen as down; the first argument 0 makes this a
    // move with the pen up.
    manager->PostPen(0, 1, 0, 50, 110);
    pump();
    EXPECT_TRUE(log.seen.empty());
}

TEST_F(MultiButtonBar, ADisabledBarIgnoresThePenAndTheClickHookMayBeEmpty) {
    background();
    CMultiButtonBar* off = bar(0);
    tap(10, 110);
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(off->currentZone, -1);
    // The next bar takes the same place, so the disabled one has to be gone before the pen is used
    // again.
    off->Destroy();
    pump();
    CMultiButtonBar* on = bar();
    // Not restored here: the fixture's SetUp installs the hook anew for each test. An empty hook
    // silences the click, but the zone is still selected.
    theProgramKeyClick = nullptr;
    keyClicks = 0;
    tap(10, 110);
    EXPECT_EQ(on->currentZone, 0);
    EXPECT_EQ(keyClicks, 0);
    on->currentZone = 7;  // written by an owner, beyond the zones: nothing is drawn for it
    on->Invalidate();
    pump();
}

}  // namespace
