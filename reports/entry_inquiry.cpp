/*
 * Lets the user page through payables or receivables from a date, optionally narrowed to an
 * account, bank and location. Each confirmed dialog sets the record filter first and then
 * positions the table, because the search without a location obeys that filter. The list opens on
 * the row found, and its detail window steps through the same rows. Table, list and detail share
 * one current record: the detail moves the list when there is one, else the table itself, and then
 * reads its values anew. Both sides run the same code, with the side choosing field names, the
 * settled letter and the wording.
 */
#include "reports/entry_inquiry.h"

#include <QDialog>
#include <QLabel>

#include "framework/areas.h"
#include "framework/browse.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/register_kit.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/entries.h"
#include "ledger/payables.h"
#include "ledger/receivables.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "reports/by_date.h"
#include "reports/filter_dialog.h"

namespace rv::reports {

namespace {

bool receivable(EntrySide side) { return side == EntrySide::Receivable; }
// The two kinds of entry table name their partner code differently, so code serving both sides has
// to ask here.
const char* partnerField(EntrySide side) { return receivable(side) ? "CLI" : "FOR"; }
// The SIT letter that marks an entry as settled: "R" for receivables, "P" for payables.
std::string settled(EntrySide side) { return receivable(side) ? "R" : "P"; }

// Callers that may run while the alias is closed test the result for null.
dbf::Table* opened(const std::string& alias) { return areas::table(areas::byAlias(alias)); }

}  // namespace

std::string sideWord(const std::string& word) {
    return !word.empty() && (word[0] == 'R' || word[0] == 'r') ? "Receber" : "Pagar";
}

// Safe to call from column and detail code while the register is in use elsewhere, since it puts
// back what it moves.
std::string registerText(const std::string& alias, int order, const std::string& key, const std::string& field) {
    dbf::Table* r = opened(alias);
    // An order number beyond those open yields "" just as a missing field does, and the register
    // is not moved.
    if (!r || !r->hasField(field) || order > r->orderCount()) return {};
    const int oldOrder = r->order();
    // End of file is noted apart from the record number, because going back to a number alone
    // would not restore that state.
    const bool away = r->eof();
    const std::uint32_t oldRec = r->recNo();
    r->setOrder(order);
    std::string value;
    if (r->seek(key, false)) value = r->getText(field);
    // The order goes back before the record, so that the final move settles the position in the
    // caller's own order.
    r->setOrder(oldOrder);
    // One past the last record puts the table at end of file again.
    if (away) r->goTo(r->recCount() + 1);
    else r->goTo(oldRec);
    return value;
}

// --- row routines --------------------------------------------------------------------

std::string DXO495FO(const dbf::Table& row, const std::string& partners) {
    // The presence of CLI tells a receivable row from a payable one, so no side has to be passed
    // in.
    const char* field = row.hasField("CLI") ? "CLI" : "FOR";
    const std::int64_t code = row.getInt(field);
    if (code == 0) return space(15);
    const std::string key = str(code, 6);
    std::string name = registerText(partners, 1, key, "GUE");
    // A register entry with neither name comes back as its blank text; the 15 blanks below stand
    // in for an empty string.
    if (isBlank(name)) name = registerText(partners, 1, key, "RAZ");
    return name.empty() ? space(15) : name;
}

// The number picks the row's picture and colour in a list without a location.
int DXO4958(const dbf::Table& row, EntrySide side) { return row.getText("SIT") == settled(side) ? 2 : 1; }

int DXO4968(const dbf::Table& row) { return row.getText("SIT") == "R" ? 2 : 1; }

// --- positioning and filter ----------------------------------------------------------

InquiryStart positionInquiry(dbf::Table& t, const std::string& location, const std::string& date) {
    // An invalid date becomes a key above real dates: without a location the search then finds
    // nothing, with one it falls back on the shorter keys.
    const std::string day = isValidDate(date) ? dateToKey(date) : std::string("99999999");
    if (isBlank(location)) {
        t.setOrder(1);
        // A soft seek: with no entry on the day itself it stops at the next later one, and end of
        // file means nothing is left from the date.
        t.seek(day, true);
        return t.eof() ? InquiryStart::NothingFromDate : InquiryStart::Found;
    }
    // The location's keys are sought whatever the record filter keeps, so
    // that a later location's row tells that nothing is left from the date.
    const auto filter = t.filter();
    t.setFilter({});
    // Order 3 keys begin with a one-character location, so only the first character of the code
    // counts.
    const std::string loc = location.substr(0, 1);
    t.setOrder(3);
    // The nearest key: the date, its month, its year, the location alone;
    // past them all the table's first row.
    for (const std::string& key : {loc + day, loc + day.substr(0, 6), loc + day.substr(0, 4), loc}) {
        // For location "B" and 10/03/2024 the keys tried are "B20240310", "B202403", "B2024" and
        // "B". The first one that does not run past the table wins, even if it lands on another
        // location; the test after the loop catches that.
        t.seek(key, true);
        if (!t.eof()) break;
    }
    if (t.eof()) t.goTop();
    const bool found = !t.eof() && t.getText("LOC") == loc;
    // The filter returns without moving the table, so the row found may be one it leaves out.
    // showEntryList then looks for the nearest row kept.
    t.setFilter(filter);
    return found ? InquiryStart::Found : InquiryStart::NothingInLocation;
}

// Builds one test per code chosen and joins them, so a row must pass them all. The table's earlier
// filter is replaced, not added to.
void setInquiryFilter(dbf::Table& t, EntrySide side, const std::string& account, const std::string& bank,
                      const std::string& location) {
    (void)side;
    // Each chosen code against its whole field, as the listings compare them
    // (trailing blanks aside): the code padded to the field's width, compared
    // with the field's bytes as stored.
    struct Test {
        int field;
        std::string padded;
    };
    std::vector<Test> tests;
    // Set when a chosen code cannot match any row. The filter then rejects everything, where
    // dropping the test would show rows the user did not ask for.
    bool never = false;
    for (const auto& [name, code] : {std::pair<const char*, const std::string&>{"CCC", account}, {"BAN", bank},
                                     {"LOC", location}}) {
        if (isBlank(code)) continue;
        const int i = t.fieldIndex(name);
        const std::string c = trim(code);
        // In a field five wide the code "12" becomes "12   ", which matches that code but not
        // "123". A missing field counts as width 0.
        const int width = i < 0 ? 0 : t.field(i).length;
        if (i < 0 || int(c.size()) > width) never = true;
        else tests.push_back({i, padr(c, width)});
    }
    if (tests.empty() && !never) {
        t.setFilter({});
        return;
    }
    // The table keeps this test after the function returns, so the tests are captured by copy.
    t.setFilter([tests, never](const dbf::Table& r) {
        if (never) return false;
        for (const Test& x : tests)
            if (r.fieldBytes(x.field) != x.padded) return false;
        return true;
    });
}

// --- the detail ----------------------------------------------------------------------

namespace {

// What the detail shows of the current entry.
struct DetailValues {
    std::string dat, costCentre, des, val, account, bank, partner, location, status, paid, paidAmount, doc, note,
        automatic;
};

// Turns the current record into display texts. With the table closed or at end of file every text
// stays empty, so the window can still be drawn.
DetailValues detailValues(const EntryDetail& d) {
    DetailValues v;
    dbf::Table* tp = opened(d.entries);
    if (!tp || tp->eof()) return v;
    const dbf::Table& t = *tp;
    const bool rec = receivable(d.side);
    v.dat = t.getText("DAT");
    const std::string cc1 = t.getText("CC1");
    // An entry with its own cost centre code shows that centre's name; one without falls back on
    // the CCC that its account holds in CONTA.
    v.costCentre = isBlank(cc1) ? registerText("CONTA", 1, t.getText("CCC"), "CCC") : registerText("CCC", 2, cc1, "DES");
    v.des = t.getText("DES");
    const Money due = t.getMoney("VAL");
    v.val = str(due, 10, 2);
    v.account = t.getText("CCC");
    v.bank = registerText("BANCOS", 1, t.getText("BAN"), "DES");
    const std::int64_t code = t.getInt(partnerField(d.side));
    // Code 0 means no partner and gives blanks, while a code missing from the register gives an
    // empty text.
    v.partner = code == 0 ? space(20) : registerText(d.partners, 1, str(code, 6), "GUE");
    v.location = DXO4959(t);
    const bool isSettled = t.getText("SIT") == settled(d.side);
    v.status = rec ? (isSettled ? "RECEBIDO " : "A RECEBER") : (isSettled ? "PAGO   " : "A PAGAR");
    v.paid = t.getText("DTP");
    // The payment frame shows what was paid: the amount paid of a settled
    // entry (its amount due when none was recorded), else the amount due.
    const Money paid = t.getMoney("VAA");
    v.paidAmount = str(isSettled && !paid.isZero() ? paid : due, 10, 2);
    v.doc = t.getText("DOC");
    if (rec && t.hasField("NFR")) {
        // NFR chooses the wording and NUM the state: 1 with 123 shows "(NF: 123)", 1 with 0 shows
        // "(NF a emitir)", and 2 does the same for a receipt. Other values show nothing.
        const std::int64_t nfr = t.getInt("NFR"), num = t.getInt("NUM");
        const std::string number = alltrim(str(num, 6));
        if (nfr == 1) v.note = num > 0 ? "(NF: " + number + ")" : "(NF a emitir)";
        else if (nfr == 2) v.note = num > 0 ? "(Recibo: " + number + ")" : "(Recibo a emitir)";
    }
    if (t.hasField("LAN") && t.getLogical("LAN")) v.automatic = "Lan\xe7to Mensal Autom\xe1tico";
    return v;
}

// Whether the row the table stands on lies outside what the detail keeps
// to: -1 before it, 1 after it, 0 inside.
int outside(const EntryDetail& d, const dbf::Table& t) {
    // At either end there is no row to judge, so it counts as inside and no correction follows.
    if (t.eof() || t.bof()) return 0;
    if (d.partner) {
        // A partner to keep to outranks a location. The sign is useful only while the table runs
        // in an order sorted by the field compared.
        const std::int64_t code = t.getInt(partnerField(d.side));
        return code < *d.partner ? -1 : code > *d.partner ? 1 : 0;
    }
    if (!isBlank(d.location)) {
        const std::string loc = t.getText("LOC"), want = d.location.substr(0, 1);
        return loc < want ? -1 : loc > want ? 1 : 0;
    }
    return 0;
}

}  // namespace

// Moves first and corrects afterwards: the step may land on a neighbour's row, and `outside` tells
// which way leads back.
void DXO495AAA(EntryDetail& d, char direction) {
    const int step = direction == 'P' ? 1 : -1;
    dbf::Table* t = opened(d.entries);
    if (!t) return;
    if (d.browse && !d.browse->empty()) {
        // The list keeps to its range and filter and stays at its ends.
        d.browse->moveBy(step);
        d.browse->syncTable();
    } else {
        // Without a list, or with an empty one, the table itself moves and is brought back to its
        // last or first row when it runs off an end.
        t->skip(step);
        if (t->eof()) t->goBottom();
        if (t->bof()) t->goTop();
    }
    // A row of another partner or location goes back onto the kept one.
    if (const int off = outside(d, *t); off != 0) {
        // From the last entry of partner 42 a forward step may reach partner 43; that counts as 1,
        // and one row back returns to 42.
        t->skip(off < 0 ? 1 : -1);
        // The list has already moved with the first step, so it must follow the correction or its
        // marked row would differ from the detail.
        if (d.browse) d.browse->followTable();
    }
}

// Shows the values through read-only fields bound to one DetailValues, which is overwritten after
// each step instead of the window being rebuilt.
std::string DXO495A(EntryDetail& d) {
    Runtime& r = rt();
    const bool rec = receivable(d.side);
    const std::string side = rec ? "Receber" : "Pagar";
    // The fields keep references to these strings, so `v` is declared before the dialog and
    // outlives it.
    DetailValues v = detailValues(d);
    HouseDialog dlg("Consulta de Lan\xe7" "amento (Ctas a " + side + ")", 0, 0, 22, 66, r.OTELAO);
    dlg.setObjectName(d.older ? "DXO496A" : "DXO495A");
    dlg.setCentred(true);
    auto shown = [&dlg](const char* name, std::string& value, double row, double col, double width) {
        TVGetOptions o = fieldAt(name, GetBinding::of(value), row, col, width);
        o.readOnly = true;
        new TVGet(&dlg, o);
    };
    double row = 0;
    // Labels stand on the fields' rows (a label row is 12 units, a field row 13).
    auto say = [&dlg](double fieldRow, double col, const std::string& text) {
        // Field row 6 becomes label row 6.5, the same height counted in smaller units.
        return houseSay(&dlg, fieldRow * 13 / 12, col, text);
    };
    // Places one label and field and moves `row` on, so the order of these calls is the layout and
    // a skipped line closes up.
    auto line = [&](const std::string& label, const char* name, std::string& value, double width) {
        say(row, 1, label);
        shown(name, value, row, 6, width);
        row += 0.79;
    };
    line("      Data ", "DAT", v.dat, 44);
    if (!d.older) line("C.Custo ", "CCUSTO", v.costCentre, 164);
    line(" Descri\xe7\xe3o ", "DES", v.des, 164);
    line("        R$ ", "VAL", v.val, 44);
    line("     Conta ", "CCC", v.account, 164);
    line("     Banco ", "BANCO", v.bank, 84);
    line(rec ? "   Cliente " : "    Fornec ", "PARCEIRO", v.partner, 120);
    line("     Local ", "LOCAL", v.location, 84);
    // The payment frame: status, date and amount.
    const double frameTop = row;
    // Either marker file replaces the titled box with a plain tinted panel.
    const bool plain = fileExists("C:\\video256") || fileExists("C:\\box256");
    if (!d.older) {
        if (plain) {
            auto* area = new QWidget(&dlg);
            area->setAutoFillBackground(true);
            QPalette p = area->palette();
            p.setColor(QPalette::Window, QColor(255, 255, 210));
            area->setPalette(p);
            area->setObjectName("PAGTO");
            area->setGeometry(8, int(frameTop * 21), 300, 76);
            // The panel is placed behind its siblings so that it does not cover the payment
            // fields.
            area->lower();
        } else {
            new TVBox(frameTop * 13.0 / 12.0 + 0.3, 1, 150, 66, rec ? "Recto" : "Pagto", &dlg);
        }
        row += 0.6;
    }
    QLabel* status = say(row, 6, v.status);
    status->setObjectName("SIT");
    status->setStyleSheet(QString("color: rgb(200,0,0); background-color: rgb(%1,%2,%3);")
                              .arg(r.C_AZUL.r)
                              .arg(r.C_AZUL.g)
                              .arg(r.C_AZUL.b));
    row += 0.79;
    line(rec ? "Data Recto " : "Data Pagto ", "DTP", v.paid, 44);
    line("        R$ ", "VAP", v.paidAmount, 44);
    if (!d.older) row += 0.6;
    line(" Documento ", "DOC", v.doc, 84);
    // `line` has already moved on, so one row step is taken back to set the note beside the
    // document number.
    QLabel* note = say(row - 0.79, 30, v.note);
    note->setObjectName("NF");
    QLabel* automatic = say(row, 9, v.automatic);
    automatic->setObjectName("LAN");
    row += 1.2;
    // Fields read their bound strings again on refresh; the three labels are not bound and need
    // their text set by hand.
    auto reload = [&] {
        v = detailValues(d);
        refreshFields(&dlg);
        status->setText(toQ(v.status));
        note->setText(toQ(v.note));
        automatic->setText(toQ(v.automatic));
    };
    auto move = [&](char direction) {
        DXO495AAA(d, direction);
        reload();
    };
    // Button rows are 15.04 units high against 13 for fields, hence the conversion.
    const double buttons = row * 13 / 15.04;
    // Set before the window runs, so a value is there to return even if it closes without a
    // button.
    r.ANDAR = "S";
    double col = 2;
    // The older layout puts "&Ok" first and shifts the step buttons right; the other ends with
    // "&Sair" instead.
    if (d.older) {
        houseButton(&dlg, buttons, col, "&Ok", [&] { FECHAW(&dlg, "S"); }, 40, 12);
        col += 10;
    }
    houseButton(&dlg, buttons, col, "&Anterior", [&] { move('A'); }, 40, 12);
    houseButton(&dlg, buttons, col + 10, "&Pr\xf3ximo", [&] { move('P'); }, 40, 12);
    if (!d.older) houseButton(&dlg, buttons, col + 20, "&Sair", [&] { FECHAW(&dlg, "S"); }, 40, 12);
    r.ui->runDialog(dlg);
    return r.ANDAR;
}

// --- the list ------------------------------------------------------------------------

void showEntryList(const EntryListLook& look, EntryDetail& d) {
    // The entries must already be open under this alias and stand on the starting row.
    dbf::Table& t = *opened(d.entries);
    const bool none = t.eof();
    // Key and record number are noted before the list is built, since setting it up may move the
    // table.
    const dbf::OrderEntry at{none ? std::string() : t.currentKey(), none ? 0u : t.recNo()};
    HouseDialog dlg(look.title, 3, 1, 27.5, 120, rt().OTELAO);
    dlg.setObjectName(QString::fromStdString(look.name));
    auto* browse = new QvBrowse(&dlg, t, t.controllingOrder());
    browse->setObjectName(QString::fromStdString(d.entries));
    // Rows are held back until columns, pictures and range are set, so the list fills once with
    // its final settings.
    browse->holdRows(true);
    browse->setColumns(look.columns, d.entries);
    if (!look.pictures.empty()) browse->setColumnPictures(0, look.pictures);
    if (look.colour) browse->setRowColour(look.colour);
    placeBrowse(browse, 0.1, 0.2, 465, 138);
    // The same text as lower and upper bound keeps the keys that begin with it.
    if (!look.scope.empty()) browse->setRange(look.scope, look.scope);
    browse->holdRows(false);
    // A row the record filter leaves out: the nearest one it keeps.
    if (none) browse->goTop();
    else if (!browse->goToEntry(at)) browse->seekNear(at.key);
    browse->fitColumns();  // widths from the rows shown
    // From here on the detail steps through this list, not through the table alone.
    d.browse = browse;
    auto consult = [&] {
        if (browse->empty()) return;
        // The table is brought to the marked row first, because the detail reads its values from
        // the table.
        browse->syncTable();
        DXO495A(d);
        browse->setFocus();
    };
    browse->onChoose = consult;
    houseButton(&dlg, 11.40, 2, "&Consultar", consult, 40, 12);
    houseButton(&dlg, 11.40, 56, "&Encerrar", [&] { dlg.done(0); }, 40, 12);
    browse->setFocus();
    dlg.setCentred(true);
    rt().ui->runDialog(dlg);
    // The list ends with this dialog, so the pointer must not stay behind in the caller's
    // EntryDetail.
    d.browse = nullptr;
}

// --- the screens ---------------------------------------------------------------------

namespace {

struct InquiryLook {
    EntrySide side = EntrySide::Payable;
    bool older = false;  // DXO496
    std::string name;    // the dialog's
    std::string entries, partners;
};

// The entries' orders are chosen by number later: 1 without a location, 3 with one. Their sequence
// here therefore matters.
TableSet inquiryTables(const InquiryLook& k) {
    const bool rec = receivable(k.side);
    const std::string f = rec ? "COMREC" : "COMDXO";
    return {TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}),
            TableUse(f).as(k.entries).orders({f, f + "C", f + "L", f + "P", f + "X"}),
            partnerTable(rec ? 'R' : 'P', k.partners),
            TableUse("DXOCTA").orders({"DXOCTA"}),
            "DXOBAN",
            TableUse("DXOCCC").orders({"DXOCCC", "DXOCCCC"})};
}

// The inquiry dialog; false after "&Encerrar" or closing it.
bool askInquiry(const InquiryLook& k, std::string& date, ListingFilters& f) {
    Runtime& r = rt();
    const std::string side = receivable(k.side) ? "Receber" : "Pagar";
    HouseDialog dlg("Ctas a " + side + " - Consulta", 0, 0, 13, 64, r.OTELAO);
    dlg.setObjectName(QString::fromStdString(k.name));
    dlg.setCentred(true);
    auto labelRow = [](double fieldRow) { return fieldRow * 13 / 12 + 0.15; };
    houseSay(&dlg, labelRow(0.6), 1, "Consultar lan\xe7tos a partir de");
    new TVGet(&dlg, fieldAt("DATA", GetBinding::of(date), 0.6, 13, 45, "99/99/9999"));
    double row = 2.2;
    // Adds one filter line: a read-only name and a button that opens the picker. The code behind
    // the name thus changes through the picker alone.
    auto filterRow = [&](const std::string& label, FilterPair& pair, const char* field, const char* button,
                         std::function<void(QWidget*)> pick) {
        houseSay(&dlg, labelRow(row), 1, label);
        TVGetOptions o = fieldAt(field, GetBinding::of(pair.name), row, 12, 110);
        o.readOnly = true;
        auto* get = new TVGet(&dlg, o);
        HouseButton* b = k.older ? houseButton(&dlg, row * 13 / 15.04, 40, "&?", [get, pick] { pick(get); }, 12, 10)
                                 : housePictureButton(&dlg, row, 40, "seta", [get, pick] { pick(get); }, 9, 9, "&?");
        b->setObjectName(button);
        row += 1.5;
    };
    filterRow(" Conta", f.account, "OCCC", "XCCC",
              [&](QWidget* w) { DXO495XC(" ", f.account, f.costCentre, w); });
    filterRow(" Banco", f.bank, "OBAN", "XBAN", [&](QWidget* w) { DXO495XB(f.bank, w); });
    filterRow(" Local", f.location, "OLOC", "XLOC", [&](QWidget* w) { DXO495XL(f.location, w); });
    // After three filter lines `row` is 6.7, so the buttons stand at (6.7 + 0.5) * 13 / 15.04,
    // about 6.2 button rows.
    return runOkOrQuit(dlg, (row + 0.5) * 13 / 15.04, 10, 30, "&Encerrar");
}

// The first column yields a number as text, which names the picture to show; it has to agree with
// the set from inquiryPictures. The lambdas hold copies, as the list calls them after this
// function ends.
std::vector<QvColumn> inquiryColumns(const InquiryLook& k, bool withLocation) {
    const EntrySide side = k.side;
    const std::string partners = k.partners;
    // Today's key is taken once, so all rows of a list are judged against the same day.
    const std::string today = dateToKey(QVDATE());
    QvColumn::Fn picture;
    if (withLocation && receivable(side))
        picture = [](const dbf::Table& r) { return std::to_string(DXO0409(r, " ")); };
    else if (withLocation)
        picture = [today](const dbf::Table& r) { return std::to_string(DXO0109(r, " ", today)); };
    else if (k.older)
        picture = [](const dbf::Table& r) { return std::to_string(DXO4968(r)); };
    else
        picture = [side](const dbf::Table& r) { return std::to_string(DXO4958(r, side)); };
    auto value = [](const dbf::Table& r) { return str(r.getMoney("VAL"), 8, 2); };
    auto locationName = [](const dbf::Table& r) { return DXO4959(r); };
    if (k.older)
        return {QvColumn(picture, "", 2),
                QvColumn("DAT", "Data"),
                QvColumn("DES", "Descri\xe7\xe3o"),
                QvColumn(value, "Valor", 0, 1),
                QvColumn("CCC", "Conta"),
                QvColumn(locationName, "Local")};
    std::vector<QvColumn> cols{QvColumn(picture, "", 2), QvColumn("DAT", "Data Vcto")};
    // Receivables have no effective date: the column stays blank.
    if (receivable(side)) cols.push_back(QvColumn([](const dbf::Table&) { return space(10); }, "Data Efet."));
    else cols.push_back(QvColumn("EFE", "Data Efet."));
    cols.push_back(QvColumn([partners](const dbf::Table& r) { return DXO495FO(r, partners); },
                            receivable(side) ? "Cliente" : "Fornecedor"));
    cols.push_back(QvColumn(value, "Valor", 0, 1));
    cols.push_back(QvColumn("PED", "Pedido"));
    cols.push_back(QvColumn("NOC", "N OC", 0, withLocation ? 1 : 0));
    cols.push_back(QvColumn("CCC", "Conta"));
    cols.push_back(QvColumn(locationName, "Local"));
    return cols;
}

// Uses the same status routines as the picture column, so colour and picture of a row agree.
RowColourFn inquiryColours(const InquiryLook& k, bool withLocation) {
    // An empty function tells showEntryList to leave the rows uncoloured.
    if (k.older) return {};
    const EntrySide side = k.side;
    if (!withLocation)
        return [side](const dbf::Table& r) -> std::optional<Rgb> {
            return DXO4958(r, side) == 1 ? rt().C_VERDE : rt().C_VERMELHA;
        };
    const std::string today = dateToKey(QVDATE());
    return [side, today](const dbf::Table& r) -> std::optional<Rgb> {
        const int flag = receivable(side) ? DXO0409(r, " ") : DXO0109(r, " ", today);
        // Flags other than 1 and 2 share the third colour.
        return flag == 1 ? rt().C_VERDE : flag == 2 ? rt().C_VERMELHA : rt().C_AZUL;
    };
}

std::map<std::string, QIcon> inquiryPictures(const InquiryLook& k, bool withLocation) {
    // Three pictures for the status with a location, two for the plain open or settled one.
    if (withLocation) return statusPictures(std::vector<std::string>{"level1.bmp", "level2.bmp", "seta3.bmp"});
    (void)k;
    return statusPictures(2);
}

// Asks, filters and positions until a starting row is found or the user leaves. Once a list has
// been shown and closed, the inquiry ends without asking again.
void runInquiry(const InquiryLook& k) {
    ScreenScope screen("", inquiryTables(k));
    if (!screen) return;
    dbf::Table& t = *opened(k.entries);
    ListingFilters f = initialFilters();
    // Blank names of display width stand for "no choice"; the codes are what the filter reads.
    for (FilterPair* p : {&f.account, &f.bank, &f.location}) p->name = space(15);
    startOnSingleBank(f.bank);
    // Declared outside the loop, like the filters, so a search that finds nothing returns to the
    // dialog with the earlier entries.
    std::string date = QVDATE();
    for (;;) {
        if (!askInquiry(k, date, f)) break;
        // Must precede the positioning: the search by date alone skips rows this filter leaves
        // out.
        setInquiryFilter(t, k.side, f.account.code, f.bank.code, f.location.code);
        const bool withLocation = !isBlank(f.location.code);
        const InquiryStart start = positionInquiry(t, f.location.code, date);
        if (start == InquiryStart::NothingFromDate) {
            QV_ENTER(2, "N\xe3o tem Lan\xe7tos p/esta data\rou superior.");
            continue;
        }
        if (start == InquiryStart::NothingInLocation) {
            QV_ENTER(2, "N\xe3o tem Lan\xe7tos p/este Local.");
            continue;
        }
        // The cost centre takes no part in the record filter, so its name is blanked in a copy
        // made for the title.
        ListingFilters shown = f;
        shown.costCentre.name = space(15);
        EntryListLook look;
        look.name = k.older ? "DXO496L" : "DXO495L";
        look.title = "Ctas a " + std::string(receivable(k.side) ? "Receber" : "Pagar") + filterText(shown);
        look.columns = inquiryColumns(k, withLocation);
        look.pictures = inquiryPictures(k, withLocation);
        look.colour = inquiryColours(k, withLocation);
        EntryDetail d;
        d.side = k.side;
        d.entries = k.entries;
        d.partners = k.partners;
        // Keeps the detail's steps on the chosen location. No scope is set for the list, which
        // relies on the record filter instead.
        d.location = withLocation ? f.location.code.substr(0, 1) : std::string();
        d.older = k.older;
        showEntryList(look, d);
        break;
    }
}

}  // namespace

// Either side opens under the aliases DXO and FORNEC; for "Receber" the receivables and the client
// register stand behind them.
void DXO495(const std::string& word) {
    InquiryLook k;
    k.side = sideWord(word) == "Receber" ? EntrySide::Receivable : EntrySide::Payable;
    k.name = "DXO495";
    k.entries = "DXO";
    k.partners = "FORNEC";
    runInquiry(k);
}

// Works on the receivables under REC and CLIENTES, the aliases the detailed receipts also use.
void DXO496() {
    InquiryLook k;
    k.side = EntrySide::Receivable;
    k.older = true;
    k.name = "DXO496";
    k.entries = "REC";
    k.partners = "CLIENTES";
    runInquiry(k);
}

void registerEntryInquiryRoutines() {
    RoutineRegistry& reg = rt().routines;
    // Called without an argument, the inquiry opens on the payables.
    reg.add("DXO495", [](const std::vector<std::string>& a) { DXO495(a.empty() ? "Pagar" : a[0]); });
    reg.add("DXO496", [](const std::vector<std::string>&) { DXO496(); });
}

}  // namespace rv::reports
