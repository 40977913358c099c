#include "statements/dre.h"

#include <algorithm>

#include "framework/codes.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"

namespace rv::statements {

char DreRow::sit() const {
    switch (kind) {
    case DreKind::RevenueCentre: return 'R';
    case DreKind::ExpenseCentre: return 'P';
    case DreKind::Spacer: return 'B';
    case DreKind::Percent: return 'F';
    default: return ' ';
    }
}

std::string DreRow::key() const { return padr(cod, 10) + sit(); }

namespace {

class Builder {
public:
    std::vector<DreRow> rows;

    DreRow& append(DreKind kind, const std::string& cod, const std::string& nom) {
        DreRow r;
        r.kind = kind;
        r.cod = padr(cod, 10);
        r.nom = nom;
        rows.push_back(std::move(r));
        return rows.back();
    }
    // The first row (in index order) whose code is `cod`, and with `sit`
    // when given.
    DreRow* find(const std::string& cod, std::optional<char> sit = std::nullopt) {
        DreRow* best = nullptr;
        const std::string c = padr(cod, 10);
        for (DreRow& r : rows) {
            if (r.cod != c || (sit && r.sit() != *sit)) continue;
            if (!best || r.key() < best->key()) best = &r;
        }
        return best;
    }
    static void add(DreRow& r, int m, std::int64_t cents) {
        r.month[std::size_t(m)] = r.month[std::size_t(m)].value_or(0) + cents;
        r.tot = r.tot.value_or(0) + cents;
    }
};

void layOut(Builder& b, dbf::Table& ccc, dbf::Table& cta) {
    ccc.setOrder("DXOCCCX");
    std::vector<std::uint32_t> centres;
    for (ccc.goTop(); !ccc.eof(); ccc.skip()) centres.push_back(ccc.recNo());
    cta.setOrder("DXOCTAC");
    for (std::uint32_t n : centres) {
        ccc.goTo(n);
        const std::string coc = ccc.getText("COC");
        if (isBlank(coc)) continue;
        const std::string des = ccc.getText("DES");
        b.append(DreKind::RevenueCentre, coc, des);
        b.append(DreKind::ExpenseCentre, coc, des);
        for (std::uint32_t a : recordsWithKey(cta, padr(ccc.getText("COD"), 3))) {
            cta.goTo(a);
            if (isBlank(cta.getText("COC"))) continue;
            b.append(DreKind::Account, cta.getText("COC"), cta.getText("DES"));
        }
        b.append(DreKind::Spacer, "", "");
    }
}

void book(Builder& b, dbf::Table& e, char side, const DreQuery& q, dbf::Table& ccc, dbf::Table& cta) {
    if (isBlank(q.year)) return;
    e.setOrder(side == 'R' ? "COMRECC" : "COMDXOC");
    std::vector<std::uint32_t> recs;
    e.seek(q.year + "0101", true);
    for (; !e.eof() && left(e.getText("COD"), 4) == q.year; e.skip()) recs.push_back(e.recNo());
    ccc.setOrder("DXOCCCC");
    cta.setOrder("DXOCTA");
    for (std::uint32_t n : recs) {
        e.goTo(n);
        const std::string code = e.getText("COD");
        const std::string mm = substr(code, 5, 2);
        if (!isBlank(q.month) && mm != q.month) continue;
        if (!isBlank(q.loc) && e.getText("LOC") != q.loc) continue;
        const int m = int(val(mm)) - 1;
        if (m < 0 || m > 11) continue;
        const std::int64_t cents = e.getMoney("VAL").cents();
        std::string rowCode, rowName;
        if (ccc.seek(padr(e.getText("CC1"), 3), false)) {
            rowCode = ccc.getText("COC");
            rowName = ccc.getText("DES");
        }
        std::optional<std::string> sideCode;
        const std::string account = e.getText("CCC");
        if (!isBlank(left(account, 3)) && cta.seek(left(account, 15), false)) {
            sideCode = rowCode;
            rowCode = cta.getText("COC");
            rowName = cta.getText("DES");
        }
        DreRow* r = sideCode ? b.find(rowCode) : b.find(rowCode, side);
        if (!r && !sideCode) r = b.find(rowCode);
        if (!r) r = &b.append(DreKind::Added, rowCode, rowName);
        Builder::add(*r, m, cents);
        if (sideCode) {
            if (DreRow* c = b.find(*sideCode, side)) Builder::add(*c, m, cents);
        }
    }
}

// a / b * 100 in hundredths of a percent, rounded half away from zero; 0
// when b is 0.
std::int64_t share(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    const __int128 num = __int128(a) * 1000000;
    const __int128 den = __int128(b) * 100;
    __int128 q = num / den;
    const __int128 r = num % den;
    if (2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den)) q += ((num < 0) != (den < 0)) ? -1 : 1;
    return std::int64_t(q);
}

}  // namespace

std::vector<DreRow> computeDre(const DreTables& t, const DreQuery& q) {
    Builder b;
    layOut(b, t.ccc, t.cta);
    book(b, t.rec, 'R', q, t.ccc, t.cta);
    book(b, t.dxo, 'P', q, t.ccc, t.cta);

    std::array<std::int64_t, 12> revenue{}, expense{};
    for (const DreRow& r : b.rows) {
        if (r.kind != DreKind::RevenueCentre && r.kind != DreKind::ExpenseCentre) continue;
        for (int m = 0; m < 12; ++m)
            (r.kind == DreKind::RevenueCentre ? revenue : expense)[std::size_t(m)] += r.month[std::size_t(m)].value_or(0);
    }
    b.append(DreKind::Spacer, "", "");
    const std::size_t first = b.rows.size();
    b.append(DreKind::Total, "", "RECEITA BRUTA");
    b.append(DreKind::Total, "", "DESPESA BRUTA");
    b.append(DreKind::Total, "", "LUCRO LIQUIDO");
    b.append(DreKind::Spacer, "", "");
    DreRow& rb = b.rows[first];
    DreRow& db = b.rows[first + 1];
    DreRow& ll = b.rows[first + 2];
    rb.tot = db.tot = ll.tot = 0;
    for (std::size_t m = 0; m < 12; ++m) {
        rb.month[m] = revenue[m];
        db.month[m] = expense[m];
        ll.month[m] = revenue[m] - expense[m];
        *rb.tot += revenue[m];
        *db.tot += expense[m];
        *ll.tot += revenue[m] - expense[m];
    }

    const int last = std::stoi("0" + trim(q.year)) < q.currentYear ? 12 : q.currentMonth;
    std::vector<const DreRow*> order = reportOrder(b.rows);
    // Shares by code, in the order first met; the name is the first row's.
    struct Share {
        std::string cod, nom;
        std::array<std::int64_t, 12> values{};
    };
    std::vector<Share> shares;
    for (const DreRow* r : order) {
        if (r->sit() != ' ') continue;
        auto it = std::find_if(shares.begin(), shares.end(), [&](const Share& s) { return s.cod == r->cod; });
        if (it == shares.end()) {
            shares.push_back({r->cod, r->nom, {}});
            it = shares.end() - 1;
        }
        for (int m = 0; m < last && m < 12; ++m)
            it->values[std::size_t(m)] += share(r->month[std::size_t(m)].value_or(0), revenue[std::size_t(m)]);
    }
    for (const Share& s : shares) {
        if (s.values[0] > 10000 || s.values[1] > 10000) continue;  // above 100% in January or February
        DreRow& p = b.append(DreKind::Percent, s.cod, s.nom);
        for (int m = 0; m < last && m < 12; ++m) p.month[std::size_t(m)] = s.values[std::size_t(m)];
    }
    return b.rows;
}

std::vector<const DreRow*> reportOrder(const std::vector<DreRow>& rows) {
    std::vector<const DreRow*> out;
    for (const DreRow& r : rows) out.push_back(&r);
    std::stable_sort(out.begin(), out.end(), [](const DreRow* a, const DreRow* b) { return a->key() < b->key(); });
    return out;
}

}  // namespace rv::statements
