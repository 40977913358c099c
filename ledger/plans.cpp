// Instalment plans: the generator and the writer.
#include "ledger/plans.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "ledger/core/amounts.h"
#include "ledger/core/posting.h"
#include "ledger/entry_form.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

// Any non-zero number or value in the first group counts as filled in. The entry's value goes to
// each instalment undivided: MQTD 6 and MVAL 100.00 give 1 to 6 at 100.00 each, and an MQTD of 0
// still gives one instalment.
void startPlan(InstalmentPlan& p, const EntryForm& f) {
    PlanGroup& g = p.groups[0];
    if (g.first != 0 || g.last != 0 || !g.value.isZero()) return;
    g.first = 1;
    g.last = std::max(1, f.MQTD);
    g.value = f.MVAL;
}

// Groups that would generate nothing are passed over, so a range of 5 to 2 needs no value. The
// first group with a range but no positive value ends the check. Both ends count: 4 to 6 adds 3.
std::string planProblem(const InstalmentPlan& p) {
    int count = 0;
    for (std::size_t i = 0; i < p.groups.size(); ++i) {
        const PlanGroup& g = p.groups[i];
        if (g.first <= 0 || g.first > g.last) continue;
        if (g.value.cents() <= 0)
            return "Informe o valor das parcelas de " + std::to_string(g.first) + " a " + std::to_string(g.last) + ".";
        count += g.last - g.first + 1;
    }
    return count == 0 ? "Informe as parcelas a gerar." : "";
}

// At 14:07:38 the part after the date is "14073". The remainders hold the parts to two, two and
// one digits. Moments within the same ten seconds give the same code, so it does not single out a
// record.
std::string planCode(const DateTime& t) {
    char hm[16];
    std::snprintf(hm, sizeof hm, "%02d%02d%d", t.hour % 100, t.minute % 100, (t.second / 10) % 10);
    return formatDate(t.date) + hm;
}

std::vector<PlanInstalment> planInstalments(const EntryForm& f, const InstalmentPlan& p,
                                            const std::function<DateTime()>& now) {
    const bool pay = f.side == EntrySide::Payable;
    std::vector<PlanInstalment> out;
    // A receivables plan is one series: one code, taken once.
    const std::string seriesCode = pay ? std::string() : planCode(now());
    int running = 0;  // the plan's running instalment number: month after month
    for (std::size_t n = 0; n < p.groups.size(); ++n) {
        const PlanGroup& g = p.groups[n];
        // Together with the loop's own bound this skips the same groups planProblem does not
        // count, and a skipped group uses up no month.
        if (g.first <= 0) continue;
        for (int k = g.first; k <= g.last; ++k) {
            PlanInstalment i;
            i.group = int(n) + 1;
            i.k = k;
            i.code = pay ? planCode(now()) : seriesCode;
            // The month comes from the running number, not from k: with MDAT 31/01, a first group
            // of 1 to 2 and a second of 10 to 11, instalment 10 is the third and falls on 31/03.
            i.due = instalmentDate(f.MDAT, ++running);
            i.value = g.value;
            // The number is padded to two places: 3 gives "Parc: 3" and 12 gives "Parc:12".
            i.doc = "Parc:" + str(std::int64_t(k), 2);
            // Tested on k, not on the running number: a group of 4 to 6 is partial throughout,
            // while a later group starting again at 1 has an unmarked first instalment.
            i.partial = !pay && k != 1;
            out.push_back(std::move(i));
        }
    }
    return out;
}

namespace {

std::string folderOf(const dbf::Table& t) { return std::filesystem::path(t.path()).parent_path().string(); }

// The record of one instalment: the entry's fields, then the plan's own.
void writeInstalment(dbf::Table& t, const EntryForm& f, const PlanInstalment& i, bool firstOfPlan) {
    const bool pay = f.side == EntrySide::Payable;
    // Must come first: the lines below replace the entry's own dates, document, value and state,
    // and would be undone if this ran after them.
    writeEntryFields(t, f);
    t.setText("COD", i.code);
    t.setText("DES", upper(f.MDES));
    t.setText("RES", rt().MUSU);
    t.setText("DAT", i.due);
    t.setText("DTP", i.due);
    t.setText("DOC", i.doc);
    t.setMoney("VAL", i.value);
    t.setMoney("VAA", i.value);
    t.setMoney("DIF", Money());
    // Open, with VAA equal to VAL and no difference, even when the entry form was ticked as paid
    // or received.
    t.setText("SIT", "A");
    if (!firstOfPlan) t.setText("DTE", kBlankDate);
    if (pay) {
        // Each instalment stands on its own: none is projected month after month.
        t.setLogical("LAN", false);
    } else {
        // One invoice, paid in instalments: its value and its IR on each.
        t.setMoney("VNF", f.MVAL);
        // Worked out on the whole entry value, not on the instalment: 1000.00 in four parts of
        // 250.00 puts the IR of 1000.00 on all four.
        t.setMoney("IR", ledger::irOf(f.MVAL, f.MNFR));
        t.setMoney("ISS", Money());
        t.setMoney("BV", Money());
        t.setText("TTT", i.partial ? "*" : " ");
    }
}

}  // namespace

PlanOutcome savePlan(const EntryForm& f, const std::vector<PlanInstalment>& made) {
    PlanOutcome out;
    const char* alias = entriesAlias(f.side);
    dbf::Table& t = reg::use(alias);
    if (made.empty()) {
        out.message = "Informe as parcelas a gerar.";
        return out;
    }
    // Each distinct value is measured once against the VAL field: 36 instalments at two values
    // take two checks. This runs before the lock, so a value that does not fit holds up nobody.
    std::set<std::int64_t> values;
    for (const PlanInstalment& i : made)
        if (values.insert(i.value.cents()).second)
            if (std::string wide = ledger::valueTooWide(t, "VAL", i.value); !wide.empty()) {
                out.message = wide + "\rNenhuma parcela foi gravada.";
                return out;
            }
    // One append lock for the whole plan: refused, nothing is written.
    if (!LOCK_WITH([&t] { return t.holdAppend(); }, alias)) {
        out.message = "Informações em uso por outro usuário ("_cp + std::string(alias) +
                      ").\rNenhuma parcela foi gravada.";
        return out;
    }
    // An unlock that throws is swallowed, so it can neither hide the message of a failed write nor
    // turn a committed plan into a failure.
    auto release = [&t] {
        try {
            t.unlock();
        } catch (...) {
        }
    };
    try {
        dbf::Transaction tx(folderOf(t));
        for (std::size_t n = 0; n < made.size(); ++n) {
            const PlanInstalment& i = made[n];
            if (!t.appendBlank()) {
                // Only another workstation's file lock refuses an append
                // under the append lock: nothing stays.
                release();
                // Drops the counts and record numbers gathered so far, which would point at
                // instalments that are not kept.
                out = PlanOutcome{};
                out.message = "Informações em uso por outro usuário ("_cp + std::string(alias) +
                              ").\rNenhuma parcela foi gravada.";
                return out;
            }
            t.lockAlso(t.recNo());
            writeInstalment(t, f, i, n == 0);
            const std::uint32_t rec = t.recNo();
            // A new group shows as a change of group number, so groups 1 and 3 with nothing in 2
            // give two first records. Testing n == 0 first keeps made[n - 1] in range.
            if (n == 0 || i.group != made[n - 1].group) out.groupFirsts.push_back(rec);
            if (out.first == 0) out.first = rec;
            out.last = rec;
            ++out.written;
            ledger::pausePoint("plan instalment written");
        }
        // The table is committed inside the transaction and the transaction last; leaving the
        // block before that second commit abandons the whole plan.
        t.commit();
        tx.commit();
    } catch (const std::exception& e) {
        release();
        const std::string message = ledger::writeFailure(e);
        out = PlanOutcome{};
        out.message = message;
        return out;
    }
    release();
    out.ok = true;
    return out;
}

}  // namespace rv
