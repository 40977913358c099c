/*
 * Lays text, dates and numbers out on picture templates and edits the laid-out string in place. A
 * picture is split into flags and a template, a loaded value is spread over the template, keys and
 * pastes change that string, and the value is read back from it. The loaded value is kept beside
 * the string and returned until edited_ is set, so showing a value never alters it. Edits are
 * steered by clearArmed_ (the next key blanks the field), keyed_ (an edit has begun this visit)
 * and overflow_ (the string holds "*"). Template and string must be in place before reset(), since
 * the cursor search reads both.
 */
#include "platform/ui/mask.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/text/date.h"

namespace rv {

namespace {

// n is a count of decimal places; the result fits 64 signed bits up to n = 18.
std::int64_t pow10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Works on 1252 bytes: from 0xC0 up all are letters but the multiplication and division signs,
// 0xD7 and 0xF7, and a few more letters lie below 0xA0.
bool isLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E ||
           c == 0x9F;
}

bool isTextPlace(char t) {
    switch (t) {
    case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y':
        return true;
    default:
        return false;
    }
}

bool isNumberPlace(char t) { return t == '9' || t == '#'; }

// Number layout of a template: the decimal place and the digit places.
struct NumberLayout {
    int decPos = -1;
    int decimals = 0;
};

// The first "." is the decimal place, and only digit places after it count as decimals: "9,999.99"
// gives decPos 5 and decimals 2. Without a "." decPos stays -1 and every digit place is an integer
// one.
NumberLayout numberLayout(const std::string& t) {
    NumberLayout l;
    auto d = t.find('.');
    if (d != std::string::npos) {
        l.decPos = int(d);
        for (std::size_t i = d + 1; i < t.size(); ++i)
            if (isNumberPlace(t[i])) ++l.decimals;
    }
    return l;
}

// Scale 2 gives "9999999999.99". There are no "," places, so numbers shown without a picture have
// no thousands separators.
std::string defaultNumberTemplate(int scale) {
    std::string t(10, '9');
    if (scale > 0) t += "." + std::string(std::size_t(scale), '9');
    return t;
}

// The number shown through a template; `overflow` tells R5.
std::string formatInto(const Decimal& value, const std::string& t, bool european,
                       bool blankZero, bool& overflow) {
    overflow = false;
    const NumberLayout l = numberLayout(t);
    // Templates are written with "," for thousands and "." for decimals whatever the picture; "@E"
    // swaps only the characters shown.
    const char point = european ? ',' : '.';
    const char thousands = european ? '.' : ',';
    const int n = int(t.size());
    const int intEnd = l.decPos < 0 ? n : l.decPos;

    std::string out(t.size(), ' ');
    for (int i = 0; i < n; ++i) {
        // Separator places start blank and are filled at the end, once the leftmost digit or sign
        // is known.
        if (isNumberPlace(t[i]) || t[i] == ',') out[i] = ' ';
        else if (i == l.decPos) out[i] = point;
        else out[i] = t[i];
    }

    Decimal v;
    try {
        // Brought to the template's decimals first, so the zero test, the digits and the width
        // check below all work on the rounded number.
        v = value.rescaled(l.decimals);
    } catch (const OverflowError&) {
        overflow = true;
    }
    const bool neg = v.units() < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in the
    // signed type.
    const std::uint64_t a =
        neg ? std::uint64_t(0) - std::uint64_t(v.units()) : std::uint64_t(v.units());

    // Tested after rounding, so 0.004 under "@Z 999.99" is blank too. The whole width goes blank,
    // decimal point and literals included.
    if (!overflow && blankZero && a == 0) return std::string(t.size(), ' ');

    const std::uint64_t scale = std::uint64_t(pow10(l.decimals));
    const std::uint64_t ip = a / scale, fp = a % scale;

    // With 1234.56 in "9,999.99", ip is 1234 and fp is 56; the integer places are 4, 3, 2, 0, and
    // the digits 4, 3, 2, 1 go into them in that order.
    std::vector<int> intPlaces;  // right to left
    for (int i = intEnd - 1; i >= 0; --i)
        if (isNumberPlace(t[i])) intPlaces.push_back(i);

    std::string digits = std::to_string(ip);
    // A template such as ".99" has no room for the leading zero, so 0.50 shows as ".50" and does
    // not count as overflow.
    if (ip == 0 && intPlaces.empty()) digits.clear();
    if (!overflow && digits.size() > intPlaces.size()) overflow = true;

    int leftmost = intEnd;
    if (!overflow) {
        for (std::size_t k = 0; k < digits.size(); ++k) {
            int p = intPlaces[k];
            out[p] = digits[digits.size() - 1 - k];
            leftmost = p;
        }
        if (neg && a != 0) {
            // The sign goes right before the first digit, over a blank separator.
            int p = leftmost - 1;
            while (p >= 0 && !isNumberPlace(t[p]) && t[p] != ',') --p;
            // -123 in "9,999.99" puts its sign on the blank "," place and shows " -123.00"; -1234
            // fills every integer place, finds none for the sign and turns to "*".
            if (p < 0) overflow = true;
            else {
                out[p] = '-';
                leftmost = p;
            }
        }
    }
    if (overflow) {
        // The separator places are starred as well, while the decimal point and literals stay:
        // "9,999.99" becomes "*****.**".
        for (int i = 0; i < n; ++i)
            if (isNumberPlace(t[i]) || t[i] == ',') out[i] = '*';
        return out;
    }
    // Separators only between digits.
    for (int i = leftmost + 1; i < intEnd; ++i)
        if (t[i] == ',') out[i] = thousands;
    // Decimals, left to right.
    std::string f = std::to_string(fp);
    // fp has lost its leading zeros: 1.05 leaves 5, which must become "05" or it would be shown as
    // .50.
    if (int(f.size()) < l.decimals) f.insert(0, std::size_t(l.decimals) - f.size(), '0');
    int k = 0;
    for (int i = l.decPos + 1; l.decPos >= 0 && i < n; ++i)
        if (isNumberPlace(t[i])) out[i] = f[std::size_t(k++)];
    return out;
}

}  // namespace

// ---------------------------------------------------------------- Picture

unsigned char maskUpper(unsigned char c) {
    // In 1252 a small letter and its capital lie 32 apart, for a-z and for the accented letters
    // listed. Small letters outside the list pass unchanged.
    if (c >= 'a' && c <= 'z') return c - 32;
    switch (c) {
    case 0xE3: case 0xE1: case 0xE2: case 0xE0:  // a tilde, acute, circumflex, grave
    case 0xE9: case 0xEA: case 0xE8:              // e
    case 0xED: case 0xEE: case 0xEC:              // i
    case 0xF5: case 0xF3: case 0xF4: case 0xF2:  // o
    case 0xFA: case 0xFB: case 0xF9:              // u
    case 0xE7:                                    // c cedilla
        return c - 32;
    default:
        return c;
    }
}

Picture::Picture(std::string_view p) {
    std::size_t i = 0;
    if (!p.empty() && p[0] == '@') {
        i = 1;
        static constexpr std::string_view kFunctions = "!BCDEKRSXZ(";
        // The function part ends at a blank or at the first character that is no function letter,
        // so "@E999" has the template "999". "X" and "!" are function letters as well, so a
        // template starting with one needs the blank: "@!XX" has no template at all. Letters
        // without a case of their own are skipped without effect.
        while (i < p.size() && p[i] != ' ' &&
               kFunctions.find(char(std::toupper((unsigned char)p[i]))) != std::string_view::npos) {
            switch (std::toupper((unsigned char)p[i])) {
            case '!': upper_ = true; break;
            case 'E': european_ = true; break;
            case 'R': dropLiterals_ = true; break;
            case 'Z': blankZero_ = true; break;
            case 'K': clearFirst_ = true; break;
            default: break;
            }
            ++i;
        }
        if (i < p.size() && p[i] == ' ') ++i;
    }
    templ_ = std::string(p.substr(i));
}

int Picture::numberDecimals() const {
    auto l = numberLayout(templ_);
    return l.decPos < 0 ? -1 : l.decimals;
}

std::string formatNumber(const Decimal& value, std::string_view picture) {
    Picture pic(picture);
    // Without a template the value's own scale sets the decimals, so nothing is rounded.
    std::string t = pic.hasTemplate() ? pic.templ() : defaultNumberTemplate(value.scale());
    bool overflow;
    return formatInto(value, t, pic.european(), pic.blankZero(), overflow);
}

// ---------------------------------------------------------------- MaskBuffer

MaskBuffer MaskBuffer::forText(std::string value, std::string_view picture) {
    MaskBuffer b;
    b.pic_ = Picture(picture);
    b.kind_ = b.pic_.isDate() ? MaskKind::Date : MaskKind::Text;
    // The template goes in before fillText(), which lays the value out on it. Without a picture
    // template the width is that of the value, so an empty text gives a buffer with no places.
    if (b.pic_.hasTemplate()) b.tmpl_ = b.pic_.templ();
    else b.tmpl_ = std::string(value.size(), b.pic_.upper() ? '!' : 'X');
    b.fillText(value);
    b.origText_ = std::move(value);
    b.reset();
    return b;
}

MaskBuffer MaskBuffer::forNumber(Decimal value, std::string_view picture) {
    MaskBuffer b;
    b.pic_ = Picture(picture);
    b.kind_ = MaskKind::Number;
    b.tmpl_ = b.pic_.hasTemplate() ? b.pic_.templ() : defaultNumberTemplate(value.scale());
    // decPos_ and decimals_ must match tmpl_, because readNumber(), signAllowed() and
    // toDecimalPos() find the decimal places through them.
    auto l = numberLayout(b.tmpl_);
    b.decPos_ = l.decPos;
    b.decimals_ = l.decimals;
    b.fillNumber(value);
    b.origNumber_ = value;
    b.reset();
    return b;
}

bool MaskBuffer::isEditable(int p) const {
    if (p < 0 || p >= size()) return false;
    return kind_ == MaskKind::Number ? isNumberPlace(tmpl_[p]) : isTextPlace(tmpl_[p]);
}

int MaskBuffer::nextEditable(int p) const {
    for (p = std::max(p, 0); p < size(); ++p)
        if (isEditable(p)) return p;
    return size();
}

int MaskBuffer::prevEditable(int p) const {
    for (p = std::min(p, size() - 1); p >= 0; --p)
        if (isEditable(p)) return p;
    return -1;
}

int MaskBuffer::firstEditable() const { return nextEditable(0); }
int MaskBuffer::lastEditable() const { return prevEditable(size() - 1); }

// Literals bound a group: in "99/99/9999" the groups end at 1, 4 and 9. In a number the "," and
// "." places are bounds too, so "9,999.99" has three groups.
int MaskBuffer::groupEnd(int p) const {
    while (p + 1 < size() && isEditable(p + 1)) ++p;
    return p;
}

void MaskBuffer::fillText(const std::string& value) {
    // Sized first, because size() and isEditable() go by buf_.
    buf_.assign(tmpl_.size(), ' ');
    std::size_t k = 0;  // "@R": the value fills the editable places one after another
    for (int p = 0; p < size(); ++p) {
        if (!isEditable(p)) {
            buf_[p] = tmpl_[p];
            continue;
        }
        // Under "@R 99999-999" the value "12345678" shows as "12345-678": place 6 takes the
        // value's byte 5. Without "@R" each place takes the byte at its own index, and the
        // template's literals replace whatever the value has there.
        std::size_t src = pic_.dropLiterals() ? k++ : std::size_t(p);
        unsigned char c = src < value.size() ? (unsigned char)value[src] : ' ';
        // Loaded characters are converted but not checked with accepts(), so a loaded value may
        // hold what typing would refuse.
        buf_[p] = char(convert(p, c));
    }
    overflow_ = false;
    edited_ = false;
}

// Sets the string and overflow_ only; edited_ is left to the caller, since toDecimalPos() uses
// this in the middle of an edit.
void MaskBuffer::fillNumber(const Decimal& value) {
    buf_ = formatInto(value, tmpl_, pic_.european(), pic_.blankZero(), overflow_);
}

unsigned char MaskBuffer::convert(int p, unsigned char c) const {
    if (kind_ == MaskKind::Number) return c;
    char t = tmpl_[p];
    if (pic_.upper() || t == '!' || t == 'L' || t == 'Y') return maskUpper(c);
    return c;
}

bool MaskBuffer::signAllowed(int p) const {
    if (decPos_ >= 0 && p > decPos_) return false;
    for (int i = 0; i < size(); ++i) {
        // The place itself is skipped, so "-" may be typed over an existing "-". In " 12" a sign
        // is taken at place 0 but not at 2, which has a digit before it.
        if (i == p || !isEditable(i)) continue;
        if (buf_[i] == '-') return false;
        if (i < p && isDigit(buf_[i])) return false;
    }
    return true;
}

bool MaskBuffer::accepts(int p, unsigned char c) const {
    if (!isEditable(p) || c < 32 || c == 127) return false;
    if (kind_ == MaskKind::Number) return isDigit(c) || c == ' ' || (c == '-' && signAllowed(p));
    switch (tmpl_[p]) {
    case '9': return isDigit(c);
    // In a text a "9" place refuses a typed blank and "#" takes one, though deleting leaves blanks
    // in either.
    case '#': return isDigit(c) || c == ' ' || c == '+' || c == '-';
    case 'A': return isLetter(c);
    case 'N': return isLetter(c) || isDigit(c);
    case 'L': {
        unsigned char u = maskUpper(c);
        return u == 'T' || u == 'F' || u == 'Y' || u == 'N';
    }
    case 'Y': {
        unsigned char u = maskUpper(c);
        return u == 'Y' || u == 'N';
    }
    default: return true;  // X and !
    }
}

void MaskBuffer::blankAll() {
    if (kind_ == MaskKind::Number) {
        const char point = pic_.european() ? ',' : '.';
        for (int p = 0; p < size(); ++p) {
            // The "," places are blanked too, since they may hold a separator or a "*" from the
            // old contents. The decimal point is written again because a zero under "@Z" had
            // blanked it.
            if (isEditable(p) || tmpl_[p] == ',') buf_[p] = ' ';
            else if (p == decPos_) buf_[p] = point;
            else buf_[p] = tmpl_[p];
        }
    } else {
        for (int p = 0; p < size(); ++p)
            if (isEditable(p)) buf_[p] = ' ';
    }
    overflow_ = false;
    // Counts as an edit even if the places were blank already, so the loaded value is no longer
    // the one returned.
    edited_ = true;
}

// R5: the first edit of a buffer showing "*" starts from blank.
void MaskBuffer::beforeEdit() {
    if (overflow_) {
        // Drops overflow_ as well, so from here the number is read from the places and no longer
        // from the loaded value.
        blankAll();
        if (pos_ >= size() || !isEditable(pos_)) pos_ = firstEditable();
    }
}

void MaskBuffer::reset() {
    pos_ = firstEditable();
    clearSelection();
    clearArmed_ = kind_ == MaskKind::Number || pic_.clearOnFirstKey();
    // Moves cancel clearArmed_ through setPos() but leave keyed_ alone; that is how type() knows
    // it must still replace the number after a Home or a click.
    keyed_ = false;
}

void MaskBuffer::setText(std::string value) {
    // Without a picture template the width follows each new value; with one it stays fixed.
    if (!pic_.hasTemplate()) tmpl_ = std::string(value.size(), pic_.upper() ? '!' : 'X');
    fillText(value);
    origText_ = std::move(value);
    edited_ = false;
    reset();
}

// The template is kept even when the picture had none: a field first loaded with 1.50 keeps two
// decimals, so 2.375 loaded later shows as 2.38 while origNumber_ keeps 2.375.
void MaskBuffer::setNumber(Decimal value) {
    fillNumber(value);
    origNumber_ = value;
    edited_ = false;
    reset();
}

void MaskBuffer::setPos(int p) {
    clearArmed_ = false;
    clearSelection();
    int q = nextEditable(p);
    // Past the last place the cursor falls back onto it, so a move cannot look like a finished
    // field. Only a buffer without editable places ends at size().
    if (q >= size()) q = lastEditable();
    pos_ = q < 0 ? size() : q;
}

void MaskBuffer::left() {
    int from = typedOut() ? size() : pos_;
    // Literals are stepped over: in "99/99/9999" the cursor goes from 3 to 1.
    int q = prevEditable(from - 1);
    setPos(q >= 0 ? q : firstEditable());
}

void MaskBuffer::right() {
    if (typedOut()) {
        setPos(lastEditable());
        return;
    }
    int q = nextEditable(pos_ + 1);
    setPos(q < size() ? q : pos_);
}

void MaskBuffer::home() { setPos(firstEditable()); }

void MaskBuffer::end() {
    int last = -1;
    for (int p = 0; p < size(); ++p)
        if (isEditable(p) && buf_[p] != ' ') last = p;
    if (last < 0) {
        setPos(firstEditable());
        return;
    }
    int q = nextEditable(last + 1);
    setPos(q < size() ? q : lastEditable());
}

void MaskBuffer::wordRight() {
    // Blanks and literals both part words, so in "12/05/2024" the cursor goes from 0 to 3 and then
    // to 6. With no further word it goes where end() goes.
    auto wordChar = [&](int p) { return isEditable(p) && buf_[p] != ' '; };
    int p = typedOut() ? lastEditable() : pos_;
    while (p < size() && wordChar(p)) ++p;
    while (p < size() && !wordChar(p)) ++p;
    if (p >= size()) end();
    else setPos(p);
}

void MaskBuffer::wordLeft() {
    auto wordChar = [&](int p) { return isEditable(p) && buf_[p] != ' '; };
    // Starts one place before the cursor, so from the first letter of a word it goes to the word
    // before.
    int p = (typedOut() ? size() : pos_) - 1;
    while (p >= 0 && !wordChar(p)) --p;
    while (p > 0 && wordChar(p - 1)) --p;
    setPos(p < 0 ? firstEditable() : p);
}

bool MaskBuffer::insertsAllowed() const {
    if (kind_ != MaskKind::Text) return false;
    for (int p = 0; p < size(); ++p)
        if (!isEditable(p)) return false;
    return true;
}

bool MaskBuffer::type(unsigned char c, bool insert) {
    if (c < 32 || c == 127) return false;  // R15
    if (kind_ == MaskKind::Number && !keyed_) {
        // R1: the first key of a visit replaces the number, wherever the
        // cursor stands (a refused key changes nothing).
        const bool point = c == '.' || c == ',';
        // Tested before the selection and flags are touched, so a letter leaves them as they were.
        if (point ? decPos_ < 0 || decimals_ == 0 : !(isDigit(c) || c == ' ' || c == '-')) return false;
        // The selection is dropped, not deleted, because the whole number is about to be blanked;
        // deleteSelection() would disarm the clear and keep the unselected digits.
        clearSelection();
        clearArmed_ = true;
    }
    if (kind_ == MaskKind::Number && (c == '.' || c == ',')) {
        if (decPos_ < 0 || decimals_ == 0) return false;  // R4
        keyed_ = true;
        // Once a key has been taken, a selection means a partial edit: deleting it disarms the
        // clear, and the digits outside it survive.
        if (hasSelection()) deleteSelection();
        if (clearArmed_ || overflow_) blankAll();
        return toDecimalPos();
    }
    if (kind_ == MaskKind::Number && !(isDigit(c) || c == ' ' || c == '-')) return false;
    if (hasSelection()) deleteSelection();
    if (typedOut()) return false;
    keyed_ = true;
    if (clearArmed_ || overflow_) {
        // R1 / R5: only a key the first place would take clears the field.
        std::string keep = buf_;
        int keepPos = pos_;
        bool keepOverflow = overflow_, keepEdited = edited_;
        // Blanked before the test because accepts() looks at the other places for a sign: with "
        // -5.00" still there, a new "-" at place 0 would be refused. The saved state is put back
        // if the key does not fit.
        blankAll();
        pos_ = firstEditable();
        if (pos_ >= size() || !accepts(pos_, c)) {
            buf_ = keep;
            pos_ = keepPos;
            overflow_ = keepOverflow;
            edited_ = keepEdited;
            return false;
        }
        clearArmed_ = false;
    }
    const int p = pos_;
    if (!accepts(p, c)) return false;
    const unsigned char v = convert(p, c);
    const int ge = groupEnd(p);
    // On the group's last place there is nothing to shift, so the key overwrites it even in insert
    // mode.
    if (insert && insertsAllowed() && p < ge) {
        // R8: make room by shifting the rest of the group right.
        if (buf_[ge] != ' ') return false;
        std::string before = buf_;
        // Runs from the right so that no character is overwritten before it is copied: "ABC  "
        // with "Z" inserted at 1 becomes "AZBC ". In a mixed template such as "AA99" a letter may
        // be pushed onto a digit place, and then the old string is restored.
        for (int q = ge; q > p; --q) {
            buf_[q] = buf_[q - 1];
            if (!accepts(q, (unsigned char)buf_[q])) {
                buf_ = before;
                return false;
            }
        }
    }
    buf_[p] = char(v);
    edited_ = true;
    overflow_ = false;
    clearArmed_ = false;
    pos_ = nextEditable(p + 1);  // R10: size() when it was the last place
    return true;
}

bool MaskBuffer::shiftLeft(int p) {
    if (!isEditable(p)) return false;
    beforeEdit();
    const int ge = groupEnd(p);
    // "12345" deleted at 1 becomes "1345 ". The copy stops at the group's end, so literals and
    // later groups keep their places.
    for (int q = p; q < ge; ++q) buf_[q] = buf_[q + 1];
    buf_[ge] = ' ';
    edited_ = true;
    return true;
}

bool MaskBuffer::del() {
    keyed_ = true;
    if (hasSelection()) return deleteSelection();
    clearArmed_ = false;
    if (typedOut()) return false;
    return shiftLeft(pos_);
}

bool MaskBuffer::backspace() {
    keyed_ = true;
    if (hasSelection()) return deleteSelection();
    clearArmed_ = false;
    // Steps back over literals: in "12/05/2024" with the cursor at 3 it blanks place 1, giving "1
    // /05/2024".
    int p = prevEditable((typedOut() ? size() : pos_) - 1);
    if (p < 0) return false;
    pos_ = p;
    return shiftLeft(p);
}

void MaskBuffer::clear() {
    // An emptied number counts as begun, so the next keys fill it in place.
    keyed_ = true;
    clearSelection();
    clearArmed_ = false;
    blankAll();
    pos_ = firstEditable();
}

bool MaskBuffer::toDecimalPos() {
    if (kind_ != MaskKind::Number || decPos_ < 0 || decimals_ == 0) return false;
    // Typed digits stand at the left and are moved by reading and showing them again: "12 .  " in
    // "999.99" reads as 12.00, shows as " 12.00", and the cursor goes to place 4.
    Decimal v = readNumber();
    fillNumber(v);
    edited_ = true;
    clearArmed_ = false;
    clearSelection();
    pos_ = nextEditable(decPos_ + 1);
    return true;
}

void MaskBuffer::select(int from, int to) {
    from = std::clamp(from, 0, size());
    to = std::clamp(to, 0, size());
    if (from > to) std::swap(from, to);
    selStart_ = from;
    selEnd_ = to;
}

std::string MaskBuffer::selectedText() const {
    return hasSelection() ? buf_.substr(std::size_t(selStart_), std::size_t(selEnd_ - selStart_))
                          : std::string();
}

bool MaskBuffer::deleteSelection() {
    if (!hasSelection()) return false;
    keyed_ = true;
    // Copied first, because clearSelection() zeroes both ends and the loop still needs them.
    const int s = selStart_, e = selEnd_;
    clearSelection();
    clearArmed_ = false;
    bool any = false;
    beforeEdit();
    for (int p = 0; p < size();) {
        if (!isEditable(p)) {
            ++p;
            continue;
        }
        const int gs = p, ge = groupEnd(p);
        // The part of the selection inside this group, end exclusive. With [3, 7) selected in
        // "12345-678" the groups lose "45" and "6", leaving "123  -78 ".
        const int a = std::max(s, gs), b = std::min(e, ge + 1);
        if (a < b) {
            std::string g = buf_.substr(std::size_t(gs), std::size_t(ge - gs + 1));
            g.erase(std::size_t(a - gs), std::size_t(b - a));
            g.append(std::size_t(b - a), ' ');
            buf_.replace(std::size_t(gs), g.size(), g);
            any = true;
        }
        p = ge + 1;
    }
    // A selection covering literals alone removes nothing, so it is neither an edit nor a success.
    if (any) edited_ = true;
    int q = nextEditable(s);
    pos_ = q < size() ? q : std::max(lastEditable(), 0);
    return any;
}

namespace {

// R14 for numbers: the pasted text as a plain "-1234.56", or empty when it is
// not a number.
std::string normaliseNumber(std::string s) {
    // Blanks inside the number go too, so "1 234" reads as 1234.
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    // An amount as the screens and documents print it: "R$ 1.234,56",
    // "-R$ 5,00", "US$ 10".
    const std::size_t at = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // After blanks are removed, "-R$ 5,00" is "-R$5,00"; the symbol is looked for after the sign
    // and cut out, leaving "-5,00" and in the end "-5.00".
    for (const char* sign : {"R$", "r$", "US$", "us$", "$"}) {
        if (s.compare(at, std::strlen(sign), sign) == 0) {
            s.erase(at, std::strlen(sign));
            break;
        }
    }
    const auto dots = std::count(s.begin(), s.end(), '.');
    const auto commas = std::count(s.begin(), s.end(), ',');
    char decimal = 0, thousands = 0;
    if (dots && commas) {
        decimal = s.find_last_of(".,") == s.rfind('.') ? '.' : ',';
        thousands = decimal == '.' ? ',' : '.';
        if ((decimal == '.' ? dots : commas) > 1) return {};
    } else if (dots) {
        (dots > 1 ? thousands : decimal) = '.';
    } else if (commas) {
        (commas > 1 ? thousands : decimal) = ',';
    }
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Thousands marks are dropped wherever they stand; the size of the groups is not checked.
        if (thousands && c == thousands) continue;
        if (decimal && c == decimal) c = '.';
        else if (c == '-' || c == '+') {
            if (i != 0) return {};
        } else if (!isDigit((unsigned char)c)) {
            return {};
        }
        out += c;
    }
    // Refuses a lone sign or mark, which the loop lets through. A leading "+" stays in the result.
    if (out.find_first_of("0123456789") == std::string::npos) return {};
    return out;
}

}  // namespace

int MaskBuffer::paste(std::string_view text, bool insert) {
    keyed_ = true;
    std::string clean;
    for (char ch : text) {
        unsigned char c = (unsigned char)ch;
        if (c >= 32 && c != 127) clean += ch;
    }
    auto a = clean.find_first_not_of(' ');
    if (a == std::string::npos) return 0;
    clean = clean.substr(a, clean.find_last_not_of(' ') - a + 1);

    if (kind_ == MaskKind::Number) {
        std::string n = normaliseNumber(clean);
        if (n.empty()) return -1;
        Decimal v;
        try {
            v = Decimal::parse(n, decimals_);
        } catch (const std::exception&) {
            return -1;
        }
        bool over;
        // Formatted into a separate string, so a number that does not fit leaves the buffer as it
        // was. Zero blanking is off, so a pasted 0 is visible even under "@Z".
        std::string shown = formatInto(v, tmpl_, pic_.european(), false, over);
        if (over) return -1;
        buf_ = shown;
        overflow_ = false;
        edited_ = true;
        clearArmed_ = false;
        clearSelection();
        pos_ = firstEditable();
        return 0;
    }

    if (hasSelection()) deleteSelection();
    if (clearArmed_) {
        blankAll();
        pos_ = firstEditable();
    }
    clearArmed_ = false;
    if (typedOut()) return 0;
    const bool inserting = insert && insertsAllowed();
    if (inserting) {
        // Cut to the free room at the group's end: nothing is pushed out.
        int room = 0;
        // With "ABC  " and the cursor at 1 the room is 2, so "XYZ" is cut to "XY" and gives
        // "AXYBC".
        for (int q = groupEnd(pos_); q >= pos_ && buf_[q] == ' '; --q) ++room;
        if (int(clean.size()) > room) clean.resize(std::size_t(room));
    }
    int refused = 0;
    for (char ch : clean) {
        if (typedOut()) break;  // cut where the field ends
        unsigned char c = (unsigned char)ch;
        bool literal = false;
        for (int p = 0; p < size(); ++p)
            if (!isEditable(p) && tmpl_[p] == ch) literal = true;
        // Lets "12/05/2024" go into a date with or without its slashes. A literal that the current
        // place itself accepts, such as "-" on a "#", is typed like any other character.
        if (literal && !accepts(pos_, c)) continue;
        if (!type(c, inserting)) ++refused;
    }
    // type() leaves the cursor past the end after the last place; it is pulled back so that a
    // paste filling the field does not act as Enter.
    if (typedOut()) pos_ = std::max(lastEditable(), 0);
    return refused;
}

bool MaskBuffer::digitsOnly() const {
    if (kind_ != MaskKind::Text || !pic_.hasTemplate()) return false;
    bool any = false;
    for (int p = 0; p < size(); ++p) {
        if (!isEditable(p)) continue;
        // One place of any other kind, even "#", rules the field out. Dates are already out by
        // their kind.
        if (tmpl_[p] != '9') return false;
        any = true;
    }
    return any;
}

bool MaskBuffer::assignDigits(std::string_view text) {
    if (!digitsOnly()) return false;
    std::string t(text);
    // Blanks past the field's places are no part of what it shows.
    if (t.size() > buf_.size()) {
        // Only blanks beyond the width are cut; any other character there leaves the text too long
        // for the direct fit, and it must pass as a whole number.
        if (t.find_first_not_of(' ', buf_.size()) == std::string::npos) t.resize(buf_.size());
    }
    std::vector<int> places;
    for (int p = 0; p < size(); ++p)
        if (isEditable(p)) places.push_back(p);
    // The text as the field holds it: digits or blanks on its places, its
    // literals (or blanks) on theirs; with "@R" the places alone, in order.
    const bool placesOnly = pic_.dropLiterals();
    if (t.size() <= (placesOnly ? places.size() : buf_.size())) {
        // A text shorter than the field is read as if padded with blanks.
        auto at = [&](std::size_t i) { return i < t.size() ? t[i] : ' '; };
        bool fits = true;
        if (placesOnly) {
            for (std::size_t i = 0; i < places.size() && fits; ++i) fits = at(i) == ' ' || isDigit((unsigned char)at(i));
        } else {
            for (int p = 0; p < size() && fits; ++p) {
                const char c = at(std::size_t(p));
                fits = isEditable(p) ? (c == ' ' || isDigit((unsigned char)c)) : (c == ' ' || c == tmpl_[p]);
            }
        }
        if (fits) {
            for (std::size_t i = 0; i < places.size(); ++i)
                buf_[places[i]] = at(placesOnly ? i : std::size_t(places[i]));
            edited_ = true;
            clearArmed_ = false;
            clearSelection();
            pos_ = firstEditable();
            return true;
        }
    }
    // A whole number, not negative: its digits from the first place.
    std::string n = normaliseNumber(t);
    if (n.empty() || n[0] == '-') return false;
    if (n[0] == '+') n.erase(0, 1);
    const std::size_t point = n.find('.');
    if (point != std::string::npos) {
        // Decimals are dropped only when all are zero: "25.00" becomes 25, "25.50" is refused.
        if (n.find_first_not_of('0', point + 1) != std::string::npos) return false;
        n.resize(point);
    }
    // Leading zeros go before the width check, so "0000000025" fits "99999"; a number made of
    // zeros alone keeps a single "0".
    const std::size_t first = n.find_first_not_of('0');
    n = first == std::string::npos ? "0" : n.substr(first);
    if (n.size() > places.size()) return false;
    for (std::size_t i = 0; i < places.size(); ++i) buf_[places[i]] = i < n.size() ? n[i] : ' ';
    edited_ = true;
    clearArmed_ = false;
    clearSelection();
    pos_ = firstEditable();
    return true;
}

Decimal MaskBuffer::readNumber() const {
    if (overflow_) return origNumber_;
    bool neg = false;
    std::int64_t units = 0;
    // Integer and decimal digits run into one count of units: "  -12.5 " in a picture with two
    // decimals gives 1250, then -12.50. Skipping a blank decimal instead of counting it as 0 would
    // give 125, that is -1.25.
    const int intEnd = decPos_ < 0 ? size() : decPos_;
    for (int p = 0; p < intEnd; ++p) {
        if (!isEditable(p)) continue;
        unsigned char c = (unsigned char)buf_[p];
        if (c == '-') neg = true;
        else if (isDigit(c)) units = units * 10 + (c - '0');
    }
    for (int p = intEnd + 1; decPos_ >= 0 && p < size(); ++p) {
        if (!isEditable(p)) continue;
        unsigned char c = (unsigned char)buf_[p];
        units = units * 10 + (isDigit(c) ? c - '0' : 0);
    }
    return Decimal(neg ? -units : units, decimals_);
}

// After an edit the number has the picture's decimals, so digits the picture did not show are gone
// from then on.
Decimal MaskBuffer::numberValue() const { return edited_ ? readNumber() : origNumber_; }

std::string MaskBuffer::textValue() const {
    if (!edited_) return origText_;
    std::string v;
    std::size_t stored = 0;
    if (pic_.dropLiterals()) {
        for (int p = 0; p < size(); ++p)
            if (isEditable(p)) v += buf_[p];
        stored = v.size();
    } else {
        v = buf_;
        stored = buf_.size();
    }
    // "ABCDEFG" under "XXXXX" with its first letter changed to "Z" returns "ZBCDEFG". Under "@R"
    // the literals are not counted in stored, since the value never held them.
    if (origText_.size() > stored) v += origText_.substr(stored);  // R7
    return v;
}

bool MaskBuffer::dateValid() const {
    if (kind_ != MaskKind::Date) return true;
    // The shown string is tested with its slashes, not the value textValue() would return.
    return isBlankDate(buf_) || isValidDate(buf_);
}

}  // namespace rv
