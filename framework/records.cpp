/*
 * Reaches the runtime's open tables by alias, changes their records under lock, and builds the
 * edit fields and checks of register dialogs. Writing follows one path: use() selects the work
 * area, the record is locked, read again and changed, and LIB_REG ends the operation. LOCK_REG and
 * LIB_REG are given no table, so the area must be selected before either is called.
 */
#include "framework/records.h"

#include <stdexcept>

#include "framework/browse.h"
#include "framework/codes.h"
#include "framework/layout.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/tables.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"

namespace rv::reg {

dbf::Table& table(const std::string& alias) {
    dbf::Table* t = rt().areas.byAlias(alias);
    if (!t) throw std::logic_error("tabela " + alias + " fechada");
    return *t;
}

// An empty `order` leaves the table's current order as it is. A closed alias raises before the
// selection changes, but a missing order raises with the area already selected.
dbf::Table& use(const std::string& alias, const std::string& order) {
    dbf::Table& t = table(alias);
    rt().areas.select(alias);
    if (!order.empty() && !t.setOrder(order)) throw std::logic_error("ordem " + order + " ausente");
    return t;
}

std::string fit(const dbf::Table& t, const std::string& field, const std::string& text) {
    return padr(text, t.field(t.fieldIndex(field)).length);
}

Rewrites rewriteByKey(const std::string& alias, const std::string& order, const std::string& key,
                      const std::function<bool(const dbf::Table&)>& match,
                      const std::function<void(dbf::Table&)>& apply) {
    Rewrites r;
    dbf::Table& t = use(alias, order);
    // Noted first: a rewrite moves the record within the order being walked.
    const std::vector<std::uint32_t> recs = recordsWithKey(t, key);
    for (std::uint32_t n : recs) {
        t.goTo(n);
        // Asked before locking so that records the caller does not want are never locked or
        // counted as locked.
        if (!match(t)) continue;
        if (!LOCK_REG()) {
            ++r.locked;
            continue;
        }
        // The first check read the record without a lock, so another workstation may have changed
        // it since. A record turned down after this refresh goes into neither counter.
        t.refresh();
        if (t.deleted() || !match(t)) continue;
        apply(t);
        ++r.done;
    }
    // One result covers the whole walk: `done` counts the records given `apply`, so it can be
    // above zero while `failed` is true.
    r.failed = !LIB_REG();
    return r;
}

Rewrites rewriteByName(const std::string& alias, const std::string& order, const std::string& name,
                       const std::function<bool(const dbf::Table&)>& match,
                       const std::function<void(dbf::Table&)>& apply) {
    // Padding makes the comparison exact: with a field 6 wide, "ANA" becomes "ANA" and three
    // blanks, which does not match "ANABEL".
    const std::string key = fit(table(alias), "CCC", name);
    return rewriteByKey(
        alias, order, key, [&](const dbf::Table& t) { return t.getText("CCC") == key && match(t); }, apply);
}

void reportLocked(int locked) {
    if (locked <= 0) return;
    inform(std::to_string(locked) + " registro(s) em uso por outro usuário não foram alterados."_cp +
           "\rRepita a operação mais tarde."_cp);
}

// False has two causes: the lock was refused before `write` ran, or LIB_REG failed after it ran.
bool writeRecord(const std::string& alias, std::uint32_t recno, const std::function<void(dbf::Table&)>& write) {
    dbf::Table& t = use(alias);
    t.goTo(recno);
    if (!LOCK_REG()) return false;
    t.refresh();
    write(t);
    return LIB_REG();
}

bool deleteRecord(const std::string& alias, std::uint32_t recno) {
    return writeRecord(alias, recno, [](dbf::Table& t) { t.deleteRecord(); });
}

void inform(const std::string& text) { QV_ENTER(2, text); }

bool ask(const std::string& text) { return QV_ENTER(3, text) == 1; }

namespace {

// The options of a register dialog's field `chars` characters wide.
TVGetOptions fieldOptions(const char* name, GetBinding value, double row, double col, const std::string& picture,
                          std::size_t chars) {
    // Width grows by 3.5 units a character plus 8 of margin: 10 characters give 43.
    return fieldAt(name, std::move(value), row, col, 3.5 * double(chars) + 8, picture);
}

}  // namespace

TVGet* field(QWidget* owner, const char* name, std::string& value, double row, double col,
             const std::string& picture, bool readOnly) {
    // The width comes from the value's present length, so the caller pads `value` to its field's
    // width first; an empty string would leave only the margin.
    TVGetOptions o = fieldOptions(name, GetBinding::of(value), row, col, picture, value.size());
    o.readOnly = readOnly;
    return new TVGet(owner, o);
}

TVGet* codeField(QWidget* owner, const char* name, std::string& value, double row, double col) {
    TVGetOptions o = fieldOptions(name, GetBinding::of(value), row, col, "@!", value.size());
    o.replaceOnEntry = true;
    return new TVGet(owner, o);
}

TVGet* pictureField(QWidget* owner, const char* name, GetBinding value, double row, double col,
                    const std::string& picture, std::function<bool(TVGet&)> valid) {
    TVGetOptions o = fieldOptions(name, std::move(value), row, col, picture, picture.size());
    if (valid) o.valid = std::move(valid);
    return new TVGet(owner, o);
}

// Moves `t` and does not put it back, so the caller must return to its own record afterwards.
// Records count from 1, so a `self` of 0 leaves none out, as a new record needs.
bool valueHeldByOther(dbf::Table& t, const std::string& field, const std::string& value, std::uint32_t self) {
    if (isBlank(value)) return false;
    const int i = t.fieldIndex(field);
    const std::string want = padr(value, t.field(i).length);
    const std::uint32_t n = t.recCount();
    for (std::uint32_t r = 1; r <= n; ++r) {
        if (r == self) continue;
        t.goTo(r);
        if (!t.deleted() && t.getText(i) == want) return true;
    }
    return false;
}

bool validMonthDay(const std::string& day) {
    if (isBlank(day)) return true;
    const std::string d = trim(day);
    // std::stoi throws on text without a number, so the digits are checked first: "1A" stops here,
    // while "0" and "32" fail the range.
    bool digits = !d.empty() && d.find_first_not_of("0123456789") == std::string::npos;
    if (digits && std::stoi(d) >= 1 && std::stoi(d) <= 31) return true;
    inform("Dia do mês inválido: informe um dia de 1 a 31."_cp);
    return false;
}

}  // namespace rv::reg
