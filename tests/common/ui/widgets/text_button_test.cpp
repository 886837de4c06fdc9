// Text buttons: pressing by pen and select key, the key click, the text
// layout (alignment, shrinking the font, several lines); static texts and
// markup labels.
#include <functional>
#include <string>
#include <vector>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/static_text.h"
#include "common/ui/widgets/text_button.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

// Gives the number of units before the terminating zero, the length that the constructor and
// SetText take along with the pointer.
int32_t len(const char16_t* text) { return static_cast<int32_t>(std::char_traits<char16_t>::length(text)); }

// Adds nothing to the shared fixture, but gives these tests a suite of their own and a type
// through which the press cases reach the pen and key helpers.
class TextButton : public WidgetTest {};

// A button at (20, 20, 100, 40) over a background; steps put input through
// the window manager as the window procedure does.
struct PressCase {
    const char* name;
    int32_t enabled;
    // Gets the running test as its argument, because the pen and key helpers are members of the
    // fixture and the table is built apart from any button.
    std::function<void(TextButton*)> input;
    int32_t clicked;    // "clicked" signals
    int32_t keyClicks;  // key clicks sounded
};

// Sound and signal are separate. A pen sounds when it goes down, so leaving and releasing outside
// gives 1 sound and 0 signals. The select key does both on its own release, so letting go of
// another key gives neither. Disabling stops the pen but not the select key.
TEST_F(TextButton, PenAndSelectKeyPressAndClick) {
    // Pen events inside at (30, 30), outside at (200, 200).
    const PressCase cases[] = {
        {"tap", 1, [](TextButton* t) { t->tap(30, 30); }, 1, 1},
        {"down, leave, up outside", 1,
         [](TextButton* t) { t->penDown(30, 30), t->penMove(200, 200), t->penUp(200, 200); }, 0, 1},
        {"down, leave, enter, up", 1,
         [](TextButton* t) { t->penDown(30, 30), t->penMove(200, 200), t->penMove(40, 40), t->penUp(40, 40); }, 1, 1},
        {"select key", 1, [](TextButton* t) { t->press(UI_KEY_SELECT); }, 1, 1},
        {"select down, other key up", 1, [](TextButton* t) { t->keyDown(UI_KEY_SELECT), t->keyUp(UI_KEY_NEXT); }, 0, 0},
        {"other key", 1, [](TextButton* t) { t->press(UI_KEY_BACK); }, 0, 0},
        {"disabled: tap", 0, [](TextButton* t) { t->tap(30, 30); }, 0, 0},
        {"disabled: select key still clicks", 0, [](TextButton* t) { t->press(UI_KEY_SELECT); }, 1, 1},
    };
    background();
    for (const PressCase& c : cases) {
        // Each case gets a new button, so no pressed state or focus is left over from the case
        // before.
        auto* button = new CImageButton(nullptr, 20, 20, 100, 40, testImages, UI_BACKGROUND_SINGLE, c.enabled);
        button->Show();
        // Keys go to the focused widget, so without this the select cases would not reach the
        // button.
        uiSetFocus(button->GetHandle());
        pump();
        SignalLog log;
        log.Listen(button, "clicked");
        // Reset after the button is shown and focused, so that just the sounds of the case's own
        // input are counted.
        keyClicks = 0;
        c.input(this);
        EXPECT_EQ(log.Count("clicked"), c.clicked) << c.name;
        for (const SignalLog::Entry& e : log.entries) EXPECT_EQ(e.argument, 0) << c.name;
        EXPECT_EQ(keyClicks, c.keyClicks) << c.name;
        // However the input ends, inside, outside or with the wrong key, the button must not stay
        // pressed.
        EXPECT_EQ(button->IsPressed(), 0) << c.name;
        button->Destroy();
        pump();
    }
}

TEST_F(TextButton, PenDownPressesAndFocusesUntilLeave) {
    background();
    auto* button = new CImageButton(nullptr, 20, 20, 100, 40, testImages, UI_BACKGROUND_SINGLE, 1);
    // Turns off the sound alone; pressing and focusing go on as before.
    button->click = 0;  // no click of its own
    button->Show();
    pump();
    keyClicks = 0;
    penDown(30, 30);
    EXPECT_EQ(button->IsPressed(), 1);
    EXPECT_EQ(button->IsFocused(), 1);
    EXPECT_EQ(keyClicks, 0) << "the click flag is off";
    // The pen is still down while it leaves, so the press is suspended and not ended: moving back
    // in presses the button again without a new pen down.
    penMove(200, 200);
    EXPECT_EQ(button->IsPressed(), 0);
    penMove(30, 30);
    EXPECT_EQ(button->IsPressed(), 1) << "back onto the button";
    penUp(30, 30);
    EXPECT_EQ(button->IsPressed(), 0);
    button->Destroy();
}

TEST_F(TextButton, AlignmentAndCentring) {
    // The button's own size and text play no part here, since AlignX gets the rectangle and the
    // line width as arguments.
    auto* button = new CTextButton(nullptr, 0, 0, 10, 10, nullptr, 0, 1);
    struct Case {
        int32_t alignment, x, w, lineWidth, expected;
    };
    // Right: 0 + 100 - 30 - 2 = 68. Centre: 10 + (100 - 30) / 2 = 45. Left: x plus 2, whatever the
    // width. A right-aligned or centred line that is as wide as the rectangle or wider stays at x,
    // so its beginning remains visible, and so does an unknown alignment.
    const Case cases[] = {
        {UI_ALIGN_RIGHT, 0, 100, 30, 68}, {UI_ALIGN_RIGHT, 0, 20, 30, 0},  {UI_ALIGN_RIGHT, 5, 30, 30, 5},
        {UI_ALIGN_CENTRE, 10, 100, 30, 45}, {UI_ALIGN_CENTRE, 10, 30, 30, 10}, {UI_ALIGN_CENTRE, 0, 31, 30, 0},
        {UI_ALIGN_LEFT, 10, 5, 30, 12},   {7, 10, 100, 30, 10},
    };
    for (const Case& c : cases) {
        button->alignment = c.alignment;
        EXPECT_EQ(button->AlignX(c.x, c.w, c.lineWidth), c.expected)
            << "alignment " << c.alignment << " x " << c.x << " w " << c.w << " line " << c.lineWidth;
    }
    // (60 - 16) / 2 = 22. A spare pixel is rounded down, so 17 gives 0, and a line taller than the
    // box stays at y instead of moving above it.
    EXPECT_EQ(CTextButton::CentreY(0, 60, 16), 22);
    EXPECT_EQ(CTextButton::CentreY(5, 16, 16), 5);
    EXPECT_EQ(CTextButton::CentreY(5, 10, 16), 5);
    EXPECT_EQ(CTextButton::CentreY(0, 17, 16), 0);
    button->Destroy();
}

std::vector<int32_t> ysOf(const std::vector<UiTextLine>& lines) {
    std::vector<int32_t> ys;
    for (const UiTextLine& l : lines) ys.push_back(l.y);
    return ys;
}

TEST_F(TextButton, LinesSpreadOverTheHeight) {
    auto* button = new CTextButton(nullptr, 0, 0, 200, 60, u"One\nTwo\nThree", len(u"One\nTwo\nThree"), 1);
    int32_t fw = 0, fh = 0;
    button->GetFontSize(button->font, &fw, &fh);
    ASSERT_EQ(fh, 16);
    struct Case {
        const char16_t* text;
        int32_t y, h;
        std::vector<int32_t> ys;
    };
    // Three lines of 16 in 60 leave 12, a gap of 4: the first line is at 4 and each next one 16 +
    // 2 further, at 22 and 40. Two lines leave 28, a gap of 14: the first is at 7 and the second
    // at 7 + 16 + 7 = 30.
    const Case cases[] = {
        {u"One\nTwo\nThree", 0, 60, {4, 22, 40}},  // gap 4
        {u"One\nTwo", 0, 60, {7, 30}},             // gap 14, the first line at half of it
        {u"One\nTwo\n", 0, 60, {4, 22}},           // counted as three, the empty last part not drawn
        {u"1\n2\n3\n4", 10, 40, {10, 26, 42, 58}}, // taller than the box: no gap
        {u"\n\nX", 0, 48, {0, 16, 32}},            // empty lines keep their place
    };
    for (const Case& c : cases) {
        // One button serves for all cases, so SetText must also count the lines anew each time.
        button->SetText(c.text, len(c.text));
        const std::vector<UiTextLine> lines = button->LayoutLines(0, c.y, 200, c.h, button->font);
        EXPECT_EQ(ysOf(lines), c.ys) << std::string(c.text, c.text + len(c.text));
        for (const UiTextLine& line : lines) {
            int32_t width = 0;
            button->MeasureText(button->GetText() + line.start, line.length, button->font, &width, nullptr);
            // Each line is centred by its own width, not by that of the widest line.
            EXPECT_EQ(line.x, (200 - width) / 2);
        }
    }
    // From two lines back to one: a single line, centred on its capital.
    button->SetText(u"A\nB", 3);
    EXPECT_EQ(button->IsMultiLine(), 1);
    button->SetText(u"km Run", 6);
    EXPECT_EQ(button->IsMultiLine(), 0);
    const std::vector<UiTextLine> single = button->LayoutLines(0, 0, 200, 60, button->font);
    ASSERT_EQ(single.size(), 1u);
    int32_t capitalHeight = 0;
    // R is the capital in "km Run". The height comes from it and not from the small letters before
    // it.
    button->MeasureText(u"R", 1, button->font, nullptr, &capitalHeight);
    EXPECT_EQ(single[0].y, CTextButton::CentreY(0, 60, capitalHeight));
    EXPECT_EQ(single[0].length, 6);
    button->Destroy();
}

TEST_F(TextButton, ShrinkingEndsAtTheNarrowestFont) {
    const char16_t* wide = u"WWWWWWWWWWWW";
    auto* button = new CTextButton(nullptr, 0, 0, 100, 40, wide, len(wide), 1);
    // Puts back a fixed 16 x 16 and not a saved size, so it may be called only while the font has
    // that cell. The height stays at 16, as shrinking here is counted in width.
    auto widthAt = [&](int32_t fontWidth) {
        button->SetFontSize(button->font, fontWidth, 16);
        int32_t w = 0;
        button->MeasureText(wide, len(wide), button->font, &w, nullptr);
        button->SetFontSize(button->font, 16, 16);
        return w;
    };
    // The text must be too wide at the start, or there would be no step to count.
    ASSERT_GE(widthAt(16), 100);
    int32_t lines = 0;
    // A step takes one pixel off the font width, so 16 - steps is the width that fits.
    const int32_t steps = button->ShrinkToFit(100, 40, button->font, 16, 16, &lines);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(lines, 1);
    EXPECT_LT(widthAt(16 - steps), 100);
    EXPECT_GE(widthAt(16 - steps + 1), 100) << "no more steps than needed";
    int32_t fw = 0, fh = 0;
    button->GetFontSize(button->font, &fw, &fh);
    EXPECT_EQ(fw, 16) << "the font is set back";

    // Reductions carry over from line to line: the widest line decides.
    const std::u16string twoLines = u"WW\n" + std::u16string(wide);
    button->SetText(twoLines.data(), static_cast<int32_t>(twoLines.size()));
    // The short line needs no more than the wide one, so the total is that of the wide line alone.
    // Steps made for one line are not added again for the next.
    EXPECT_EQ(button->ShrinkToFit(100, 40, button->font, 16, 16, &lines), steps);
    EXPECT_EQ(lines, 2);

    // Nothing fits a width of 0 or 1: the loop ends at a one-pixel font.
    for (int32_t width : {1, 0, -5}) {
        // From 16 down to 1 makes 15 steps, whatever the width.
        EXPECT_EQ(button->ShrinkToFit(width, 40, button->font, 16, 16, &lines), 15) << width;
        button->GetFontSize(button->font, &fw, &fh);
        EXPECT_EQ(fw, 16);
    }
    // A font that is not open measures nothing wide and never shrinks.
    EXPECT_EQ(button->ShrinkToFit(0, 40, -1, 0, 0, &lines), 0);
    // Drawing into a box nothing fits ends too.
    button->Show();
    button->alignment = UI_ALIGN_LEFT;
    // Drawing shrinks the font by itself, so it needs the same lower bound and must set the width
    // back as well.
    button->DrawLines(0, 0, 0, 40, button->font);
    button->GetFontSize(button->font, &fw, &fh);
    EXPECT_EQ(fw, 16);
    button->Destroy();
}

TEST_F(TextButton, PlainLookShowsPressAndFocus) {
    background();
    auto* button = new CTextButton(nullptr, 20, 20, 100, 40, u"OK", 2, 1);
    button->Show();
    pump();
    // Raised: the bottom and right edges dark, the top light.
    EXPECT_EQ(pixel(20 + 50, 20 + 39), kBlack);
    // Row 1 is the top edge, row 39 the bottom edge and row 4 the focus outline; the same rows are
    // read again while pressed.
    EXPECT_EQ(pixel(20 + 50, 20 + 1), kWhite);
    EXPECT_EQ(pixel(20 + 50, 20 + 4), kWhite) << "no focus outline yet";
    // One pen down both presses and focuses, so the edges swap their colours and the outline
    // appears together.
    penDown(60, 40);
    // Sunk while pressed, with the focus outline.
    EXPECT_EQ(pixel(20 + 50, 20 + 1), kBlack);
    EXPECT_EQ(pixel(20 + 50, 20 + 39), kWhite);
    EXPECT_EQ(pixel(20 + 50, 20 + 4), kBlack);
    penUp(60, 40);
    button->SetEnabled(0);
    pump();
    EXPECT_EQ(pixel(20 + 50, 20 + 20), kBlack) << "a disabled button is filled black";
    button->Destroy();
}

TEST_F(TextButton, StaticTextsKeepTheirTextAndLines) {
    auto* text = new CStaticText(nullptr, 0, 0, 200, 40, "Ab\nc", 1);
    EXPECT_EQ(text->GetLength(), 4);
    EXPECT_EQ(text->GetLineCount(), 2);
    text->SetTextA(nullptr);
    EXPECT_EQ(text->GetLength(), 0);
    // An empty text still counts as one line.
    EXPECT_EQ(text->GetLineCount(), 1);
    const std::string longText(300, 'x');
    text->SetTextA(longText.c_str());
    EXPECT_EQ(text->GetLength(), 255) << "UTF-8 texts are cut at the conversion buffer";
    // The first three bytes are one character in UTF-8, and 0xFF can never occur in it. The
    // character before it is kept and the tail is dropped.
    text->SetTextA("\xE3\x81\x82\xFF tail");
    EXPECT_EQ(text->GetLength(), 1) << "conversion stops at an invalid sequence";
    // A negative length leaves no text at all: GetText gives null here, so callers must look at
    // the length before reading.
    text->SetText(u"x", -1);
    EXPECT_EQ(text->GetLength(), 0);
    EXPECT_EQ(text->GetText(), nullptr);
    text->SetText(u"Hello", 5);
    // The source lies inside the text that is being replaced, so SetText must copy it before
    // letting go of the old one.
    text->SetText(text->GetText() + 1, 3);  // a part of its own text
    EXPECT_EQ(std::u16string(text->GetText()), u"ell");
    text->SetText(u"Hello", 5);
    text->Show();
    pump();
    // White behind black text.
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) dark += pixel(x, y) == kBlack;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(pixel(150, 30), kWhite);
    text->Destroy();
}

class Label : public CMarkupLabel {
public:
    using CMarkupLabel::CMarkupLabel;
    // Records the arguments in place of drawing. The label sits at (10, 10) but expects 0,0, since
    // Draw gets coordinates relative to the widget.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override {
        draws.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                        std::to_string(h));
    }
    std::vector<std::string> draws;
};

TEST_F(TextButton, MarkupLabelsParseOnEveryChangeAndDrawWhenVisible) {
    auto* label = new Label(nullptr, 10, 10, 120, 30, "&pNo.&5&skm&");
    EXPECT_EQ(label->IsEnabled(), 0) << "labels never take the focus";
    // In "&pNo.&5&skm&" the first segment takes units 0 to 4, unit 5 is the mark that ends it, and
    // the plain part starts at 6.
    EXPECT_EQ(label->GetMarkup().plainStart, 6);
    label->SetText(u"12&sm&", 6);
    EXPECT_EQ(label->GetMarkup().sLength, 1);
    EXPECT_EQ(label->GetMarkup().plainLength, 2);
    label->SetTextA("plain");
    EXPECT_EQ(label->GetMarkup().plainLength, 5);
    // The new text has no marks, so the segment found in the text before must be gone from the
    // markup.
    EXPECT_EQ(label->GetMarkup().sLength, 0);
    EXPECT_EQ(label->SetFont("VERA_SANS_B", 20, 20), 1);
    EXPECT_EQ(label->SetFont("NO_SUCH_FAMILY", 20, 20), -1);
    // The font opened by the call before is not kept when the new family cannot be found.
    EXPECT_EQ(label->ownFont, -1);
    label->Invalidate();
    pump();
    EXPECT_TRUE(label->draws.empty()) << "hidden";
    label->Show();
    pump();
    // Exactly one entry: the invalidation while hidden was not saved up for a second draw.
    EXPECT_EQ(label->draws, (std::vector<std::string>{"0,0,120,30"}));
    label->Destroy();
}

}  // namespace
