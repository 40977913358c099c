#include "statements/dre.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "framework/codes.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/text/xbase.h"
#include "statements/figures.h"

namespace rv::statements {

char DreRow::sit() const {
    switch (kind) {
    case DreKind::RevenueCentre: return 'R';
    case DreKind::ExpenseCentre: return 'P';
    case DreKind::Centre: return centreSit;
    case DreKind::SubAccount: return 'X';
    case DreKind::Spacer: return 'B';
    case DreKind::Percent: return 'F';
    case DreKind::Unclassified: return 'U';
    default: return ' ';
    }
}

std::int64_t DreRow::monthSum() const {
    std::int64_t s = 0;
    for (const auto& m : month) s += m.value_or(0);
    return s;
}

namespace {

bool detailed(DreForm f) { return f == DreForm::Detailed || f == DreForm::FlowDetailed; }
bool flow(DreForm f) { return f == DreForm::FlowFull || f == DreForm::FlowDetailed; }

// Which rows a lookup by code may find: an account code finds account and
// added rows, a cost-centre code the centre rows of one side, a
// sub-account code sub-account rows.
enum class Group { AccountLike, Revenue, Expense, Centre, Sub, Percent };

Group groupOf(DreKind k) {
    switch (k) {
    case DreKind::RevenueCentre: return Group::Revenue;
    case DreKind::ExpenseCentre: return Group::Expense;
    case DreKind::Centre: return Group::Centre;
    case DreKind::SubAccount: return Group::Sub;
    case DreKind::Percent: return Group::Percent;
    default: return Group::AccountLike;
    }
}

class Builder {
public:
    std::vector<DreRow> rows;

    std::size_t append(DreKind kind, const std::string& cod, const std::string& nom, char xxx = ' ') {
        DreRow r;
        r.kind = kind;
        r.cod = padr(cod, 10);
        r.nom = nom;
        r.xxx = xxx;
        rows.push_back(std::move(r));
        const std::size_t n = rows.size() - 1;
        if (kind != DreKind::Spacer && kind != DreKind::Total) index_.emplace(std::make_pair(groupOf(kind), rows[n].cod), n);
        return n;
    }
    // The first row laid out with code `cod` in group `g` (rows of one
    // group and code share their index key, so this is also the first in
    // index order).
    DreRow* find(Group g, const std::string& cod) {
        auto it = index_.find(std::make_pair(g, padr(cod, 10)));
        return it == index_.end() ? nullptr : &rows[it->second];
    }
    static void add(DreRow& r, int m, std::int64_t cents) {
        r.month[std::size_t(m)] = r.month[std::size_t(m)].value_or(0) + cents;
        r.tot = r.tot.value_or(0) + cents;
    }

    // The row of entries without a classified row, kept apart while booking
    // and laid out after every booked row (only when an entry reached it).
    std::optional<DreRow> unclassified;
    DreRow& unclassifiedRow() {
        if (!unclassified) {
            unclassified.emplace();
            unclassified->kind = DreKind::Unclassified;
            unclassified->cod = std::string(10, ' ');
            unclassified->nom = kUnclassifiedName;
        }
        return *unclassified;
    }

private:
    std::map<std::pair<Group, std::string>, std::size_t> index_;
};

void layOut(Builder& b, const DreTables& t, DreForm form) {
    dbf::Table& ccc = t.ccc;
    dbf::Table& cta = t.cta;
    ccc.setOrder("DXOCCCX");
    std::vector<std::uint32_t> centres;
    for (ccc.goTop(); !ccc.eof(); ccc.skip()) centres.push_back(ccc.recNo());
    const bool det = detailed(form);
    cta.setOrder(det ? "DXOCTAX" : "DXOCTAC");
    if (det && t.sub) t.sub->setOrder("DXOSCTC");
    for (std::uint32_t n : centres) {
        ccc.goTo(n);
        const std::string coc = ccc.getText("COC");
        if (isBlank(coc)) continue;
        const std::string des = ccc.getText("DES");
        const std::string cod = padr(ccc.getText("COD"), 3);
        if (form == DreForm::Detailed) {
            b.append(DreKind::Centre, coc, des, 'C');
        } else {
            b.append(DreKind::RevenueCentre, coc, des, 'C');
            b.append(DreKind::ExpenseCentre, coc, des, 'C');
        }
        for (std::uint32_t a : recordsWithKey(cta, cod)) {
            cta.goTo(a);
            const std::string acoc = cta.getText("COC");
            if (isBlank(acoc)) continue;
            b.append(DreKind::Account, acoc, cta.getText("DES"), 'T');
            if (!det || !t.sub) continue;
            for (std::uint32_t s : recordsWithKey(*t.sub, cod + padr(acoc, 10))) {
                t.sub->goTo(s);
                const std::string nom = t.sub->getText("NOM");
                const std::size_t r = b.append(DreKind::SubAccount, t.sub->getText("SUB"), nom,
                                               form == DreForm::Detailed ? 'X' : 'S');
                b.rows[r].cta = nom;
            }
        }
        b.append(DreKind::Spacer, "", "");
    }
}

// The fields of an entry table, by index.
struct EntryFields {
    int cod, dat, val, loc, cc1, ccc, sub, ban, sit, doc, des;
    explicit EntryFields(const dbf::Table& e)
        : cod(e.fieldIndex("COD")), dat(e.fieldIndex("DAT")), val(e.fieldIndex("VAL")), loc(e.fieldIndex("LOC")),
          cc1(e.fieldIndex("CC1")), ccc(e.fieldIndex("CCC")), sub(e.fieldIndex("SUB")), ban(e.fieldIndex("BAN")),
          sit(e.fieldIndex("SIT")), doc(e.fieldIndex("DOC")), des(e.fieldIndex("DES")) {}
};

// Whether `code` is the layout of an instalment plan (or of a projected
// copy of one): a date "dd/mm/yyyy" followed by hhmm and the tens digit of
// the seconds. A transfer's "dd/mm/yyyyhh:mm" and the copy of an ordinary
// code ("dd/mm/yyyy" + three digits) are not.
bool datedPlanCode(std::string_view code) {
    if (code.size() < 15 || code[2] != '/' || code[5] != '/') return false;
    auto digits = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n; ++i)
            if (code[i] < '0' || code[i] > '9') return false;
        return true;
    };
    return digits(0, 2) && digits(3, 2) && digits(6, 4) && digits(10, 5);
}

// Calls `take(month 0-11)` on every entry of the table `e` (side "R" or
// "P") the query selects, the entry current. `take` reads the entry and
// other tables only, never moving `e`.
void select(dbf::Table& e, char side, const DreQuery& q, const EntryFields& f,
            const std::function<void(int)>& take) {
    if (isBlank(q.year)) return;
    const bool byDue = flow(q.form);
    if (side == 'R') e.setOrder(byDue ? "COMREC" : "COMRECC");
    else e.setOrder(byDue ? "COMDXO" : "COMDXOC");
    const char settled = side;
    const std::string bank = padr(q.bank, 2);
    const std::string_view year = q.year;
    // The month (0-11) of a recording month "mm" of an entry the location
    // keeps, else -1.
    auto monthOf = [&](std::string_view mm) {
        if (!isBlank(q.loc) && e.fieldBytes(f.loc) != q.loc) return -1;
        if (mm.size() != 2 || mm[0] < '0' || mm[0] > '9' || mm[1] < '0' || mm[1] > '9') return -1;
        const int m = (mm[0] - '0') * 10 + (mm[1] - '0') - 1;
        return m < 0 || m > 11 ? -1 : m;
    };
    if (!byDue) {
        // By recording month: the codes that begin with the year ...
        e.seek(q.year + "0101", true);
        for (; !e.eof(); e.skip()) {
            const std::string_view code = e.fieldBytes(f.cod);
            if (code.substr(0, 4) != year) break;
            const std::string_view mm = code.substr(4, 2);
            if (!isBlank(q.month) && mm != q.month) continue;
            if (const int m = monthOf(mm); m >= 0) take(m);
        }
        // ... then the instalment plans, whose codes hold the recording
        // date as "dd/mm/yyyy": day by day of each month asked for.
        for (int mo = 1; mo <= 12; ++mo) {
            const std::string mm = strzero(mo, 2);
            if (!isBlank(q.month) && mm != q.month) continue;
            for (int dd = 1; dd <= 31; ++dd) {
                const std::string prefix = strzero(dd, 2) + "/" + mm + "/" + q.year;
                e.seek(prefix, true);
                for (; !e.eof(); e.skip()) {
                    const std::string_view code = e.fieldBytes(f.cod);
                    if (code.substr(0, 10) != prefix) break;
                    if (!datedPlanCode(code)) continue;
                    if (const int m = monthOf(code.substr(3, 2)); m >= 0) take(m);
                }
            }
        }
        return;
    }
    e.seek(q.year + "0101", true);
    for (; !e.eof(); e.skip()) {
        // "dd/mm/yyyy"; the due-date order's key begins with the due year:
        // past the year nothing more is taken.
        const std::string_view dat = e.fieldBytes(f.dat);
        if (dat.size() < 10) continue;
        const int c = dat.substr(6, 4).compare(year);
        if (c > 0) break;
        if (c != 0) continue;
        char key[8] = {dat[6], dat[7], dat[8], dat[9], dat[3], dat[4], dat[0], dat[1]};
        if (std::string_view(key, 8) <= std::string_view(q.today) && e.fieldBytes(f.sit)[0] != settled) continue;
        if (!isBlank(q.bank) && e.fieldBytes(f.ban) != bank) continue;
        if (const int m = monthOf(dat.substr(3, 2)); m >= 0) take(m);
    }
}

// What an entry's cost centre and account (and sub-account) codes lead to in
// the registers, looked up once per run for each combination.
struct Lookup {
    std::string centreCode, centreName;
    bool accountFound = false;
    std::string accountCode, accountName;
    bool subFound = false;
    std::string subCode, subName;
    // The rows the entries of this combination go to (-1: none), found on
    // the first entry: the account (or the centre's row, when no account
    // was found), the sub-account, the centre of the entry's side.
    bool placed = false;
    bool unclassified = false;
    long row = -1, subRow = -1, centreRow = -1;
};

void book(Builder& b, const DreTables& t, dbf::Table& e, char side, const DreQuery& q) {
    const EntryFields f(e);
    dbf::Table& ccc = t.ccc;
    dbf::Table& cta = t.cta;
    ccc.setOrder("DXOCCCC");
    cta.setOrder("DXOCTA");
    const bool det = detailed(q.form) && t.sub;
    if (det) t.sub->setOrder("DXOSCTC");
    const Group ownSide = side == 'R' ? Group::Revenue : Group::Expense;
    std::map<std::string, Lookup> lookups;
    select(e, side, q, f, [&](int m) {
        const std::int64_t cents = e.getMoney(f.val).cents();
        const std::string_view account = e.fieldBytes(f.ccc);
        std::string combination(e.fieldBytes(f.cc1));
        combination += account.substr(0, 15);
        if (det) combination += e.fieldBytes(f.sub);
        auto [it, isNew] = lookups.try_emplace(std::move(combination));
        Lookup& k = it->second;
        if (isNew) {
            const std::string cc1 = padr(e.getText(f.cc1), 3);
            const std::string sub = det ? e.getText(f.sub) : std::string();
            if (ccc.seek(cc1, false)) {
                k.centreCode = ccc.getText("COC");
                k.centreName = ccc.getText("DES");
            }
            if (!isBlank(account.substr(0, 3)) && cta.seek(std::string(account.substr(0, 15)), false)) {
                k.accountFound = true;
                k.accountCode = cta.getText("COC");
                k.accountName = cta.getText("DES");
                if (det && !isBlank(left(sub, 4)) && t.sub->seek(cc1 + padr(k.accountCode, 10) + sub, false)) {
                    k.subFound = true;
                    k.subCode = t.sub->getText("SUB");
                    k.subName = t.sub->getText("NOM");
                }
            }
        }
        if (!k.placed) {
            k.placed = true;
            auto index = [&](const DreRow* r) { return r ? long(r - b.rows.data()) : -1L; };
            // The centre row of the entry's side (in the detailed result
            // statement the one centre row).
            auto centreRow = [&](const std::string& code) -> DreRow* {
                return b.find(q.form == DreForm::Detailed ? Group::Centre : ownSide, code);
            };
            if (k.accountFound && isBlank(k.accountCode)) {
                // An account without a classification code: its own row is
                // the unclassified one; its cost centre still counts it.
                k.unclassified = true;
                k.centreRow = index(centreRow(k.centreCode));
            } else if (k.accountFound) {
                DreRow* r = b.find(Group::AccountLike, k.accountCode);
                k.row = r ? index(r) : long(b.append(DreKind::Added, k.accountCode, k.accountName));
                if (k.subFound) {
                    DreRow* sr = b.find(Group::Sub, k.subCode);
                    if (sr) {
                        k.subRow = index(sr);
                    } else {
                        k.subRow = long(b.append(DreKind::SubAccount, k.subCode, k.subName,
                                                 q.form == DreForm::Detailed ? 'X' : 'S'));
                        b.rows[std::size_t(k.subRow)].cta = k.subName;
                    }
                }
                k.centreRow = index(centreRow(k.centreCode));
            } else {
                // No account: the cost centre's row of the entry's own side;
                // a centre unknown or without a code leaves it unclassified.
                DreRow* r = isBlank(k.centreCode) ? nullptr : centreRow(k.centreCode);
                if (r) {
                    k.centreRow = index(r);
                } else if (isBlank(k.centreCode)) {
                    k.unclassified = true;
                } else {
                    r = b.find(Group::AccountLike, k.centreCode);
                    k.row = r ? index(r) : long(b.append(DreKind::Added, k.centreCode, k.centreName));
                }
            }
        }
        if (k.row >= 0) Builder::add(b.rows[std::size_t(k.row)], m, cents);
        if (k.unclassified) Builder::add(b.unclassifiedRow(), m, cents);
        if (k.subRow >= 0) Builder::add(b.rows[std::size_t(k.subRow)], m, cents);
        if (k.centreRow >= 0) {
            DreRow& c = b.rows[std::size_t(k.centreRow)];
            // A centre that received any receivable is a revenue row.
            if (c.kind == DreKind::Centre && (side == 'R' || c.centreSit == ' ')) c.centreSit = side;
            Builder::add(c, m, cents);
        }
    });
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
    layOut(b, t, q.form);
    book(b, t, t.rec, 'R', q);
    book(b, t, t.dxo, 'P', q);
    if (b.unclassified) b.rows.push_back(std::move(*b.unclassified));

    std::array<std::int64_t, 12> revenue{}, expense{};
    for (const DreRow& r : b.rows) {
        const char s = r.sit();
        if (s != 'R' && s != 'P') continue;
        for (std::size_t m = 0; m < 12; ++m) (s == 'R' ? revenue : expense)[m] += r.month[m].value_or(0);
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

    const int year = std::stoi("0" + trim(q.year).substr(0, 4));
    const int last = std::min(12, year < q.currentYear ? 12 : q.currentMonth);
    // The rows that get a share, in the order their percentage rows are made.
    std::vector<const DreRow*> qualifying;
    if (q.form == DreForm::Detailed) {
        // The account rows of an expense cost centre up to its first
        // sub-account row, in layout order.
        bool on = false;
        for (const DreRow& r : b.rows) {
            const char s = r.sit();
            if (r.kind == DreKind::Centre) on = s == 'P';
            else if (s == ' ' && on) qualifying.push_back(&r);
            else if (s != ' ' && s != 'F') on = false;
        }
    } else {
        for (const DreRow* r : reportOrder(b.rows, q.form))
            if (r->sit() == ' ') qualifying.push_back(r);
    }
    // Shares by code, in the order first met; the name is the first row's.
    struct Share {
        std::string cod, nom;
        std::array<std::int64_t, 12> values{};
    };
    std::vector<Share> shares;
    std::map<std::string, std::size_t> byCode;
    for (const DreRow* r : qualifying) {
        auto [it, isNew] = byCode.emplace(r->cod, shares.size());
        if (isNew) shares.push_back({r->cod, r->nom, {}});
        Share& s = shares[it->second];
        for (int m = 0; m < last; ++m)
            s.values[std::size_t(m)] += share(r->month[std::size_t(m)].value_or(0), revenue[std::size_t(m)]);
    }
    const bool dropOver100 = q.form == DreForm::Full || q.form == DreForm::FlowFull;
    for (const Share& s : shares) {
        if (dropOver100 && (s.values[0] > 10000 || s.values[1] > 10000)) continue;
        const std::size_t p = b.append(DreKind::Percent, s.cod, s.nom);
        for (int m = 0; m < last; ++m) b.rows[p].month[std::size_t(m)] = s.values[std::size_t(m)];
    }
    return b.rows;
}

std::vector<const DreRow*> reportOrder(const std::vector<DreRow>& rows, DreForm form) {
    std::vector<const DreRow*> out;
    out.reserve(rows.size());
    const DreRow* unclassified = nullptr;
    for (const DreRow& r : rows) {
        if (r.kind == DreKind::Unclassified) unclassified = &r;
        else out.push_back(&r);
    }
    if (form == DreForm::Detailed)
        std::stable_sort(out.begin(), out.end(), [](const DreRow* a, const DreRow* b) { return a->cod < b->cod; });
    else
        std::stable_sort(out.begin(), out.end(), [](const DreRow* a, const DreRow* b) {
            return a->cod != b->cod ? a->cod < b->cod : a->sit() < b->sit();
        });
    if (unclassified) out.push_back(unclassified);
    return out;
}

// --- texts -----------------------------------------------------------------------

std::string amountText(std::int64_t cents) { return plainFigure(Money::fromCents(cents), 12, 2); }

std::string monthText(const DreRow& r, int m) {
    const auto& v = r.month[std::size_t(m)];
    if (!v) return std::string(12, ' ');
    if (r.kind == DreKind::Percent && *v > 0) {
        const std::string s = str(Money::fromCents(*v), 11, 2);
        if (s[0] == '*') throw std::overflow_error("Percentual grande demais para a coluna de 12 posições."_cp);
        return s + "%";
    }
    return amountText(*v);
}

std::string totText(const DreRow& r) { return r.tot ? amountText(*r.tot) : std::string(12, ' '); }

// --- the simplified form ------------------------------------------------------------

std::vector<SimpleRow> computeDreSimplified(dbf::Table& rec, dbf::Table& dxo, dbf::Table& ban, const DreQuery& q) {
    std::map<std::pair<char, std::string>, std::int64_t> groups;
    ban.setOrder("DXOBAN");
    auto run = [&](dbf::Table& e, char side) {
        const EntryFields f(e);
        DreQuery full = q;
        full.form = DreForm::Full;
        select(e, side, full, f, [&](int) {
            const std::int64_t cents = e.getMoney(f.val).cents();
            const std::string bank = e.getText(f.ban);
            std::string name = "SEM BANCO   ";
            if (ban.seek(bank, false)) name = padr(left(ban.getText("DES"), 12), 12);
            groups[{side, name}] += cents;
            const std::string doc = e.getText(f.doc);
            if (side == 'R') {
                if (left(doc, 5) == "VENDA" && left(e.getText(f.des), 12) == "VDA DINHEIRO")
                    groups[{'R', "DINHEIRO LJ "}] += cents;
                else if (left(doc, 7) == "SANGRIA")
                    groups[{'R', "SANGRIA     "}] += cents;
            } else if (left(doc, 9) == "MOV.CAIXA") {
                groups[{'P', "CAIXA LOJA  "}] += cents;
            }
        });
    };
    run(rec, 'R');
    run(dxo, 'P');
    std::vector<SimpleRow> out;
    for (const auto& [k, cents] : groups) out.push_back({k.first, k.second, cents});
    return out;
}

}  // namespace rv::statements
