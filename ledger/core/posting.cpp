#include "ledger/core/posting.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "platform/files/fileops.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"

namespace rv::ledger {

PostingTiming& postingTiming() {
    static PostingTiming t;
    return t;
}

PauseHook& pauseHook() {
    static PauseHook h;
    return h;
}

void pausePoint(const std::string& point) {
    if (const PauseHook& h = pauseHook()) h(point);
}

Posting reversed(const Posting& p) {
    Posting r;
    for (const auto& b : p.banks) r.banks.push_back({b.bank, b.date, -b.amount});
    for (const auto& a : p.accounts) r.accounts.push_back({a.account, a.cc1, -a.amount});
    return r;
}

std::string PostResult::message() const {
    switch (status) {
        case PostStatus::Posted: return {};
        case PostStatus::LockRefused:
            return "Informações em uso por outro usuário ("_cp + detail + ").\rNada foi lançado nos saldos."_cp;
        case PostStatus::BlankBank: return "Lançamento sem BANCO: nada foi lançado nos saldos."_cp;
        case PostStatus::UnknownBank: return "Banco "_cp + detail + " não cadastrado. Nada foi lançado nos saldos."_cp;
        case PostStatus::BadDate: return "Data inválida: "_cp + detail + "\rNada foi lançado nos saldos."_cp;
        case PostStatus::TooWide:
            return "O saldo "_cp + detail + " não cabe no campo.\rNada foi lançado nos saldos."_cp;
        case PostStatus::AppendRefused:
            if (!detail.empty())
                return "Não foi possível incluir o lançamento ("_cp + detail + ").\rNada foi lançado nos saldos."_cp;
            return "Não foi possível criar o saldo do dia (SALDOS).\rNada foi lançado nos saldos."_cp;
        case PostStatus::TableMissing: return "Tabela "_cp + detail + " não está aberta.\rNada foi lançado nos saldos."_cp;
        case PostStatus::NotFound: return "Registro não encontrado: outro usuário pode tê-lo excluído."_cp;
        case PostStatus::WriteFailed: return detail;
        case PostStatus::Changed:
            return "Os saldos do banco foram alterados por outro usuário depois do cálculo.\rNada foi gravado."_cp;
    }
    return {};
}

namespace {

PostResult fail(PostStatus s, std::string detail = {}) {
    PostResult r;
    r.status = s;
    r.detail = std::move(detail);
    return r;
}

// Tries `once` for the posting's spin time before reporting a refusal.
std::function<bool()> spinning(std::function<bool()> once) {
    return [once] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(postingTiming().spinMilliseconds);
        for (;;) {
            if (once()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
}

std::string folderOf(const dbf::Table& t) { return std::filesystem::path(t.path()).parent_path().string(); }

// The locks and private handles of one posting, released at its end.
class Session {
public:
    ~Session() { release(); }
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The run-time area of `alias` (nullptr when not open).
    static dbf::Table* area(const std::string& alias) { return rt().areas.byAlias(alias); }

    // The entry's record, held beside any record the posting appends to
    // its table (a lock taken by the caller stays the caller's).
    bool lockEntry(dbf::Table& t, std::uint32_t recno, const std::string& alias) {
        const bool held = t.isRecordLocked(recno);
        if (!held && !LOCK_WITH(spinning([&t, recno] { return t.lockAlso(recno); }), alias)) return false;
        if (held) t.lockAlso(recno);  // already ours: kept through the appends
        entries_.push_back({&t, held});
        return true;
    }

    // The append lock of `t`, held until the posting ends.
    bool holdAppend(dbf::Table& t, const std::string& alias) {
        if (!LOCK_WITH(spinning([&t] { return t.holdAppend(); }), alias)) return false;
        for (const auto& e : entries_)
            if (e.t == &t) return true;  // released with the entry's locks
        appending_.push_back(&t);
        return true;
    }

    // A private handle of the table at `path` with its record `recno` locked.
    dbf::Table* lockPrivate(const std::string& path, std::uint32_t recno, const std::string& alias) {
        auto h = dbf::Table::open(path, dbf::OpenMode::Shared);
        dbf::Table* p = h.get();
        if (!LOCK_WITH(spinning([p, recno] { return p->lockRecord(recno); }), alias)) {
            h->close();
            return nullptr;
        }
        handles_.push_back(std::move(h));
        return p;
    }

    bool lockTable(dbf::Table& t, const std::string& alias) {
        if (t.isFileLocked()) return true;
        if (!LOCK_WITH(spinning([&t] { return t.lockFile(); }), alias)) return false;
        tables_.push_back(&t);
        return true;
    }

    // Flushes every file the posting wrote, once.
    void commit(dbf::Table* saldos) {
        if (saldos) saldos->commit();
        for (auto& h : handles_) h->commit();
        for (const auto& e : entries_) e.t->commit();
        for (dbf::Table* t : appending_) t->commit();
    }

    // Lets every lock go; never raises (what the posting wrote is by then
    // committed or rolled back by its transaction, and a lock the system
    // fails to release goes with the handle or the process).
    void release() noexcept {
        for (auto& h : handles_) quietly([&] { h->close(); });
        handles_.clear();
        for (dbf::Table* t : tables_) quietly([t] { t->unlock(); });
        tables_.clear();
        for (dbf::Table* t : appending_) quietly([t] { t->unlock(); });
        appending_.clear();
        // A table with an entry the caller locked keeps every lock (the
        // appended records' too) until the caller releases it.
        for (const auto& e : entries_)
            if (!e.held && !heldByCaller(e.t)) quietly([&e] { e.t->unlock(); });
        entries_.clear();
    }

private:
    template <class F>
    static void quietly(F&& f) noexcept {
        try {
            f();
        } catch (...) {
        }
    }
    bool heldByCaller(const dbf::Table* t) const {
        for (const auto& e : entries_)
            if (e.t == t && e.held) return true;
        return false;
    }

    std::vector<std::unique_ptr<dbf::Table>> handles_;
    std::vector<dbf::Table*> tables_;
    std::vector<dbf::Table*> appending_;  // append locks of tables without an entry
    struct Entry {
        dbf::Table* t;
        bool held;  // locked by the caller before the posting (left locked)
    };
    std::vector<Entry> entries_;
};

// The guard of a bank: its DXOBAN record (a deleted one too, for a bank
// removed from the register while balances refer to it, so its money can
// still be given back). 0 when the register has no such code.
std::uint32_t guardRecord(const std::string& bankPath, const std::string& bank) {
    auto t = dbf::Table::open(bankPath, dbf::OpenMode::ReadOnly);
    const std::string code = padr(bank, 2);
    std::uint32_t deletedOne = 0;
    const std::uint32_t n = t->recCount();
    for (std::uint32_t i = 1; i <= n; ++i) {
        t->goTo(i);
        if (t->getText("COD") != code) continue;
        if (!t->deleted()) return i;
        if (!deletedOne) deletedOne = i;
    }
    return deletedOne;
}

// --- the walk of the running balance -------------------------------------------------

struct Row {
    std::string day;  // yyyymmdd (as keyed)
    std::uint32_t recno = 0;  // 0: a row to append
    Money value;
    Money before;
};

// The rows of one bank from `fromDay` on, in key order, and the balance of
// its latest row before that day.
struct BankRows {
    std::string bank;
    Money carried;
    std::vector<Row> rows;
};

BankRows readRows(dbf::Table& s, const std::string& bank, const std::string& fromDay) {
    BankRows b;
    b.bank = bank;
    const std::string code = padr(bank, 2);
    b.carried = balanceBefore(s, code, fromDay);
    const int val = s.fieldIndex("VAL");
    for (s.seek(code + fromDay, true); !s.eof(); s.skip()) {
        const std::string key = s.currentKey();
        if (key.compare(0, 2, code) != 0) break;
        const Money v = s.getMoney(val);
        b.rows.push_back({key.substr(2, 8), s.recNo(), v, v});
    }
    return b;
}

// Adds `amount` on `day` to the rows in memory (a new row for a day without one).
void move(BankRows& b, const std::string& day, Money amount) {
    auto at = std::lower_bound(b.rows.begin(), b.rows.end(), day, [](const Row& r, const std::string& d) { return r.day < d; });
    if (at == b.rows.end() || at->day != day) {
        Money carried = at == b.rows.begin() ? b.carried : std::prev(at)->value;
        at = b.rows.insert(at, Row{day, 0, carried, carried});
    }
    for (auto it = at; it != b.rows.end(); ++it) it->value += amount;
}

// Whether `m` fits the numeric field `name` of `t`.
bool fits(const dbf::Table& t, const std::string& name, Money m) {
    const auto& f = t.field(t.fieldIndex(name));
    try {
        (void)m.toFieldText(f.length, f.decimals);
        return true;
    } catch (const OverflowError&) {
        return false;
    }
}

// The amount in full (never the asterisks of a field too narrow for it).
std::string shown(Money m) { return m.toString(); }

// Writes the planned rows: the new ones first (a refused append leaves
// nothing behind), then the changed ones.
std::optional<PostResult> writeRows(dbf::Table& s, const BankRows& b) {
    for (const Row& r : b.rows) {
        if (r.recno != 0) continue;
        if (!s.appendBlank()) return fail(PostStatus::AppendRefused);
        s.setText("BAN", padr(b.bank, 2));
        s.setText("DAT", keyToDate(r.day));
        s.setMoney("VAL", r.value);
    }
    const int val = s.fieldIndex("VAL");
    for (const Row& r : b.rows) {
        if (r.recno == 0 || r.value == r.before) continue;
        s.goTo(r.recno);
        s.setMoney(val, r.value);
    }
    return std::nullopt;
}

dbf::Table* saldosTable(PostResult& r) {
    dbf::Table* s = Session::area("SALDOS");
    if (!s || !s->setOrder("DXOSAL")) {
        r = fail(PostStatus::TableMissing, "SALDOS");
        return nullptr;
    }
    return s;
}

// Takes the guards of `banks` and the lock of SALDOS. A bank the register
// does not hold is refused, unless `known` is false (a row of such a bank
// being mended or removed by hand: the lock of SALDOS then guards alone).
std::optional<PostResult> lockBanks(Session& session, dbf::Table& s, const std::set<std::string>& banks,
                                    bool known = true) {
    if (!banks.empty()) {
        std::string bankPath;
        if (dbf::Table* b = Session::area("BANCOS")) bankPath = b->path();
        else bankPath = schema::fileIn(folderOf(s), "DXOBAN", ".DBF");
        const bool haveRegister = statFile(bankPath).exists;
        for (const std::string& bank : banks) {
            // Balance rows of a bank nobody can see or pick are never made.
            const std::uint32_t n = haveRegister ? guardRecord(bankPath, bank) : 0;
            if (n == 0 && known) return fail(PostStatus::UnknownBank, trim(bank));
            if (n && !session.lockPrivate(bankPath, n, "BANCOS")) return fail(PostStatus::LockRefused, "BANCOS");
        }
    }
    if (!session.lockTable(s, "SALDOS")) return fail(PostStatus::LockRefused, "SALDOS");
    return std::nullopt;
}

// A file another workstation holds is a refusal like a held record: told,
// and the transaction leaves everything as it was.
PostResult writeFailed(const std::exception& e) {
    const auto* te = dynamic_cast<const dbf::TableError*>(&e);
    if (te && te->kind() == dbf::TableError::Kind::Locked)
        return fail(PostStatus::LockRefused, std::filesystem::path(te->file()).filename().string());
    return fail(PostStatus::WriteFailed, writeFailure(e));
}

}  // namespace

std::string writeFailure(const std::exception& e) {
    const auto* te = dynamic_cast<const dbf::TableError*>(&e);
    if (te && te->kind() == dbf::TableError::Kind::DiskFull)
        return "Erro de gravação em "_cp + std::filesystem::path(te->file()).filename().string() +
               ": disco cheio. Nada foi lançado."_cp;
    if (te && te->kind() == dbf::TableError::Kind::Locked)
        return "Informações em uso por outro usuário ("_cp + std::filesystem::path(te->file()).filename().string() +
               ").\rNada foi lançado."_cp;
    std::string what = e.what();
    while (!what.empty() && (what.back() == '.' || what.back() == ' ')) what.pop_back();
    return what + ". Nada foi lançado."_cp;
}

PostResult post(const Posting& p) {
    PostResult result;
    // The movements, checked and summed per bank and day, per account.
    std::map<std::string, std::map<std::string, Money>> byBank;
    for (const auto& m : p.banks) {
        if (isBlank(m.bank)) return fail(PostStatus::BlankBank);
        if (!isValidDate(m.date)) return fail(PostStatus::BadDate, m.date);
        byBank[padr(m.bank, 2)][dateToKey(m.date)] += m.amount;
    }
    std::map<std::pair<std::string, std::string>, Money> byAccount;
    for (const auto& a : p.accounts) byAccount[{a.account, a.cc1}] += a.amount;
    std::erase_if(byAccount, [](const auto& kv) { return kv.second.isZero(); });
    for (auto& [bank, days] : byBank) std::erase_if(days, [](const auto& kv) { return kv.second.isZero(); });
    std::erase_if(byBank, [](const auto& kv) { return kv.second.empty(); });

    dbf::Table* s = nullptr;
    if (!byBank.empty() && !(s = saldosTable(result))) return result;
    dbf::Table* conta = nullptr;
    if (!byAccount.empty()) {
        conta = Session::area("CONTA");
        if (!conta) return fail(PostStatus::TableMissing, "CONTA");
    }
    dbf::Table* entry = nullptr;
    if (!p.entryAlias.empty()) {
        entry = Session::area(p.entryAlias);
        if (!entry) return fail(PostStatus::TableMissing, p.entryAlias);
    }
    std::vector<dbf::Table*> more;
    for (const auto& e : p.moreEntries) {
        dbf::Table* t = Session::area(e.alias);
        if (!t) return fail(PostStatus::TableMissing, e.alias);
        if (t == entry || std::find(more.begin(), more.end(), t) != more.end())
            throw std::logic_error("post(): two entries of one work area");
        more.push_back(t);
    }
    std::vector<dbf::Table*> appendTo;
    for (const auto& a : p.appends) {
        dbf::Table* t = Session::area(a.alias);
        if (!t) return fail(PostStatus::TableMissing, a.alias);
        appendTo.push_back(t);
    }

    Session session;
    // 1. The entry.
    if (entry) {
        if (p.entryRecno == 0 || p.entryRecno > entry->recCount()) return fail(PostStatus::NotFound);
        if (!session.lockEntry(*entry, p.entryRecno, p.entryAlias)) return fail(PostStatus::LockRefused, p.entryAlias);
        entry->goTo(p.entryRecno);
        if (entry->deleted()) return fail(PostStatus::NotFound);
    }
    for (std::size_t i = 0; i < more.size(); ++i) {
        const auto& e = p.moreEntries[i];
        if (e.recno == 0 || e.recno > more[i]->recCount()) return fail(PostStatus::NotFound);
        if (!session.lockEntry(*more[i], e.recno, e.alias)) return fail(PostStatus::LockRefused, e.alias);
        more[i]->goTo(e.recno);
        if (more[i]->deleted()) return fail(PostStatus::NotFound);
    }
    // 2. The accounts: found by DES + CC1, each locked through its own handle.
    struct AccountPlan {
        dbf::Table* h;
        std::uint32_t recno;
        Money value;
    };
    std::vector<AccountPlan> accounts;
    if (conta) {
        const std::uint32_t at = conta->recNo();
        const int order = conta->order();
        if (!conta->setOrder("DXOCTA")) return fail(PostStatus::TableMissing, "CONTA");
        std::vector<std::pair<std::uint32_t, Money>> found;
        for (const auto& [key, amount] : byAccount) {
            const std::string k = padr(key.first, conta->field(conta->fieldIndex("DES")).length) +
                                  padr(key.second, conta->field(conta->fieldIndex("CC1")).length);
            if (isBlank(key.first) || !conta->seek(k, false)) {
                ++result.accountsMissing;
                continue;
            }
            found.push_back({conta->recNo(), amount});
        }
        conta->setOrder(order);
        conta->goTo(at);
        for (const auto& [recno, amount] : found) {
            dbf::Table* h = session.lockPrivate(conta->path(), recno, "CONTA");
            if (!h) return fail(PostStatus::LockRefused, "CONTA");
            h->goTo(recno);
            const Money v = h->getMoney("SAL") + amount;
            if (!fits(*h, "SAL", v)) return fail(PostStatus::TooWide, shown(v));
            accounts.push_back({h, recno, v});
        }
    }
    // 3, 4. The banks' guards and SALDOS.
    std::vector<BankRows> plans;
    if (s) {
        std::set<std::string> banks;
        for (const auto& kv : byBank) banks.insert(kv.first);
        if (auto refused = lockBanks(session, *s, banks)) return *refused;
        for (const auto& [bank, days] : byBank) {
            BankRows b = readRows(*s, bank, days.begin()->first);
            for (const auto& [day, amount] : days) move(b, day, amount);
            for (const Row& r : b.rows)
                if (!fits(*s, "VAL", r.value)) return fail(PostStatus::TooWide, shown(r.value));
            plans.push_back(std::move(b));
        }
    }
    // 5. The append locks of the new entries' tables.
    for (std::size_t i = 0; i < appendTo.size(); ++i)
        if (!session.holdAppend(*appendTo[i], p.appends[i].alias)) return fail(PostStatus::LockRefused, p.appends[i].alias);
    pausePoint("posting locked");
    // Every lock is held and every value fits: write, in one engine
    // transaction (joined to the caller's when one is open, whose commit
    // then writes it all). A refusal or an error midway leaves the files as
    // they were; the locks go after the commit.
    const dbf::Table* any = s ? s
                            : !accounts.empty() ? accounts.front().h
                            : entry             ? entry
                            : !more.empty()     ? more.front()
                            : !appendTo.empty() ? appendTo.front()
                                                : nullptr;
    if (!any) return result;  // nothing moves
    try {
        dbf::Transaction tx(folderOf(*any));
        for (const BankRows& b : plans)
            if (auto refused = writeRows(*s, b)) return *refused;
        for (const AccountPlan& a : accounts) {
            a.h->goTo(a.recno);
            a.h->setMoney("SAL", a.value);
        }
        if (entry && p.writeEntry) {
            entry->goTo(p.entryRecno);
            p.writeEntry(*entry);
        }
        for (std::size_t i = 0; i < more.size(); ++i) {
            const auto& e = p.moreEntries[i];
            more[i]->goTo(e.recno);
            if (e.write) e.write(*more[i]);
        }
        for (std::size_t i = 0; i < appendTo.size(); ++i) {
            dbf::Table& t = *appendTo[i];
            if (!t.appendBlank()) return fail(PostStatus::AppendRefused, p.appends[i].alias);
            t.lockAlso(t.recNo());  // kept through a further append to the table
            result.appended.push_back(t.recNo());
            if (p.appends[i].write) p.appends[i].write(t);
        }
        session.commit(s);
        tx.commit();
    } catch (const std::exception& e) {
        return writeFailed(e);
    }
    pausePoint("posting written");
    return result;
}

std::string valueTooWide(const dbf::Table& t, const std::string& field, Money typed) {
    const auto& f = t.field(t.fieldIndex(field));
    if (fits(t, field, typed)) return {};
    // The largest value of the field, typed the same way.
    std::int64_t units = 1;
    for (int i = 0; i < f.length - (f.decimals > 0 ? f.decimals + 1 : 0); ++i) units *= 10;
    std::int64_t scale = 1;
    for (int i = 0; i < f.decimals; ++i) scale *= 10;
    auto typedForm = [](Money m) {
        std::string s = m.toString();
        for (char& c : s)
            if (c == '.') c = ',';
        return s;
    };
    const Money largest = Money::fromCents((units * scale - 1) * (100 / std::max<std::int64_t>(scale, 1)));
    return "O valor "_cp + typedForm(typed) + " não cabe no campo (até "_cp + typedForm(largest) + ")."_cp;
}

PostResult DXO010S(const std::string& bank, const std::string& date, Money amount) {
    Posting p;
    p.banks.push_back({bank, date, amount});
    PostResult r = post(p);
    if (rt().areas.byAlias("SALDOS")) rt().areas.select("SALDOS");
    return r;
}

// --- hand edits ------------------------------------------------------------------------

namespace {

// Runs `edit` on SALDOS under the guard of `bank` and the table's lock.
PostResult underBankLocks(const std::string& bank, const std::function<PostResult(dbf::Table&)>& edit,
                          bool known = true) {
    PostResult r;
    dbf::Table* s = saldosTable(r);
    if (!s) return r;
    Session session;
    if (auto refused = lockBanks(session, *s, {padr(bank, 2)}, known)) return *refused;
    try {
        dbf::Transaction tx(folderOf(*s));
        r = edit(*s);
        if (!r.ok()) return r;  // rolled back
        s->commit();
        tx.commit();
    } catch (const std::exception& e) {
        return writeFailed(e);
    }
    return r;
}

}  // namespace

PostResult addBalanceRow(const std::string& bank, const std::string& date, Money value) {
    if (isBlank(bank)) return fail(PostStatus::BlankBank);
    if (!isValidDate(date)) return fail(PostStatus::BadDate, date);
    return underBankLocks(bank, [&](dbf::Table& s) {
        if (!fits(s, "VAL", value)) return fail(PostStatus::TooWide, shown(value));
        if (!s.appendBlank()) return fail(PostStatus::AppendRefused);
        s.setText("BAN", padr(bank, 2));
        s.setText("DAT", date);
        s.setMoney("VAL", value);
        return PostResult{};
    });
}

namespace {

// Runs `edit` on the row `recno` of SALDOS (current, of its bank still and
// not deleted) under the locks of its bank.
PostResult onRow(std::uint32_t recno,
                 const std::function<PostResult(dbf::Table&, const std::string& bank)>& edit) {
    PostResult r;
    dbf::Table* s = saldosTable(r);
    if (!s) return r;
    if (recno == 0 || recno > s->recCount()) return fail(PostStatus::NotFound);
    s->goTo(recno);
    const std::string bank = s->getText("BAN");
    return underBankLocks(
        bank,
        [&](dbf::Table& t) {
            t.goTo(recno);
            if (t.deleted() || t.getText("BAN") != bank) return fail(PostStatus::NotFound);
            return edit(t, bank);
        },
        false);
}

}  // namespace

PostResult alterBalanceRow(std::uint32_t recno, const std::string& date, Money value) {
    if (!isValidDate(date)) return fail(PostStatus::BadDate, date);
    return onRow(recno, [&](dbf::Table& s, const std::string& bank) {
        const Money diff = value - s.getMoney("VAL");
        const std::string newKey = bank + dateToKey(date);
        if (!fits(s, "VAL", value)) return fail(PostStatus::TooWide, shown(value));
        // The following rows in key order after the row's new place.
        std::vector<std::pair<std::uint32_t, Money>> later;
        for (s.seek(newKey, true); !s.eof() && s.currentKey().compare(0, 2, bank) == 0; s.skip()) {
            if (s.recNo() == recno) continue;
            if (s.currentKey() == newKey && s.recNo() < recno) continue;
            const Money v = s.getMoney("VAL") + diff;
            if (!fits(s, "VAL", v)) return fail(PostStatus::TooWide, shown(v));
            later.push_back({s.recNo(), v});
        }
        s.goTo(recno);
        s.setText("DAT", date);
        s.setMoney("VAL", value);
        if (!diff.isZero())
            for (const auto& [n, v] : later) {
                s.goTo(n);
                s.setMoney("VAL", v);
            }
        return PostResult{};
    });
}

PostResult deleteBalanceRow(std::uint32_t recno) {
    return onRow(recno, [](dbf::Table& s, const std::string&) {
        s.deleteRecord();
        return PostResult{};
    });
}

int rowsOfDay(const std::string& bank, const std::string& date) {
    PostResult r;
    dbf::Table* s = saldosTable(r);
    if (!s || !isValidDate(date)) return 0;
    const std::string key = padr(bank, 2) + dateToKey(date);
    int n = 0;
    for (s->seek(key, false); !s->eof() && s->currentKey() == key; s->skip()) ++n;
    return n;
}

PostResult reviseBankRows(const BankRowRevision& plan) {
    if (isBlank(plan.bank)) return fail(PostStatus::BlankBank);
    for (const auto& r : plan.rows)
        if (!isValidDate(keyToDate(r.day))) return fail(PostStatus::BadDate, r.day);
    return underBankLocks(plan.bank, [&](dbf::Table& s) {
        // The rows as they stand now must be the rows the plan read.
        const BankRows now = readRows(s, plan.bank, plan.fromDay);
        if (now.carried != plan.carried) return fail(PostStatus::Changed);
        std::size_t k = 0;
        for (const auto& r : plan.rows) {
            if (r.recno == 0) continue;
            if (k == now.rows.size() || now.rows[k].recno != r.recno || now.rows[k].value != r.before)
                return fail(PostStatus::Changed);
            ++k;
        }
        if (k != now.rows.size()) return fail(PostStatus::Changed);
        for (const auto& r : plan.rows)
            if (!fits(s, "VAL", r.after)) return fail(PostStatus::TooWide, shown(r.after));
        // The changed rows, then the new ones, in the transaction of
        // underBankLocks: a refused append or an error forgets every write.
        const int val = s.fieldIndex("VAL");
        for (const auto& r : plan.rows) {
            if (r.recno == 0 || r.after == r.before) continue;
            s.goTo(r.recno);
            s.setMoney(val, r.after);
            pausePoint("revision row written");
        }
        for (const auto& r : plan.rows) {
            if (r.recno != 0) continue;
            if (!s.appendBlank()) return fail(PostStatus::AppendRefused);
            s.setText("BAN", padr(plan.bank, 2));
            s.setText("DAT", keyToDate(r.day));
            s.setMoney(val, r.after);
            pausePoint("revision row written");
        }
        return PostResult{};
    });
}

Money balanceBefore(dbf::Table& s, const std::string& bank, const std::string& day) {
    const std::string code = padr(bank, 2);
    // The row before the first key from the day on: the bank's latest
    // earlier row when it is the bank's.
    s.seek(code + day, true);
    if (s.eof()) s.goBottom();
    else s.skip(-1);
    if (!s.bof() && !s.eof() && s.currentKey().compare(0, 2, code) == 0) return s.getMoney("VAL");
    return Money();
}

// --- the entry's money ---------------------------------------------------------------------

EntryMoney entryMoney(const dbf::Table& entry, EntrySide side, bool withAccount) {
    EntryMoney m = entryMoneyOf(side, entry.getText("COD"), entry.getText("BAN"), entry.getText("DAT"),
                                entry.getText("CCC"), entry.getText("CC1"), entry.getMoney("VAL"));
    m.withAccount = m.withAccount && withAccount;
    return m;
}

void keepOpenPaid(dbf::Table& entry, EntrySide side) {
    const bool receivable = side == EntrySide::Receivable;
    entry.setMoney("VAA", openPaidAmount(side, entry.getMoney("VAL"), entry.getMoney("DIF"),
                                         receivable ? entry.getMoney("ISS") : Money(),
                                         receivable ? int(entry.getInt("TIS")) : 0));
}

void reopenEntry(dbf::Table& entry, EntrySide side) {
    entry.setText("SIT", "A");
    keepOpenPaid(entry, side);
}

Posting settlePosting(const EntryMoney& m) {
    Posting p;
    if (!m.moves) return p;
    p.banks.push_back({m.bank, m.date, m.amount});
    if (m.withAccount) p.accounts.push_back({m.account, m.cc1, m.amount});
    return p;
}

Posting unsettlePosting(const EntryMoney& m) { return reversed(settlePosting(m)); }

Posting alterPosting(const EntryMoney& before, const EntryMoney& after) {
    Posting p = unsettlePosting(before);
    Posting in = settlePosting(after);
    p.banks.insert(p.banks.end(), in.banks.begin(), in.banks.end());
    p.accounts.insert(p.accounts.end(), in.accounts.begin(), in.accounts.end());
    return p;
}

}  // namespace rv::ledger
