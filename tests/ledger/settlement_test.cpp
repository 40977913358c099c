// The continuous settlement: the walk of a day driven end to end through
// both screens with the entries and balances read back, the checks of
// "&Baixar", locks held by another workstation, and the purchase order
// marked paid.
#include <gtest/gtest.h>

#include <QDialog>

#include <filesystem>

#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/core/posting.h"
#include "ledger/settlement.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::Money;
using rv::test::Fields;

namespace {

constexpr const char* kToday = rv::test::LedgerFolder::kToday;

struct SettleFolder : rv::test::LedgerFolder {
    SettleFolder() {
        add("DXOFOR", {{"COD", "7"}, {"GUE", "CIA LUZ"}});
        add("DXOCLI", {{"COD", "9"}, {"GUE", "CLIENTE BOM"}});
    }
    void entry(const std::string& file, const std::string& des, const std::string& dat, const std::string& val,
               const std::string& sit = "A", Fields more = {}) {
        Fields e{{"LOC", "1"}, {"DES", des}, {"DAT", dat}, {"DTP", dat}, {"VAL", val}, {"SIT", sit},
                 {"BAN", "01"}, {"CCC", "ALUGUEL"}, {"CC1", "001"}, {"VAA", "0"}};
        for (auto& [k, v] : more) e[k] = v;
        add(file, e);
    }
    std::vector<Fields> rows() { return records("DXOSAL", {"BAN", "DAT", "VAL"}); }
    std::string balances() { return rv::test::checkBalances(data, rv::test::fromEntries(data)); }
    // The settled entries' fields that the settlement writes.
    std::vector<Fields> entries(const std::string& file) {
        return records(file, {"DES", "DAT", "DTP", "VAL", "VAA", "SIT", "DOC", "BAN"});
    }
    // Opens what settleContinuous needs.
    void openTables(const std::string& entries = "COMDXO") {
        rv::rt().areas.closeAll();
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOLOC", entries, "DXOCTA", "DXOBAN", "DXOSAL"})));
    }
};

Money sal(SettleFolder& f) { return Money::parse(f.read("DXOCTA", {"SAL"})[0].at("SAL")); }

}  // namespace

// The walk of yesterday (the start date): the paid entry skipped, the first
// open one settled on another day (its key rewritten, it leaves the day),
// the walk going on with the day's next open one, the day's end back at the
// date dialog showing the day; the same day again shows what was passed
// over; a date with no open entry from it on gives the message.
TEST(ContinuousSettlement, WalkOfADayThroughTheScreen) {
    SettleFolder f;
    f.entry("COMDXO", "AGUA", "14/03/2026", "100.00", "A", {{"FOR", "7"}});
    f.entry("COMDXO", "BANCO", "14/03/2026", "30.00", "P", {{"CCC", ""}});
    f.add("DXOSAL", {{"BAN", "01"}, {"DAT", "14/03/2026"}, {"VAL", "-30.00"}});  // its money
    f.entry("COMDXO", "TELEFONE", "14/03/2026", "50.00");
    f.entry("COMDXO", "OUTRO DIA", "16/03/2026", "20.00");
    f.entry("COMDXO", "ANTES", "10/03/2026", "20.00");
    auto& ui = f.s.ui;
    ui.expectDialog("DXO030", [](DialogDriver& d) {
        EXPECT_EQ(d.text("MDAT"), "14/03/2026");
        d.press("&Ok");
    });
    ui.expectDialog("DXO030A", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Baixa de Lançamentos (Ctas a Pagar)");
        EXPECT_EQ(rv::trim(d.text("DES")), "AGUA");
        EXPECT_EQ(rv::trim(d.text("XBAN")), "BRADESCO");
        EXPECT_EQ(rv::trim(d.text("GUE")), "CIA LUZ");
        EXPECT_EQ(d.text("DTP"), "14/03/2026");
        d.type("DTP", "20032026");
        d.type("VAL", "90,00");
        d.type("DOC", "CHQ1");
        d.press("&Baixar");
    });
    ui.expectDialog("DXO030A", [](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("DES")), "TELEFONE");
        d.press("&Próximo"_cp);
    });
    ui.expectDialog("DXO030", [](DialogDriver& d) {
        EXPECT_EQ(d.text("MDAT"), "14/03/2026");
        d.press("&Ok");
    });
    ui.expectDialog("DXO030A", [](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("DES")), "TELEFONE");
        d.press("&Encerrar");
    });
    ui.expectDialog("DXO030", [](DialogDriver& d) {
        d.type("MDAT", "17032026");
        d.press("&Ok");
    });
    ui.expectInfo("Não tem baixas p/esta data\rou superior."_cp);
    ui.expectDialog("DXO030", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_TRUE(rv::rt().routines.run("DXO030", {}));
    const auto rows = f.entries("COMDXO");
    EXPECT_EQ(rows[0], (Fields{{"DES", "AGUA"}, {"DAT", "20/03/2026"}, {"DTP", "14/03/2026"}, {"VAL", "90.00"},
                               {"VAA", "0.00"}, {"SIT", "P"}, {"DOC", "CHQ1"}, {"BAN", "01"}}));
    EXPECT_EQ(rows[2].at("SIT"), "A");
    EXPECT_EQ(f.rows(), (std::vector<Fields>{{{"BAN", "01"}, {"DAT", "14/03/2026"}, {"VAL", "-30.00"}},
                                             {{"BAN", "01"}, {"DAT", "20/03/2026"}, {"VAL", "-120.00"}}}));
    EXPECT_EQ(sal(f), Money::parse("-90.00"));
    EXPECT_EQ(f.balances(), "");
    EXPECT_TRUE(f.indexesSound("COMDXO"));
}

// Receivables: received, raised by the value received, VAA the amount shown.
TEST(ContinuousSettlement, ReceivablesThroughTheScreen) {
    SettleFolder f;
    f.entry("COMREC", "MENSALIDADE", "14/03/2026", "100.00", "A", {{"CLI", "9"}, {"BAN", "02"}});
    f.entry("COMREC", "RECEBIDA", "14/03/2026", "10.00", "R", {{"CCC", ""}});
    f.add("DXOSAL", {{"BAN", "01"}, {"DAT", "14/03/2026"}, {"VAL", "10.00"}});  // its money
    auto& ui = f.s.ui;
    ui.expectDialog("DXO060", [](DialogDriver& d) { d.press("&Ok"); });
    ui.expectDialog("DXO060A", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Baixa de Lançamentos (Ctas a Receber)");
        EXPECT_EQ(rv::trim(d.text("GUE")), "CLIENTE BOM");
        EXPECT_EQ(rv::trim(d.text("XBAN")), "ITAU");
        EXPECT_FALSE(d.hasButton("XB?"));
        d.type("VAL", "80,00");
        d.press("&Baixar");
    });
    ui.expectDialog("DXO060", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_TRUE(rv::rt().routines.run("DXO060", {}));
    EXPECT_EQ(f.entries("COMREC")[0], (Fields{{"DES", "MENSALIDADE"}, {"DAT", "14/03/2026"}, {"DTP", "14/03/2026"},
                                              {"VAL", "80.00"}, {"VAA", "100.00"}, {"SIT", "R"}, {"DOC", ""},
                                              {"BAN", "02"}}));
    EXPECT_EQ(f.rows(), (std::vector<Fields>{{{"BAN", "01"}, {"DAT", "14/03/2026"}, {"VAL", "10.00"}},
                                             {{"BAN", "02"}, {"DAT", "14/03/2026"}, {"VAL", "80.00"}}}));
    EXPECT_EQ(sal(f), Money::parse("80.00"));
    EXPECT_EQ(f.balances(), "");
}

TEST(ContinuousSettlement, ChecksOfBaixar) {
    struct Case {
        const char* what;
        rv::ledger::EntrySide side;
        std::string date, bank, bankName, message;
    };
    const std::string incomplete = "Completar os dados do Lançamento"_cp;
    const auto pay = rv::ledger::EntrySide::Payable, rec = rv::ledger::EntrySide::Receivable;
    for (const Case& c : {Case{"complete", pay, kToday, "01", "BRADESCO", ""},
                          Case{"blank date", pay, "  /  /    ", "01", "BRADESCO", incomplete},
                          Case{"not a date", pay, "31/02/2026", "01", "BRADESCO",
                               "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp},
                          Case{"no bank", pay, kToday, "  ", rv::space(20), "Para Pagto selecionar o BANCO!"},
                          Case{"a bank gone from the register", pay, kToday, "05", rv::space(20),
                               "Para Pagto selecionar o BANCO!"},
                          Case{"no bank, receivables", rec, kToday, "  ", rv::space(20),
                               "Para Recto selecionar o BANCO!"}}) {
        SCOPED_TRACE(c.what);
        rv::ContinuousSettle s;
        s.side = c.side;
        s.paymentDate = c.date;
        s.bank = c.bank;
        s.bankName = c.bankName;
        EXPECT_EQ(c.side == pay ? rv::DXO030CH(s) : rv::REC030CH(s), c.message);
    }
}

// The entry, its account or its bank held by another workstation: the user
// gives up and nothing changes (the entry stays open, no money moves); once
// released the same settlement goes through.
TEST(ContinuousSettlement, HeldLockChangesNothing) {
    struct Case {
        const char* what;
        const char* file;
        std::uint32_t recno;
        const char* alias;
    };
    for (const Case& c : {Case{"entry", "COMDXO", 1, "DXO"}, Case{"account", "DXOCTA", 1, "CONTA"},
                          Case{"bank guard", "DXOBAN", 1, "BANCOS"}}) {
        SCOPED_TRACE(c.what);
        SettleFolder f;
        f.entry("COMDXO", "AGUA", "14/03/2026", "100.00");
        f.openTables();
        auto holder = rv::dbf::Table::open(rv::schema::fileIn(f.data, c.file, ".DBF"), rv::dbf::OpenMode::Shared);
        holder->goTo(c.recno);
        ASSERT_TRUE(holder->lockRecord());
        rv::dbf::Table& t = rv::reg::use("DXO");
        t.goTo(1);
        rv::ContinuousSettle s = rv::loadContinuousSettle(rv::ledger::EntrySide::Payable, t);
        s.paymentDate = kToday;
        auto files = [&f] {
            std::map<std::string, std::string> all;
            for (const auto& e : std::filesystem::directory_iterator(f.data))
                if (e.is_regular_file()) all[e.path().filename().string()] = rv::test::readFile(e.path());
            return all;
        };
        const auto before = files();
        f.s.ui.expectQuestion("Informações em uso por outro usuário\r("_cp + c.alias + ")\rTenta atualizar novamente?",
                              false);
        const rv::ContinuousOutcome o = rv::settleContinuous(s);
        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.message.find(c.alias), std::string::npos) << o.message;
        EXPECT_TRUE(files() == before);
        EXPECT_FALSE(t.isRecordLocked(1));
        holder->close();
        const rv::ContinuousOutcome again = rv::settleContinuous(s);
        EXPECT_TRUE(again.ok) << again.message;
        rv::rt().areas.closeAll();
        EXPECT_EQ(f.balances(), "");
        EXPECT_EQ(f.entries("COMDXO")[0].at("SIT"), "P");
    }
}

// Settled meanwhile by another workstation: refused, no money moves twice.
TEST(ContinuousSettlement, SettledMeanwhileIsRefused) {
    SettleFolder f;
    f.entry("COMDXO", "AGUA", "14/03/2026", "100.00");
    f.openTables();
    rv::dbf::Table& t = rv::reg::use("DXO");
    t.goTo(1);
    rv::ContinuousSettle s = rv::loadContinuousSettle(rv::ledger::EntrySide::Payable, t);
    ASSERT_TRUE(rv::settleContinuous(s).ok);
    const rv::ContinuousOutcome o = rv::settleContinuous(s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Este Lançamento ja foi baixado."_cp);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.balances(), "");
    EXPECT_EQ(sal(f), Money::parse("-100.00"));
}

// A payable of a purchase order, paid from another bank chosen in the
// dialog: the order is marked paid in the shared product's table (another
// order left alone), the money and the entry on the chosen bank.
TEST(ContinuousSettlement, PurchaseOrderMarkedPaid) {
    SettleFolder f;
    rv::test::TempDir shared("uxe");
    rv::test::makePurchaseOrders(shared.path().string(), {1233, 1234});
    f.s.rt.DIR_UXE = shared.path().string() + "/";
    f.entry("COMDXO", "AGUA", "14/03/2026", "100.00", "A", {{"NOC", "00001234"}});
    f.s.ui.expectDialog("DXO030", [](DialogDriver& d) { d.press("&Ok"); });
    f.s.ui.expectDialog("DXO030A", [](DialogDriver& d) {
        d.press("XB?");  // paid from another bank than the entry's
        EXPECT_EQ(rv::trim(d.text("XBAN")), "ITAU");
        d.press("&Baixar");
    });
    rv::test::pick(f.s.ui, "ITAU", "&Selecionar");
    f.s.ui.expectDialog("DXO030", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_TRUE(rv::rt().routines.run("DXO030", {}));
    EXPECT_EQ(rv::test::paidOrders(shared.path().string()), (std::vector<std::int64_t>{0, 1}));
    // The entry says where its money went.
    EXPECT_EQ(f.entries("COMDXO")[0].at("BAN"), "02");
    EXPECT_EQ(f.rows(), (std::vector<Fields>{{{"BAN", "02"}, {"DAT", "14/03/2026"}, {"VAL", "-100.00"}}}));
    EXPECT_EQ(f.balances(), "");
}
