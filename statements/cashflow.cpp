#include "statements/cashflow.h"

#include <algorithm>
#include <map>
#include <unordered_map>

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

// One selected entry: its line as read, before the partner's and the
// bank's names are looked up and the balance is run.
struct Picked {
    DayKey day;
    std::uint32_t seq;  // the order of reading: receivables, then payables
    std::int64_t partner;
    std::string date;
    CashflowLine line;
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
                  lc = e.fieldIndex("LOC"), ccc = e.fieldIndex("CCC"), doc = e.fieldIndex("DOC"),
                  val = e.fieldIndex("VAL"), vaa = e.fieldIndex("VAA"), partner = e.fieldIndex(receipt ? "CLI" : "FOR");
        const int crt = receipt ? -1 : e.fieldIndex("CRT");
        const char settled = receipt ? 'R' : 'P';
        e.setOrder(0);
        for (e.goTop(); !e.eof(); e.skip()) {
            if (e.deleted()) continue;
            const std::string_view when = e.fieldBytes(dtp);
            const DayKey day = ymd(when);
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
            Picked p{day, seq++, e.getInt(partner), std::string(when), {}};
            CashflowLine& l = p.line;
            l.receipt = receipt;
            l.open = s == 'A';
            l.des = e.getText(des);
            l.doc = e.getText(doc);
            l.ban = e.getText(ban);
            l.ccc = padr(left(e.getText(ccc), 20), 20);
            // A settled entry moved what was paid; 0 on an old record is its value.
            const Money paid = s == settled ? e.getMoney(vaa) : Money();
            l.amount = paid.isZero() ? e.getMoney(val) : paid;
            picked.push_back(std::move(p));
        }
    }
    // By day, receipts before payments, then by description; a tie keeps
    // the order of reading.
    std::vector<std::uint32_t> order(picked.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&picked](std::uint32_t x, std::uint32_t y) {
        const Picked& a = picked[x];
        const Picked& b = picked[y];
        if (a.day != b.day) return view(a.day) < view(b.day);
        if (a.line.receipt != b.line.receipt) return a.line.receipt;
        if (a.line.des != b.line.des) return a.line.des < b.line.des;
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

    // The lines, named, and the running balance.
    reports::RegisterNames names;
    std::unordered_map<std::int64_t, std::string> partners[2];
    std::map<std::string, std::string> banks;
    Money running = c.opening;
    for (const std::uint32_t i : order) {
        Picked& p = picked[i];
        CashflowLine& l = p.line;
        auto [gue, isNew] = partners[l.receipt].try_emplace(p.partner);
        if (isNew)
            gue->second = padr(left(names.find(l.receipt ? "CLIENTES" : "FORNEC", 1, str(p.partner, 6), "GUE"), 20), 20);
        l.gue = gue->second;
        auto [name, isNewBank] = banks.try_emplace(l.ban);
        if (isNewBank) name->second = names.find("BANCOS", 1, l.ban, "DES");
        l.bankName = name->second;
        if (c.days.empty() || c.days.back().date != p.date) {
            CashflowDay d;
            d.date = std::move(p.date);
            c.days.push_back(std::move(d));
        }
        CashflowDay& d = c.days.back();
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
