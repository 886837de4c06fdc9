// Text entry: the character maps of every input mode, keys and editing
// codes on the text and its cursor, the 255-unit limits, kana variants, and
// the multi-tap field's pending character on the test clock, its caption,
// frame and cursor.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/ui/widgets/char_map.h"
#include "common/ui/widgets/multi_tap_field.h"
#include "common/ui/widgets/text_field.h"
#include "common/ui/widgets/three_slice.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/map/search/map_kana.h"
#include "host/host_clock.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

// The kana hook is a global pointer, so it is set for each test and cleared afterwards. A test may
// change it freely without affecting the next.
class TextField : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        theKanaVariantHook = mapNextKanaVariant;  // as the cycling program installs it
    }
    void TearDown() override {
        theKanaVariantHook = nullptr;
        WidgetTest::TearDown();
    }
    // Reads by length and not up to the zero, so a wrong length shows up as a wrong text.
    static std::u16string textOf(const CTextField* field) {
        return std::u16string(field->GetText(), static_cast<size_t>(field->GetLength()));
    }
    // Applies the keys one after another; the results in order.
    static std::vector<int32_t> apply(CTextField* field, const std::vector<int32_t>& keys) {
        // Goes on after a refused key, so there is one result for each key and a case can show
        // what still works afterwards.
        std::vector<int32_t> results;
        for (int32_t key : keys) results.push_back(field->ApplyKey(key));
        return results;
    }
};

TEST_F(TextField, CharacterMapsOfEveryMode) {
    struct Case {
        int32_t mode;
        int32_t key;
        char16_t c;
    };
    // The cases probe the first index, the seams and the ends of the maps. Digits fill 0 to 9 and
    // symbols follow to 16. Alphanumeric is 10 digits and 26 letters, so 36 is the first index
    // outside. Accented with symbols is 10 digits, 31 letters at 10 to 40 and 5 symbols at 41 to
    // 45. An index or a mode outside gives 0.
    const Case cases[] = {
        {UI_INPUT_UPPER, 0, u'A'}, {UI_INPUT_UPPER, 25, u'Z'}, {UI_INPUT_UPPER, 26, 0}, {UI_INPUT_UPPER, -1, 0},
        {UI_INPUT_LOWER, 0, u'a'}, {UI_INPUT_LOWER, 25, u'z'},
        {UI_INPUT_DIGITS, 0, u'1'}, {UI_INPUT_DIGITS, 8, u'9'}, {UI_INPUT_DIGITS, 9, u'0'},
        {UI_INPUT_DIGITS, 10, u'-'}, {UI_INPUT_DIGITS, 11, u'.'}, {UI_INPUT_DIGITS, 12, u'('},
        {UI_INPUT_DIGITS, 13, u')'}, {UI_INPUT_DIGITS, 14, u'@'}, {UI_INPUT_DIGITS, 15, u'*'},
        {UI_INPUT_DIGITS, 16, u'#'}, {UI_INPUT_DIGITS, 17, 0}, {UI_INPUT_DIGITS, -3, 0},
        {UI_INPUT_ACCENTED, 0, 0x00C0}, {UI_INPUT_ACCENTED, 7, 0x00C7}, {UI_INPUT_ACCENTED, 8, 0x00D0},
        {UI_INPUT_ACCENTED, 9, 0x00C8}, {UI_INPUT_ACCENTED, 23, 0x00D8}, {UI_INPUT_ACCENTED, 24, 0x00DF},
        {UI_INPUT_ACCENTED, 25, 0x00D9}, {UI_INPUT_ACCENTED, 30, 0x00FD}, {UI_INPUT_ACCENTED, 31, 0},
        {UI_INPUT_ALNUM, 9, u'0'}, {UI_INPUT_ALNUM, 10, u'A'}, {UI_INPUT_ALNUM, 35, u'Z'}, {UI_INPUT_ALNUM, 36, 0},
        {UI_INPUT_QWERTY, 0, u'1'}, {UI_INPUT_QWERTY, 10, u'Q'}, {UI_INPUT_QWERTY, 19, u'P'},
        {UI_INPUT_QWERTY, 20, u'A'}, {UI_INPUT_QWERTY, 35, u'M'}, {UI_INPUT_QWERTY, 36, 0},
        {UI_INPUT_ACCENTED_SYMBOLS, 9, u'0'}, {UI_INPUT_ACCENTED_SYMBOLS, 10, 0x00C0},
        {UI_INPUT_ACCENTED_SYMBOLS, 40, 0x00FD}, {UI_INPUT_ACCENTED_SYMBOLS, 41, u'('},
        {UI_INPUT_ACCENTED_SYMBOLS, 42, u')'}, {UI_INPUT_ACCENTED_SYMBOLS, 43, u'-'},
        {UI_INPUT_ACCENTED_SYMBOLS, 44, u'.'}, {UI_INPUT_ACCENTED_SYMBOLS, 45, u'@'},
        {UI_INPUT_ACCENTED_SYMBOLS, 46, 0},
        {UI_INPUT_HIRAGANA, 0, 0x3042}, {UI_INPUT_HIRAGANA, 5, 0x304B}, {UI_INPUT_HIRAGANA, 17, 0x3064},
        {UI_INPUT_HIRAGANA, 20, 0x306A}, {UI_INPUT_HIRAGANA, 24, 0x306E}, {UI_INPUT_HIRAGANA, 30, 0x307E},
        {UI_INPUT_HIRAGANA, 35, 0x3084}, {UI_INPUT_HIRAGANA, 37, 0x3088}, {UI_INPUT_HIRAGANA, 38, 0x3089},
        {UI_INPUT_HIRAGANA, 43, 0x308F}, {UI_INPUT_HIRAGANA, 44, 0x3092}, {UI_INPUT_HIRAGANA, 45, 0x3093},
        {UI_INPUT_HIRAGANA, 46, 0x30FC}, {UI_INPUT_HIRAGANA, 47, 0},
        {UI_INPUT_KATAKANA, 0, 0x30A2}, {UI_INPUT_KATAKANA, 5, 0x30AB}, {UI_INPUT_KATAKANA, 45, 0x30F3},
        {UI_INPUT_KATAKANA, 46, 0x30FC}, {UI_INPUT_KATAKANA, 47, 0}, {UI_INPUT_KATAKANA, -1, 0},
        {7, 0, 0}, {12, 0, 0}, {255, 1, 0},
    };
    CCharMap map;
    EXPECT_EQ(map.mode, UI_INPUT_UPPER);
    for (const Case& c : cases) {
        map.mode = static_cast<uint8_t>(c.mode);
        EXPECT_EQ(map.CharForKey(c.key), c.c) << "mode " << c.mode << " key " << c.key;
    }
    // Both maps must list the accented letters in one order, 10 places apart because of the digits
    // in front.
    for (int32_t i = 0; i < UI_ACCENTED_COUNT; ++i) EXPECT_EQ(map.AccentSymbolChar(10 + i), map.AccentChar(i)) << i;
    // The last entry is left out because the prolonged sound mark is 0x30FC in both modes. The
    // others differ by 0x60, as 0x3042 and 0x30A2 do.
    for (int32_t i = 0; i < UI_KANA_COUNT - 1; ++i) {
        EXPECT_EQ(map.KatakanaChar(i), map.HiraganaChar(i) + 0x60) << i;
        if (i > 0) {
            // Strictly rising, but not without gaps: small and voiced forms have no key of their
            // own and are reached by the variant key.
            EXPECT_GT(map.HiraganaChar(i), map.HiraganaChar(i - 1)) << "syllabary order";
        }
    }
}

TEST_F(TextField, KeysAndEditingCodesOnTheTextAndCursor) {
    // A result is 1 for a key that was taken and 0 for a refused one. A taken key need not change
    // the text, as the index 36 case shows.
    struct Case {
        const char* name;
        int32_t mode;
        int32_t maxLength;
        int32_t editable;
        std::vector<int32_t> keys;
        std::vector<int32_t> results;
        std::u16string text;
        int32_t cursor;
    };
    const int32_t L = UI_EDIT_LEFT, R = UI_EDIT_RIGHT, DEL = UI_EDIT_DELETE, SP = UI_EDIT_SPACE, HY = UI_EDIT_HYPHEN;
    // Letters go in at the cursor, but space and hyphen go to the end. A, B, left, C gives "ACB"
    // with the cursor at 2, while A, B, C, left, left, space gives "ABC " with the cursor moved to
    // 4. Delete gives 1 on an empty text but 0 at the start of one that has units. A mode outside
    // the table refuses even delete.
    const Case cases[] = {
        {"space appends at the end", 0, 16, 1, {0, 1, 2, L, L, SP}, {1, 1, 1, 1, 1, 1}, u"ABC ", 4},
        {"hyphen appends at the end", 0, 16, 1, {0, 1, L, HY}, {1, 1, 1, 1}, u"AB-", 3},
        {"a letter goes in at the cursor", 0, 16, 1, {0, 1, L, 2}, {1, 1, 1, 1}, u"ACB", 2},
        {"delete at the end", 0, 16, 1, {0, 1, 2, DEL}, {1, 1, 1, 1}, u"AB", 2},
        {"delete inside", 0, 16, 1, {0, 1, 2, L, DEL}, {1, 1, 1, 1, 1}, u"AC", 1},
        {"delete at the start of a text", 0, 16, 1, {0, L, DEL}, {1, 1, 0}, u"A", 0},
        {"delete on an empty text", 0, 16, 1, {DEL}, {1}, u"", 0},
        {"cursor moves stop at the ends", 0, 16, 1, {L, 0, R}, {0, 1, 0}, u"A", 1},
        {"full: a letter is refused, delete works", 0, 3, 1, {0, 1, 2, 3, DEL, 3}, {1, 1, 1, 0, 1, 1}, u"ABD", 3},
        {"full: space and hyphen are refused", 0, 1, 1, {0, SP, HY}, {1, 0, 0}, u"A", 1},
        {"full: the cursor still moves", 0, 2, 1, {0, 1, L, R}, {1, 1, 1, 1}, u"AB", 2},
        {"no room at all", 0, 0, 1, {0, SP}, {0, 0}, u"", 0},
        {"not editable", 0, 16, 0, {0, DEL, L, SP}, {0, 0, 0, 0}, u"", 0},
        {"a mode outside the table", 7, 16, 1, {0, DEL, SP}, {0, 0, 0}, u"", 0},
        {"alphanumeric index 36 types nothing", UI_INPUT_ALNUM, 16, 1, {36, 10}, {1, 1}, u"A", 1},
        {"accented with symbols index 46 types nothing", UI_INPUT_ACCENTED_SYMBOLS, 16, 1, {46}, {1}, u"", 0},
        {"katakana", UI_INPUT_KATAKANA, 16, 1, {5, 46, 45}, {1, 1, 1}, u"\u30AB\u30FC\u30F3", 3},
        {"digits", UI_INPUT_DIGITS, 16, 1, {9, 14, 16}, {1, 1, 1}, u"0@#", 3},
    };
    for (const Case& c : cases) {
        auto* field = new CTextField(nullptr, 0, 0, 100, 20, 1);
        field->SetMode(static_cast<uint8_t>(c.mode));
        field->SetMaxLength(c.maxLength);
        field->editable = c.editable;
        EXPECT_EQ(apply(field, c.keys), c.results) << c.name;
        EXPECT_EQ(textOf(field), c.text) << c.name;
        EXPECT_EQ(field->GetCursor(), c.cursor) << c.name;
        // The zero after the last unit must be there in every case, including after deletes and on
        // an empty text.
        EXPECT_EQ(field->GetText()[field->GetLength()], 0) << c.name;
        field->Destroy();
        pump();
    }
}

// Lengths, cursors and the caption's length are bytes.
TEST_F(TextField, TextsHoldAtMost255Units) {
    auto* field = new CMultiTapField(nullptr, 0, 0, 200, 30);
    EXPECT_EQ(field->GetMaxLength(), 16);
    field->SetMaxLength(1000);
    EXPECT_EQ(field->GetMaxLength(), 255);
    int32_t applied = 0;
    // Adding up the results counts the accepted keys: of 300 the first 255 go in and the other 45
    // are refused.
    for (int32_t i = 0; i < 300; ++i) applied += field->ApplyKey(i % 26);
    EXPECT_EQ(applied, 255);
    EXPECT_EQ(field->GetLength(), 255);
    EXPECT_EQ(field->GetCursor(), 255);
    // Index 254 was typed with key 254 % 26 = 20, which is U, so the last unit is the last
    // accepted key.
    EXPECT_EQ(field->GetText()[254], u'A' + 254 % 26);
    EXPECT_EQ(field->ApplyKey(UI_EDIT_SPACE), 0);
    int32_t moved = 0;
    for (int32_t i = 0; i < 300; ++i) moved += field->ApplyKey(UI_EDIT_LEFT);
    // Each move takes the cursor one unit left from 255 to 0; the remaining 45 presses give 0.
    EXPECT_EQ(moved, 255);
    EXPECT_EQ(field->ApplyKey(UI_EDIT_RIGHT), 1);
    // Delete takes the unit before the cursor, so from position 1 it removes the first A, the
    // cursor drops to 0 and B comes to the front.
    EXPECT_EQ(field->ApplyKey(UI_EDIT_DELETE), 1);
    EXPECT_EQ(field->GetLength(), 254);
    EXPECT_EQ(field->GetCursor(), 0);
    EXPECT_EQ(field->GetText()[0], u'B');

    // A new maximum above 16 gives new room and an empty text; one of 16 or
    // less keeps the text.
    field->SetMaxLength(20);
    EXPECT_EQ(field->GetLength(), 0);
    EXPECT_EQ(field->GetCursor(), 0);
    for (int32_t i = 0; i < 25; ++i) field->ApplyKey(1);
    EXPECT_EQ(field->GetLength(), 20);
    field->SetMaxLength(10);
    // The limit is now 10 but the text still holds 20. No key is taken in that state, while delete
    // goes on working, so the text can be brought down.
    EXPECT_EQ(field->GetLength(), 20);
    EXPECT_EQ(field->ApplyKey(1), 0);
    EXPECT_EQ(field->ApplyKey(UI_EDIT_DELETE), 1);
    field->Clear();
    EXPECT_EQ(field->GetLength(), 0);
    EXPECT_EQ(field->GetText()[0], 0);

    const std::u16string longCaption(300, u'C');
    auto* captioned = new CMultiTapField(nullptr, 0, 40, 200, 30, longCaption.data(), 300);
    // The length is a byte, so 300 has to be cut to 255; stored as it is, it would wrap to 44.
    EXPECT_EQ(captioned->GetCaptionLength(), 255);
    auto* noCaption = new CMultiTapField(nullptr, 0, 80, 200, 30, u"", 0);
    // An empty caption is kept as no caption, so null is what tells that there is no caption box.
    EXPECT_EQ(noCaption->GetCaption(), nullptr);
}

TEST_F(TextField, VariantKeyCyclesTheKanaBeforeTheCursor) {
    struct Case {
        int32_t mode;
        std::vector<int32_t> keys;  // typed, then cursor moves
        std::vector<char16_t> cycle;  // the unit before the cursor after each press
    };
    const int32_t L = UI_EDIT_LEFT;
    const Case cases[] = {
        {UI_INPUT_HIRAGANA, {25}, {0x3070, 0x3071, 0x306F}},              // ha, ba, pa, ha
        {UI_INPUT_HIRAGANA, {2}, {0x3045, 0x3046}},                       // u: the small form comes first
        {UI_INPUT_HIRAGANA, {17}, {0x3063, 0x3065, 0x3064}},              // tsu, small tsu, du
        {UI_INPUT_KATAKANA, {5}, {0x30AC, 0x30AB}},                       // KA through ka
        {UI_INPUT_KATAKANA, {0}, {0x30A1, 0x30A2}},                       // A, small A
        {UI_INPUT_HIRAGANA, {25, 5, L}, {0x3070}},                        // inside the text
        {UI_INPUT_HIRAGANA, {20}, {0x306A}},                              // na has no variant
        {UI_INPUT_KATAKANA, {46}, {0x30FC}},                              // nor the prolonged sound mark
        {UI_INPUT_UPPER, {0}, {u'A'}},
    };
    for (const Case& c : cases) {
        auto* field = new CTextField(nullptr, 0, 0, 100, 20, 1);
        field->SetMode(static_cast<uint8_t>(c.mode));
        apply(field, c.keys);
        // Kept for its length: the variant key replaces a unit and never adds or removes one.
        const std::u16string before = textOf(field);
        for (char16_t expected : c.cycle) {
            const char16_t old = field->GetText()[field->GetCursor() - 1];
            // The result tells whether the unit changed. For a kana without variants the expected
            // unit equals the old one, so the key must give 0.
            EXPECT_EQ(field->CycleVoicedMark(), expected != old ? 1 : 0);
            EXPECT_EQ(field->GetText()[field->GetCursor() - 1], expected) << c.mode << " " << c.keys[0];
        }
        EXPECT_EQ(field->GetLength(), static_cast<int32_t>(before.size()));
        // Just one case has three keys, the one that steps back into the text. It checks that the
        // unit typed with key 5 after the cursor is left alone.
        if (c.keys.size() == 3) {
            EXPECT_EQ(field->GetText()[1], 0x304B) << "the unit after the cursor stays";
        }
        field->Destroy();
        pump();
    }
    auto* field = new CTextField(nullptr, 0, 0, 100, 20, 1);
    field->SetMode(UI_INPUT_HIRAGANA);
    field->ApplyKey(25);
    field->ApplyKey(UI_EDIT_LEFT);
    // With the cursor at 0 there is no unit before it, so the check has to come before any read of
    // the text.
    EXPECT_EQ(field->CycleVoicedMark(), 0) << "nothing before the cursor";
    field->ApplyKey(UI_EDIT_RIGHT);
    // No need to put the hook back, since SetUp installs it anew for the next test.
    theKanaVariantHook = nullptr;
    EXPECT_EQ(field->CycleVoicedMark(), 0) << "a program without the kana tables";
    EXPECT_EQ(field->GetText()[0], 0x306F);
}

TEST_F(TextField, CharacterKeysArePendingUntilDeleteCursorOr2000Ms) {
    auto* field = new CMultiTapField(nullptr, 0, 0, 200, 30);
    field->Show();
    pump();
    struct Step {
        int32_t key;
        int32_t result;
        int32_t pending;
    };
    // The text grows to "A-B" and the cursor steps back before B, so the last key makes it "A-CB".
    // Space and hyphen become pending like letters, and a cursor move or delete ends that.
    const Step steps[] = {
        {0, 1, 1},              {UI_EDIT_LEFT, 1, 0},   {UI_EDIT_RIGHT, 1, 0}, {UI_EDIT_SPACE, 1, 1},
        {UI_EDIT_DELETE, 1, 0}, {UI_EDIT_HYPHEN, 1, 1}, {1, 1, 1},             {UI_EDIT_LEFT, 1, 0},
        {2, 1, 1},  // typed inside: the new unit before the cursor is pending
    };
    for (const Step& s : steps) {
        EXPECT_EQ(field->KeyEntry(s.key), s.result) << s.key;
        EXPECT_EQ(field->IsPending(), s.pending) << s.key;
    }
    // Two pending keys, hyphen and B, came directly after one another, so a new key must replace
    // the running timer and not add a second.
    EXPECT_EQ(field->TimerCount(), 1) << "one pending timer at a time";
    field->KeyEntry(UI_EDIT_DELETE);
    EXPECT_EQ(field->TimerCount(), 0);
    // The delete left "A-B", and a maximum of 16 or less keeps the text, so the field is full from
    // here on.
    field->SetMaxLength(3);
    field->KeyEntry(0), field->KeyEntry(1), field->KeyEntry(2);
    // Ends any pending state first, so that the check after the refused key shows the effect of
    // that key alone.
    field->EndPending();
    EXPECT_EQ(field->KeyEntry(3), 0) << "a full field";
    EXPECT_EQ(field->IsPending(), 0) << "a refused key leaves nothing pending";

    // The pending time runs on the device clock: 2000 ms of it, sped up.
    field->Clear();
    // At 40 times the speed the 2000 ms pass in about 50 ms of real time.
    hostClockSetSpeed(40);
    const uint32_t start = hostTickCount();
    ASSERT_EQ(field->KeyEntry(0), 1);
    ASSERT_EQ(field->IsPending(), 1);
    // The deadline uses real time and not the sped-up clock, so the loop also ends if the timer
    // never fires.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (field->IsPending() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The end of the pending time arrives through the message loop, so sleeping alone would
        // not bring it.
        pump();
    }
    const uint32_t elapsed = hostTickCount() - start;
    EXPECT_EQ(field->IsPending(), 0) << "the pending time ended";
    // The limit is 50 ms short of the full time, which leaves room for the coarseness of the
    // clock.
    EXPECT_GE(elapsed, 1950u) << "after 2000 ms of the device clock";
    EXPECT_EQ(field->TimerCount(), 0);
    // The speed belongs to the whole host clock, so it is set back for the tests that follow.
    hostClockSetSpeed(1);
}

// A field at (10, 50), 150 x 30, with the white background and the frame.
TEST_F(TextField, FrameCursorAndThePendingCharacterInverted) {
    auto* field = new CMultiTapField(nullptr, 10, 50, 150, 30);
    field->Show();
    pump();
    const int32_t x = 10, y = 50, w = 150, h = 30;
    const int32_t cellH = field->GetCellHeight();
    ASSERT_GT(cellH, 0);
    ASSERT_GT(field->GetCellWidth(), 0);
    // The text starts 5 pixels in from the left and is centred by the cell height; the pixel
    // checks of the text and cursor below count from here.
    const int32_t tx = x + 5, ty = y + (h - cellH) / 2;
    // The frame: double lines with the corners cut.
    EXPECT_EQ(pixel(x + 1, y + 1), kWhite);
    EXPECT_EQ(pixel(x + 2, y + 1), kWhite);
    EXPECT_EQ(pixel(x + 3, y + 1), kBlack);
    EXPECT_EQ(pixel(x + 2, y + 2), kBlack);
    EXPECT_EQ(pixel(x + 1, y + 3), kBlack);
    // The bottom line is looked for on the last row, h - 1, while the top one is on row 1, so the
    // frame is not a mirror image from top to bottom.
    EXPECT_EQ(pixel(x + w - 2, y + h - 3), kBlack);
    EXPECT_EQ(pixel(x + w - 4, y + h - 1), kBlack);
    EXPECT_EQ(pixel(x + w - 3, y + h - 1), kWhite);
    EXPECT_EQ(pixel(x + 20, y + 10), kWhite);
    // The cursor of an empty field.
    for (int32_t dx : {0, 1}) {
        // The cursor is two pixels wide and starts two rows below the text's top, which is why the
        // third column must be white.
        EXPECT_EQ(pixel(tx + dx, ty + 2), kBlack);
        EXPECT_EQ(pixel(tx + dx, ty + cellH + 2), kBlack);
    }
    EXPECT_EQ(pixel(tx + 2, ty + 4), kWhite);

    // The second key settles the first: A becomes ordinary text and only B stays pending.
    field->KeyEntry(0), field->KeyEntry(1);
    pump();
    int32_t aW = 0, bW = 0, abW = 0;
    field->MeasureText(u"A", 1, field->font, &aW, nullptr);
    field->MeasureText(u"B", 1, field->font, &bW, nullptr);
    // Measured as a whole because the cursor follows the width of the full text, which need not be
    // the sum of its letters; the black box starts after A alone.
    field->MeasureText(u"AB", 2, field->font, &abW, nullptr);
    int32_t black = 0, white = 0;
    for (int32_t py = ty + 2; py < ty + 2 + cellH; ++py)
        for (int32_t px = tx + aW; px < tx + aW + bW; ++px) (pixel(px, py) == kBlack ? black : white) += 1;
    // Counting is enough here: the box must be mostly black, and any white in it is the letter
    // itself, whatever its shape.
    EXPECT_GT(black, white) << "a black box";
    EXPECT_GT(white, 0) << "with the pending unit in white";
    // This is where the cursor would stand, right after the box.
    EXPECT_EQ(pixel(tx + aW + bW, ty + cellH), kWhite) << "no cursor while pending";

    field->EndPending();
    pump();
    EXPECT_EQ(pixel(tx + abW, ty + cellH), kBlack) << "the cursor is back";
    EXPECT_EQ(pixel(tx + abW + 1, ty + 2), kBlack);
    EXPECT_EQ(pixel(tx + aW + 1, ty + 3), kWhite) << "the box has gone";
}

// A caption 80 pixels or more wide in a field 120 wide: a box of 60 (half
// the width), the caption clipped to 58, the text row from 65.
TEST_F(TextField, CaptionBoxIsHalfTheFieldAtMost) {
    std::u16string caption = u"W";
    auto* probe = new CMultiTapField(nullptr, 0, 0, 120, 30);
    // w starts at 0, so the caption grows at least once before it is measured, and the loop stops
    // at the first width of 80 or more. The probe is never shown; it just lends its font.
    for (int32_t w = 0; w < 80;) {
        caption += u'W';
        probe->MeasureText(caption.data(), static_cast<int32_t>(caption.size()), probe->font, &w, nullptr);
    }
    auto* field = new CMultiTapField(nullptr, 0, 100, 120, 30, caption.data(), static_cast<int32_t>(caption.size()));
    // With a dark picture behind it, a white pixel in the scan below can only come from the
    // caption.
    field->imageSet = testImages;  // a dark picture under the white caption
    field->imageMode = UI_PICTURE_CENTRED;
    field->image = pic::kZone0;  // 120 x 30
    field->frame = 0;
    field->Show();
    pump();
    // Starts at -1 so that a caption which is not drawn at all fails the first check.
    int32_t rightmost = -1;
    for (int32_t y = 100; y < 130; ++y)
        for (int32_t x = 0; x < 120; ++x)
            if (pixel(x, y) == kWhite) rightmost = std::max(rightmost, x);
    // The clip runs from 5 to 62. The last letter may have a gap at the cut, so anything from 55
    // on is accepted.
    EXPECT_GE(rightmost, 55) << "the caption reaches its clip";
    EXPECT_LT(rightmost, 5 + 58) << "and stops there";
    const int32_t ty = 100 + (30 - field->GetCellHeight()) / 2;
    // The box is 120 / 2 = 60 wide and the text row begins 5 pixels after it, at 65; the column
    // before must still show the picture.
    EXPECT_EQ(pixel(65, ty + 4), kBlack) << "the cursor after the caption box";
    EXPECT_EQ(pixel(64, ty + 4), pic::kColour[pic::kZone0]);
}

TEST_F(TextField, OwnFontGivesTheCellOfAKana) {
    auto* field = new CMultiTapField(nullptr, 0, 0, 200, 40);
    int32_t aW = 0, aH = 0;
    field->MeasureText(u"A", 1, field->font, &aW, &aH);
    // Without a font of its own the field takes its cell from the letter A; once it has one, the
    // cell is measured on a kana.
    EXPECT_EQ(field->GetCellWidth(), aW);
    EXPECT_EQ(field->GetCellHeight(), aH);
    field->SetFont("VL_GOTHIC_N", 24, 24);
    ASSERT_GE(field->ownFont, 0);
    int32_t kanaW = 0, kanaH = 0;
    field->MeasureText(u"\u3042", 1, field->ownFont, &kanaW, &kanaH);
    EXPECT_EQ(field->GetCellWidth(), kanaW);
    EXPECT_EQ(field->GetCellHeight(), kanaH);
    // Shows that the cell really changed with the font, so the comparisons above do not pass on
    // the old size.
    EXPECT_GT(kanaW, aW);
    field->SetFont("VL_GOTHIC_B", 16, 16);  // the previous own font is closed
    EXPECT_GE(field->ownFont, 0);
}

}  // namespace
