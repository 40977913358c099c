/*
 * Finds fields, orders and records in tables that are already open, builds small dialogs, takes
 * document numbers and drives a run of printing. A run goes through start(), which asks for the
 * dates and opens the tables, then next() for each entry, with the caller skipping past it, then
 * finish(). These steps share the run's mode and dates and the order and position of REC. Code
 * that selects another work area puts the former one back.
 */
#include "output/docs_util.h"

#include <QPlainTextEdit>

#include <algorithm>

#include "framework/areas.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "schema/registry.h"

namespace rv::docs {

// Members are initialised in the order they are declared, so FC and FL must stay ahead of CC, LL
// and ZZZ. If the printer reports 600 both ways, FC is 2, CC 60, ZZZ 180, FL 1.92 and LL 96.
Geometry::Geometry(const TPrinter& o)
    : FC(o.nLogPixelX() / 300.0), FL(o.nLogPixelY() / 300.0 * 0.96), CC(30 * FC), LL(50 * FL), ZZZ(3 * CC) {}

std::string fieldText(const dbf::Table* t, const char* name) {
    return t && t->hasField(name) ? t->getText(name) : std::string();
}

int orderByKey(const dbf::Table& t, const std::string& wanted) {
    std::string want;
    for (char ch : asciiUpper(wanted))
        if (ch != ' ') want += ch;
    // Orders count from 1, which leaves 0 free for "none". A stored key "STR( COD, 6 )" equals a
    // wanted "str(COD,6)" here.
    for (int i = 1; i <= t.orderCount(); ++i) {
        std::string key;
        for (char ch : asciiUpper(t.orderAt(i)->keyExpression()))
            if (ch != ' ') key += ch;
        if (key == want) return i;
    }
    return 0;
}

const dbf::Table* seekCode(std::initializer_list<const char*> aliases, std::int64_t code) {
    dbf::Table* c = nullptr;
    // The first alias that is open wins; when the code is missing there, the others are not tried.
    for (const char* a : aliases)
        if (!c) c = areas::table(areas::byAlias(a));
    if (!c) return nullptr;
    const int order = orderByKey(*c, "str(COD,6)");
    if (order == 0) return nullptr;
    // The order set here and the record found stay on the table after the return, as the result is
    // the live table itself.
    c->setOrder(order);
    return c->seek(str(code, 6), false) ? c : nullptr;
}

std::string postalCode(const std::string& cep) {
    std::string digits;
    // Blanks, dashes and dots are dropped, so "01.310-100" gives "01310-100"; at the first other
    // character the text goes back trimmed.
    for (char c : cep)
        if (c >= '0' && c <= '9') digits += c;
        else if (c != ' ' && c != '-' && c != '.') return alltrim(cep);
    if (digits.size() == 8) return digits.substr(0, 5) + "-" + digits.substr(5);
    return alltrim(cep);
}

std::string withoutControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The cast keeps accented bytes: where char is signed, 0xE9 would be negative, compare below
    // 0x20 and be lost.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

// Nothing is reserved: until a table is opened there, a second call gives the same area.
int freeArea() {
    std::vector<int> used = areas::open();
    for (int n = 150; n < 250; ++n)
        if (std::find(used.begin(), used.end(), n) == used.end()) return n;
    return 250;
}

bool askRange(const std::string& title, const std::string& name, std::string& from, std::string& to) {
    Runtime& r = rt();
    HouseDialog dlg(title, 0, 0, 5, 40, r.OTELAO);
    dlg.setObjectName(toQ(name));
    houseSay(&dlg, 0.3, 1, "  De              At\xe9");
    // Both fields are bound to the caller's strings, so what is typed needs no copying back.
    for (auto [get, n, col] : {std::tuple{&from, "DE", 1.0}, std::tuple{&to, "ATE", 16.0}}) {
        TVGetOptions o;
        o.row = 1.3, o.col = col, o.width = 45;
        o.value = GetBinding::of(*get);
        o.picture = "99/99/9999";
        o.name = n;
        new TVGet(&dlg, o);
    }
    // Stays false unless Ok is pressed, so leaving the dialog any other way counts as giving up.
    bool ok = false;
    houseButton(&dlg, 3, 1, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 3, 13, "&Desistir", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    return ok;
}

QPlainTextEdit* receiptTextBox(QWidget& owner, const std::string& text, const QRect& where) {
    auto* box = new TextBox(&owner);
    box->setPlainText(toQ(text));
    box->setObjectName("TEXTO");
    box->setGeometry(where);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, QColor(0, 255, 255));
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    box->moveCursor(QTextCursor::Start);
    return box;
}

int lastNumber(const std::string& field, const std::string& alias) {
    dbf::Table* t = areas::table(areas::byAlias(alias));
    if (!t || !t->hasField(field)) return 0;
    t->refresh();
    return int(t->getInt(field));
}

int takeNumber(const std::string& field, int wanted, bool typed, const std::string& alias) {
    const int area = areas::byAlias(alias);
    dbf::Table* t = areas::table(area);
    if (!t || !t->hasField(field)) return 0;
    const int was = areas::current();
    // The lock calls name no table and act on the current area, so the parameter table is selected
    // first and, if it stands on no record, moved to its first.
    areas::select(area);
    if (t->recCount() > 0 && t->recNo() == 0) t->goTop();
    if (!LOCK_REG()) {
        areas::select(was);
        return 0;
    }
    t->refresh();
    const int last = int(t->getInt(field));
    // With the counter at 120, a proposed 118 becomes 121, a typed 118 is returned and leaves 120
    // in place, and 130 raises the counter to 130.
    if (wanted <= last && !typed) wanted = last + 1;
    if (wanted > last) t->setInt(field, wanted);
    const bool kept = LIB_REG();  // a failure is told; the number is then not taken
    areas::select(was);
    return kept ? wanted : 0;
}

DocumentRun::DocumentRun(const std::string& m)
    : mode(m), from(addDays(rt().today(), -7)), to(rt().today()), menu(m == " " || m.empty()) {
    after = mode == "*" ? "+" : menu ? " " : "2";
}

bool DocumentRun::start(const std::string& title, const std::string& rangeName,
                        std::initializer_list<std::string> tables, const std::string& waitText) {
    if (!menu) return true;
    Runtime& r = rt();
    SEGURANCA("41");
    if (r.ENCERRA) return false;
    if (!askRange(title, rangeName, from, to)) return false;
    if (!QVABRIR(std::vector<std::string>(tables))) return false;
    QV_AGUARDE(waitText);
    if (dbf::Table* rec = areas::table(areas::byAlias("REC"))) {
        // next() stops at the first entry past `to`, so REC must be walked in date order; the soft
        // seek lands on the first entry at or after `from`.
        rec->setOrder(std::string_view("COMREC"));
        rec->seek(dateToKey(from), true);
    }
    return true;
}

bool DocumentRun::openOwnParam(const std::string& alias) {
    const int was = areas::current();
    ownParam = freeArea();
    areas::select(ownParam);
    const bool ok = QVABRIR(descriptors({TableUse("DXOPAR").as(alias)}), ownParam);
    areas::select(was);
    return ok;
}

bool DocumentRun::next(dbf::Table& rec, int nfr) const {
    const std::string toKey = dateToKey(to);
    while (!rec.eof()) {
        // A single entry is accepted as it stands and not moved, so the caller must leave the loop
        // itself.
        if (!menu) return true;
        if (dateToKey(rec.getText("DAT")) > toKey) return false;
        if (rec.getInt("NFR") == nfr && rec.getInt("NUM") <= 0) return true;
        rec.skip(1);
    }
    return false;
}

std::string DocumentRun::finish(TPrinter* o) {
    // The menu and "*" end the print job; in any other mode it is left open for the caller.
    if (o && (menu || mode == "*")) {
        if (o->nPage == 0) o->lMeta = false;
        PRINTEND();
    }
    if (menu) {
        QV_AGUARDE("", 0);
        QVFECHAR();
    } else if (ownParam) {
        const int was = areas::current();
        areas::select(ownParam);
        QVFECHAR("", 1);
        areas::select(was);
    }
    return after;
}

}  // namespace rv::docs
