/*
 * Checks two helpers of the correction number field. CorrNoKeyAccepted decides for each key press,
 * from its key code, typed text and modifiers, whether the field keeps it. CorrNoToInt parses a
 * whole text into an int and reports whether it succeeded. Both tests are tables of cases run in a
 * loop, and each failure names the case's input.
 */
#include <gtest/gtest.h>

#include "app/window/CorrectionNumber.h"

namespace orv {
namespace {

// One key press as the filter receives it; a key code of 0 stands for a press known only by the
// text it types.
struct KeyCase {
    int key;
    const char* text;
    Qt::KeyboardModifiers mods;
    bool accepted;
};

TEST(CorrNoKeyFilter, LetsThroughDigitsBackspaceAndClipboardKeys) {
    const KeyCase cases[] = {
        {Qt::Key_0, "0", Qt::NoModifier, true},
        {Qt::Key_7, "7", Qt::NoModifier, true},
        {Qt::Key_9, "9", Qt::KeypadModifier, true},
        {Qt::Key_Backspace, "\b", Qt::NoModifier, true},
        {Qt::Key_V, "\x16", Qt::ControlModifier, true},
        {Qt::Key_C, "\x03", Qt::ControlModifier, true},
        {Qt::Key_X, "\x18", Qt::ControlModifier, true},
        {Qt::Key_A, "\x01", Qt::ControlModifier, true},
        {Qt::Key_V, "\x16", Qt::ControlModifier | Qt::ShiftModifier, true},
        // not characters: left to the field
        {Qt::Key_Left, "", Qt::NoModifier, true},
        {Qt::Key_Delete, "\x7f", Qt::NoModifier, true},
        {Qt::Key_Tab, "\t", Qt::NoModifier, true},
        // dropped
        {Qt::Key_A, "a", Qt::NoModifier, false},
        {Qt::Key_V, "V", Qt::ShiftModifier, false},
        {Qt::Key_Minus, "-", Qt::NoModifier, false},
        {Qt::Key_Comma, ",", Qt::NoModifier, false},
        {Qt::Key_Space, " ", Qt::NoModifier, false},
        {Qt::Key_Period, ".", Qt::NoModifier, false},
        {Qt::Key_Z, "\x1a", Qt::ControlModifier, false},
        {0, "\xd0\xb0", Qt::NoModifier, false},  // Cyrillic "а"
        {0, "\xd9\xa3", Qt::NoModifier, false},  // Arabic-Indic three: not a decimal digit here
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(CorrNoKeyAccepted(c.key, QString::fromUtf8(c.text), c.mods), c.accepted)
            << "key " << c.key << " text '" << c.text << "'";
}

// The cases show that leading zeros and a leading sign are taken, while spaces, decimal points, a
// bare sign and numbers beyond int range are refused.
TEST(CorrNoToInt, AcceptsSignedDecimalIntegersOnly) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},     {"2", true, 2},    {"007", true, 7},
        {"999", true, 999}, {"+3", true, 3},   {"-1", true, -1},
        {"", false, 0},     {".", false, 0},   {"1.", false, 0},
        {"1.5", false, 0},  {" 1", false, 0},  {"1 ", false, 0},
        {"-", false, 0},    {"abc", false, 0}, {"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        // Starting n at -42 shows that a refused text leaves the output untouched, while an
        // accepted one overwrites it with the parsed value.
        int n = -42;
        EXPECT_EQ(CorrNoToInt(QString::fromUtf8(c.text), n), c.ok) << c.text;
        EXPECT_EQ(n, c.ok ? c.value : -42) << c.text;
    }
}

}  // namespace
}  // namespace orv
