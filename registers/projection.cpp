// The projection of automatic monthly entries (DXO160L): months, amounts,
// the plan of a run read from the tables, its writes under the locks, and
// the screen.
#include "registers/projection.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

// --- months and amounts ----------------------------------------------------------------

bool isMonthText(const std::string& mmyyyy) { return parseMonth(mmyyyy).has_value(); }

std::string nextMonth(const std::string& mmyyyy) {
    const auto m = parseMonth(mmyyyy);
    if (!m) return "";
    return monthOf(formatDate(addMonths(*m, 1)));
}

bool monthAfter(const std::string& a, const std::string& b) {
    const auto x = parseMonth(a), y = parseMonth(b);
    return x && y && *x > *y;
}

std::string projectedDate(const std::string& sourceDate, const std::string& targetMonth) {
    auto m = parseMonth(targetMonth);
    if (!m) return sourceDate;
    const int day = int(val(left(sourceDate, 2)));
    m->day = std::clamp(day, 1, daysInMonth(m->year, m->month));
    return formatDate(*m);
}

std::string projectedCode(const std::string& newDate, const std::string& sourceCode) {
    return padr(newDate, 10) + padr(substr(sourceCode, 11, 5), 5);
}

std::string partialDate(const std::string& due) { return addMonths(due, 1); }

Money readjustedAmount(Money amount, Rate5 rate) { return amount + amount.mulDiv(rate, 10000000); }

Readjusted readjusted(Money val, Money vaa, const std::string& dtu, const std::string& month, Rate5 rate) {
    if (left(dtu, 7) == month) return {readjustedAmount(vaa, rate), vaa};
    return {readjustedAmount(val, rate), val};
}

std::string entryName(const std::string& des, const std::string& date) { return trim(des) + " (" + date + ")"; }

// --- the plan --------------------------------------------------------------------------

namespace {

// yyyymm of "mm/yyyy": the first six characters of a due-date key.
std::string monthKey(const std::string& mmyyyy) { return substr(mmyyyy, 4, 4) + left(mmyyyy, 2); }

// A field's bytes of the current record, by index.
struct Fields {
    explicit Fields(const dbf::Table& t, std::initializer_list<const char*> names) : t_(t) {
        for (const char* n : names) index_[n] = t.fieldIndex(n);
    }
    int operator[](const std::string& n) const { return index_.at(n); }
    std::string_view bytes(const std::string& n) const { return t_.fieldBytes(index_.at(n)); }

private:
    const dbf::Table& t_;
    std::map<std::string, int> index_;
};

bool fitsField(const dbf::Table& t, const char* field, Money m) {
    const dbf::FieldDef& f = t.field(t.fieldIndex(field));
    try {
        m.toFieldText(f.length, f.decimals);
        return true;
    } catch (const OverflowError&) {
        return false;
    }
}

struct SourceRow {
    std::uint32_t recno;
    std::string dat, des, cod;
};

// The automatic entries of `month` in the date order (seek yyyymm, no soft
// seek; while the due date is in the month); receivables skip the partial
// instalments.
std::vector<SourceRow> automaticEntries(dbf::Table& t, const std::string& order, const std::string& month,
                                        bool receivables) {
    std::vector<SourceRow> rows;
    t.setOrder(order);
    const Fields f(t, {"DAT", "DES", "COD", "LAN", "TTT"});
    if (!t.seek(monthKey(month), false)) return rows;
    for (; !t.eof(); t.skip()) {
        if (t.fieldBytes(f["DAT"]).substr(3, 7) != month) break;
        if (t.fieldBytes(f["LAN"]) != "T") continue;
        if (receivables && t.fieldBytes(f["TTT"]) == "*") continue;
        rows.push_back({t.recNo(), t.getText(f["DAT"]), t.getText(f["DES"]), t.getText(f["COD"])});
    }
    return rows;
}

}  // namespace

ProjectionPlan planProjection(const std::string& source, const std::string& target) {
    ProjectionPlan p;
    p.source = source;
    p.target = target;

    // Payables: no copy where one of that date and description exists (or is planned).
    dbf::Table& dxo = table("DXO");
    const std::vector<SourceRow> payables = automaticEntries(dxo, "COMDXO", source, false);
    std::set<std::string> planned;
    for (const SourceRow& r : payables) {
        const std::string date = projectedDate(r.dat, target);
        const std::string key = dateToKey(date) + r.des;
        if (planned.count(key) || dxo.seek(key, false)) continue;
        planned.insert(key);
        p.payables.push_back({r.recno, date, projectedCode(date, r.cod), {}});
    }

    // Receivables, each with its partial instalments (same code, TTT "*").
    dbf::Table& rec = table("REC");
    const std::vector<SourceRow> receivables = automaticEntries(rec, "COMREC", source, true);
    rec.setOrder("COMRECC");
    const int iCod = rec.fieldIndex("COD"), iTtt = rec.fieldIndex("TTT");
    for (const SourceRow& r : receivables) {
        const std::string date = projectedDate(r.dat, target);
        ProjectionPlan::Copy c{r.recno, date, projectedCode(date, r.cod), {}};
        if (rec.seek(r.cod, false))
            for (; !rec.eof() && rec.fieldBytes(iCod) == r.cod; rec.skip())
                if (rec.fieldBytes(iTtt) == "*") c.partials.push_back({rec.recNo(), partialDate(rec.getText("DAT"))});
        p.receivables.push_back(std::move(c));
    }

    // Readjustment: from the source month to the end, the open receivables
    // with an index type, by the type's rate of the source month.
    dbf::Table& reaj = table("REAJ");
    reaj.setOrder("DXOREA");
    const int iInd = reaj.fieldIndex("IND");
    std::map<std::string, std::optional<Rate5>> rates;
    auto rateOf = [&](const std::string& type) {
        auto it = rates.find(type);
        if (it != rates.end()) return it->second;
        std::optional<Rate5> r;
        if (reaj.seek(type + monthKey(source), false)) r = reaj.getScaled(iInd, 5);
        return rates[type] = r;
    };
    rec.setOrder("COMREC");
    const Fields f(rec, {"JUR", "SIT", "VAL", "VAA", "DTU", "DES", "DAT"});
    rec.seek(monthKey(source), true);
    for (; !rec.eof(); rec.skip()) {
        const std::string_view jur = rec.fieldBytes(f["JUR"]);
        if (isBlank(jur.substr(0, 4)) || rec.fieldBytes(f["SIT"]) != "A") continue;
        const std::string type(jur);
        const std::optional<Rate5> rate = rateOf(type);
        if (!rate) p.withoutRate += type + " ";
        ProjectionPlan::Readjustment a;
        a.recno = rec.recNo();
        a.withRate = rate.has_value();
        a.rate = rate.value_or(0);
        a.amounts = readjusted(rec.getMoney(f["VAL"]), rec.getMoney(f["VAA"]), rec.getText(f["DTU"]), source, a.rate);
        if (!fitsField(rec, "VAL", a.amounts.val)) {
            p.tooWide.push_back(entryName(rec.getText(f["DES"]), rec.getText(f["DAT"])));
            continue;
        }
        p.readjustments.push_back(a);
    }
    return p;
}

// --- the writes ------------------------------------------------------------------------

namespace {

// The fields a copy takes from its source, as stored.
const char* const kPayableFields[] = {"DES", "VAL", "FOR", "LOC", "URV", "CCC", "CC1", "BAN", "LAN"};
const char* const kReceivableFields[] = {"DES", "VAL", "CLI", "LOC", "URV", "CCC", "CC1",
                                         "BAN", "LAN", "RES", "VNF", "DOC"};
// What a partial instalment takes from the copy.
const char* const kFromCopy[] = {"CLI", "LOC", "URV", "CCC", "CC1", "BAN", "LAN", "RES", "VNF"};

using Image = std::map<std::string, std::string>;

template <std::size_t N>
Image imageOf(const dbf::Table& t, const char* const (&names)[N]) {
    Image m;
    for (const char* n : names) m[n] = t.raw(t.fieldIndex(n));
    return m;
}

void put(dbf::Table& t, const Image& m) {
    for (const auto& [n, bytes] : m) t.setRaw(t.fieldIndex(n), bytes);
}

Money moneyOf(const Image& m, const char* field) { return Money::parse(m.at(field)); }

// A copy's own fields on the appended record: the source's, then its
// dates, its code, VAA = the source's VAL and the open status.
void writeCopy(dbf::Table& t, const Image& src, const ProjectionPlan::Copy& c) {
    put(t, src);
    t.setText("DAT", c.date);
    t.setText("DTP", c.date);
    t.setText("COD", c.code);
    t.setRaw(t.fieldIndex("VAA"), src.at("VAL"));
    t.setText("SIT", "A");
}

struct PartialSource {
    std::string date;
    Image fields;  // DES, VAL, DOC
};

// Whether no order of `t` reads any of `fields`.
bool noOrderReads(const dbf::Table& t, std::initializer_list<const char*> fields) {
    for (int i = 1; i <= t.orderCount(); ++i)
        for (const std::string& k : schema::keyFields(t.orderAt(i)->keyExpression()))
            for (const char* f : fields)
                if (k == f) return false;
    return true;
}

// The readjustment writes VAL, VAA and DTU only. When no order of the table
// reads them (nothing to keep in the index files) they are written through
// a handle of the table without orders. The pass takes the whole table's
// lock when it can have it at once, so the records are read and written in
// blocks; otherwise each record is locked in turn, with the usual wait and
// question.
void readjust(dbf::Table& rec, const ProjectionPlan& plan, ProjectionOutcome& o) {
    std::unique_ptr<dbf::Table> bare;
    if (noOrderReads(rec, {"VAL", "VAA", "DTU"})) bare = dbf::Table::open(rec.path(), dbf::OpenMode::Shared);
    dbf::Table& t = bare ? *bare : rec;
    const Fields f(t, {"JUR", "SIT", "VAL", "VAA", "DTU", "DES", "DAT"});
    const bool whole = t.lockFile();
    auto skip = [&] { o.skipped.push_back(entryName(t.getText(f["DES"]), t.getText(f["DAT"]))); };
    for (const ProjectionPlan::Readjustment& a : plan.readjustments) {
        t.goTo(a.recno);
        if (!whole && !LOCK_WITH([&t] { return t.lockRecord(); }, "REC")) {
            skip();
            continue;
        }
        if (t.deleted() || t.fieldBytes(f["SIT"]) != "A" || isBlank(t.fieldBytes(f["JUR"]).substr(0, 4)))
            continue;  // received or changed meanwhile
        const Readjusted r =
            readjusted(t.getMoney(f["VAL"]), t.getMoney(f["VAA"]), t.getText(f["DTU"]), plan.source, a.rate);
        if (!fitsField(t, "VAL", r.val)) {
            skip();
            continue;
        }
        t.setMoney(f["VAL"], r.val);
        t.setMoney(f["VAA"], r.vaa);
        t.setText(f["DTU"], plan.source);
        ++o.readjusted;
    }
    bool committed = true;
    try {
        t.commit();
    } catch (const std::exception& e) {
        committed = false;
        inform("Não foi possível gravar as alterações."_cp + "\r" + e.what());
    }
    t.unlock();
    if (bare) bare->close();
    if (!bare) rec.refresh();
    o.committed = committed && o.committed;
}

}  // namespace

ProjectionOutcome writeProjection(const ProjectionPlan& plan) {
    ProjectionOutcome o;

    // Payables: appended one by one, released once after the pass.
    if (!plan.payables.empty()) {
        dbf::Table& dxo = use("DXO");
        for (const ProjectionPlan::Copy& c : plan.payables) {
            dxo.goTo(c.recno);
            if (dxo.deleted()) continue;  // deleted meanwhile
            const Image src = imageOf(dxo, kPayableFields);
            const std::string name = entryName(dxo.getText("DES"), dxo.getText("DAT"));
            if (!APPE_REG()) {
                o.skipped.push_back(name);
                continue;
            }
            writeCopy(dxo, src, c);
            ++o.made;
            o.payables += moneyOf(src, "VAL");
        }
        dxo.writeOut();
        o.committed = LIB_REG("C") && o.committed;
    }

    // Receivables: each copy with its partial instalments under the append
    // lock, all or nothing.
    dbf::Table& rec = use("REC");
    if (!plan.receivables.empty()) {
        const int iMemo = rec.fieldIndex("TEXTO");
        for (const ProjectionPlan::Copy& c : plan.receivables) {
            rec.goTo(c.recno);
            if (rec.deleted()) continue;
            const Image src = imageOf(rec, kReceivableFields);
            const std::string memo = rec.getMemo(iMemo);
            const std::string name = entryName(rec.getText("DES"), rec.getText("DAT"));
            std::vector<PartialSource> parts;
            for (const ProjectionPlan::Partial& pa : c.partials) {
                rec.goTo(pa.recno);
                if (rec.deleted()) continue;
                parts.push_back({pa.date, imageOf(rec, {"DES", "VAL", "DOC"})});
            }
            if (!LOCK_WITH([&rec] { return rec.holdAppend(); }, "REC")) {
                o.skipped.push_back(name);
                continue;
            }
            std::vector<std::uint32_t> written;
            bool whole = rec.appendBlank();
            if (whole) {
                written.push_back(rec.recNo());
                writeCopy(rec, src, c);
                if (!memo.empty()) rec.setMemo(iMemo, memo);
            }
            Image fromCopy;
            for (const char* n : kFromCopy) fromCopy[n] = src.at(n);
            fromCopy["COD"] = padr(c.code, 15);
            fromCopy["VAA"] = src.at("VAL");
            for (const PartialSource& ps : parts) {
                if (!whole || !(whole = rec.appendBlank())) break;
                written.push_back(rec.recNo());
                put(rec, fromCopy);
                put(rec, ps.fields);
                rec.setText("DAT", ps.date);
                rec.setText("DTP", ps.date);
                rec.setText("TTT", "*");
                rec.setText("SIT", "A");
            }
            if (!whole) {
                // Another workstation locked the whole table: take back what was written.
                for (std::uint32_t n : written) {
                    rec.goTo(n);
                    if (rec.lockRecord()) rec.deleteRecord();
                }
                rec.unlock();
                o.skipped.push_back(name);
                continue;
            }
            rec.writeOut();
            rec.unlock();
            ++o.made;
            o.receivables += moneyOf(src, "VAL");
            for (const PartialSource& ps : parts) {
                ++o.partials;
                o.receivables += moneyOf(ps.fields, "VAL");
            }
        }
        o.committed = LIB_REG("C") && o.committed;
    }

    // Readjustment, each receivable computed again from the record as it
    // stands under its lock.
    if (!plan.readjustments.empty()) readjust(rec, plan, o);
    for (const std::string& n : plan.tooWide) o.skipped.push_back(n);
    return o;
}

// --- the guard and the run -------------------------------------------------------------

bool takeProjectionGuard() {
    dbf::Table& par = use("PARAM");
    par.goTop();
    if (par.eof()) return par.appendBlank();
    if (par.lockRecord()) return true;
    ESPERA(std::chrono::duration<double>(lockTiming().retryWait).count());
    par.goTop();
    return par.lockRecord();
}

std::string projectedMonth() {
    dbf::Table& par = table("PARAM");
    par.goTop();
    return par.eof() ? std::string() : substr(par.getText("AUT"), 4, 7);
}

bool finishProjection(const std::string& targetMonth) {
    dbf::Table& par = use("PARAM");
    par.goTop();
    if (!par.eof()) par.setText("AUT", "01/" + targetMonth);
    return LIB_REG("C");
}

void dropProjectionGuard() {
    if (dbf::Table* par = rt().areas.byAlias("PARAM")) par->unlock();
}

namespace {

TableSet projectionTables() { return {"COMDXO", "DXOPAR", "DXOREA", "DXOTIP", "COMREC"}; }

}  // namespace

bool openProjectionTables() { return QVABRIR(descriptors(projectionTables())); }

ProjectionOutcome runProjection(const std::string& source, const std::string& target, bool* guarded) {
    if (guarded) *guarded = false;
    if (!takeProjectionGuard()) return {};
    if (guarded) *guarded = true;
    const ProjectionPlan plan = planProjection(source, target);
    ProjectionOutcome o = writeProjection(plan);
    o.committed = finishProjection(target) && o.committed;
    return o;
}

// --- messages --------------------------------------------------------------------------

namespace {

// An amount in 10 positions with 2 decimals; wider figures whole.
std::string amount10(Money m) {
    try {
        return m.toFieldText(10, 2);
    } catch (const OverflowError&) {
        return m.toString();
    }
}

}  // namespace

std::string withoutRateMessage(const std::string& source, const std::string& list) {
    return "Indice(s) sem reajuste p/" + source + "\r" + list;
}

std::string skippedMessage(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return "";
    constexpr std::size_t kShown = 5;
    std::string m = "Não gravados (em uso em outra estação ou valor grande demais):"_cp;
    for (std::size_t i = 0; i < skipped.size() && i < kShown; ++i) m += "\r" + skipped[i];
    if (skipped.size() > kShown) m += "\re mais " + std::to_string(skipped.size() - kShown) + ".";
    return m;
}

std::string summaryMessage(const ProjectionOutcome& o) {
    std::string m = alltrim(str(o.made, 4)) + " Lançtos Gerados."_cp + "\rReceita de R$ " + amount10(o.receivables) +
                    "\rDespesa de R$ " + amount10(o.payables);
    if (!o.skipped.empty()) m += "\r" + skippedMessage(o.skipped);
    return m;
}

// --- the screen ------------------------------------------------------------------------

namespace {

bool monthsAccepted(const std::string& source, const std::string& target) {
    if (!isMonthText(source) || !isMonthText(target)) {
        inform("Mês inválido: informe mês e ano (mm/aaaa)."_cp);
        return false;
    }
    if (source == target) {
        inform("Os meses de origem e destino devem ser diferentes."_cp);
        return false;
    }
    return true;
}

// The dialog of the months; true after "&Ok" with acceptable months.
bool monthsDialog(std::string& source, std::string& target, bool editable) {
    HouseDialog dlg("Lançtos Automáticos"_cp, 0, 0, 6, 38, rt().OTELAO);
    dlg.setObjectName("DXO160L");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 2, "Projetar lançtos automáticos"_cp);
    houseSay(&dlg, 2.0, 2, "de           para");
    auto month = [&](const char* name, std::string& value, double col) {
        TVGetOptions o = fieldAt(name, GetBinding::of(value), 2.0, col, 3.5 * 7 + 8, "99/9999");
        o.readOnly = !editable;
        return new TVGet(&dlg, o);
    };
    TVGet* first = month("MDE", source, 5);
    month("MPARA", target, 20);
    bool ok = false;
    houseButton(&dlg, 3.6, 4, "&Ok", [&] {
        if (!monthsAccepted(source, target)) return;
        ok = true;
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 3.6, 18, "&Desistir", [&dlg] { dlg.done(0); }, 40, 12);
    if (editable) first->setFocus();
    rt().ui->runDialog(dlg);
    return ok;
}

}  // namespace

namespace {

// The projection of one month as the user asks for it, with its tables open;
// false when nothing was projected (left, refused or told why).
bool projectMonth(bool menu, ProjectionOutcome& o) {
    ScreenScope screen(menu ? "39" : "", projectionTables());
    if (!screen) return false;
    std::string source = menu ? monthOf(rt().QVDATE()) : projectedMonth();
    if (!isMonthText(source)) {
        inform("Último mês projetado inválido nos parâmetros: projete pelo menu."_cp);
        return false;
    }
    std::string target = nextMonth(source);
    if (!monthsDialog(source, target, menu)) return false;
    if (!takeProjectionGuard()) {
        inform("Os lançamentos automáticos estão sendo projetados em outra estação.\rTente depois."_cp);
        return false;
    }
    const std::string done = projectedMonth();
    if (isMonthText(done) && !monthAfter(target, done) &&
        !ask("Lançamentos de "_cp + target + " já projetados.\rProjetar novamente?"_cp))
        return false;  // the scope lets the guard go
    QV_AGUARDE("Gerando Lançamentos automáticos"_cp);
    const ProjectionPlan plan = planProjection(source, target);
    o = writeProjection(plan);
    if (plan.withoutRate.size() > 1) inform(withoutRateMessage(source, plan.withoutRate));
    o.committed = finishProjection(target) && o.committed;
    return true;
}

}  // namespace

void DXO160L(const std::string& mode) {
    const bool menu = mode == " ";
    ProjectionOutcome o;
    if (!projectMonth(menu, o)) return;
    QV_AGUARDE("", 0);
    if (menu) inform(summaryMessage(o));
    else if (!o.skipped.empty()) inform(skippedMessage(o.skipped));
}

void registerProjectionRoutines() {
    rt().routines.add("DXO160L", [](const std::vector<std::string>& args) { DXO160L(args.empty() ? "" : args[0]); });
}

}  // namespace rv
