/*
 * Builds the income and expense report and the daily summary in memory from the receivable and
 * payable tables. The report scans each table once by DTP, gathers lines into buckets by group,
 * then sorts lines and groups and adds the totals upwards; ieSheetLines flattens the result into
 * two-column rows. The daily summary selects by DAT instead, sorts both tables' entries into one
 * list and accumulates months and balances in a single pass. Lookups change the order and position
 * of the register tables, so each sets its own order before seeking.
 */
#include "statements/income_expense.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "framework/numbers.h"
#include "ledger/core/posting.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "statements/figures.h"

namespace rv::statements {

namespace {

// For this member an entry counts only when its SIT begins with the letter of its side, 'R' or
// 'P'; the other members take any SIT.
bool settledOf(IeMember m) { return m == IeMember::AccountSubAccount; }
bool byCentre(IeMember m) { return m == IeMember::CostCentre || m == IeMember::CostCentreAccount; }

// The fields of an entry table, by index.
struct EntryFields {
    // Resolved once per table, so the scan does not search names for each record. ped points to
    // PED in receivables and to NOC in payables.
    int dtp, dat, des, val, loc, cc1, ccc, sub, ban, sit, ped;
    EntryFields(const dbf::Table& e, char side)
        : dtp(e.fieldIndex("DTP")), dat(e.fieldIndex("DAT")), des(e.fieldIndex("DES")), val(e.fieldIndex("VAL")),
          loc(e.fieldIndex("LOC")), cc1(e.fieldIndex("CC1")), ccc(e.fieldIndex("CCC")), sub(e.fieldIndex("SUB")),
          ban(e.fieldIndex("BAN")), sit(e.fieldIndex("SIT")), ped(e.fieldIndex(side == 'R' ? "PED" : "NOC")) {}
};

// The filters common to the reports: bank, cost centre, account, location.
struct Filters {
    // An empty string means no filter. The others are compared with raw field bytes, so they must
    // already have the field's width.
    std::string bank, centre, account, loc;
    bool skipL = false;  // no location chosen: location "L" left out

    // The account is compared as a prefix, the other codes in full. A chosen location decides
    // before skipL is looked at, so "L" can still be selected explicitly.
    bool pass(const dbf::Table& e, const EntryFields& f) const {
        if (!bank.empty() && e.fieldBytes(f.ban) != bank) return false;
        if (!centre.empty() && e.fieldBytes(f.cc1) != centre) return false;
        if (!account.empty() && !prefixEquals(e.fieldBytes(f.ccc), account)) return false;
        const std::string_view l = e.fieldBytes(f.loc);
        if (!loc.empty()) return l == loc;
        return !(skipL && l == "L");
    }
};

// A code of the dialog as the entries hold it (blank: no filter).
std::string codeOf(const std::string& code, int width) {
    // With width 2, "1" becomes "1 " and a blank code becomes the empty string that Filters reads
    // as no filter.
    return isBlank(code) ? std::string() : padr(code, width);
}

// Names found in a register by key, each looked up once.
class Names {
public:
    Names(dbf::Table& t, const char* order, const char* field) : t_(t), order_(order), field_(t.fieldIndex(field)) {}
    // A key that is blank or not found is cached with an empty name, so it is not sought again.
    // The returned reference stays valid while the cache grows, because unordered_map does not
    // move its elements.
    const std::string& operator()(const std::string& key) {
        auto [it, isNew] = cache_.try_emplace(key);
        if (isNew) {
            t_.setOrder(order_);
            if (!isBlank(key) && t_.seek(key, false)) it->second = t_.getText(field_);
        }
        return it->second;
    }

private:
    dbf::Table& t_;
    const char* order_;
    int field_;
    std::unordered_map<std::string, std::string> cache_;
};

// What one combination of an entry's cost centre, account text and
// sub-account leads to: the innermost group its lines go to.
struct Target {
    // Indexes rather than pointers, because the group vectors grow during the scan and may move
    // their contents.
    std::size_t outer = 0, inner = 0;  // group indexes in the section's build
    bool hasInner = false;
    std::string subName;               // G: orders the lines
};

// A section being built: groups keyed, then ordered as printed.
struct SectionBuild {
    struct Group {
        std::string sortKey;
        IeGroup g;
        std::map<std::string, std::size_t> innerByKey;
        // Runs parallel to g.groups: the same index gives an inner group and its sort key, so the
        // two must grow together.
        std::vector<std::string> innerSort;
    };
    std::vector<Group> outer;
    std::map<std::string, std::size_t> outerByKey;
    std::unordered_map<std::string, Target> targets;

    std::size_t outerGroup(const std::string& key, const std::string& sortKey, const std::string& code,
                           const std::string& name) {
        // The current size is offered as the index, so the third new key gets 2, while a known key
        // keeps its old one. Code, name and sort key come from the first entry that creates the
        // group.
        auto [it, isNew] = outerByKey.try_emplace(key, outer.size());
        if (isNew) {
            Group b;
            b.sortKey = sortKey;
            b.g.code = code;
            b.g.name = name;
            outer.push_back(std::move(b));
        }
        return it->second;
    }
    std::size_t innerGroup(std::size_t o, const std::string& key, const std::string& sortKey, const std::string& code,
                           const std::string& name) {
        Group& b = outer[o];
        auto [it, isNew] = b.innerByKey.try_emplace(key, b.g.groups.size());
        if (isNew) {
            IeGroup g;
            g.code = code;
            g.name = name;
            b.g.groups.push_back(std::move(g));
            b.innerSort.push_back(sortKey);
        }
        return it->second;
    }
};

// The sort key of a name as the report orders it: its first 20 characters.
std::string cut20(const std::string& name) { return padr(left(name, 20), 20); }

// Works in three stages: the scan fills groups in order of first appearance, the buckets are
// sorted into them, and the groups are then moved to the output in printed order. No total is
// valid before the last stage.
void selectSection(const IeTables& t, const IeQuery& q, char side, IeSection& out) {
    dbf::Table& e = side == 'R' ? t.rec : t.dxo;
    const EntryFields f(e, side);
    const auto from = ymd(q.from), to = ymd(q.to);
    Filters flt;
    flt.bank = codeOf(q.bank, 2);
    // The centre filter applies only to the two cost-centre members; for the others q.centre is
    // ignored.
    flt.centre = byCentre(q.member) ? codeOf(q.centre, 3) : std::string();
    // Left unpadded, since pass() compares it as a prefix.
    flt.account = isBlank(q.account) ? std::string() : q.account;
    flt.loc = codeOf(q.loc, 1);
    flt.skipL = flt.loc.empty();
    const bool settledOnly = settledOf(q.member);
    const bool withSub = q.member == IeMember::Account || q.member == IeMember::AccountSubAccount;

    Names centres(t.ccc, "DXOCCCC", "DES");
    Names locations(t.loc, "DXOLOC", "DES");
    // One slot for each possible byte of the location code. The optional tells a code not yet
    // looked up from one whose name is blank.
    std::array<std::optional<std::string>, 256> locName;
    const int ctaCoc = t.cta.fieldIndex("COC");

    SectionBuild b;
    // Lines per innermost group, with what orders them.
    struct Bucket {
        std::vector<IeLine> lines;
        std::vector<std::array<char, 8>> dtp;
        std::vector<std::uint32_t> recno;
        std::vector<std::string> sub;
    };
    std::map<std::pair<std::size_t, std::size_t>, Bucket> buckets;

    std::string combination;
    e.setOrder(0);
    for (e.goTop(); !e.eof(); e.skip()) {
        if (e.deleted()) continue;
        // As yyyymmdd the dates compare as text, both ends included: 05/03/2024 becomes 20240305.
        // A blank DTP sorts below every real date and so falls outside a period with a start date.
        const auto paid = ymd(e.fieldBytes(f.dtp));
        if (view(paid) < view(from) || view(paid) > view(to)) continue;
        if (!flt.pass(e, f)) continue;
        if (settledOnly && e.fieldBytes(f.sit)[0] != side) continue;

        const std::string_view cc1 = e.fieldBytes(f.cc1);
        const std::string_view account = e.fieldBytes(f.ccc);
        // Table fields have fixed widths, so the joined bytes need no separator to be unambiguous.
        // Registers are consulted only for a combination not met before; SUB joins the key only
        // where the report depends on it.
        combination.assign(cc1);
        combination += account;
        if (withSub) combination += e.fieldBytes(f.sub);
        auto [it, isNew] = b.targets.try_emplace(combination);
        Target& k = it->second;
        if (isNew) {
            const std::string centreCode(cc1);
            const std::string text(account);
            if (q.member == IeMember::CostCentre || q.member == IeMember::CostCentreAccount) {
                const std::string& name = centres(centreCode);
                // The code after the shortened name separates centres whose names agree in their
                // first 20 characters.
                k.outer = b.outerGroup(centreCode, cut20(name) + centreCode, centreCode, name);
                if (q.member == IeMember::CostCentreAccount) {
                    k.inner = b.innerGroup(k.outer, text, cut20(text) + text, "", text);
                    k.hasInner = true;
                }
            } else {
                // The account by its full text and cost centre; the
                // sub-account by cost centre, account code and code.
                std::string coc(10, ' ');
                t.cta.setOrder("DXOCTA");
                // The account is sought by its text and cost centre together. When it is not
                // found, coc stays ten blanks, and the sub-account search below uses those blanks.
                if (t.cta.seek(text + centreCode, false)) coc = padr(t.cta.getText(ctaCoc), 10);
                std::string subCode, subName;
                const std::string sub(e.fieldBytes(f.sub));
                // The sub-account table is optional, and a code with its first four characters
                // blank counts as none.
                if (t.sub && !isBlank(left(sub, 4))) {
                    t.sub->setOrder("DXOSCTC");
                    if (t.sub->seek(centreCode + coc + sub, false)) {
                        subName = t.sub->getText("NOM");
                        subCode = t.sub->getText("SUB");
                    }
                }
                // A sub-account without a name is treated as no sub-account. All of these share
                // one inner group per account, whose blank sort key puts it ahead of the named
                // ones.
                if (isBlank(subName)) subCode.clear();
                // Here the account text alone is the key, so equal texts from different cost
                // centres merge and keep the code of the first one met. The other member adds coc
                // to the key and keeps them apart.
                if (q.member == IeMember::Account) {
                    k.outer = b.outerGroup(text, cut20(text) + text, coc, text);
                    k.subName = cut20(subName);
                } else {
                    k.outer = b.outerGroup(text + coc, cut20(text) + text + coc, coc, text);
                    k.inner = b.innerGroup(k.outer, subCode, cut20(subName) + subCode, subCode, subName);
                    k.hasInner = true;
                }
            }
        }
        // The unsigned conversion matters: a location byte above 127 would otherwise give a
        // negative index.
        const unsigned char lc = static_cast<unsigned char>(e.fieldBytes(f.loc)[0]);
        if (!locName[lc]) locName[lc] = padr(left(locations(std::string(1, char(lc))), 15), 15);
        // The largest size_t marks lines that belong directly to the outer group; it cannot
        // collide with a real inner index.
        Bucket& bucket = buckets[{k.outer, k.hasInner ? k.inner : std::size_t(-1)}];
        IeLine line;
        // CostCentre shows DAT although the entry was selected by DTP; the other members show DTP
        // itself. The line sort below starts from this shown date.
        line.dat = e.getText(q.member == IeMember::CostCentre ? f.dat : f.dtp);
        line.des = e.getText(f.des);
        line.loc = *locName[lc];
        if (withSub) line.ped = e.getText(f.ped);
        line.val = e.getMoney(f.val);
        bucket.lines.push_back(std::move(line));
        bucket.dtp.push_back(paid);
        bucket.recno.push_back(e.recNo());
        // Filled for the Account member alone. The vector is therefore either empty or as long as
        // lines, which is what the comparison relies on.
        if (q.member == IeMember::Account) bucket.sub.push_back(k.subName);
    }

    // Lines into their groups in order; totals from the lines.
    for (auto& [key, bucket] : buckets) {
        // Positions are sorted instead of lines because the sort data lies in parallel vectors.
        // The record number as last criterion makes the order the same on each run.
        std::vector<std::size_t> idx(bucket.lines.size());
        for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        std::sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) {
            if (!bucket.sub.empty() && bucket.sub[x] != bucket.sub[y]) return bucket.sub[x] < bucket.sub[y];
            const IeLine& a = bucket.lines[x];
            const IeLine& c = bucket.lines[y];
            const auto ka = ymd(a.dat), kc = ymd(c.dat);
            if (ka != kc) return view(ka) < view(kc);
            if (bucket.dtp[x] != bucket.dtp[y]) return view(bucket.dtp[x]) < view(bucket.dtp[y]);
            if (a.des != c.des) return a.des < c.des;
            return bucket.recno[x] < bucket.recno[y];
        });
        IeGroup& outer = b.outer[key.first].g;
        IeGroup& g = key.second == std::size_t(-1) ? outer : outer.groups[key.second];
        g.lines.reserve(idx.size());
        // The value is added before the line is moved away. Outer groups with inner groups get no
        // lines of their own here; their total comes from the inner ones further down.
        for (std::size_t i : idx) {
            g.total += bucket.lines[i].val;
            g.lines.push_back(std::move(bucket.lines[i]));
        }
    }
    // Groups in the printed order; totals upwards.
    std::vector<std::size_t> order(b.outer.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return b.outer[x].sortKey < b.outer[y].sortKey; });
    for (std::size_t i : order) {
        SectionBuild::Group& sb = b.outer[i];
        // Only the group is moved out. innerSort stays in sb and still matches the unsorted inner
        // groups, which is why the new order is built in a separate vector.
        IeGroup g = std::move(sb.g);
        if (!g.groups.empty()) {
            std::vector<std::size_t> in(g.groups.size());
            for (std::size_t j = 0; j < in.size(); ++j) in[j] = j;
            std::sort(in.begin(), in.end(), [&](std::size_t x, std::size_t y) { return sb.innerSort[x] < sb.innerSort[y]; });
            std::vector<IeGroup> inner;
            inner.reserve(in.size());
            for (std::size_t j : in) {
                g.total += g.groups[j].total;
                inner.push_back(std::move(g.groups[j]));
            }
            g.groups = std::move(inner);
        }
        out.total += g.total;
        out.groups.push_back(std::move(g));
    }
}

}  // namespace

IeReport computeIncomeExpense(const IeTables& t, const IeQuery& q) {
    IeReport r;
    selectSection(t, q, 'R', r.receipts);
    selectSection(t, q, 'P', r.expenses);
    return r;
}

// {"CENTRO ", "  ", "LOJA"} gives " (CENTRO/LOJA)". With all names blank the result is empty, so
// it can be appended to a title without leaving brackets.
std::string ieFilterText(std::initializer_list<std::string> names) {
    std::string text;
    for (const std::string& n : names) {
        if (isBlank(n)) continue;
        if (!text.empty()) text += "/";
        text += alltrim(n);
    }
    return text.empty() ? text : " (" + text + ")";
}

std::vector<SheetLine> ieSheetLines(const IeReport& r, IeMember member, bool receipts) {
    std::vector<SheetLine> out;
    const IeSection& s = receipts ? r.receipts : r.expenses;
    const bool periodTotal = r.receipts.total > Money();
    // Formatting to 12 positions before trimming keeps the width check, so a larger total raises
    // std::overflow_error here as well.
    auto money = [](Money m) { return alltrim(brazilianFigure(m, 12, 2)); };
    if (member == IeMember::CostCentre) {
        for (const IeGroup& c : s.groups) out.push_back({trim(cut20(c.name)), money(c.total)});
        if (periodTotal) out.push_back({receipts ? "TOTAL RECEITAS" : "TOTAL DESPESAS", money(s.total)});
        return out;
    }
    // The account members have no sheet form and return an empty list.
    if (member != IeMember::CostCentreAccount) return out;
    for (const IeGroup& c : s.groups) {
        out.push_back({trim(cut20(c.name)), ""});
        for (const IeGroup& a : c.groups) out.push_back({trim(cut20(a.name)), money(a.total)});
        out.push_back({"TOTAL", money(c.total)});
        // On the receipts sheet an empty row separates each centre from what follows.
        if (receipts) out.push_back({"", ""});
    }
    if (periodTotal) out.push_back({"TOTAL PERIODO", money(s.total)});
    return out;
}

// --- the daily summary ------------------------------------------------------

DailySummary computeDailySummary(const DailyTables& t, const DailyQuery& q) {
    DailySummary s;
    const auto from = ymd(q.from), to = ymd(q.to);
    const std::string bank = codeOf(q.bank, 2);
    s.withBank = !bank.empty();
    auto openingBalance = [&t, &from](const std::string& code) {
        t.sal.setOrder("DXOSAL");
        return ledger::balanceBefore(t.sal, code, std::string(view(from)));
    };

    struct Row {
        std::array<char, 8> key;
        bool expense;
        std::string des;
        std::uint32_t recno;
        std::string dat, ban;
        Money val;
    };
    std::vector<Row> rows;
    bool anyDue = false;
    for (char side : {'R', 'P'}) {
        dbf::Table& e = side == 'R' ? t.rec : t.dxo;
        const EntryFields f(e, side);
        // skipL keeps its default, so without a chosen location this summary includes location
        // "L", unlike the report above.
        Filters flt;
        flt.bank = bank;
        flt.centre = codeOf(q.centre, 3);
        flt.account = isBlank(q.account) ? std::string() : q.account;
        flt.loc = codeOf(q.loc, 1);
        e.setOrder(0);
        for (e.goTop(); !e.eof(); e.skip()) {
            if (e.deleted()) continue;
            const auto due = ymd(e.fieldBytes(f.dat));
            if (view(due) < view(from) || view(due) > view(to)) continue;
            // Set before the kind and the filters are tested. nothingDue thus means that neither
            // table has an entry in the period, not that the filters removed them all.
            anyDue = true;
            const bool open = e.fieldBytes(f.sit) == "A";
            // Kind 2 drops entries whose SIT is "A", kind 3 keeps only those, and other values
            // keep both.
            if ((q.kind == 2 && open) || (q.kind == 3 && !open)) continue;
            if (!flt.pass(e, f)) continue;
            rows.push_back({due, side == 'P', e.getText(f.des), e.recNo(), e.getText(f.dat), e.getText(f.ban),
                            e.getMoney(f.val)});
        }
    }
    if (!anyDue) {
        s.nothingDue = true;
        return s;
    }
    // By due date; on one day receivables before payables, each by
    // description and record.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.key != b.key) return view(a.key) < view(b.key);
        if (a.expense != b.expense) return !a.expense;
        if (a.des != b.des) return a.des < b.des;
        return a.recno < b.recno;
    });

    // The banks' opening balances.
    std::map<std::string, std::size_t> bankIndex;
    // With a chosen bank a single opening balance is read and the bank list stays empty. Otherwise
    // each bank gets its own, and s.opening is not set.
    if (s.withBank) {
        s.opening = openingBalance(bank);
    } else {
        t.ban.setOrder("DXOBAN");
        for (t.ban.goTop(); !t.ban.eof(); t.ban.skip()) {
            BankBalance bb;
            bb.code = padr(t.ban.getText("COD"), 2);
            bb.name = t.ban.getText("DES");
            // The first record of a repeated bank code wins, so no balance is listed twice.
            if (bankIndex.count(bb.code)) continue;
            bankIndex[bb.code] = s.banks.size();
            s.banks.push_back(std::move(bb));
        }
        // Closing starts equal to opening; the pass over the rows then adds each bank's movements
        // to it.
        for (BankBalance& bb : s.banks) bb.closing = bb.opening = openingBalance(bb.code);
    }

    Money cumulative;
    for (const Row& r : rows) {
        // "15/03/2024" gives "03/2024". The rows are sorted by date, so a month is one unbroken
        // run and comparing with the last month is enough.
        const std::string month = substr(r.dat, 4, 7);
        if (s.months.empty() || s.months.back().month != month) {
            DailyMonth m;
            m.month = month;
            m.cumulative = cumulative;
            s.months.push_back(std::move(m));
        }
        DailyMonth& m = s.months.back();
        DailyLine l;
        l.dat = r.dat;
        (r.expense ? l.expense : l.receipt) = r.val;
        // One side is zero, so net is the signed amount. March receipt 100 and expense 30, then
        // April receipt 50, give monthRunning 100, 70, 50 and cumulative 100, 70, 120: the first
        // restarts with each month, the second does not.
        const Money net = l.receipt - l.expense;
        (r.expense ? m.expenses : m.receipts) += r.val;
        (r.expense ? s.expenses : s.receipts) += r.val;
        cumulative += net;
        m.cumulative = cumulative;
        l.monthRunning = (m.lines.empty() ? Money() : m.lines.back().monthRunning) + net;
        // With an opening balance of 200 the example above shows 300, 270 and 320. Without a
        // chosen bank, an entry whose bank is not in the register changes no bank's closing but
        // still counts in the totals.
        if (s.withBank) {
            l.balance = s.opening + cumulative;
        } else if (auto it = bankIndex.find(padr(r.ban, 2)); it != bankIndex.end()) {
            s.banks[it->second].closing += net;
        }
        m.lines.push_back(std::move(l));
    }
    s.net = cumulative;
    s.closing = s.opening + cumulative;
    return s;
}

}  // namespace rv::statements
