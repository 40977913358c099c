/*
 * Carries one document run from the question for dates to its clean-up, and supplies the partner's
 * address and the document numbers on the way. start() claims the right, asks the range and calls
 * open(); next() offers entries while the caller prints and skips; finish() ends the print job and
 * calls close(). The destructor calls close() too, so close() must bear being called twice. The
 * two scopes, the wait flag and the area number record what is still to be released.
 */
#include "output/document_run.h"

#include <utility>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "output/doc_dialogs.h"
#include "output/doc_tables.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv::docs {

std::string PartnerAddress::shownName() const {
    const std::string n = alltrim(name);
    return n.empty() ? alltrim(tradeName) : n;
}

PartnerAddress loadPartner(std::initializer_list<const char*> aliases, std::int64_t code) {
    PartnerAddress p;
    const dbf::Table* t = seekCode(aliases, code);
    if (!t) return p;
    p.found = true;
    // Each pair joins the address of a member of `p` to its field name; a field the register lacks
    // comes back as "", so no check is needed here.
    for (auto [field, name] : {std::pair{&p.name, "RAZ"}, std::pair{&p.tradeName, "GUE"},
                               std::pair{&p.taxNumber, "CGC"}, std::pair{&p.stateRegistration, "INS"},
                               std::pair{&p.address, "END"}, std::pair{&p.district, "BAI"},
                               std::pair{&p.city, "CID"}, std::pair{&p.state, "EST"}, std::pair{&p.cep, "CEP"},
                               std::pair{&p.municipality, "MUN"}, std::pair{&p.cei, "CEI"}})
        *field = fieldText(t, name);
    return p;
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
    areas::select(area);
    if (t->recCount() > 0 && t->recNo() == 0) t->goTop();
    if (!LOCK_REG()) {
        areas::select(was);
        return 0;
    }
    // A value read before the lock may be out of date; only this one may decide the number.
    t->refresh();
    const int last = int(t->getInt(field));
    if (wanted <= last && !typed) wanted = last + 1;
    // A typed number below the counter is given back without lowering it: at 120, a typed 90
    // returns 90 and 120 stays.
    if (wanted > last) t->setInt(field, wanted);
    const bool kept = LIB_REG();  // a failure is told; the number is then not taken
    areas::select(was);
    return kept ? wanted : 0;
}

DocumentRun::DocumentRun(const std::string& m)
    : mode(m), from(addDays(rt().today(), -7)), to(rt().today()), menu(m == " " || m.empty()) {
    after = mode == "*" ? "+" : menu ? " " : "2";
}

DocumentRun::~DocumentRun() { close(); }

bool DocumentRun::start(const std::string& title, const std::string& rangeName, const TableSet& tables,
                        const std::string& waitText) {
    if (!menu) return true;
    // With an empty table set this scope stands for the right alone; it is held in the member
    // until close() lets it go.
    allowed_.emplace("41", TableSet{});
    if (!*allowed_) return false;
    if (!askRange(title, rangeName, from, to)) return false;
    return open(tables, waitText);
}

bool DocumentRun::open(const TableSet& tables, const std::string& waitText) {
    screen_.emplace("", tables);
    if (!*screen_) return false;
    if (!waitText.empty()) {
        QV_AGUARDE(waitText);
        // Set once the box is shown, so close() removes only a box that is there.
        waiting = true;
    }
    if (dbf::Table* rec = areas::table(areas::byAlias("REC"))) {
        rec->setOrder(std::string_view("COMREC"));
        rec->seek(dateToKey(from), true);
    }
    return true;
}

bool DocumentRun::openOwnParam(const std::string& alias) {
    const int was = areas::current();
    // Noted before the opening, which may fail; close() therefore checks that the area holds a
    // table.
    ownParam = freeArea();
    areas::select(ownParam);
    const bool ok = QVABRIR(descriptors({TableUse("DXOPAR").as(alias)}), ownParam);
    areas::select(was);
    return ok;
}

bool DocumentRun::next(dbf::Table& rec, const std::function<bool(const dbf::Table&)>& wanted) const {
    const std::string toKey = dateToKey(to);
    while (!rec.eof()) {
        if (!menu) return true;
        // The date is tested before `wanted`, which thus sees no entry past the range and is not
        // called at all outside the menu.
        if (dateToKey(rec.getText("DAT")) > toKey) return false;
        if (wanted(rec)) return true;
        rec.skip(1);
    }
    return false;
}

bool DocumentRun::next(dbf::Table& rec, int nfr) const {
    return next(rec, [nfr](const dbf::Table& t) { return t.getInt("NFR") == nfr && t.getInt("NUM") <= 0; });
}

std::string DocumentRun::finish(TPrinter* o) {
    if (o && (menu || mode == "*")) {
        if (o->nPage == 0) o->lMeta = false;
        PRINTEND();
    }
    close();
    return after;
}

// Runs from the destructor and is noexcept, so an exception leaving it would end the program. The
// two separate blocks let the later steps go on when the wait box fails.
void DocumentRun::close() noexcept {
    try {
        if (waiting) QV_AGUARDE("", 0);
    } catch (...) {
    }
    waiting = false;
    // The tables go before the right they were opened under, the reverse of start().
    screen_.reset();
    allowed_.reset();
    // Zeroed at once, so a second close() does not touch an area that may by then hold another
    // table.
    const int own = std::exchange(ownParam, 0);
    if (!own || !areas::table(own)) return;
    try {
        const int was = areas::current();
        areas::select(own);
        QVFECHAR("", 1);
        areas::select(was);
    } catch (...) {
    }
}

}  // namespace rv::docs
