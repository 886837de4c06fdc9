// The golf message box and popup box: layout by mode and style, answers by
// pen, the time-out, keys, texts, the open-screen stack and the opener.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ui/widgets/text_button.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "host/host_clock.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

namespace {

// Placeholder pictures: frames 220 x 150, every button 90 x 36.
namespace boxpic {
// Indexed by the stored style: style 0 draws frame picture 86 with the first colour, style 1 draws
// 87 with the second. The layout test looks a frame pixel up this way.
constexpr Rgb565 kFrame[2] = {0x0010, 0x4008};
constexpr Rgb565 kDark = 0x7BEF, kDarkPressed = 0x39E7;
constexpr Rgb565 kYes = 0x0400, kYesPressed = 0x0600, kNo = 0x8000, kNoPressed = 0xA000;
constexpr Rgb565 kOk = 0x0208, kOkPressed = 0x0410;
constexpr int kFrameW = 220, kFrameH = 150, kButtonW = 90, kButtonH = 36;
}  // namespace boxpic

// The screen under a box: every close with the result its handler read
// and whether it was shown again by then.
struct Opener : CWidget {
    using CWidget::CWidget;
    // The result is copied while the close handler runs, so the tests can still check it once the
    // box is gone. The visible field shows the order of two steps: the opener has to be shown
    // again before its handler is called.
    struct Close {
        int32_t result;
        int32_t visible;
    };
    std::vector<Close> closes;

    // The box arrives as a void pointer, so Box must be the very class handed to golfOpenBox; the
    // static_cast cannot check it. One handler body thus serves both box classes.
    template <class Box>
    static void OnClosed(void* target, const UiEvent&, void* box) {
        auto* self = static_cast<Opener*>(target);
        self->closes.push_back({static_cast<Box*>(box)->result, self->IsVisible()});
    }
};

class GolfBoxTest : public GolfWidgetTest {
protected:
    // Starts from the fixture's sets and replaces only the pictures the boxes use. Flat colours
    // let a single pixel tell which picture was drawn, and their sizes fix the layout numbers the
    // tests expect.
    std::vector<BitmapArcSet> golfSets() const override {
        using namespace boxpic;
        std::vector<BitmapArcSet> sets = GolfWidgetTest::golfSets();
        BitmapArcSet& menu565 = sets[0];
        BitmapArcSet& menu4444 = sets[1];
        const std::pair<int, Rgb565> plain[] = {{77, kYes}, {78, kYesPressed}, {79, kNo},
                                                {80, kNoPressed}, {85, kOk},   {86, kOkPressed}};
        for (const auto& [index, colour] : plain) menu565.images[index] = solidPicture(kButtonW, kButtonH, colour);
        menu4444.images[86] = solidPicture(kFrameW, kFrameH, kFrame[0]);
        menu4444.images[87] = solidPicture(kFrameW, kFrameH, kFrame[1]);
        // The dark button has its pressed picture first (88) and its normal one second (89), the
        // reverse of the pairs 77/78, 79/80 and 85/86 in the other set.
        menu4444.images[88] = solidPicture(kButtonW, kButtonH, kDarkPressed);
        menu4444.images[89] = solidPicture(kButtonW, kButtonH, kDark);
        return sets;
    }

    void SetUp() override {
        GolfWidgetTest::SetUp();
        // The status strip above the boxes, so that a pen can leave them.
        strip = new CWidget(nullptr, 0, 0, kWidth, GOLF_STATUS_HEIGHT, 1);
        strip->Show();
        // The opener fills the same area as a box, right below the strip. Its visibility tells the
        // tests whether a box currently covers it.
        opener = new Opener(nullptr, 0, GOLF_STATUS_HEIGHT, kWidth, kHeight - GOLF_STATUS_HEIGHT, 1);
        opener->Show();
        pump();
    }

    // A box of the class with the text, opened over the opener.
    template <class Box>
    Box* open(int32_t mode, int32_t style, int32_t gap = 20, const char* text = "Keep going?") {
        // ShowText takes the alignment, then the text's x and y offsets, then the gap between
        // buttons. golfOpenBox ties the box to the opener, and the handler is instantiated for the
        // same class as the box.
        Box* box = golfOpenBox(opener, Box::ShowText(text, mode, style, UI_ALIGN_CENTRE, 0, 0, gap),
                               Opener::OnClosed<Box>);
        pump();
        return box;
    }

    // The box's text box: its only child window.
    CGolfTextBox* textBoxOf(const CWidget* box) const {
        // Searches by handle because the box gives no access to its text box here. The first
        // widget whose parent is the box ends the search; the cast gives null if that child is of
        // another class, and so does a box without children.
        for (uint32_t handle = 2; handle < 65536; ++handle) {
            CWidget* widget = registry->Find(static_cast<UiHandle>(handle));
            if (widget && widget->GetParent() == box) return dynamic_cast<CGolfTextBox*>(widget);
        }
        return nullptr;
    }
    // Asks the registry by handle, so it can be used after the widget is deleted, when a pointer
    // could no longer be followed.
    bool alive(UiHandle handle) const { return registry->Find(handle) != nullptr; }

    // Display coordinates of a button's middle.
    static int midX(const CGolfButton* b) { return b->x + b->width / 2; }
    // Button positions are relative to the box window, which begins below the status strip, while
    // pens use display coordinates. A button at y 143 with height 36 has its middle at 32 + 143 +
    // 18 = 193.
    static int midY(const CGolfButton* b) { return GOLF_STATUS_HEIGHT + b->y + b->height / 2; }

    CWidget* strip = nullptr;
    Opener* opener = nullptr;
};

TEST_F(GolfBoxTest, LayoutFollowsModeStyleAndGap) {
    using namespace boxpic;
    // The box window is 240 x 288 here; the frame lies 16 above its middle.
    constexpr int kFx = 10, kFy = 53, kBx = 75;
    // The frame sits at x (240 - 220) / 2 = 10 and y (288 - 150) / 2 - 16 = 53; buttons are
    // centred at (240 - 90) / 2 = 75. With two buttons the gap is used three times, counted up
    // from the frame's bottom at 203: gap 20 puts the second button at 203 - 20 - 36 = 147, the
    // first at 147 - 20 - 36 = 91, and leaves 91 - 20 - 53 = 18 for the text. With one button the
    // gap has no effect.
    struct Row {
        int32_t mode, style, gap;
        int32_t textH, firstY, secondY;  // secondY -1: no second button
        int32_t storedMode, storedStyle;
    } rows[] = {
        {0, 1, 20, 59, 143, -1, 0, 1}, {0, 0, 20, 59, 143, -1, 0, 0}, {1, 0, 20, 59, 143, -1, 1, 0},
        {1, 1, 0, 59, 143, -1, 1, 1},  {2, 0, 20, 18, 91, 147, 2, 0}, {2, 1, 10, 48, 111, 157, 2, 1},
        {3, 0, 20, 18, 91, 147, 3, 0}, {3, 1, 0, 78, 131, 167, 3, 1},
        {7, 5, 20, 59, 143, -1, 0, 0},  // out of range: the one-button notice on frame 86
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + " style " + std::to_string(r.style) + " gap " +
                     std::to_string(r.gap));
        // The white background makes undrawn pixels recognisable, which the check just left of the
        // frame relies on.
        clearDisplay(kWhite);
        CGolfMessageBox* box = open<CGolfMessageBox>(r.mode, r.style, r.gap);
        EXPECT_EQ(box->GetX(), 0);
        EXPECT_EQ(box->GetY(), GOLF_STATUS_HEIGHT);
        EXPECT_EQ(box->GetHeight(), kHeight - GOLF_STATUS_HEIGHT);
        EXPECT_EQ(box->mode, r.storedMode);
        EXPECT_EQ(box->style, r.storedStyle);
        EXPECT_EQ(box->result, -1);
        EXPECT_EQ(box->timerSlot, -1);
        int32_t fx, fy, fw, fh;
        box->GetFrameRect(&fx, &fy, &fw, &fh);
        EXPECT_EQ(fx, kFx);
        EXPECT_EQ(fy, kFy);
        // This point is near the frame's lower left corner, left of the buttons that start at x 75
        // and below the text, so only the frame picture can colour it.
        EXPECT_EQ(pixel(kFx + 1, GOLF_STATUS_HEIGHT + kFy + kFrameH - 2), kFrame[r.storedStyle]);
        EXPECT_EQ(pixel(kFx - 1, GOLF_STATUS_HEIGHT + kFy), kWhite) << "nothing drawn beside the frame";

        CGolfTextBox* text = textBoxOf(box);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetX(), kFx);
        EXPECT_EQ(text->GetY(), kFy);
        EXPECT_EQ(text->GetWidth(), kFrameW);
        EXPECT_EQ(text->GetHeight(), r.textH);
        EXPECT_EQ(text->transparent, 1);
        EXPECT_EQ(text->textColour, kWhite);
        if (r.secondY < 0) {
            // The text ends about two fifths into the frame, the button begins at three.
            EXPECT_NEAR(kFy + r.textH, kFy + 2 * kFrameH / 5, 1);
            // One button: 53 + 3 * 150 / 5 = 143, whatever the gap is.
            EXPECT_EQ(r.firstY, kFy + 3 * kFrameH / 5);
        } else {
            EXPECT_EQ(kFy + r.textH, r.firstY - r.gap) << "the text ends where the upper gap begins";
        }

        const CGolfButton* first = box->firstButton;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->x, kBx);
        EXPECT_EQ(first->y, r.firstY);
        EXPECT_EQ(first->width, kButtonW);
        EXPECT_EQ(first->height, kButtonH);
        EXPECT_EQ(first->visible, 1);
        if (r.secondY < 0) {
            EXPECT_EQ(box->secondButton, nullptr);
        } else {
            ASSERT_NE(box->secondButton, nullptr);
            EXPECT_EQ(box->secondButton->x, kBx);
            EXPECT_EQ(box->secondButton->y, r.secondY);
        }
        // Pictures and captions by mode, as drawn.
        const Rgb565 firstColour[] = {kOk, kDark, kDark, kYes};
        // Indexed by the stored mode, like the colours. Only modes 1 and 2 write a caption on the
        // dark picture; modes 0 and 3 have pictures of their own and an empty caption.
        const char16_t* firstCaption[] = {u"", u"CANCEL", u"YES", u""};
        // Looks only at the button's lowest four rows and wants no pixel of another colour there.
        // The captions are moved up by 5, so their black pixels stay out of this strip.
        EXPECT_EQ(countOther(kBx, GOLF_STATUS_HEIGHT + r.firstY + kButtonH - 4, kButtonW, 4,
                             firstColour[r.storedMode]),
                  0);
        // A button without a caption may return null, which must not reach the string constructor;
        // the empty literal stands in for it and goes with a length of 0.
        EXPECT_EQ(std::u16string(first->GetCaption() ? first->GetCaption() : u"",
                                 static_cast<size_t>(first->GetCaptionLength())),
                  firstCaption[r.storedMode]);
        if (r.storedMode == 1 || r.storedMode == 2) {
            EXPECT_EQ(first->mode, GOLF_BUTTON_PICTURE_DARK);
            EXPECT_EQ(first->captionOffsetY, -5);
            EXPECT_EQ(first->pressedCaptionOffsetX, 2);
            EXPECT_EQ(first->pressedCaptionOffsetY, 2);
            EXPECT_GT(countColour(kBx, GOLF_STATUS_HEIGHT + r.firstY, kButtonW, kButtonH, kBlack), 0)
                << "a black caption";
        }
        if (r.storedMode == 2) {
            EXPECT_EQ(std::u16string(box->secondButton->GetCaption(), box->secondButton->GetCaptionLength()), u"NO");
        }
        if (r.storedMode == 3) {
            EXPECT_EQ(pixel(kBx + 1, GOLF_STATUS_HEIGHT + r.secondY + 1), kNo);
        }
        box->Destroy();
        pump();
    }
}

// Pen sequences on a box of either class, in display coordinates.
enum class Pen { DownFirst, DownSecond, DownOutside, UpFirst, UpSecond, UpOutside, Leave, BackOnFirst, UpStrip };
// One pen sequence and the answer it must give: 1 for the first button, 0 for the second, -1 if
// the box has to stay open.
struct PenCase {
    const char* what;
    int32_t mode;
    std::vector<Pen> steps;
    int32_t answer;  // -1: no answer, the box stays open
};

// An answer needs press and release on the same button with the pen staying in the box between
// them. In "left and came back" the release is on the pressed button, yet leaving has already
// cancelled the press. Cases that use the second button keep to modes 2 and 3, which have one.
const PenCase kPenCases[] = {
    {"OK", 0, {Pen::DownFirst, Pen::UpFirst}, 1},
    {"CANCEL", 1, {Pen::DownFirst, Pen::UpFirst}, 1},
    {"YES", 2, {Pen::DownFirst, Pen::UpFirst}, 1},
    {"NO", 2, {Pen::DownSecond, Pen::UpSecond}, 0},
    {"first picture", 3, {Pen::DownFirst, Pen::UpFirst}, 1},
    {"second picture", 3, {Pen::DownSecond, Pen::UpSecond}, 0},
    {"released outside", 0, {Pen::DownFirst, Pen::UpOutside}, -1},
    {"released outside", 3, {Pen::DownSecond, Pen::UpOutside}, -1},
    {"pressed outside", 1, {Pen::DownOutside, Pen::UpFirst}, -1},
    {"left the box", 1, {Pen::DownFirst, Pen::Leave, Pen::UpStrip}, -1},
    {"left the box", 3, {Pen::DownSecond, Pen::Leave, Pen::UpStrip}, -1},
    {"left and came back", 2, {Pen::DownFirst, Pen::Leave, Pen::BackOnFirst, Pen::UpFirst}, -1},
    {"first pressed, second released", 2, {Pen::DownFirst, Pen::UpSecond}, -1},
    {"first pressed, second released", 3, {Pen::DownFirst, Pen::UpSecond}, -1},
};

class GolfBoxAnswerTest : public GolfBoxTest {
protected:
    template <class Box>
    void run(const PenCase& c) {
        SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(c.mode));
        opener->closes.clear();
        Box* box = open<Box>(c.mode, 0);
        const UiHandle handle = box->GetHandle();
        ASSERT_EQ(opener->IsVisible(), 0) << "the opener hides under its box";
        const CGolfButton* first = box->firstButton;
        // One-button modes have no second button; the first takes its place so that the pointer is
        // never null.
        const CGolfButton* second = box->secondButton ? box->secondButton : first;
        // The point (12, 233) is still inside the frame and the box window but on no button,
        // unlike the strip, which lies outside the box altogether.
        const int outsideX = 12, outsideY = GOLF_STATUS_HEIGHT + 53 + 150 - 2;  // the frame's lower left corner
        keyClicks = 0;
        int presses = 0;
        for (Pen step : c.steps) {
            switch (step) {
                // Only presses on a button are counted. DownOutside and BackOnFirst leave the
                // count alone, so the click check below also proves that these two make no sound.
                case Pen::DownFirst: penDown(midX(first), midY(first)), ++presses; break;
                case Pen::DownSecond: penDown(midX(second), midY(second)), ++presses; break;
                case Pen::DownOutside: penDown(outsideX, outsideY); break;
                case Pen::Leave: penMove(kWidth / 2, GOLF_STATUS_HEIGHT / 2); break;
                case Pen::BackOnFirst: penMove(midX(first), midY(first)); break;
                case Pen::UpStrip: penUp(kWidth / 2, GOLF_STATUS_HEIGHT / 2); break;
                case Pen::UpOutside: penUp(outsideX, outsideY); break;
                case Pen::UpFirst:
                case Pen::UpSecond: {
                    const CGolfButton* b = step == Pen::UpFirst ? first : second;
                    // The release is posted here and dispatched step by step, because the loop has
                    // to stop between the pen-up and the paint that closes the box.
                    manager->PostPen(0, 0, 0, midX(b), midY(b));
                    // The answer is there after the pen-up; the box goes with the paint after it.
                    UiEvent event{};
                    while (manager->HasPendingEvents() && manager->GetEvent(&event) != -1) {
                        registry->Dispatch(event);
                        if (event.type == UI_MSG_PEN_UP) break;
                    }
                    // In this interval the answer is already stored, but the box still exists and
                    // the opener has not been told. The pump afterwards handles the paint.
                    EXPECT_EQ(box->result, c.answer);
                    EXPECT_TRUE(alive(handle));
                    EXPECT_TRUE(opener->closes.empty());
                    pump();
                    break;
                }
            }
        }
        EXPECT_EQ(keyClicks, presses) << "a press on a button clicks";
        // Without an answer the button must be back to unpressed and the opener uninformed. The
        // box is then destroyed by hand so that the next case starts without one.
        if (c.answer < 0) {
            ASSERT_TRUE(alive(handle)) << "no answer: the box stays";
            EXPECT_EQ(box->result, -1);
            EXPECT_EQ(box->firstButton->pressed, 0);
            EXPECT_TRUE(opener->closes.empty());
            box->Destroy();
            pump();
            return;
        }
        EXPECT_FALSE(alive(handle));
        ASSERT_EQ(opener->closes.size(), 1u);
        EXPECT_EQ(opener->closes[0].result, c.answer);
        EXPECT_EQ(opener->closes[0].visible, 1) << "shown again before the answer is read";
    }
};

// Runs the whole table on both classes, since they must answer alike. The final count proves that
// no closed box was left on the stack of golf screens.
TEST_F(GolfBoxAnswerTest, OnlyAButtonReleasedOnItselfAnswers) {
    for (const PenCase& c : kPenCases) {
        {
            SCOPED_TRACE("message box");
            run<CGolfMessageBox>(c);
        }
        {
            SCOPED_TRACE("popup box");
            run<CGolfPopupBox>(c);
        }
    }
    EXPECT_EQ(golfGetScreenCount(), 0);
}

// The time-out gives the same answer as the first button, 1, even on a question. The loop takes
// events one at a time until the close handler has run, which covers both the timer message and
// the paint that closes the box.
TEST_F(GolfBoxTest, TheTimeOutAnswersOneAndCloses) {
    useGolfStrings({});
    // A device clock a thousand times fast: three seconds pass in a few milliseconds.
    hostClockSetSpeed(1000);
    CGolfMessageBox* box = golfOpenBox(opener, CGolfMessageBox::ShowById(0, GOLF_BOX_QUESTION, 0, 3000,
                                                                         UI_ALIGN_CENTRE, 0, 0, 20),
                                       Opener::OnClosed<CGolfMessageBox>);
    EXPECT_GE(box->timerSlot, 0);
    while (opener->closes.empty()) {
        UiEvent event{};
        if (manager->GetEvent(&event) != -1) registry->Dispatch(event);
    }
    EXPECT_EQ(opener->closes[0].result, 1);
    EXPECT_EQ(opener->closes[0].visible, 1);
    hostClockReset();
}

TEST_F(GolfBoxTest, AnAnswerStopsTheTimeOutAndWithoutASlotTheBoxWaits) {
    useGolfStrings({});
    // The time-out of 600000 ms is ten minutes, so it cannot run out during the test and a result
    // can only come from the button. The second button is used because its 0 differs from the 1 of
    // a time-out.
    CGolfMessageBox* box = golfOpenBox(opener, CGolfMessageBox::ShowById(0, GOLF_BOX_QUESTION, 0, 600000,
                                                                         UI_ALIGN_CENTRE, 0, 0, 20),
                                       Opener::OnClosed<CGolfMessageBox>);
    ASSERT_GE(box->timerSlot, 0);
    ASSERT_EQ(box->TimerCount(), 1);
    penDown(midX(box->secondButton), midY(box->secondButton));
    manager->PostPen(0, 0, 0, midX(box->secondButton), midY(box->secondButton));
    UiEvent event{};
    while (manager->GetEvent(&event) != static_cast<int32_t>(UI_MSG_PEN_UP)) registry->Dispatch(event);
    // The loop ends when GetEvent returns the pen-up, before that event is dispatched, so it is
    // dispatched here. The paint stays queued and the box can still be examined.
    registry->Dispatch(event);
    EXPECT_EQ(box->result, 0);
    EXPECT_EQ(box->timerSlot, -1);
    EXPECT_EQ(box->TimerCount(), 0) << "no tick can come after the answer";
    // One queued before the answer and handled after it changes nothing.
    UiEvent tick{};
    // A time-out message made by hand and addressed to the box. If the box still obeyed it, the
    // result would change from 0 to 1.
    tick.type = GOLF_MSG_TIMEOUT;
    tick.window = box->GetHandle();
    registry->Dispatch(tick);
    EXPECT_EQ(box->result, 0);
    pump();
    ASSERT_EQ(opener->closes.size(), 1u);
    EXPECT_EQ(opener->closes[0].result, 0);

    // Every timer slot taken: the box is built without its time-out.
    auto* full = new CGolfMessageBox();
    // The box is constructed directly, not through ShowText or ShowById, so that its timer slots
    // can be filled before Build asks for one. Build then finds none free for the 10 ms time-out
    // and leaves timerSlot at -1.
    for (int i = 0; i < UI_WIDGET_TIMER_SLOTS; ++i) ASSERT_GE(full->StartTimer(GOLF_MSG_TICK, 600000), 0);
    full->Build(u"Wait", 4, GOLF_BOX_OK, 1, 10, UI_ALIGN_CENTRE, 0, 0, 20);
    EXPECT_EQ(full->timerSlot, -1);
    golfOpenBox(opener, full, Opener::OnClosed<CGolfMessageBox>);
    pump();
    EXPECT_EQ(full->result, -1);
    tap(midX(full->firstButton), midY(full->firstButton));
    ASSERT_EQ(opener->closes.size(), 2u);
    EXPECT_EQ(opener->closes[1].result, 1) << "answered by its button";
}

TEST_F(GolfBoxTest, OnlyAShortReleaseOfTheRightKeyDoesAnything) {
    CGolfMessageBox* box = open<CGolfMessageBox>(GOLF_BOX_QUESTION, 0);
    const UiHandle handle = box->GetHandle();
    keyDown(UI_KEY_R, 1);
    // The 1 marks the release as the end of a long press, which must not set the touch lock. The
    // short press further down is the one that does.
    manager->PostKey(0, 1, UI_KEY_R);
    pump();
    for (int32_t key : {UI_KEY_HOME, UI_KEY_BACK, UI_KEY_SELECT, UI_KEY_NEXT}) press(key);
    EXPECT_EQ(theTouchLock, 0);
    EXPECT_TRUE(alive(handle)) << "no key answers or closes a box";
    press(UI_KEY_R);
    EXPECT_EQ(theTouchLock, 1);
    EXPECT_TRUE(alive(handle));
    EXPECT_EQ(box->result, -1);
    EXPECT_TRUE(opener->closes.empty());

    // The lock is a global already set by the message box. Without the reset, the check on the
    // popup box would pass even if its own key handling did nothing.
    theTouchLock = 0;
    CGolfPopupBox* popup = open<CGolfPopupBox>(GOLF_BOX_OK, 0);
    press(UI_KEY_BACK);
    press(UI_KEY_R);
    EXPECT_EQ(theTouchLock, 1);
    EXPECT_TRUE(alive(popup->GetHandle()));
}

TEST_F(GolfBoxTest, TextsAreCutTo255UnitsAndGroupThreeTextsAreShownById) {
    // 300 characters exceed the limit, so 255 of them must remain in either class.
    const std::string text(300, 'x');
    CGolfMessageBox* box = open<CGolfMessageBox>(GOLF_BOX_OK, 1, 20, text.c_str());
    EXPECT_EQ(textBoxOf(box)->GetLength(), 255);
    box->Destroy();
    CGolfPopupBox* popup = open<CGolfPopupBox>(GOLF_BOX_OK, 1, 20, text.c_str());
    EXPECT_EQ(textBoxOf(popup)->GetLength(), 255);
    popup->Destroy();
    pump();

    StringArcLanguage strings;
    // The text number counts from 0 within group 3, so ShowById(1, ...) finds "Battery low". The
    // unusual alignment and offsets then show that each value reaches the text box in its place.
    strings.groups[3] = {"first", "Battery low"};
    useGolfStrings(strings);
    CGolfMessageBox* byId = CGolfMessageBox::ShowById(1, GOLF_BOX_OK, 0, 0, UI_ALIGN_LEFT, 15, 30, 20);
    const CGolfTextBox* shown = textBoxOf(byId);
    EXPECT_EQ(std::u16string(shown->GetText(), shown->GetLength()), u"Battery low");
    EXPECT_EQ(shown->alignment, UI_ALIGN_LEFT);
    EXPECT_EQ(shown->offsetX, 15);
    EXPECT_EQ(shown->offsetY, 30);
    EXPECT_EQ(byId->timerSlot, -1) << "no time-out asked";
    byId->Destroy();
    pump();
}

// The two classes are compared pixel by pixel over the whole area below the strip.
TEST_F(GolfBoxTest, BothBoxesDrawTheSamePixels) {
    const int32_t modes[] = {GOLF_BOX_CANCEL, GOLF_BOX_QUESTION};
    for (int32_t mode : modes) {
        std::vector<Rgb565> drawn[2];
        for (int kind = 0; kind < 2; ++kind) {
            clearDisplay(kWhite);
            CWidget* box = kind == 0 ? static_cast<CWidget*>(open<CGolfMessageBox>(mode, 0, 20, "Delete, really?"))
                                     : static_cast<CWidget*>(open<CGolfPopupBox>(mode, 0, 20, "Delete, really?"));
            for (int y = GOLF_STATUS_HEIGHT; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) drawn[kind].push_back(pixel(x, y));
            // Guards the comparison: two boxes without any text would also be equal. The frame has
            // covered the white background here, so white pixels can only come from the text.
            const CGolfTextBox* text = textBoxOf(box);
            EXPECT_GT(countColour(text->GetX(), GOLF_STATUS_HEIGHT + text->GetY(), text->GetWidth(),
                                  text->GetHeight(), kWhite),
                      0)
                << "the text shows";
            box->Destroy();
            pump();
        }
        EXPECT_EQ(drawn[0], drawn[1]) << "mode " << mode;
    }
}

TEST_F(GolfBoxTest, ClosingEveryGolfScreenClosesAMessageBoxButNotAPopupBox) {
    CGolfPopupBox* popup = open<CGolfPopupBox>(GOLF_BOX_OK, 0);
    EXPECT_EQ(golfGetScreenCount(), 0) << "a popup box is no golf screen";
    auto* screen = new CGolfScreen(nullptr, 1);
    screen->Show();
    // The screen is shown again while it closes itself: harmless.
    CGolfMessageBox* box = golfOpenBox(screen, CGolfMessageBox::ShowText("Sure?", 3, 0, 0, 0, 0, 20), nullptr);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 2);
    EXPECT_EQ(golfFrontScreen(), box);
    const UiHandle handle = box->GetHandle();
    // golfCloseTopScreen returns how many screens remain, so the loop runs until the stack is
    // empty. It takes the message box first, being on top, then the screen under it; the popup box
    // is not on the stack and survives.
    while (golfCloseTopScreen() > 0) {
    }
    pump();
    EXPECT_FALSE(alive(handle));
    ASSERT_TRUE(alive(popup->GetHandle()));

    // The popup's opener goes first; the popup answers later without it.
    const UiHandle popupHandle = popup->GetHandle();
    opener->Destroy();
    pump();
    // The popup box has to close although the opener it was opened with no longer exists. Its
    // handle was saved beforehand because the tap deletes the box.
    tap(midX(popup->firstButton), midY(popup->firstButton));
    EXPECT_FALSE(alive(popupHandle));
}

// The boxes with the device's pictures: a notice and a question.
class GolfBoxPictureTest : public GolfDeviceTest {};

TEST_F(GolfBoxPictureTest, NoticeAndQuestion) {
    // The two cases differ in mode, style and vertical text offset, so both frame pictures are
    // compared with a stored image.
    struct Case {
        const char* golden;
        int32_t mode, style, offsetY;
        const char* text;
    } cases[] = {
        {"golf_box_notice.png", GOLF_BOX_OK, 1, 20, "The score card was saved."},
        {"golf_box_question.png", GOLF_BOX_QUESTION, 0, 0, "Delete this score card?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        clearDisplay(0x2945);
        CGolfMessageBox* box = CGolfMessageBox::ShowText(c.text, c.mode, c.style, UI_ALIGN_CENTRE, 0, c.offsetY, 20);
        box->Show();
        pump();
        int32_t fx, fy, fw, fh;
        // The frame is asked for its place because the device's pictures need not have the
        // placeholder sizes. The compared area adds 10 rows above and below it, so a shifted frame
        // or stray drawing at its edges shows up too.
        box->GetFrameRect(&fx, &fy, &fw, &fh);
        expectGolden(c.golden, 0, GOLF_STATUS_HEIGHT + fy - 10, kWidth, fh + 20);
        box->Destroy();
        pump();
    }
}

}  // namespace
