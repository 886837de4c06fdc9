// The golf number pad: key sequences of both forms entered with the pen,
// the value its opener reads when it closes, and its picture.

#include <gtest/gtest.h>

#include <string>

#include "golf/app/settings/golf_keypad_screen.h"
#include "tests/golf/app/settings/golf_settings_fixture.h"

namespace {

// What the opener's destroy handler read.
struct KeypadReader {
    int32_t value = -1;
    int32_t closes = 0;
    static void OnClosed(void* target, const UiEvent&, void* keypad) {
        auto* self = static_cast<KeypadReader*>(target);
        self->value = static_cast<CGolfKeypadScreen*>(keypad)->value;
        ++self->closes;
    }
};

class GolfKeypadTest : public GolfSettingsTest {
protected:
    CGolfKeypadScreen* openSettings(int32_t row) {
        return show(new CGolfKeypadScreen(nullptr, GOLF_KEYPAD_SETTINGS, row));
    }
    CGolfKeypadScreen* openScore(int32_t putts, const char16_t* caption, int32_t hole) {
        const int32_t length = static_cast<int32_t>(std::char_traits<char16_t>::length(caption));
        return show(new CGolfKeypadScreen(nullptr, GOLF_KEYPAD_SCORE, putts, caption, length, hole));
    }
    CGolfKeypadScreen* show(CGolfKeypadScreen* pad) {
        pad->AddMessageHandler(UI_MSG_DESTROY, &reader, KeypadReader::OnClosed, pad);
        pad->Show();
        pump();
        return pad;
    }
    void type(const std::string& keys) { typeKeypad(keys); }

    KeypadReader reader;
};

TEST_F(GolfKeypadTest, KeySequencesOfBothForms) {
    struct Case {
        int32_t mode;
        const char* keys;
        int32_t value;
        const char* shown;
    } cases[] = {
        {GOLF_KEYPAD_SETTINGS, "", GOLF_KEYPAD_NOTHING, ""},
        {GOLF_KEYPAD_SETTINGS, "0", GOLF_KEYPAD_NOTHING, ""},  // a leading 0 is refused
        {GOLF_KEYPAD_SETTINGS, "007", 7, "7"},
        {GOLF_KEYPAD_SETTINGS, "1234", 123, "123"},  // three digits at most
        {GOLF_KEYPAD_SETTINGS, "100", 100, "100"},
        {GOLF_KEYPAD_SETTINGS, "999", 999, "999"},
        {GOLF_KEYPAD_SETTINGS, "75C", GOLF_KEYPAD_NOTHING, ""},
        {GOLF_KEYPAD_SETTINGS, "75C06", 6, "6"},  // after a clear, a fresh number
        {GOLF_KEYPAD_SCORE, "", GOLF_KEYPAD_NOTHING, ""},
        {GOLF_KEYPAD_SCORE, "0", 0, "0"},
        {GOLF_KEYPAD_SCORE, "05", 5, "5"},  // a 0 is replaced by the next digit
        {GOLF_KEYPAD_SCORE, "123", 12, "12"},  // two digits at most
        {GOLF_KEYPAD_SCORE, "90", 90, "90"},
        {GOLF_KEYPAD_SCORE, "4C", GOLF_KEYPAD_NOTHING, ""},
        {GOLF_KEYPAD_SCORE, "4C0", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode == GOLF_KEYPAD_SCORE ? "score " : "settings ") + "keys '" + c.keys + "'");
        CGolfKeypadScreen* pad =
            c.mode == GOLF_KEYPAD_SCORE ? openScore(0, u"Club", 3) : openSettings(GOLF_KEYPAD_WEIGHT);
        keyClicks = 0;
        type(c.keys);
        EXPECT_EQ(pad->value, c.value);
        EXPECT_STREQ(pad->ShownDigits(), c.shown);
        // Every key clicks once: the digit keys on release, the title buttons on press.
        EXPECT_EQ(keyClicks, static_cast<int>(std::strlen(c.keys)));
        type("X");
        EXPECT_EQ(reader.value, c.value) << "the opener reads the value as the pad closes";
        EXPECT_EQ(golfGetScreenCount(), 0);
    }
    EXPECT_EQ(reader.closes, static_cast<int>(std::size(cases)));
}

TEST_F(GolfKeypadTest, OnlyAReleaseOnTheSameKeyCounts) {
    CGolfKeypadScreen* pad = openScore(1, u"Club", 3);
    const int y = GOLF_STATUS_HEIGHT + GOLF_KEYPAD_GRID_TOP + 20;
    penDown(20, y);
    EXPECT_EQ(pad->value, GOLF_KEYPAD_NOTHING) << "a press enters nothing";
    penUp(60, y);  // released on key 2
    EXPECT_EQ(pad->value, GOLF_KEYPAD_NOTHING);
    penDown(60, y);
    penUp(60, y);
    EXPECT_EQ(pad->value, 2);
    // Released off the close button: the pad stays.
    penDown(kBackX, kTitleButtonY);
    penUp(kWidth - 40, kDisplayH - 200);
    EXPECT_EQ(reader.closes, 0);
    pad->Destroy();
    pump();
}

TEST_F(GolfKeypadTest, ScoreFormPicture) {
    CGolfKeypadScreen* pad = openScore(0, u"Tacoma Links", 7);
    type("46");
    pump();
    expectGolden("golf_keypad_score.png", 0, 0, kWidth, kDisplayH);
    pad->Destroy();
    pump();
}

}  // namespace
