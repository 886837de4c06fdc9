// The golf button: numbers, pictures by state, pressing and captions.

#include <gtest/gtest.h>

#include "golf/app/widgets/golf_button.h"
#include "common/ui/widgets/text_button.h"
#include "golf/app/widgets/golf_digits.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

using namespace golfpic;

namespace {

TEST(GolfNumber, PlacesAreBlankedLeadingZerosAndKeptTo999) {
    struct Case {
        int32_t value;
        // One entry for each decimal place, hundreds first; -1 means the place stays blank. The
        // units place keeps its digit even for 0, a zero inside a number is kept (105 gives 1, 0,
        // 5), and values outside 0..999 are held at the nearer end, so 1000 gives 9, 9, 9 and -3
        // shows as a lone 0.
        int32_t places[3];
    } cases[] = {
        {1000, {9, 9, 9}}, {999, {9, 9, 9}}, {7, {-1, -1, 7}}, {0, {-1, -1, 0}},
        {40, {-1, 4, 0}},  {105, {1, 0, 5}}, {-3, {-1, -1, 0}},
    };
    for (const Case& c : cases) {
        int32_t places[3];
        golfNumberPlaces(c.value, places);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(places[i], c.places[i]) << c.value << " place " << i;
    }
}

// The tests call Draw and HitTest directly instead of sending pen events, so each one controls the
// button's state fields itself. The vector owns the buttons, while the parent widget comes from
// the base fixture, which fixes the order of the teardown.
class GolfButtonTest : public GolfWidgetTest {
protected:
    void SetUp() override {
        GolfWidgetTest::SetUp();
        owner = background();
        pump();
    }
    void TearDown() override {
        buttons.clear();  // before their owner goes
        GolfWidgetTest::TearDown();
    }
    // A picture button of the 80 x 60 pictures at (20, 30) in a 100 x 80 rectangle.
    CGolfButton* make(int32_t normal = kOtherPicture, int32_t pressedPicture = kOtherPressedPicture) {
        auto* button = new CGolfButton(owner, 20, 30, 100, 80);
        // The vector takes the button at once, so tests never delete one. A button stays alive
        // until the teardown even when the same test makes more of them at the same place.
        buttons.emplace_back(button);
        button->imageSet = theMenu565Images;
        button->normalImage = normal;
        button->pressedImage = pressedPicture;
        // Show resets the pressed and clicked fields, so a test has to set the state it wants
        // after this call.
        button->Show();
        return button;
    }
    void draw(CGolfButton* button) {
        // Starting from plain white makes a non-white pixel proof that this one Draw put it there;
        // the checks for zero drawn pixels rest on that.
        clearDisplay(kWhite);
        button->Draw();
    }
    // The picture's colour at its centred place (30, 40) .. (110, 100).
    Rgb565 picturePixel() const { return pixel(70, 45); }
    int drawnPixels() const { return countOther(0, 0, kWidth, kHeight, kWhite); }

    CWidget* owner = nullptr;
    std::vector<std::unique_ptr<CGolfButton>> buttons;
};

TEST_F(GolfButtonTest, PicturesByStateAndTheirAbsence) {
    CGolfButton* button = make();
    // The second picture is 20 x 20, so centring puts it at x 20 + (100 - 20) / 2 = 60 and y 30 +
    // (80 - 20) / 2 = 60. It covers (70, 70) but leaves (70, 45), the probe for the first picture,
    // free.
    button->secondImage = kSecondPicture;
    draw(button);
    EXPECT_EQ(picturePixel(), kOther);
    EXPECT_EQ(pixel(70, 70), kSecond) << "the second picture is centred over the first";
    EXPECT_EQ(pixel(29, 40), kWhite) << "the picture is centred in the rectangle";

    button->pressed = 1;
    button->secondOffsetOn = 1;
    button->secondOffsetX = 5;
    button->pressedSecondOffsetOn = 1;
    button->pressedSecondOffsetY = 3;
    draw(button);
    EXPECT_EQ(picturePixel(), kOtherPressed);
    // Centred at (60, 60), moved by (5, 0) and, while pressed, by (0, 3).
    EXPECT_EQ(pixel(64, 64), kOtherPressed);
    // The moved picture covers x 65..84 and y 63..82. The four probes take its first and last
    // pixel and a neighbour just outside each, so an offset wrong by one pixel fails.
    EXPECT_EQ(pixel(65, 63), kSecond) << "both offsets move the second picture while pressed";
    EXPECT_EQ(pixel(84, 82), kSecond);
    EXPECT_EQ(pixel(84, 83), kOtherPressed);

    button->pressed = 0;
    button->enabled = 0;
    draw(button);
    EXPECT_EQ(drawnPixels(), 0) << "disabled without a disabled picture draws nothing, not even the second";
    button->disabledImage = kDisabledPicture;
    draw(button);
    EXPECT_EQ(picturePixel(), kDisabled);
    // The plain offset is still switched on and the pressed one no longer counts, so the second
    // picture lies at x 65..84, y 60..79 here.
    EXPECT_EQ(pixel(75, 70), kSecond);

    // Each button lacks one of its two pictures and is drawn in both states. Even the state whose
    // picture is present must draw nothing, and the second picture must stay away too.
    for (auto [normal, pressedPicture] : {std::pair{kOtherPicture, -1}, std::pair{-1, kOtherPressedPicture}}) {
        CGolfButton* half = make(normal, pressedPicture);
        half->secondImage = kSecondPicture;
        for (int32_t state : {0, 1}) {
            half->pressed = state;
            draw(half);
            EXPECT_EQ(drawnPixels(), 0) << "a button without both pictures draws none";
        }
    }

    button->enabled = 1;
    button->noCentring = 1;
    button->secondImage = -1;
    draw(button);
    // A centred picture would start at (30, 40), so colour at the rectangle's own corner can come
    // only from the uncentred place.
    EXPECT_EQ(pixel(20, 30), kOther) << "without centring the picture sits at the corner";
    button->Hide();
    draw(button);
    EXPECT_EQ(drawnPixels(), 0);
}

TEST_F(GolfButtonTest, PicturesOfOtherSetsAreNotDrawnAndMenu4444IsBlended) {
    CGolfButton* button = make(kDigitBase, kDigitBase + 1);
    button->imageSet = theMenu4444Images;
    draw(button);
    // The digit picture is 10 x 14, so it is centred at x 65..74, y 63..76, and (70, 70) falls
    // inside it.
    EXPECT_EQ(pixel(70, 70), digitColour(0));
    button->imageSet = testImages;
    draw(button);
    EXPECT_EQ(drawnPixels(), 0);
}

TEST_F(GolfButtonTest, NumbersOfKindTwoAreStackedAndBlankDigitsFillEveryPlace) {
    CGolfButton* button = make();
    // The first number, 40, goes to the lower half and the second, 7, to the upper one. Each
    // number is followed by the index of its digit 0 picture. The last argument, -1 here, leaves
    // the digits as they are.
    button->SetNumbers(GOLF_NUMBERS_TWO, 40, kDigitBase, 7, kDigitBase, -1);
    // Digits come from the button's own set.
    button->imageSet = theMenu4444Images;
    button->normalImage = 100;  // a 4 x 4 dot in the middle, away from the digits
    button->pressedImage = 100;
    draw(button);
    // Groups of three 10-pixel places centred: x 55, 65, 75; upper half
    // y 30 + (40 - 14) / 2 = 43, lower half 83.
    EXPECT_EQ(pixel(57, 45), kWhite) << "7: two blanks";
    EXPECT_EQ(pixel(67, 45), kWhite);
    EXPECT_EQ(pixel(77, 45), digitColour(7));
    EXPECT_EQ(pixel(57, 85), kWhite) << "40: a blank, 4, 0";
    EXPECT_EQ(pixel(67, 85), digitColour(4));
    EXPECT_EQ(pixel(77, 85), digitColour(0));

    button->SetNumbers(GOLF_NUMBERS_CENTRED, 1000, kDigitBase, -1, -1, -1);
    draw(button);
    // A single centred row starts at y 30 + (80 - 14) / 2 = 63, so y 65 meets the digits. The
    // value 1000 is held at 999, which gives three nines.
    for (int place = 0; place < 3; ++place) EXPECT_EQ(pixel(57 + 10 * place, 65), digitColour(9)) << place;

    // With 1 as the last argument the blank picture takes all three places, even the one where the
    // 5 would stand.
    button->SetNumbers(GOLF_NUMBERS_LOWER, 5, kDigitBase, -1, -1, 1);
    draw(button);
    for (int place = 0; place < 3; ++place) EXPECT_EQ(pixel(57 + 10 * place, 85), kBlank) << place;
    EXPECT_EQ(countColour(20, 30, 100, 40, kBlank), 0) << "kind 1 leaves the upper half";

    button->pressed = 1;
    draw(button);
    EXPECT_EQ(countColour(20, 30, 100, 80, kBlank), 0) << "numbers show in the normal state only";
}

TEST_F(GolfButtonTest, PressAndReleaseInsideAndOutside) {
    struct Case {
        const char* what;
        int32_t enabled;
        int downX, downY, upX, upY;
        int32_t downResult, pressedAfterDown, clicked;
    } cases[] = {
        {"inside, released inside", 1, 25, 35, 110, 100, 1, 1, 1},
        {"inside, released outside", 1, 25, 35, 120, 100, 1, 1, 0},
        {"right and bottom edges are outside", 1, 120, 110, 25, 35, 0, 0, 0},
        {"disabled", 0, 25, 35, 25, 35, 0, 0, 0},
    };
    // The rectangle covers x 20..119 and y 30..109, so (120, 100) is already outside. HitTest
    // takes 1 for pen down and 0 for pen up, and its result for a press tells whether the button
    // took it.
    for (const Case& c : cases) {
        CGolfButton* button = make();
        button->enabled = c.enabled;
        // A leftover click shows who clears it: an enabled button ends with 0 unless this press
        // and release make a new click, even if the press missed it. A disabled button must keep
        // the 1.
        button->clicked = 1;  // a click of an earlier press
        EXPECT_EQ(button->HitTest(1, c.downX, c.downY), c.downResult) << c.what;
        EXPECT_EQ(button->pressed, c.pressedAfterDown) << c.what;
        EXPECT_EQ(button->HitTest(0, c.upX, c.upY), 0) << c.what;
        EXPECT_EQ(button->pressed, 0) << c.what;
        EXPECT_EQ(button->clicked, c.enabled ? c.clicked : 1) << c.what << ": a disabled button changes nothing";
    }
    CGolfButton* button = make();
    button->pressed = button->clicked = 1;
    button->Show();
    EXPECT_EQ(button->pressed + button->clicked, 0) << "showing clears the press";
    int32_t index = 0;
    button->disabledImage = kDisabledPicture;
    button->GetImage(&index, GOLF_IMAGE_PRESSED);
    EXPECT_EQ(index, kOtherPressedPicture);
    button->GetImage(&index, GOLF_IMAGE_DISABLED);
    EXPECT_EQ(index, kDisabledPicture);
    // An image kind that the button does not know yields -1, the same value that stands for no
    // picture.
    button->GetImage(&index, 7);
    EXPECT_EQ(index, -1);
}

TEST_F(GolfButtonTest, CaptionsOfOneAndTwoLines) {
    CGolfButton* button = make(-1, -1);
    button->mode = GOLF_BUTTON_RECTANGLE;
    button->frame = 1;
    button->SetCaptionA("OK");
    EXPECT_EQ(button->captionLines, 1);
    draw(button);
    EXPECT_EQ(pixel(20, 30), kBlack) << "the frame";
    // The frame takes the outermost ring of pixels, so the fill begins one pixel in. The counts
    // below start at x 21 and are at most 98 wide to keep the black frame out of them.
    EXPECT_EQ(pixel(21, 31), kWhite) << "the fill";
    // One black line of text in the middle band of the button.
    EXPECT_GT(countColour(21, 55, 98, 30, kBlack), 0);
    EXPECT_EQ(countColour(21, 31, 98, 20, kBlack), 0);
    EXPECT_EQ(countColour(21, 90, 98, 19, kBlack), 0);

    button->pressed = 1;
    draw(button);
    EXPECT_EQ(pixel(21, 31), 0x8410) << "pressed rectangles are grey";
    EXPECT_GT(countColour(21, 55, 98, 30, kWhite), 0) << "with a white caption";

    button->pressed = 0;
    button->SetCaptionA("TOP\nBOTTOM");
    EXPECT_EQ(button->captionLines, 2);
    draw(button);
    // Two 16-pixel lines centred together: y 54..70 and 70..86.
    const int upper = countColour(21, 50, 98, 20, kBlack), lower = countColour(21, 70, 98, 20, kBlack);
    EXPECT_GT(upper, 0);
    EXPECT_GT(lower, upper) << "BOTTOM is the longer line";

    button->captionAlignment = UI_ALIGN_LEFT;
    button->SetCaptionA("L");
    draw(button);
    EXPECT_GT(countColour(21, 40, 20, 60, kBlack), 0);
    EXPECT_EQ(countColour(40, 40, 78, 60, kBlack), 0);
    // The caption is not set again: the alignment is read while drawing, so changing the field is
    // enough for the next Draw.
    button->captionAlignment = UI_ALIGN_RIGHT;
    draw(button);
    EXPECT_EQ(countColour(21, 40, 70, 60, kBlack), 0) << "right-aligned captions end inside the button";
    EXPECT_GT(countColour(100, 40, 19, 60, kBlack), 0);
}

class GolfButtonGoldenTest : public GolfDeviceTest {};

TEST_F(GolfButtonGoldenTest, ARowOfButtonsInEveryMode) {
    CWidget* owner = background();
    pump();
    clearDisplay(0x2945);
    std::vector<std::unique_ptr<CGolfButton>> row;
    auto add = [&](int x, int y, int w, int h, int32_t mode, int32_t set, int32_t normal, int32_t pressedPicture,
                   const char* caption) {
        auto* b = new CGolfButton(owner, x, y, w, h);
        row.emplace_back(b);
        b->mode = mode;
        b->imageSet = set;
        b->normalImage = normal;
        b->pressedImage = pressedPicture;
        if (caption) b->SetCaptionA(caption);
        // Show comes last in this helper because it clears the press. Callers that want a pressed
        // button set the field on the returned pointer afterwards.
        b->Show();
        return b;
    };
    add(0, 0, 80, 60, GOLF_BUTTON_PICTURE, theMenu565Images, 48, 49, nullptr);
    add(80, 0, 80, 60, GOLF_BUTTON_PICTURE, theMenu565Images, 48, 49, nullptr)->pressed = 1;
    add(160, 0, 80, 60, GOLF_BUTTON_PICTURE, theMenu4444Images, 5, 5, nullptr);
    add(0, 64, 120, 40, GOLF_BUTTON_CAPTION, theMenu565Images, -1, -1, "CAPTION\nTWO LINES");
    add(120, 64, 120, 40, GOLF_BUTTON_RECTANGLE, theMenu565Images, -1, -1, "FRAMED")->frame = 1;
    CGolfButton* dark = add(0, 110, 120, 44, GOLF_BUTTON_PICTURE_DARK, theMenu4444Images, 89, 88, "YES");
    dark->captionOffsetY = -5;
    CGolfButton* pressedDark = add(120, 110, 120, 44, GOLF_BUTTON_PICTURE_DARK, theMenu4444Images, 89, 88, "NO");
    pressedDark->captionOffsetY = -5;
    pressedDark->pressedCaptionOffsetX = pressedDark->pressedCaptionOffsetY = 2;
    pressedDark->pressed = 1;
    CGolfButton* numbers = add(0, 160, 120, 80, GOLF_BUTTON_PICTURE, theMenu4444Images, 89, 88, nullptr);
    // The 5 belongs in the upper half and the 120 in the lower one, with the digit pictures
    // starting at index 142 of the button's set.
    numbers->SetNumbers(GOLF_NUMBERS_TWO, 120, 142, 5, 142, -1);
    CGolfButton* blank = add(120, 160, 120, 80, GOLF_BUTTON_PICTURE, theMenu4444Images, 89, 88, nullptr);
    blank->SetNumbers(GOLF_NUMBERS_CENTRED, 0, 142, -1, -1, 1);
    // Drawing waits until every button has its final fields, since captions, offsets and numbers
    // are still being changed after add returns.
    for (auto& b : row) b->Draw();
    expectGolden("golf_buttons.png", 0, 0, 240, 240);
}

}  // namespace
