// The keypad's multi-tap entry as one table of key sequences: groups by
// mode, the repeat and its wrap, the end of a group by the timer and by the
// editing keys, the full field, and the digits mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ui/widgets/char_map.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/multi_tap_field.h"
#include "cycling/app/search/keypad_screen.h"
#include "tests/cycling/app/cycling_widget_fixture.h"

namespace {

constexpr int kTimeout = -1;  // the multi-tap timer runs out
constexpr int kMode = 3;      // key index of the mode key

std::u16string kana(std::initializer_list<int> indices) {
    std::u16string s;
    for (int i : indices) s += uiKanaTable[i];
    return s;
}

class Keypad : public CyclingWidgetTest {};

TEST_F(Keypad, KeySequences) {
    struct Case {
        const char* what;
        std::vector<int> keys;  // key indices, or kTimeout
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"three taps leave the third of the group", {0, 0, 0}, kana({2})},
        {"a fourth comes back to the first", {0, 0, 0, 0, 0, 0}, kana({0})},
        {"the timer ends the character", {0, kTimeout, 0}, kana({0, 0})},
        {"another key starts a character", {0, 1, 1}, kana({0, 6})},
        {"kana code 7 cycles through three", {9, 9, 9, 9}, kana({35})},
        {"kana code 8 cycles through five", {10, 10, 10, 10, 10}, kana({42})},
        {"kana code 10 cycles through four", {11, 11, 11, 11, 11}, kana({43})},
        {"Latin code 8 cycles through two", {kMode, kMode, 10, 10, 10}, u"Y"},
        {"Latin code 0", {kMode, kMode, 0, 0}, u"B"},
        {"Latin hyphen key", {kMode, kMode, 11}, u"-"},
        {"digits: key 11 types 0, key 7 a hyphen", {kMode, kMode, kMode, 0, 11, 7, 11}, u"10-0"},
        {"a pending group survives the mode key", {0, kMode, 0}, std::u16string(1, static_cast<char16_t>(uiKanaTable[1] + UI_KATAKANA_OFFSET))},
        {"delete ends the group", {0, 1, 14, 1}, kana({0, 5})},
        {"clear ends the group", {1, 15, 1}, kana({5})},
        {"cursor left ends the group", {0, 12, 0}, kana({0, 0})},
    };
    for (const Case& c : cases) {
        auto* screen = new CKeypadScreen(nullptr, nullptr, 0);
        for (int k : c.keys) {
            if (k == kTimeout)
                screen->OnMultiTapTimer(UiEvent{});
            else
                screen->OnKey(k);
        }
        CMultiTapField* field = screen->Field();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(std::u16string(field->GetText(), field->GetLength()), c.text) << c.what;
        screen->Destroy();
        pump();
    }
}

TEST_F(Keypad, AFullFieldTakesOnlyTheRepeatOfThePendingKey) {
    auto* screen = new CKeypadScreen(nullptr, nullptr, 0);
    for (int i = 0; i < CYC_KEYPAD_MAX_TEXT; ++i) {
        screen->OnKey(0);
        screen->OnMultiTapTimer(UiEvent{});
    }
    const std::u16string full(CYC_KEYPAD_MAX_TEXT, uiKanaTable[0]);
    CMultiTapField* field = screen->Field();
    // No timer runs: a character key does nothing.
    screen->OnKey(1);
    EXPECT_EQ(std::u16string(field->GetText(), field->GetLength()), full);
    EXPECT_EQ(screen->GroupStart(), -1);

    // With the last character pending its repeat still cycles it...
    screen->OnKey(14);
    screen->OnKey(0);
    screen->OnKey(0);
    EXPECT_EQ(std::u16string(field->GetText(), field->GetLength()), full.substr(0, 9) + uiKanaTable[1]);
    // ...but another key neither types nor starts a group whose repeat
    // would delete the last character.
    screen->OnKey(1);
    screen->OnKey(1);
    EXPECT_EQ(std::u16string(field->GetText(), field->GetLength()), full.substr(0, 9) + uiKanaTable[1]);
    EXPECT_EQ(screen->GroupStart(), 0);
    screen->Destroy();
    pump();
}

TEST_F(Keypad, ModeKeyChangesPicturesAndHidesTheVoicedKeyInLatin) {
    auto* screen = new CKeypadScreen(nullptr, nullptr, 0);
    EXPECT_EQ(screen->InputMode(), UI_INPUT_HIRAGANA);
    const std::vector<int> modes = {UI_INPUT_KATAKANA, UI_INPUT_UPPER, UI_INPUT_DIGITS, UI_INPUT_HIRAGANA};
    for (int mode : modes) {
        screen->OnKey(kMode);
        EXPECT_EQ(screen->InputMode(), mode);
        EXPECT_EQ(screen->Key(7)->IsVisible(), mode == UI_INPUT_UPPER ? 0 : 1);
    }
    EXPECT_EQ(screen->Key(0)->stateImages[UI_STATE_NORMAL], 12);
    EXPECT_EQ(screen->Key(0)->stateImages[UI_STATE_PRESSED], 13);
    screen->Destroy();
    pump();
}

TEST_F(Keypad, GoldenHiragana) {
    auto* screen = new CKeypadScreen(nullptr, nullptr, 0);
    screen->OnKey(0);
    screen->OnMultiTapTimer(UiEvent{});
    screen->OnKey(1);
    screen->OnMultiTapTimer(UiEvent{});
    pump();
    expectGolden("cycling_keypad_hiragana.png");
    screen->Destroy();
    pump();
}

}  // namespace
