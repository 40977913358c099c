#include "output/document_run.h"

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/rights.h"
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
    t->refresh();
    const int last = int(t->getInt(field));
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
    SEGURANCA("41");
    if (rt().ENCERRA) return false;
    if (!askRange(title, rangeName, from, to)) return false;
    return open(std::vector<std::string>(tables), waitText);
}

bool DocumentRun::open(const std::vector<std::string>& tables, const std::string& waitText) {
    if (!QVABRIR(tables)) return false;
    if (!waitText.empty()) {
        QV_AGUARDE(waitText);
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
    if (menu) {
        if (waiting) QV_AGUARDE("", 0);
        waiting = false;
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
