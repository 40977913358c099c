#pragma once
// The calculator: the model of its display, accumulator, pending operation
// and tape (no widgets), and MSGCALC, its dialog, opened by F2 from any
// window. "Colar" puts the result into the edit field that had the focus
// when the calculator opened and gives that field the focus back.
#include <optional>
#include <string>
#include <vector>

#include "platform/text/decimal.h"

class QLineEdit;
class QWidget;

namespace rv {

class Calculator {
public:
    // The picture of results and tape lines.
    static constexpr const char* kPicture = "@E999,999,999,999.99";
    // Decimals the accumulator keeps.
    static constexpr int kScale = 8;

    std::string display;  // the edit text (up to 100 characters)
    Decimal acc;          // the accumulator
    char pending = '+';   // '+', '-', '*', '/', '%' or '='
    std::string tape;     // lines joined by CR LF
    // Tones asked for, in Hz (400 after an operation, 300 for a refused point).
    std::vector<int> tones;

    // A display that is not empty and begins with a blank shows a result.
    bool shownResult() const;
    // TESTE1: a shown result is cleared (the display becomes blank).
    void clearShown();
    // SAYNUM: a digit button ('0'..'9').
    void digit(char d);
    // The point button: false (and the 300 Hz tone) when the display
    // already holds a point.
    bool point();
    // CALCRES: one operation: '+', '-', '*' (the "X" button), '/', '%', '='.
    void operation(char op);
    // "&C".
    void clear();
    // VERKEY: the operation a key typed into the display presses (Windows
    // key codes: 107, 109, 106, 111, 187, 13), or 0 for a key that edits
    // the display.
    static char keyOperation(int keyCode);

    // The number the display stands for.
    Decimal number() const;
    // The accumulator as "Colar" writes it into a text field: 10 characters
    // with two decimals; nullopt when it does not fit.
    std::optional<std::string> pasteText() const;
    // The accumulator in the picture.
    std::string shown() const;

private:
    void tapeLine(const std::string& line);
};

// MSGCALC: the calculator dialog. `target`: the field "Colar" writes into
// (none: the field that has the focus now, when it is an edit field).
// Returns true.
bool MSGCALC(QLineEdit* target = nullptr);

// F2 opens the calculator from every window of the program (a field whose
// own F2 runs its picker keeps it), and the calculator buttons of the
// fields open it for their field.
void installCalculatorKey();

}  // namespace rv
