// Two workstations on the same money at once, made deterministic: one
// process is held at a pause point of its money operation while the other
// acts on the same entry or bank; one wins, the other is refused and told,
// and afterwards the balances equal the entries. Also the refusals that
// leave every file as it was (an unknown bank, a value too wide, a lock
// held elsewhere).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/core/posting.h"
#include "ledger/entry_form.h"
#include "ledger/settlement.h"
#include "ledger/transfers.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/child.h"

using rv::Money;
using rv::test::Fields;

namespace {

constexpr const char* kToday = rv::test::LedgerFolder::kToday;
const std::string kLockQuestion = "Informações em uso por outro usuário\r(DXO)\rTenta atualizar novamente?"_cp;
const std::string kChangedQuestion =
    "Este registro foi alterado por outra estação enquanto você o editava.\rNada foi gravado.\r\r"_cp +
    "Deseja carregar os dados gravados pela outra estação?\r"_cp +
    "(Não: continua editando; gravar de novo substitui a alteração dela)"_cp;

struct RaceFolder : rv::test::LedgerFolder {
    RaceFolder() {
        add("COMDXO", {{"LOC", "1"}, {"COD", "2026031010300"}, {"DES", "ALUGUEL"}, {"DAT", "10/03/2026"},
                       {"DTP", "10/03/2026"}, {"VAL", "100.00"}, {"SIT", "A"}, {"BAN", "01"}, {"CCC", "ALUGUEL"},
                       {"CC1", "001"}});
    }
    void openTables() {
        rv::rt().areas.closeAll();
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOLOC", "COMDXO", "COMREC", "DXOCTA", "DXOBAN", "DXOSAL"})));
    }
    std::string balances() const { return rv::test::checkBalances(data, rv::test::fromEntries(data)); }
    std::vector<Fields> payables() const { return records("COMDXO", {"VAL", "SIT", "BAN"}); }
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(data))
            if (e.is_regular_file()) all[e.path().filename().string()] = rv::test::readFile(e.path());
        return all;
    }
};

// The settle form of the payable `recno`: `paid` of its value, paid today.
rv::EntryForm settleForm(std::uint32_t recno, const char* paid) {
    rv::dbf::Table& t = rv::reg::use("DXO");
    t.goTo(recno);
    rv::EntryForm f = rv::loadEntryForm(rv::EntrySide::Payable, t, "B");
    f.MSIT = true;
    f.MDTP = kToday;
    f.MVAA = Money::parse(paid);
    return f;
}

// The other workstation: a child process that opens the tables itself (no
// window: a question it meets is answered "Não"), runs `act` and stops at
// the pause point `point` until released.
class HeldWorkstation {
public:
    HeldWorkstation(RaceFolder& f, const std::string& point, std::function<int()> act) {
        EXPECT_EQ(pipe(ready_), 0);
        EXPECT_EQ(pipe(release_), 0);
        rv::rt().areas.closeAll();  // the child opens its own handles
        pid_ = rv::test::forkChild([&f, point, act, this] {
            rv::rt().ui = nullptr;
            f.openTables();
            rv::ledger::pauseHook() = [this, point](const std::string& at) {
                if (at != point) return;
                char b = 'p';
                if (::write(ready_[1], &b, 1) != 1 || ::read(release_[0], &b, 1) != 1) _exit(9);
            };
            return act();
        }, "held workstation");
        char b = 0;
        reached_ = ::read(ready_[0], &b, 1) == 1;
        f.openTables();
    }
    bool reached() const { return reached_; }
    // Lets the child go on; its exit code.
    int finish() {
        char b = 'g';
        EXPECT_EQ(::write(release_[1], &b, 1), 1);
        const int rc = rv::test::waitChild(pid_);
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) ::close(fd);
        return rc;
    }

private:
    int ready_[2]{}, release_[2]{};
    pid_t pid_ = 0;
    bool reached_ = false;
};

}  // namespace

// A partial settlement with its difference entry holds the entry from the
// comparison to the commit: a second workstation settling the same entry
// meanwhile waits, is told, gives up, and afterwards finds it changed.
// Seen before: two difference entries for one entry and the bank debited
// twice.
TEST(Races, PartialSettlementHoldsTheEntryUntilItsDifferenceIsWritten) {
    RaceFolder f;
    f.openTables();
    rv::EntryForm mine = settleForm(1, "100.00");  // this workstation's dialog, opened first
    HeldWorkstation other(f, "posting written", [] {
        rv::EntryForm form = settleForm(1, "60.00");
        const rv::SaveOutcome o = rv::saveChangedEntry(form, true);
        return o.ok ? 0 : 1;
    });
    ASSERT_TRUE(other.reached());
    f.s.ui.expectQuestion(kLockQuestion, false);
    EXPECT_FALSE(rv::saveChangedEntry(mine, false).ok);
    EXPECT_EQ(other.finish(), 0);
    // Once released: the entry is no longer as this dialog loaded it.
    f.s.ui.expectQuestion(kChangedQuestion, false);
    EXPECT_FALSE(rv::saveChangedEntry(mine, false).ok);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.payables(), (std::vector<Fields>{{{"VAL", "60.00"}, {"SIT", "P"}, {"BAN", "01"}},
                                                 {{"VAL", "40.00"}, {"SIT", ""}, {"BAN", "01"}}}));
    EXPECT_EQ(f.balances(), "");
    EXPECT_TRUE(f.indexesSound("COMDXO"));
}

// The other order: the entry settled in full by this workstation while the
// other still edits its partial settlement; the other's save is refused
// and writes nothing (no difference entry, no second debit).
TEST(Races, EntrySettledWhileAnotherEditsIsRefusedThere) {
    RaceFolder f;
    f.openTables();
    HeldWorkstation other(f, "entry save", [] {
        rv::EntryForm form = settleForm(1, "60.00");
        const rv::SaveOutcome o = rv::saveChangedEntry(form, true);
        return o.ok ? 1 : 0;  // refused is what must happen
    });
    ASSERT_TRUE(other.reached());
    rv::EntryForm mine = settleForm(1, "100.00");
    const rv::SaveOutcome o = rv::saveChangedEntry(mine, false);
    EXPECT_TRUE(o.ok) << o.message;
    EXPECT_EQ(other.finish(), 0);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.payables(), (std::vector<Fields>{{{"VAL", "100.00"}, {"SIT", "P"}, {"BAN", "01"}}}));
    EXPECT_EQ(f.balances(), "");
}

// A transfer's pair is appended, settled and posted under one set of locks:
// held just before it releases them, the new payable is already paid and
// locked, so a continuous settlement of it is refused (and, afterwards,
// finds it settled); the money moved once.
TEST(Races, TransferPairIsNeverOpenToAnotherWorkstation) {
    RaceFolder f;
    f.openTables();
    HeldWorkstation other(f, "posting written", [] {
        rv::TransferForm t = rv::newTransfer(false, "1", "MATRIZ");
        t.MVAL = Money::parse("250.00");
        t.origin = {"BRADESCO", "01"};
        t.destination = {"ITAU", "02"};
        return rv::writeTransfer(t).ok ? 0 : 1;
    });
    ASSERT_TRUE(other.reached());
    rv::dbf::Table& t = rv::reg::use("DXO");
    t.refresh();
    ASSERT_EQ(t.recCount(), 2u);  // the pair's payable is there, locked
    t.goTo(2);
    rv::ContinuousSettle s = rv::loadContinuousSettle(rv::ledger::EntrySide::Payable, t);
    s.paymentDate = kToday;
    f.s.ui.expectQuestion(kLockQuestion, false);
    const rv::ContinuousOutcome refused = rv::settleContinuous(s);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Informações em uso por outro usuário (DXO).\rO lançamento não foi baixado."_cp);
    EXPECT_EQ(other.finish(), 0);
    const rv::ContinuousOutcome after = rv::settleContinuous(s);
    EXPECT_EQ(after.message, "Este Lançamento ja foi baixado."_cp);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.payables()[1], (Fields{{"VAL", "250.00"}, {"SIT", "P"}, {"BAN", "01"}}));
    EXPECT_EQ(f.records("COMREC", {"VAL", "SIT", "BAN"}),
              (std::vector<Fields>{{{"VAL", "250.00"}, {"SIT", "R"}, {"BAN", "02"}}}));
    EXPECT_EQ(f.balances(), "");
    EXPECT_TRUE(f.indexesSound("COMDXO"));
    EXPECT_TRUE(f.indexesSound("COMREC"));
}

// Bad input refused before anything is written: every file byte for byte,
// the message saying what and why.
TEST(Races, RefusalsLeaveEveryFileAsItWas) {
    struct Case {
        const char* what;
        std::function<std::string()> attempt;  // the message shown
        std::string message;
    };
    auto transfer = [](const char* origin, const char* destination, const char* value) {
        rv::TransferForm t = rv::newTransfer(false, "1", "MATRIZ");
        t.MVAL = Money::parse(value);
        t.origin = {"BANCO", origin};
        t.destination = {"BANCO", destination};
        const rv::TransferOutcome o = rv::writeTransfer(t);
        EXPECT_FALSE(o.ok);
        return o.message;
    };
    auto settleOn = [](const char* bank, const char* paid) {
        rv::EntryForm form = settleForm(1, paid);
        form.MBAN = bank;
        form.XBAN = "BANCO X";
        const rv::SaveOutcome o = rv::saveChangedEntry(form, false);
        EXPECT_FALSE(o.ok);
        return o.message;
    };
    for (const Case& c : {
             Case{"transfer to a bank not in the register", [&] { return transfer("01", "07", "10.00"); },
                  "Banco 07 não cadastrado. Nada foi lançado nos saldos.\rNada foi transferido."_cp},
             Case{"transfer from a bank not in the register", [&] { return transfer("09", "01", "10.00"); },
                  "Banco 09 não cadastrado. Nada foi lançado nos saldos.\rNada foi transferido."_cp},
             Case{"transfer value too wide for VAL", [&] { return transfer("01", "02", "12345678901.00"); },
                  "O valor 12345678901,00 não cabe no campo (até 9999999,99).\rNada foi transferido."_cp},
             Case{"settled on a bank not in the register", [&] { return settleOn("07", "100.00"); },
                  "Banco 07 não cadastrado. Nada foi lançado nos saldos."_cp},
             Case{"amount paid too wide for VAA", [&] { return settleOn("01", "10000000.00"); },
                  "O valor 10000000,00 não cabe no campo (até 9999999,99).\rNada foi gravado."_cp},
             Case{"a movement of a bank not in the register",
                  [] { return rv::ledger::DXO010S("05", kToday, Money::parse("-1.00")).message(); },
                  "Banco 05 não cadastrado. Nada foi lançado nos saldos."_cp},
         }) {
        SCOPED_TRACE(c.what);
        RaceFolder f;
        f.openTables();
        const auto before = f.files();
        EXPECT_EQ(c.attempt(), c.message);
        EXPECT_TRUE(f.files() == before);
    }
}

// A balance too wide for its field is told in full, never as asterisks.
TEST(Races, BalanceTooWideIsShownInFull) {
    RaceFolder f;
    f.openTables();
    const rv::ledger::PostResult r = rv::ledger::DXO010S("01", kToday, Money::parse("123456789012345.67"));
    EXPECT_EQ(int(r.status), int(rv::ledger::PostStatus::TooWide));
    EXPECT_EQ(r.message(), "O saldo 123456789012345.67 não cabe no campo.\rNada foi lançado nos saldos."_cp);
}
