#pragma once
// The golf program's number pad: nine digit keys in a 3 x 3 grid and the
// screen's three title buttons as clear (left), 0 (middle) and close
// (right). It has two forms:
//   settings (body weight, step length): up to three digits, 1 to 999, a
//     leading 0 is refused; the title names the number;
//   score (a hole's strokes or putts): up to two digits, 0 to 99; the
//     caller's caption and "<hole>H Score" or "<hole>H Putt" stand above.
//
// The opener hides itself, shows the pad and registers for its
// UI_MSG_DESTROY; that handler runs before the pad is deleted and reads
// `value`. GOLF_KEYPAD_NOTHING means nothing was entered (never typed, or
// cleared last), so the caller keeps what it had.

#include <cstdint>

#include "golf/app/widgets/golf_screen.h"

class CGolfButton;
class CGolfTextBox;

// The value of a pad on which nothing was entered.
constexpr int32_t GOLF_KEYPAD_NOTHING = 1100;

enum : int32_t {
    GOLF_KEYPAD_SCORE = 0,
    GOLF_KEYPAD_SETTINGS = 1,
};

// Keys as OnKey takes them: digits 0 to 9, then these two.
enum : int32_t {
    GOLF_KEYPAD_CLEAR = 10,
    GOLF_KEYPAD_CLOSE = 11,
};

// Settings-form title rows.
enum : int32_t {
    GOLF_KEYPAD_WEIGHT = 0,
    GOLF_KEYPAD_STRIDE = 1,
};

// MENU565 pictures.
enum : int32_t {
    GOLF_PIC_KEYPAD_SETTINGS_BACKGROUND = 0,
    GOLF_PIC_KEYPAD_SCORE_BACKGROUND = 13,
    GOLF_PIC_KEYPAD_ZERO = 87,       // 88 pressed; its size is every digit key's size
    GOLF_PIC_KEYPAD_FIRST_DIGIT = 89,  // digit d (1 .. 9): 87 + 2d, 88 + 2d pressed
    GOLF_PIC_KEYPAD_CLEAR = 107,     // 108 pressed
    GOLF_PIC_KEYPAD_CLOSE = 109,     // 110 pressed
};
// MENU4444 picture of the value's digit '0'; the others follow it.
constexpr int32_t GOLF_PIC_KEYPAD_VALUE_ZERO = 20;
constexpr int32_t GOLF_KEYPAD_GRID_TOP = 128;
constexpr int32_t GOLF_KEYPAD_VALUE_Y = 78;
constexpr int32_t GOLF_KEYPAD_VALUE_RIGHT = 203;
constexpr int32_t GOLF_KEYPAD_DIGIT_KEYS = 9;
constexpr int32_t GOLF_KEYPAD_TEXT_SIZE = 8;

class CGolfKeypadScreen : public CGolfScreen {
public:
    // The settings form (mode GOLF_KEYPAD_SETTINGS); labelRow
    // GOLF_KEYPAD_WEIGHT or GOLF_KEYPAD_STRIDE names the number.
    CGolfKeypadScreen(CWidget* parent, int32_t mode, int32_t labelRow);
    // The score form (mode GOLF_KEYPAD_SCORE): putts 1 for putts, 0 for
    // strokes; the caption (the club's name) is copied.
    CGolfKeypadScreen(CWidget* parent, int32_t mode, int32_t putts, const char16_t* caption, int32_t captionLength,
                      int32_t hole);
    ~CGolfKeypadScreen() override;

    void Paint(const UiEvent& event) override;
    // Only the keys' pressed state follows the pen down; a key counts when
    // the pen is released on it.
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    // One key as a release on it enters it: a digit, GOLF_KEYPAD_CLEAR or
    // GOLF_KEYPAD_CLOSE (which destroys the pad); other keys do nothing.
    void OnKey(int32_t key);
    // The value's text as it is drawn: empty while nothing shows.
    const char* ShownDigits() const;

    CGolfButton* digitButtons[GOLF_KEYPAD_DIGIT_KEYS] = {};
    int32_t pressedKey = -1;
    int32_t value = GOLF_KEYPAD_NOTHING;
    int32_t mode = GOLF_KEYPAD_SETTINGS;
    char digits[GOLF_KEYPAD_TEXT_SIZE] = " ";
    int32_t typing = 0;
    int32_t labelRow = GOLF_KEYPAD_WEIGHT;
    CGolfTextBox* title = nullptr;  // settings form only
    int32_t putts = 0;
    uint8_t hole = 0;
    FontHandle font = -1;  // "VL_GOTHIC_B"

private:
    void MakeKeys();
    void EnterDigit(int32_t digit);
    void DrawValue();
    void DrawLabel();

    char16_t* m_caption = nullptr;
    int32_t m_captionLength = 0;
};
