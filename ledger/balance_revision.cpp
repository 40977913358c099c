#include "ledger/balance_revision.h"

#include <map>

#include "framework/numbers.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv::ledger {

namespace {

// Deleted records shown while it lives (the engine's switch put back after).
class ShowDeleted {
public:
    ShowDeleted() : was_(dbf::deletedHidden()) { dbf::setDeletedHidden(false); }
    ~ShowDeleted() { dbf::setDeletedHidden(was_); }
    ShowDeleted(const ShowDeleted&) = delete;
    ShowDeleted& operator=(const ShowDeleted&) = delete;

private:
    bool was_;
};

}  // namespace

BankRowRevision planBankRevision(dbf::Table& rec, dbf::Table& dxo, dbf::Table& sal, const std::string& bank,
                                 const std::string& from, const std::string& to) {
    BankRowRevision plan;
    plan.bank = padr(bank, 2);
    plan.fromDay = dateToKey(from);
    const std::string toDay = dateToKey(to);

    // The day's movements of the bank in the period, as the postings put them.
    std::map<std::string, Money> moves;
    for (const auto& [t, side] : {std::pair<dbf::Table*, EntrySide>{&rec, EntrySide::Receivable},
                                  std::pair<dbf::Table*, EntrySide>{&dxo, EntrySide::Payable}}) {
        const int sit = t->fieldIndex("SIT"), ban = t->fieldIndex("BAN");
        const char settled = side == EntrySide::Receivable ? 'R' : 'P';
        // Every record, the deleted ones too.
        const ShowDeleted all;
        t->setOrder(0);
        for (t->goTop(); !t->eof(); t->skip()) {
            if (t->fieldBytes(sit)[0] != settled || t->fieldBytes(ban) != plan.bank) continue;
            const EntryMoney m = entryMoney(*t, side, false);
            const std::string day = dateToKey(m.date);
            if (isBlank(day) || day < plan.fromDay || day > toDay) continue;
            moves[day] += m.amount;
        }
    }

    std::erase_if(moves, [](const auto& kv) { return kv.second.isZero(); });

    sal.setOrder("DXOSAL");
    plan.carried = balanceBefore(sal, plan.bank, plan.fromDay);
    const int val = sal.fieldIndex("VAL");
    std::vector<BankRowRevision::Row> stored;
    for (sal.seek(plan.bank + plan.fromDay, true); !sal.eof(); sal.skip()) {
        const std::string key = sal.currentKey();
        if (key.compare(0, 2, plan.bank) != 0) break;
        const Money v = sal.getMoney(val);
        stored.push_back({key.substr(2, 8), sal.recNo(), v, v});
    }

    // The period: each day with a row or a movement, in order.
    Money balance = plan.carried, storedEnd = plan.carried;
    auto move = moves.begin();
    std::size_t i = 0;
    while (i < stored.size() && stored[i].day <= toDay) {
        // The days with a movement and no row before this row's day.
        for (; move != moves.end() && move->first < stored[i].day; ++move) {
            balance += move->second;
            plan.rows.push_back({move->first, 0, storedEnd, balance});
        }
        const std::string day = stored[i].day;
        if (move != moves.end() && move->first == day) balance += (move++)->second;
        for (; i < stored.size() && stored[i].day == day; ++i) {
            storedEnd = stored[i].before;
            BankRowRevision::Row r = stored[i];
            r.after = balance;
            plan.rows.push_back(r);
        }
    }
    for (; move != moves.end(); ++move) {
        balance += move->second;
        plan.rows.push_back({move->first, 0, storedEnd, balance});
    }
    // After the period: moved by the change at its end.
    const Money shift = balance - storedEnd;
    for (; i < stored.size(); ++i) {
        BankRowRevision::Row r = stored[i];
        r.after = r.before + shift;
        plan.rows.push_back(r);
    }
    return plan;
}

RevisionSummary summarize(const BankRowRevision& plan, const std::string& to) {
    RevisionSummary s;
    const std::string toDay = dateToKey(to);
    for (const auto& r : plan.rows) {
        const Money diff = r.after - r.before;
        if (r.recno == 0) ++s.appended;
        else if (!diff.isZero()) {
            ++s.changed;
            if (r.day > toDay) {
                ++s.later;
                s.shift = diff;
            }
        } else {
            continue;
        }
        const Money size = diff.abs();
        if (size > s.largest) s.largest = size;
    }
    return s;
}

namespace {

std::string amount(Money m) { return alltrim(QVE(m, 15, 2)); }

}  // namespace

std::string revisionQuestion(const BankRowRevision& plan, const std::string& bankName, const std::string& from,
                             const std::string& to) {
    const RevisionSummary s = summarize(plan, to);
    std::string q = "Revisar os saldos do banco "_cp + trim(plan.bank) + " - " + alltrim(bankName) + " de " + from +
                    " até "_cp + to + "?\r";
    q += "Saldos a alterar: " + std::to_string(s.changed - s.later) + "; a incluir: " + std::to_string(s.appended);
    if (s.later > 0) q += "; posteriores ao período: "_cp + std::to_string(s.later) + " (" + amount(s.shift) + " cada)";
    q += ".\rMaior diferença: "_cp + amount(s.largest) + ".\r";
    // The first rows that change, as they go.
    int shown = 0;
    for (const auto& r : plan.rows) {
        if (r.recno != 0 && r.after == r.before) continue;
        if (r.day > dateToKey(to)) break;
        if (shown == 5) {
            q += "...\r";
            break;
        }
        q += keyToDate(r.day) + ": " + (r.recno == 0 ? std::string("(novo)") : amount(r.before)) + " -> " +
             amount(r.after) + "\r";
        ++shown;
    }
    q += "Atenção: saldos digitados à mão e lançamentos retirados pelo fechamento mensal\r"
         "dentro do período não são explicados pelos lançamentos e serão substituídos."_cp;
    return q;
}

std::string revisionNotDoneText() {
    return "Os saldos do banco não foram revisados: o fluxo foi filtrado por conta, centro de custo, setor ou local e "
           "não soma todos os lançamentos do banco."_cp;
}

RevisionOutcome reviseBankBalances(const std::string& bank, const std::string& bankName, const std::string& from,
                                   const std::string& to, const std::function<bool(const std::string&)>& confirm) {
    Runtime& r = rt();
    dbf::Table* rec = r.areas.byAlias("REC");
    dbf::Table* dxo = r.areas.byAlias("DXO");
    dbf::Table* sal = r.areas.byAlias("SALDOS");
    if (!rec || !dxo || !sal || !isValidDate(from) || !isValidDate(to)) return RevisionOutcome::Failed;
    const BankRowRevision plan = planBankRevision(*rec, *dxo, *sal, bank, from, to);
    const RevisionSummary s = summarize(plan, to);
    if (s.changed == 0 && s.appended == 0) return RevisionOutcome::Unchanged;
    const std::string question = revisionQuestion(plan, bankName, from, to);
    const bool yes = confirm ? confirm(question) : (r.ui && r.ui->ask(question, "Saldos"));
    if (!yes) return RevisionOutcome::Declined;
    const PostResult done = reviseBankRows(plan);
    if (r.ui) r.ui->inform(done.ok() ? "Saldos do banco revisados."_cp : done.message(), "Saldos");
    return done.ok() ? RevisionOutcome::Revised : RevisionOutcome::Failed;
}

}  // namespace rv::ledger
