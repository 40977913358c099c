// Bank and account transfers: the checks, the screens driven end to end with
// the entries and balances read back, a lock held by another workstation,
// and the money harness with the transfer actions.
#include <gtest/gtest.h>

#include <QDialog>

#include <unistd.h>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "ledger/settlement.h"
#include "ledger/transfers.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "tests/ledger/money_harness.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/child.h"

using rv::DialogDriver;
using rv::Money;
using rv::test::Fields;
using rv::test::pick;

namespace {

// The fixture's working day. The account transfer types no date, so its entries are compared with
// this one.
constexpr const char* kToday = rv::test::LedgerFolder::kToday;

// Adds to the base folder what a transfer needs: a second account and balance rows on both sides
// of 05/03/2026, so that rows before the transfer's day can be seen to stay and later ones to
// move. A row added or reordered here changes the expected lists and the count of four further
// down.
struct TransferFolder : rv::test::LedgerFolder {
    TransferFolder() {
        add("DXOCTA", {{"DES", "LUZ"}, {"CC1", "001"}, {"CCC", "ADMINISTRACAO"}});
        // Earlier balances of both banks, around the transfer's day.
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "01/03/2026"}, {"VAL", "100.00"}});
        // Lies after 05/03, so the transfer out of bank 01 takes it from 500.00 to 250.00.
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "10/03/2026"}, {"VAL", "500.00"}});
        add("DXOSAL", {{"BAN", "02"}, {"DAT", "04/03/2026"}, {"VAL", "50.00"}});
        // Lies after 05/03, so the transfer into bank 02 takes it from 70.00 to 320.00.
        add("DXOSAL", {{"BAN", "02"}, {"DAT", "06/03/2026"}, {"VAL", "70.00"}});
    }
    // Balance rows "bank date value", in record order.
    std::vector<std::string> rows() {
        // Record order is the order of appending, not of dates: a row that a transfer adds comes
        // after the four seeded ones even when its day falls between theirs.
        std::vector<std::string> out;
        for (const auto& r : records("DXOSAL", {"BAN", "DAT", "VAL"}))
            out.push_back(r.at("BAN") + " " + r.at("DAT") + " " + r.at("VAL"));
        return out;
    }
};

// Fills the bank dialog: date, value, both banks through their pickers.
void fillBankTransfer(TransferFolder& f, DialogDriver& d, const char* date, const char* value) {
    (void)f;
    // The date may come as bare digits: 05032026 reads back as 05/03/2026.
    d.type("MDAT", date);
    d.type("MVAL", value);
    // Both buttons open a picker that the test has to script beforehand, the origin's pick first
    // and the destination's second.
    d.press("ORIGEM?");
    d.press("DESTINO?");
}

}  // namespace

// Each case starts from a form that passes, changes one thing and expects the exact message, or an
// empty string when the form is still good.
TEST(Transfers, Checks) {
    struct Case {
        const char* what;
        bool accounts;
        std::function<void(rv::TransferForm&)> change;
        std::string message;
    };
    const std::string banks = "Informar os bancos (origem/destino)!", accounts = "Informar as contas (origem/destino)!";
    // Zero and negative values get the same message. An account counts as blank when its first two
    // characters are, so "  X" is refused although it holds a letter. Two accounts are the same
    // when both name and cost centre agree: LUZ 001 with LUZ 001 is refused, ALUGUEL 001 with
    // ALUGUEL 002 passes.
    for (const Case& c :
         {Case{"complete", false, [](rv::TransferForm&) {}, ""},
          Case{"no origin bank", false, [](rv::TransferForm& f) { f.origin = {rv::space(20), "  "}; }, banks},
          Case{"no destination bank", false, [](rv::TransferForm& f) { f.destination = {rv::space(20), "  "}; }, banks},
          Case{"zero", false, [](rv::TransferForm& f) { f.MVAL = Money(); }, "Valor deve ser informado!"},
          Case{"negative", false, [](rv::TransferForm& f) { f.MVAL = Money::parse("-5.00"); }, "Valor deve ser informado!"},
          Case{"same bank", false, [](rv::TransferForm& f) { f.destination = f.origin; },
               "Origem e destino devem ser bancos diferentes!"},
          Case{"not a date", false, [](rv::TransferForm& f) { f.MDAT = "30/02/2026"; },
               "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp},
          Case{"accounts complete", true, [](rv::TransferForm&) {}, ""},
          Case{"account blank in its first two characters", true,
               [](rv::TransferForm& f) { f.origin.name = "  X"; }, accounts},
          Case{"same account", true, [](rv::TransferForm& f) { f.destination = f.origin; },
               "Origem e destino devem ser contas diferentes!"},
          Case{"same name, other cost centre", true,
               [](rv::TransferForm& f) { f.destination = {f.origin.name, "002"}; }, ""}}) {
        SCOPED_TRACE(c.what);
        rv::test::ScriptedRuntime s;
        // Set before the form is built. The cases leave MDAT as newTransfer made it, except the
        // one that puts 30/02/2026 there.
        s.rt.workingDate = kToday;
        rv::TransferForm f = rv::newTransfer(c.accounts, "1", "MATRIZ");
        f.MVAL = Money::parse("10.00");
        if (c.accounts) {
            f.origin = {"ALUGUEL", "001"};
            f.destination = {"LUZ", "001"};
        } else {
            f.origin = {"BRADESCO", "01"};
            f.destination = {"ITAU", "02"};
        }
        // Applied last, on top of the complete form, so a case such as "same bank" can copy the
        // origin that was just filled in.
        c.change(f);
        EXPECT_EQ(rv::checkTransfer(f), c.message);
    }
}

// 250,00 from bank 01 to bank 02 on 05/03: a payable "P" on 01 and a
// receivable "R" on 02; every row of 01 from that day down by 250,00, of 02
// up by 250,00; no account; the dialog stays for the next transfer.
TEST(Transfers, BankTransferThroughTheScreen) {
    TransferFolder f;
    // The handler is only queued here. It runs inside routines.run below, and the picks and the
    // question queued after it answer the buttons it presses.
    f.s.ui.expectDialog("DXO004", [&f](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Transferência Bancária (MATRIZ)");
        EXPECT_EQ(rv::trim(d.text("MDES")), "TRANSFERÊNCIA BANCÁRIA"_cp);
        fillBankTransfer(f, d, "05032026", "250,00");
        EXPECT_EQ(rv::trim(d.text("XBAN")), "BRADESCO");
        EXPECT_EQ(rv::trim(d.text("XBA1")), "ITAU");
        d.type("MDOC", "TED123");
        d.press("&Ok");
        // Reset for the next one: value, banks and document.
        EXPECT_EQ(rv::alltrim(d.text("MVAL")), "0.00");
        EXPECT_EQ(rv::trim(d.text("XBAN")), "");
        EXPECT_EQ(rv::trim(d.text("MDOC")), "");
        // The day typed is kept for the next transfer, unlike the value, banks and document.
        EXPECT_EQ(d.text("MDAT"), "05/03/2026");
        d.press("&Desistir");
    });
    pick(f.s.ui, "BRADESCO", "&Selecionar");
    pick(f.s.ui, "ITAU", "&Selecionar");
    // The value was typed with a comma and is shown with a point. The carriage returns are part of
    // the text compared.
    f.s.ui.expectQuestion("Deseja mesmo transferir R$ 250.00\rdo BRADESCO\rp/ ITAU?", true);
    EXPECT_TRUE(rv::rt().routines.run("DXO004", {}));
    const std::vector<std::string> names{"COD", "DES", "DAT", "DTP", "DOC", "VAL", "VAA", "SIT", "BAN", "CCC", "LOC"};
    const std::vector<Fields> pay = f.records("COMDXO", names), rec = f.records("COMREC", names);
    ASSERT_EQ(pay.size(), 1u);
    ASSERT_EQ(rec.size(), 1u);
    // COD is a date and a time run together and does not follow the transfer's own day, 05/03.
    // Both entries carry the same code, and CCC stays empty because banks, not accounts, are
    // involved.
    Fields want{{"COD", "15/03/202610:30"}, {"DES", "TRANSFERÊNCIA BANCÁRIA"_cp}, {"DAT", "05/03/2026"},
                {"DTP", "05/03/2026"}, {"DOC", "TED123"}, {"VAL", "250.00"}, {"VAA", "250.00"}, {"SIT", "P"},
                {"BAN", "01"}, {"CCC", ""}, {"LOC", "1"}};
    EXPECT_EQ(pay[0], want);
    // The receivable may differ from the payable in these two fields and in nothing else that is
    // read.
    want["SIT"] = "R";
    want["BAN"] = "02";
    EXPECT_EQ(rec[0], want);
    EXPECT_TRUE(rv::ledger::isTransferCode(pay[0].at("COD")));
    // The later rows move by the value: 500.00 - 250.00 = 250.00 and 70.00 + 250.00 = 320.00.
    // Neither bank had a row on 05/03, so one is appended for each, built on the latest earlier
    // balance: 100.00 - 250.00 = -150.00 for bank 01 and 50.00 + 250.00 = 300.00 for bank 02.
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"01 01/03/2026 100.00", "01 10/03/2026 250.00", "02 04/03/2026 50.00",
                                                  "02 06/03/2026 320.00", "01 05/03/2026 -150.00",
                                                  "02 05/03/2026 300.00"}));
    for (const auto& a : f.read("DXOCTA", {"SAL"})) EXPECT_TRUE(Money::parse(a.at("SAL")).isZero());
    {
        auto t = rv::dbf::Table::open(f.data + "COMDXO.DBF", rv::dbf::OpenMode::ReadOnly);
        t->goTop();
        EXPECT_EQ(t->getMemo("TEXTO"), "Transferencia do banco BRADESCO p/ ITAU pelo usuario MANAGER");
    }
    EXPECT_TRUE(f.indexesSound("COMDXO"));
    EXPECT_TRUE(f.indexesSound("COMREC"));
}

// A refused check or question writes nothing and keeps the dialog as typed.
TEST(Transfers, RefusedChecksAndQuestionWriteNothing) {
    TransferFolder f;
    f.s.ui.expectDialog("DXO004", [&f](DialogDriver& d) {
        d.type("MVAL", "10,00");
        d.press("&Ok");  // no banks
        // Both pickers answer BRADESCO here. The next Ok still complains about the value, so the
        // value is checked before the two banks are compared.
        fillBankTransfer(f, d, "05032026", "0,00");
        d.press("&Ok");  // no value
        d.type("MVAL", "10,00");
        d.press("&Ok");  // the same bank twice
        // Picks the destination alone again; the origin stays BRADESCO from the earlier pick.
        d.press("DESTINO?");
        d.press("&Ok");  // answered "Não"
        EXPECT_EQ(rv::alltrim(d.text("MVAL")), "10.00");
        EXPECT_EQ(rv::trim(d.text("XBAN")), "BRADESCO");
        d.press("&Desistir");
    });
    // The answers stand in the order the handler's presses call for them: no banks, the two picks,
    // no value, same bank, the new destination, then the refused question.
    f.s.ui.expectInfo("Informar os bancos (origem/destino)!");
    pick(f.s.ui, "BRADESCO", "&Selecionar");
    pick(f.s.ui, "BRADESCO", "&Selecionar");
    f.s.ui.expectInfo("Valor deve ser informado!");
    f.s.ui.expectInfo("Origem e destino devem ser bancos diferentes!");
    pick(f.s.ui, "ITAU", "&Selecionar");
    f.s.ui.expectQuestion("Deseja mesmo transferir R$ 10.00\rdo BRADESCO\rp/ ITAU?", false);
    EXPECT_TRUE(rv::rt().routines.run("DXO004", {}));
    EXPECT_TRUE(f.read("COMDXO", {"DES"}).empty());
    EXPECT_TRUE(f.read("COMREC", {"DES"}).empty());
    EXPECT_EQ(f.rows().size(), 4u);
}

// Another workstation (a second process) holds the destination bank: the
// user gives up; no balance row, account or bank changes and no entry is
// left visible.
TEST(Transfers, DestinationBankHeldByAnotherProcessChangesNothing) {
    TransferFolder f;
    // Two pipes order the processes: through "ready" the child says that it has tried the lock,
    // and "release" keeps it holding the lock until the parent is done. In both, end 0 is read and
    // end 1 written.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string data = f.data;
    pid_t pid = rv::test::forkChild([&] {
        auto t = rv::dbf::Table::open(rv::schema::fileIn(data, "DXOBAN", ".DBF"), rv::dbf::OpenMode::Shared);
        t->goTo(2);  // ITAU
        // A failed lock is still reported as ready, so the parent does not wait forever; the code
        // 1 then shows up in waitChild.
        int rc = t->lockRecord() ? 0 : 1;
        char b = 'r';
        if (::write(ready[1], &b, 1) != 1) rc = 3;
        // Blocks with the table open, which keeps the record locked until the parent writes.
        if (::read(release[0], &b, 1) != 1) rc = 4;
        return rc;
    }, "bank holder");
    char b = 0;
    // Without this wait the transfer could reach the bank record before the child has locked it.
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    auto snapshot = [&] {
        std::map<std::string, std::string> s;
        // The balance index is compared too. The entry files are left out, as the test asks only
        // that no entry can be read from them.
        for (const char* file : {"DXOSAL.DBF", "DXOSAL.NTX", "DXOCTA.DBF", "DXOBAN.DBF"})
            s[file] = rv::test::readFile(f.data + file);
        return s;
    };
    const auto before = snapshot();
    f.s.ui.expectDialog("DXO004", [&f](DialogDriver& d) {
        fillBankTransfer(f, d, "05032026", "250,00");
        d.press("&Ok");
        EXPECT_EQ(rv::alltrim(d.text("MVAL")), "250.00");  // kept for another try
        d.press("&Desistir");
    });
    pick(f.s.ui, "BRADESCO", "&Selecionar");
    pick(f.s.ui, "ITAU", "&Selecionar");
    // The user confirms, then declines to try the lock again, and the message follows. Scripting
    // these in another order would not match the run.
    f.s.ui.expectQuestion("Deseja mesmo transferir R$ 250.00\rdo BRADESCO\rp/ ITAU?", true);
    f.s.ui.expectQuestion("Informações em uso por outro usuário\r(BANCOS)\rTenta atualizar novamente?"_cp, false);
    f.s.ui.expectInfo("Informações em uso por outro usuário (BANCOS).\rNada foi lançado nos saldos.\rNada foi transferido."_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO004", {}));
    // Released after the routine has ended, so the lock lasted through the whole attempt.
    ASSERT_EQ(::write(release[1], &b, 1), 1);
    EXPECT_EQ(rv::test::waitChild(pid), 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(f.read("COMDXO", {"DES"}).empty());
    EXPECT_TRUE(f.read("COMREC", {"DES"}).empty());
    EXPECT_TRUE(f.indexesSound("COMDXO"));
    EXPECT_TRUE(f.indexesSound("COMREC"));
}

// Between accounts: the origin account on the payable, the destination on
// the receivable, no bank and no balance moved.
TEST(Transfers, AccountTransferThroughTheScreen) {
    TransferFolder f;
    f.s.ui.expectDialog("DXO004X", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Transferência Contas (MATRIZ)");
        EXPECT_EQ(rv::trim(d.text("MDES")), "TRANSFERÊNCIA CONTAS/C.CUSTO"_cp);
        d.type("MVAL", "75,50");
        d.press("ORIGEM?");
        d.press("DESTINO?");
        EXPECT_EQ(rv::trim(d.text("XBAN")), "ALUGUEL");
        d.press("&Ok");
        d.press("&Desistir");
    });
    pick(f.s.ui, "ALUGUEL", "&Selecionar");
    pick(f.s.ui, "LUZ", "&Selecionar");
    f.s.ui.expectQuestion("Deseja mesmo transferir R$ 75.50\rda conta ALUGUEL\rp/ LUZ?", true);
    // Taken before the run, as an account transfer must leave the bank balances exactly as seeded.
    const auto rowsBefore = f.rows();
    EXPECT_TRUE(rv::rt().routines.run("DXO004X", {}));
    const std::vector<std::string> names{"DAT", "VAL", "SIT", "BAN", "CCC", "CC1"};
    // The account goes to CCC with its cost centre in CC1, and BAN stays empty. The day is the
    // working date, since none was typed.
    EXPECT_EQ(f.records("COMDXO", names), (std::vector<Fields>{{{"DAT", kToday}, {"VAL", "75.50"}, {"SIT", "P"},
                                                            {"BAN", ""}, {"CCC", "ALUGUEL"}, {"CC1", "001"}}}));
    EXPECT_EQ(f.records("COMREC", names), (std::vector<Fields>{{{"DAT", kToday}, {"VAL", "75.50"}, {"SIT", "R"},
                                                            {"BAN", ""}, {"CCC", "LUZ"}, {"CC1", "001"}}}));
    EXPECT_EQ(f.rows(), rowsBefore);
    for (const auto& a : f.read("DXOCTA", {"SAL"})) EXPECT_TRUE(Money::parse(a.at("SAL")).isZero());
}

// Random transfers among settlements: after every one the bank rows and
// account balances equal what the entries say.
TEST(MoneyHarness, TransfersAndContinuousSettlements) {
    // This setting is shared by the whole process, so it is put back to its defaults after the
    // loop for the tests that follow.
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    // Fixed seeds, each on a fresh folder, so that a failing run can be repeated.
    for (unsigned seed : {11u, 12u}) {
        rv::test::MoneyFolder f;
        f.seed(30);
        rv::test::MoneyHarness h(f);
        h.addTransferActions();
        h.addContinuousSettleActions();
        EXPECT_GT(h.run(seed, 60), 20);
        EXPECT_TRUE(f.indexesSound());
    }
    rv::lockTiming() = rv::LockTiming{};
}
