#pragma once
// What the printed documents (receipts, invoices) share: the page geometry
// and fonts of their print jobs, the look-ups in the caller's tables, the
// document counters of the parameter record and the small dialogs.
#include <initializer_list>
#include <string>

#include "platform/print/page.h"

class QPlainTextEdit;
class QRect;
class QWidget;

namespace rv {

class TPrinter;
namespace dbf {
class Table;
}

namespace docs {

// Units of 1/300 inch scaled to the device; LL six lines to the inch; the
// left offset of three columns.
struct Geometry {
    double FC, FL, CC, LL, ZZZ;
    explicit Geometry(const TPrinter& o);
};
struct Fonts {
    print::Font f1{"Courier New", 12}, f2{"Courier New", 12, true}, f3{"Courier New", 18, true},
        f4{"Courier New", 10};
};

// A field's text ("" without the table or the field).
std::string fieldText(const dbf::Table* t, const char* name);
// The record of `code` in the register open as one of `aliases`, through its
// order on the code as six characters; nullptr when none.
const dbf::Table* seekCode(std::initializer_list<const char*> aliases, std::int64_t code);
// A postal code of eight digits as 99999-999; any other as stored, trimmed.
std::string postalCode(const std::string& cep);
// The text without its bytes below 0x20 (a register field on its way to a
// printer: no stray control code reaches it).
std::string withoutControls(const std::string& text);
// The area of the register order whose key is `key` (blanks and case
// ignored), 0 when the table has none.
int orderByKey(const dbf::Table& t, const std::string& key);
// A work area that holds no table (from 150 on).
int freeArea();

// The date-range dialog of a document run ("  De              Até");
// false when given up.
bool askRange(const std::string& title, const std::string& name, std::string& from, std::string& to);
// The editable text of a document dialog (black on cyan), object name TEXTO.
QPlainTextEdit* receiptTextBox(QWidget& owner, const std::string& text, const QRect& where);

// A counter of the parameter record open as `alias` (field `field`), read
// afresh; 0 without it.
int lastNumber(const std::string& field, const std::string& alias);
// Takes a number under the parameter record's lock: the counter is re-read;
// a number already used that the user did not type (the proposed one)
// becomes the next free one; the counter becomes the larger of itself and
// the number, never lower. Returns the number, or 0 when the record could
// not be locked (nothing changed) or the new counter could not be written
// (told to the user).
int takeNumber(const std::string& field, int wanted, bool typed, const std::string& alias);

// A document run over the receivables (invoices, receipts). Called from the
// menu (mode " ") it asks the rights and the dates, opens its tables and walks
// the entries of the range of one kind still without a number; called for
// one entry it prints that entry. `after` is what the run returns.
struct DocumentRun {
    std::string mode, after, from, to;
    bool menu = false;
    int ownParam = 0;  // the area of a parameter table the run opened itself
    explicit DocumentRun(const std::string& mode);
    // From the menu: the rights ("41"), the range dialog, `tables` (REC
    // among them) and the wait box; REC is left on the range's first entry.
    // False when the run is given up. Does nothing otherwise.
    bool start(const std::string& title, const std::string& rangeName, std::initializer_list<std::string> tables,
               const std::string& waitText);
    // Opens the parameter table as `alias` in a free area of its own, the
    // current area kept; false when it could not be opened.
    bool openOwnParam(const std::string& alias);
    // From the menu: moves `rec` to the next entry (this one included) of
    // kind `nfr` without a number; false at the range's end. Otherwise true
    // while `rec` stands on a record.
    bool next(dbf::Table& rec, int nfr) const;
    // Ends the print job (one that printed nothing ends without a preview)
    // and closes what the run opened; returns `after`.
    std::string finish(TPrinter* o);
};

}  // namespace docs
}  // namespace rv
