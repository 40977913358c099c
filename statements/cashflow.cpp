#include "statements/cashflow.h"

#include <algorithm>
#include <map>

#include "framework/numbers.h"
#include "ledger/core/posting.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/entry_listing.h"
#include "statements/figures.h"
#include "statements/income_expense.h"

namespace rv::statements {

namespace {

// A code of the dialog as the entries hold it (blank: no filter).
std::string codeOf(const std::string& code, int width) { return isBlank(code) ? std::string() : padr(code, width); }

// One selected entry, before its names are looked up.
struct Picked {
    DayKey day;
    bool receipt;
    std::string des;
    dbf::Table* table;
    std::uint32_t recno;
    std::uint32_t seq;  // the order of reading: receivables, then payables
};

}  // namespace

Cashflow computeCashflow(const CashflowTables& t, const CashflowQuery& q) {
    Cashflow c;
    const DayKey from = ymd(q.from), to = ymd(q.to);
    const std::string bank = codeOf(q.bank, 2), centre = codeOf(q.centre, 3), sector = codeOf(q.sector, 2),
                      loc = codeOf(q.loc, 1);
    const std::string account = isBlank(q.account) ? std::string() : q.account;

    // The selection: the entries paid (or due) in the period, in memory.
    std::vector<Picked> picked;
    std::uint32_t seq = 0;
    for (const bool receipt : {true, false}) {
        dbf::Table& e = receipt ? t.rec : t.dxo;
        const int dtp = e.fieldIndex("DTP"), des = e.fieldIndex("DES"), sit = e.fieldIndex("SIT"),
                  ban = e.fieldIndex("BAN"), cc1 = e.fieldIndex("CC1"), set = e.fieldIndex("SET"),
                  lc = e.fieldIndex("LOC"), ccc = e.fieldIndex("CCC");
        const int crt = receipt ? -1 : e.fieldIndex("CRT");
        const char settled = receipt ? 'R' : 'P';
        e.setOrder(0);
        for (e.goTop(); !e.eof(); e.skip()) {
            if (e.deleted()) continue;
            const DayKey day = ymd(e.fieldBytes(dtp));
            if (view(day) < view(from) || view(day) > view(to)) continue;
            if (crt >= 0 && !isBlank(e.fieldBytes(crt))) continue;
            if (!loc.empty() && e.fieldBytes(lc) != loc) continue;
            if (!bank.empty() && e.fieldBytes(ban) != bank) continue;
            if (!centre.empty() && e.fieldBytes(cc1) != centre) continue;
            if (!sector.empty() && e.fieldBytes(set) != sector) continue;
            if (!account.empty() && !prefixEquals(e.fieldBytes(ccc), account)) continue;
            const char s = e.fieldBytes(sit)[0];
            if (q.show == CashflowShow::Real && s == 'A') continue;
            if (q.show == CashflowShow::Forecast && s == settled) continue;
            picked.push_back({day, receipt, e.getText(des), &e, e.recNo(), seq++});
        }
    }
    // By day, receipts before payments, then by description; a tie keeps
    // the order of reading.
    std::sort(picked.begin(), picked.end(), [](const Picked& a, const Picked& b) {
        if (a.day != b.day) return view(a.day) < view(b.day);
        if (a.receipt != b.receipt) return a.receipt;
        if (a.des != b.des) return a.des < b.des;
        return a.seq < b.seq;
    });

    // The opening balance.
    t.sal.setOrder("DXOSAL");
    const std::string fromKey(view(from));
    if (!bank.empty()) {
        c.opening = ledger::balanceBefore(t.sal, bank, fromKey);
    } else {
        std::map<std::string, Money> banks;
        t.ban.setOrder(0);
        for (t.ban.goTop(); !t.ban.eof(); t.ban.skip())
            if (!t.ban.deleted()) banks.try_emplace(padr(t.ban.getText("COD"), 2));
        for (auto& [code, v] : banks) c.opening += ledger::balanceBefore(t.sal, code, fromKey);
    }

    // The lines and the running balance.
    reports::RegisterNames names;
    Money running = c.opening;
    for (const Picked& p : picked) {
        dbf::Table& e = *p.table;
        e.goTo(p.recno);
        const std::string date = e.getText("DTP");
        if (c.days.empty() || c.days.back().date != date) {
            CashflowDay d;
            d.date = date;
            c.days.push_back(std::move(d));
        }
        CashflowDay& d = c.days.back();
        CashflowLine l;
        l.receipt = p.receipt;
        const std::string sit = e.getText("SIT");
        l.open = sit == "A";
        l.des = std::move(p.des);
        l.doc = e.getText("DOC");
        const std::string code = str(e.getInt(p.receipt ? "CLI" : "FOR"), 6);
        l.gue = padr(left(names.find(p.receipt ? "CLIENTES" : "FORNEC", 1, code, "GUE"), 20), 20);
        l.ban = e.getText("BAN");
        l.bankName = names.find("BANCOS", 1, l.ban, "DES");
        l.ccc = padr(left(e.getText("CCC"), 20), 20);
        // A settled entry moved what was paid; 0 on an old record is its value.
        const bool isSettled = sit == (p.receipt ? "R" : "P");
        const Money vaa = e.getMoney("VAA");
        l.amount = isSettled && !vaa.isZero() ? vaa : e.getMoney("VAL");
        if (l.receipt) {
            running += l.amount;
            d.receipts += l.amount;
        } else {
            running -= l.amount;
            d.payments += l.amount;
        }
        l.balance = running;
        d.balance = running;
        d.lines.push_back(std::move(l));
    }
    c.closing = running;
    return c;
}

std::string cashflowFilterText(std::initializer_list<std::string> names) {
    const std::string t = ieFilterText(names);
    return t.empty() ? " (GERAL)" : t;
}

namespace {

// QVE's form at `width`; a figure wider than that goes out whole, as the
// file has no columns to keep.
std::string csvFigure(Money m, int width) {
    std::string s = QVE(m, width, 2);
    if (s.find('*') != std::string::npos) s = alltrim(QVE(m, 15, 2));
    return s;
}

}  // namespace

std::string cashflowCsv(const Cashflow& c, bool summary) {
    reports::CsvText csv;
    csv.line({"Data", "Descricao", "Documento", "Cliente/Fornecedor", "Banco", "C.Custo", "Entrada", "Saida", "Saldo",
              "Situacao"});
    if (!summary) {
        for (const CashflowDay& d : c.days) {
            bool first = true;
            for (const CashflowLine& l : d.lines) {
                csv.field(first ? d.date : std::string()).field(l.des).field(l.doc).field(l.gue).field(l.bankName);
                csv.field(l.ccc);
                const std::string amount = csvFigure(l.amount, 9);
                if (l.receipt) csv.field(amount).field("");
                else csv.field("").field(amount);
                csv.field(csvFigure(l.balance, 10)).field(l.open ? "Previsto" : "Real").endLine();
                first = false;
            }
        }
    }
    // The closing line, when there were lines: eight empty fields, then the
    // balance.
    if (!c.empty()) csv.line({"", "", "", "", "", "", "", "", csvFigure(c.closing, 12)});
    return csv.text();
}

}  // namespace rv::statements
