#pragma once
// TVGet: the one-line edit field of every form. It edits one value (a text,
// a date text "dd/mm/yyyy" or a number) through the masked-input buffer of
// platform/ui/mask.h and adds the house look and keys:
//
// - Keys: Enter and Tab run the change callback (false keeps the focus), then
//   the valid check, then move to the next control; Shift+Tab the same to the
//   previous one; Up and Down move at once (after the valid check) even in
//   the middle of the text; Left/Right (Ctrl: a word), Home/End (Shift
//   extends the selection); Insert switches insert/overwrite for the whole
//   program; Delete/Backspace; Ctrl+V/Shift+Insert paste, Ctrl+X cut,
//   Ctrl+C/Ctrl+Insert copy, Ctrl+A select all; the action key (F2) runs the
//   action button. Typing into the last place moves on as Enter does when
//   the next control is a field; before a button the field keeps the focus,
//   so the keys that follow in the same typing never press it.
// - Esc, a cancel button and closing the window never run the valid check,
//   so an invalid date cannot trap the user. The check runs when the user
//   leaves by keyboard, clicks into another field, or presses a house button
//   (which calls commit(), through rv::commitFocusField; a field that lost the
//   focus to the clicked button marks itself rvPendingCommit so the button
//   still finds it). House buttons captioned "Sair", "Desistir", "Cancelar",
//   "Fim", "Encerrar" or "Não" are cancel buttons (framework/house.h).
// - The calendar and calculator buttons open the date picker and calculator
//   registered with setDatePicker()/setCalculator(); without one they do
//   nothing.
// - Typed characters, pasted text and input-method text all go through the
//   mask; a character that Windows-1252 cannot hold is refused with a beep.
// - Read-only fields show their value and move on; password fields show one
//   "*" per character of the trimmed text and never copy or cut.
// - Background: a vertical gradient chosen per workstation by marker files in
//   DIR_TEMP (QVGETCIN.QVI, QVGETAZU.QVI, QVGETAMA.QVI, QVGETBRA.QVI; with none
//   QVGETCIN.QVI is written), whatever the screen asked. Text in the system
//   window-text colour is painted red or blue when CORVGET is "R" or "B".
//
// A new visit (Tab, Enter, a click) starts with the cursor on the first place
// in the program's mode (overwrite unless Insert was pressed): typing a shorter
// text over a filled one keeps its tail, as the xBase fields always did; to
// replace it, select it first (Ctrl+A, Shift+End). A number is replaced by the
// first key typed since the field took the focus, wherever the caret stands
// (Tab, Shift+Tab, Enter, a click anywhere in the field, another click, Home,
// End, the arrows, Ctrl+A: mask.h, R1), and "," or "." go to the decimals: the
// amount typed is the amount stored. After a deletion or a paste, keys edit
// it in place; once the value is stored (a check, a house button) the next
// key types a new amount.
//
// The value is read when the field is made, on focus and on Refresh(), and
// stored when the field loses the focus with a changed text (a date only when
// valid), on the action button, on cut, paste and steps, and on commit().
// What the field shows is what is stored: text typed while the field did not
// hold the focus (its window not active again after a message box, so no
// focus-out will come) is committed by the next house button, and stored,
// not reloaded over, when this or another field takes the focus. Only
// Refresh(), cText() and UnDo() replace what was typed.
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "framework/runtime.h"
#include "platform/ui/uiport.h"
#include "platform/ui/mask.h"

class QMenu;
class QPainter;
class QScrollBar;

namespace rv {

class TVGet;

// Key codes given to the change callback: a typed character's 1252 code, or
// one of these.
enum GetKey : int {
    kGetDelete = 7,
    kGetBackspace = 8,
    kGetTab = 9,
    kGetEnter = 13,
    kGetPaste = 22,
    kGetCut = 24,
    kGetShiftTab = 271,
    kGetStepUp = 1001,    // the spinner's up arrow, ++
    kGetStepDown = 1002,  // the spinner's down arrow, --
};

// A field's value: text (texts and dates) or number.
using GetValue = std::variant<std::string, Decimal>;

// Where the value lives: a getter and a setter. The helpers bind a variable
// of the screen; the variable must outlive the field.
struct GetBinding {
    std::function<GetValue()> get;
    std::function<void(const GetValue&)> set;

    static GetBinding of(std::string& v);
    static GetBinding of(Money& v);
    static GetBinding of(Decimal& v);
    static GetBinding of(int& v);
    static GetBinding of(std::int64_t& v);
};

struct TVGetOptions {
    // Position in text rows and columns (row x 13, column x 8 units), or in
    // units when `pixels`. Width 0: 3.5 per character of the initial text
    // plus one. Height 0: 12 (at most 15 with a spinner).
    double row = 0, col = 0;
    double width = 0, height = 0;
    bool pixels = false;

    GetBinding value;          // none: a private text of 50 blanks
    std::string picture;       // the edit mask
    std::string name;          // object name (the scripted driver finds fields by it)

    std::function<bool(TVGet&)> valid;              // false keeps the focus
    std::function<bool(int key, TVGet&)> change;    // false refuses the key / keeps the focus
    std::function<bool()> when;                     // false disables the field

    std::optional<Rgb> textColour;  // none: the system window-text colour
    std::optional<QFont> font;
    std::string message;            // status tip while the mouse is over it
    bool centred = false, rightAligned = false;
    bool readOnly = false;
    int style = 1;                  // background style 1 or 2
    bool password = false;
    bool noBorder = false;
    // A new visit selects the whole text, so what is typed replaces it (a
    // proposed code), instead of overwriting it place by place.
    bool replaceOnEntry = false;

    bool spinner = false;
    std::function<void(TVGet&)> up, down;   // default: stepUp(), stepDown()
    std::function<GetValue()> min, max;     // limits of the steps

    bool calendar = false;          // the action button opens the date picker
    bool calculator = false;        // the action button opens the calculator
    std::string fieldPicture;       // picture drawn inside the field
    std::string actionPicture;      // picture of the action button (a file or a system picture)
    std::function<void(TVGet&)> action;     // the action button's and the key's
    int actionKey = Qt::Key_F2;
};

// The options most fields start from: name, value, place, width and picture.
TVGetOptions fieldAt(const std::string& name, GetBinding value, double row, double col, double width,
                     const std::string& picture = {});

class TVGet : public QLineEdit, public CommittableField {
    Q_OBJECT
    Q_PROPERTY(bool rvField READ isField)

public:
    TVGet(QWidget* owner, TVGetOptions opts);
    ~TVGet() override;

    // The date picker (PEGADATA) and the calculator that the calendar and
    // calculator buttons open, registered by the screens that provide them:
    // given the field, they put the chosen value into it (cText). Without
    // one the button does nothing.
    using Picker = std::function<void(TVGet&)>;
    static void setDatePicker(Picker p);
    static void setCalculator(Picker p);

    // The program's insert mode (Insert switches it for every field).
    static bool insertMode();
    static void setInsertMode(bool on);

    bool isField() const { return true; }

    // The buffer (oGet), the picture (cPicture) and the text as it was made
    // (cOriginal).
    const MaskBuffer& oGet() const { return *oGet_; }
    const std::string& cPicture() const { return cPicture_; }
    const std::string& cOriginal() const { return cOriginal_; }
    MaskKind kind() const { return oGet_->kind(); }

    // The text shown (without the password cover) and, with an argument,
    // set the text as typed text and store it: a number field reads it as a
    // pasted number, a field of digits takes it by the mask's R16; what the
    // field refuses beeps and changes nothing.
    std::string cText() const { return oGet_->buffer(); }
    void cText(const std::string& text);
    // The value being edited (as the buffer reads it now).
    GetValue Value() const;
    std::string textValue() const;
    Decimal numberValue() const;

    // True when the shown text differs from cOriginal.
    bool Alterou() const;
    // Stores the edited value (a date only when valid, and only when changed).
    void Assign();
    // Re-reads the value and redraws.
    void Refresh();
    // Puts back the value the field started with.
    void UnDo();
    // False (with a tone) on an invalid date, else the valid callback's.
    bool lValid();
    // What a house button does before its action: store, then the check.
    bool commit() override;

    void Copy();
    void Cut();
    void Paste();
    void SelectAll();
    // Select from first to last (1-based, both included); nPos := first.
    void SetSel(int first, int last);
    void SetPos(int pos);
    int nPos() const { return oGet_->pos() + 1; }

    // ++ and --: numbers by 1, dates by a day, within the limits.
    void stepUp();
    void stepDown();
    // Opens the date picker / calculator / action now.
    void Calendario();
    void Calculadora();
    void runAction();

    // Look.
    Rgb backFrom() const { return nClrBack_.first; }
    Rgb backTo() const { return nClrBack_.second; }
    Rgb nClrDef() const { return nClrDef_; }
    QColor typingColour() const;
    int nTipo() const { return nTipo_; }
    bool lReadOnly() const { return lReadOnly_; }
    bool lPassword() const { return lPassword_; }
    bool lSpinner() const { return lSpinner_; }
    bool lCalendario() const { return lCalendario_; }
    bool lCalculadora() const { return lCalculadora_; }
    bool hasAction() const { return bool(bAction_); }
    // The action button's hot zone (client pixels; empty without one).
    QRect aPosAction() const;
    QScrollBar* spinnerBar() const { return spin_; }
    // How many times fields beeped (a refused key, an invalid date); tests.
    static int beepCount();

    // The right-button menu as it would open now (the caller owns it).
    QMenu* makeContextMenu();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool dispatch(QEvent* e);
    // Another field of the window is left for this one.
    void takeOverFrom();
    void display();
    void syncFromWidget();
    bool typeChar(unsigned char c);
    void typeText(const QString& s);
    bool callChange(int key);
    // Leaves by keyboard: change callback (when asked), valid, move.
    void leave(bool forward, int changeKey);
    void moveFocus(bool forward);
    // Whether Tab would take the focus to another edit field (not a button).
    bool nextIsField() const;
    void afterDelete(int key);
    void storeValue();
    void loadValue();
    void evalWhens();
    void beep();
    std::string displayText() const;
    void step(int dir);

    TVGetOptions opts_;
    std::unique_ptr<MaskBuffer> oGet_;
    std::string privateText_;
    std::string cPicture_;
    std::string cOriginal_;
    std::pair<Rgb, Rgb> nClrBack_;
    Rgb nClrDef_;
    int nTipo_ = 1;
    bool lReadOnly_ = false, lPassword_ = false, lSpinner_ = false;
    bool lCalendario_ = false, lCalculadora_ = false;
    std::function<void(TVGet&)> bAction_;
    QPixmap actionPixmap_;
    QPixmap fieldPixmap_;
    QScrollBar* spin_ = nullptr;
    GetValue startValue_;      // the value at construction (UnDo)
    int anchor_ = -1;          // selection anchor for Shift moves
    bool validating_ = false;  // re-entrance guard of the valid check
    bool leaving_ = false;     // moving on by keyboard: the check already ran
    bool refocusing_ = false;  // taking the focus back after a failed check
    bool entered_ = false;     // the field had the focus once
};

// Every field of `window` shows its variable again (Refresh), as after the
// screen loaded its record anew.
void refreshFields(QWidget* window);

// The gradient painter of the fields (PintaGet): fills `r` from `from` to `to`
// in bands, style 1 top to bottom, 2 from both edges to the middle, 3 and 4
// the same left to right (3 stops at x 210); with `frame`, a sunken frame.
void PintaGet(QPainter& p, const QRect& r, Rgb from, Rgb to, int style, bool frame = true);
// The same gradient without the frame.
inline void DitBackGrd(QPainter& p, const QRect& r, Rgb from, Rgb to, int style) {
    PintaGet(p, r, from, to, style, false);
}

// The background pair the workstation's markers choose (writes QVGETCIN.QVI
// in DIR_TEMP when none exists).
std::pair<Rgb, Rgb> getBackgroundPair();
// A plain line edit (a dialog laid out by Qt's layouts) in the look of the
// house fields: the same colours and sunken frame, '*' for hidden characters.
void lookLikeHouseField(QLineEdit& e);

}  // namespace rv
