#pragma once
// Masked input: the editing buffer behind every edit field of the screens.
//
// A picture is an optional function part ("@" and letters, up to a blank) and
// a template. Template characters:
//   9  a digit (numbers: also a blank, and the sign; see R2)
//   #  a digit, a blank or a sign
//   A  a letter               N  a letter or a digit
//   X  any character          !  any character, shown in capitals
//   L  T, F, Y or N (capitals) Y  Y or N (capitals)
//   .  in a number: the decimal point;  ,  in a number: a thousands separator
// Every other character is a literal: shown, skipped by the cursor, and (in a
// text value) stored as part of the value, so "99/99/9999" keeps its slashes.
// Functions: "@!" the whole text in capitals, "@E" a number with "." between
// thousands and "," before the decimals, "@R" literals shown but not stored,
// "@Z" a zero shown blank, "@K" the first key typed clears a text field.
// Without a template a text field edits the value's width in "X" positions
// ("!" with "@!"), and a number is shown in ten integer places plus its
// decimals. A text whose template is exactly "99/99/9999" is a date.
//
// Positions are 0-based here; the field control speaks 1-based.
//
// Rules this buffer follows where the xBase family leaves room (each one is
// checked by the tests of the same number):
//
//  R1  Numbers clear on the first key: the first digit, sign, blank, "." or
//      "," typed into a number since the field took the focus (reset()) blanks
//      the whole number first, wherever the cursor stands and whatever was
//      selected: Home, End, the arrows and clicks before it change nothing,
//      so the amount typed is the amount stored. A deletion or a paste is an
//      edit too: keys after it edit the number in place. "@K" clears text
//      only on the first key right after entry; a move first cancels it.
//  R2  The sign: "-" is taken in a number only at an integer position with
//      no digit before it, and only once; the value is then negative. "+" is
//      refused. A negative value is shown with "-" right before its first
//      digit and needs a position of its own.
//  R3  "." and "," in a number with decimals: the number typed so far is read,
//      shown right-aligned, and the cursor goes to the first decimal place.
//  R4  "." and "," in a number without decimals are refused.
//  R5  A value wider than the picture shows "*" in every digit place; until
//      the buffer is edited the value reads back unchanged, and the first edit
//      (whatever the cursor did before) blanks the field.
//  R6  A number with more decimals than the picture is shown rounded half
//      away from zero, and reads back exactly as loaded until edited.
//  R7  A text longer than the template keeps the part beyond the template
//      unchanged; a shorter one is padded with blanks to the template.
//  R8  Insert mode applies to free text (templates without literals); masks
//      with literals (dates, months, times, postal codes) and numbers always
//      overwrite. An insertion is refused when the group's last place is not
//      blank or a shifted character would not fit its new place: nothing
//      typed ever pushes a character out of the field.
//  R9  Delete and Backspace close the gap inside the group of editable places
//      between two literals and blank the group's end; other groups stay put.
//  R10 Typing into the last editable place puts the cursor past the end
//      (typedOut()), which the field treats as Enter. Moves never do.
//  R11 A blank date is valid; a partly filled or impossible one is not.
//  R12 Reading a number: blanks among the integer digits are skipped, a blank
//      decimal place counts as 0, no digit at all is 0.
//  R13 "@!" and "!" turn a-z and the accented "ãáâàéêèíîìõóôòúûùç" into
//      capitals; every other character is kept as typed.
//  R14 Paste: control characters and line breaks are dropped and the text is
//      trimmed. A number is read whole (with both "." and "," present the last
//      one is the decimal mark; "," alone is the decimal mark; "." alone is the
//      decimal mark unless it appears twice) and refused when it is not a
//      number or does not fit. Other fields take the characters one by one
//      through the mask from the cursor: a character that is one of the mask's
//      literals is passed over, a refused one is dropped, and the text is cut
//      where the field ends (in insert mode: where the free room ends).
//      A number may carry the currency sign the screens print ("R$ 1.234,56",
//      "-R$ 5,00").
//  R15 Control characters typed (below 32) are refused.
//  R16 A text field whose editable places take digits only ("99999",
//      "99999-999") given a whole text (a picker's or the calculator's
//      result): a text it can show as it is (digits or blanks on its places,
//      its literals on theirs) is taken so; else a whole number that is not
//      negative is taken as its digits from the first place ("25.00" into
//      "99999" is "25   "); anything else is refused and nothing changes,
//      so the field never holds a value it shows as blanks.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/decimal.h"

namespace rv {

// The capital of a 1252 letter under "@!" and "!" (R13); other bytes unchanged.
unsigned char maskUpper(unsigned char c);

// A picture split into its parts.
class Picture {
public:
    Picture() = default;
    explicit Picture(std::string_view picture);

    const std::string& templ() const { return templ_; }
    bool hasTemplate() const { return !templ_.empty(); }
    bool upper() const { return upper_; }
    bool european() const { return european_; }
    bool dropLiterals() const { return dropLiterals_; }
    bool blankZero() const { return blankZero_; }
    bool clearOnFirstKey() const { return clearFirst_; }
    // Exactly "99/99/9999".
    bool isDate() const { return templ_ == "99/99/9999"; }
    // Decimal places after the template's ".", -1 without one (numbers).
    int numberDecimals() const;

private:
    std::string templ_;
    bool upper_ = false, european_ = false, dropLiterals_ = false, blankZero_ = false,
         clearFirst_ = false;
};

// A number shown through a picture, as the screens and reports print amounts:
// right-aligned, thousands separators only between digits, "*" in every digit
// place when it does not fit (R5). Without a template: ten integer places plus
// the value's decimals.
std::string formatNumber(const Decimal& value, std::string_view picture);

enum class MaskKind { Text, Date, Number };

class MaskBuffer {
public:
    // A text value (a date when the template is "99/99/9999").
    static MaskBuffer forText(std::string value, std::string_view picture = {});
    // A number value.
    static MaskBuffer forNumber(Decimal value, std::string_view picture = {});

    MaskKind kind() const { return kind_; }
    const Picture& picture() const { return pic_; }
    // What the field shows: one byte per place.
    const std::string& buffer() const { return buf_; }
    int size() const { return int(buf_.size()); }
    bool isEditable(int p) const;
    int firstEditable() const;  // size() when none
    int lastEditable() const;   // -1 when none
    int decimalPos() const { return decPos_; }  // the "." place of a number, -1 without

    // The cursor. pos() == size() means past the end (typedOut()).
    int pos() const { return pos_; }
    bool typedOut() const { return pos_ >= size(); }
    // Puts the cursor on p, or the next editable place (the previous one at the
    // end). Cancels R1 and the selection.
    void setPos(int p);

    // Focus taken: cursor on the first place, no selection, R1 armed for
    // numbers (and "@K" text).
    void reset();
    // A paste or a cut stored and shown again (a reload) is still this
    // visit's edit: the keys after it edit in place (R1).
    void keepKeyed() { keyed_ = true; clearArmed_ = false; }
    // Loads a new value (after the screen changed its variable); not edited.
    void setText(std::string value);
    void setNumber(Decimal value);

    // Moves (all cancel R1 and leave the past-the-end state).
    void left();
    void right();
    void wordLeft();
    void wordRight();
    void home();
    void end();  // after the last non-blank character (the last place when full)

    // Editing: false when refused (the field beeps). `insert` is the program's
    // insert mode (R8).
    bool type(unsigned char c, bool insert);
    bool del();
    bool backspace();
    bool toDecimalPos();  // R3/R4
    // Blanks every editable place; cursor to the first.
    void clear();
    // R14; returns how many characters were refused (-1: the whole text).
    int paste(std::string_view text, bool insert);
    // R16: whether this is a text field whose editable places take digits
    // only, and the whole text given to one (false: refused, unchanged).
    bool digitsOnly() const;
    bool assignDigits(std::string_view text);

    // Selection [from, to) in places.
    void select(int from, int to);
    void selectAll() { select(0, size()); }
    bool hasSelection() const { return selEnd_ > selStart_; }
    int selStart() const { return selStart_; }
    int selEnd() const { return selEnd_; }
    void clearSelection() { selStart_ = selEnd_ = 0; }
    std::string selectedText() const;
    // R9 for every group the selection touches; cursor to its start.
    bool deleteSelection();

    // Whether the buffer was changed since it was loaded.
    bool edited() const { return edited_; }
    // Values. Until edited they return the loaded value exactly (R5, R6, R7).
    std::string textValue() const;
    Decimal numberValue() const;
    // R11 for dates; always true for other kinds.
    bool dateValid() const;
    // The number shown (R12), whatever the edited state; for overflow buffers
    // still holding "*", the loaded value.
    Decimal readNumber() const;

private:
    MaskBuffer() = default;
    bool accepts(int p, unsigned char c) const;
    unsigned char convert(int p, unsigned char c) const;
    void fillText(const std::string& value);
    void fillNumber(const Decimal& value);
    void blankAll();
    void beforeEdit();
    int nextEditable(int p) const;  // first editable >= p, or size()
    int prevEditable(int p) const;  // last editable <= p, or -1
    int groupEnd(int p) const;      // last editable place of p's group
    bool insertsAllowed() const;
    bool shiftLeft(int p);          // R9 at p
    bool signAllowed(int p) const;

    MaskKind kind_ = MaskKind::Text;
    Picture pic_;
    std::string tmpl_;  // effective template, one char per place
    std::string buf_;
    int pos_ = 0;
    int selStart_ = 0, selEnd_ = 0;
    int decPos_ = -1;
    int decimals_ = 0;
    bool clearArmed_ = false;
    bool keyed_ = false;  // a key edited the buffer since reset()
    bool overflow_ = false;
    bool edited_ = false;
    std::string origText_;  // text kinds: the loaded value
    Decimal origNumber_;    // numbers: the loaded value
};

}  // namespace rv
