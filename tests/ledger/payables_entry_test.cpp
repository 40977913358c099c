// The payables entry: its form model and saves checked on the tables and
// the balances (the money harness's checks), and the dialog driven from
// the payables screen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/payables.h"
#include "ledger/entry_form.h"
#include "registers/chart_util.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "tests/ledger/money_harness.h"
#include "framework/areas.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::Money;
using rv::test::ChartFolder;
using rv::test::Fields;

namespace {

constexpr const char* kToday = "15/03/2026";

Money m(const char* text) { return Money::parse(text); }

struct EntryFolder : ChartFolder {
    EntryFolder() {
        s.rt.workingDate = kToday;
        rv::registerPayablesRoutines();
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BRADESCO"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "ITAU"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CC1", "001"}, {"CCC", "ADMINISTRACAO"}, {"COC", "00001"}});
        add("DXOCTA", {{"DES", "LUZ"}, {"CC1", "001"}, {"CCC", "ADMINISTRACAO"}, {"COC", "00002"}});
        add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "51"}});
        add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "53"}});
    }
    void payable(const std::string& des, const std::string& dat, const std::string& val, const std::string& sit = "A",
                 const std::string& ban = "01") {
        add("COMDXO", {{"LOC", "1"}, {"DES", des}, {"DAT", dat}, {"DTP", dat}, {"VAL", val}, {"SIT", sit},
                       {"BAN", ban}, {"CCC", "ALUGUEL"}, {"CC1", "001"}});
    }
    // Opens the screen's tables, as the screen does, for the form model.
    void openTables() {
        rv::rt().areas.closeAll();
        ASSERT_TRUE(rv::QVABRIR(rv::reg::tableSet({"DXOLOC", "COMDXO", "DXOCTA", "DXOBAN", "DXOSAL", "DXOPAR"})));
    }
    std::string balances() { return rv::test::checkBalances(data, rv::test::fromEntries(data)); }
    std::vector<Fields> entries() {
        auto r = read("COMDXO", {"DES", "DAT", "VAL", "SIT", "BAN"});
        for (auto& row : r) row["VAL"] = rv::alltrim(row["VAL"]);
        return r;
    }
};

rv::EntryForm settleForm(std::uint32_t recno, const char* paid, const char* dif = "0") {
    rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
    t.goTo(recno);
    rv::EntryForm f = rv::loadEntryForm(rv::EntrySide::Payable, t, "B");
    f.MSIT = true;
    f.MDTP = kToday;
    f.MVAA = m(paid);
    f.MDIF = m(dif);
    return f;
}

}  // namespace

TEST(PayablesForm, PartialPaymentWithDifferenceEntryPostsWhatWasPaid) {
    struct Case {
        const char* what;
        const char* paid;
        const char* dif;
        bool offered;
        bool accept;
        std::vector<std::string> values;  // VAL of the entries afterwards
    };
    for (const Case& c : {Case{"80 of 100, accepted", "80.00", "0", true, true, {"80.00", "20.00"}},
                          Case{"80 of 100, refused", "80.00", "0", true, false, {"100.00"}},
                          Case{"discount of 10", "90.00", "-10.00", false, false, {"100.00"}},
                          Case{"interest of 5 on 80 paid", "80.00", "5.00", true, true, {"75.00", "25.00"}}}) {
        SCOPED_TRACE(c.what);
        EntryFolder f;
        f.payable("ALUGUEL", "10/03/2026", "100.00");
        f.openTables();
        rv::EntryForm form = settleForm(1, c.paid, c.dif);
        EXPECT_EQ(rv::entryShortfall(form).cents() > 0, c.offered);
        const rv::SaveOutcome o = rv::saveChangedEntry(form, c.accept);
        ASSERT_TRUE(o.ok) << o.message;
        rv::rt().areas.closeAll();
        auto rows = f.entries();
        ASSERT_EQ(rows.size(), c.values.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("VAL"), c.values[i]);
        EXPECT_EQ(rows[0].at("SIT"), "P");
        if (rows.size() > 1) EXPECT_EQ(rows[1].at("SIT"), "");  // the difference entry is open
        EXPECT_EQ(f.balances(), "");
        EXPECT_TRUE(f.indexesSound("COMDXO"));
    }
}

TEST(PayablesForm, AlterUntickAndSettleKeepTheBalances) {
    EntryFolder f;
    f.payable("ALUGUEL", "10/03/2026", "100.00");
    f.openTables();
    rv::EntryForm s = settleForm(1, "100.00");
    ASSERT_TRUE(rv::saveChangedEntry(s, false).ok);
    EXPECT_EQ(f.balances(), "");
    // Altered by the manager: 100 -> 80 on another bank.
    rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
    t.goTo(1);
    rv::EntryForm a = rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
    EXPECT_TRUE(a.MSIT);
    a.MVAL = m("80.00");
    a.MVAA = m("80.00");
    a.MBAN = "02";
    a.XBAN = "ITAU";
    EXPECT_EQ(rv::entryShortfall(a), m("20.00"));
    ASSERT_TRUE(rv::saveChangedEntry(a, false).ok);
    EXPECT_EQ(f.balances(), "");
    // Unticked: the money goes back.
    t.goTo(1);
    rv::EntryForm u = rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
    u.MSIT = false;
    ASSERT_TRUE(rv::saveChangedEntry(u, false).ok);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.balances(), "");
    auto rows = f.entries();
    EXPECT_EQ(rows[0], (Fields{{"DES", "ALUGUEL"}, {"DAT", "10/03/2026"}, {"VAL", "80.00"}, {"SIT", "A"}, {"BAN", "02"}}));
    // Every SAL is back at zero.
    for (const auto& acc : f.read("DXOCTA", {"SAL"})) EXPECT_TRUE(Money::parse(acc.at("SAL")).isZero());
}

TEST(PayablesForm, SeriesOfInstalmentsClampTheDayAndPayOnlyTheFirst) {
    EntryFolder f;
    f.openTables();
    rv::EntryForm n = rv::newEntryForm(rv::EntrySide::Payable, rv::padr("MATRIZ", 20) + "1");
    n.MDAT = "31/01/2026";
    n.MDES = rv::padr("ALUGUEL", 40);
    n.MVAL = m("50.00");
    n.MVAA = m("50.00");
    n.MCCC = rv::padr("ALUGUEL", 50);
    n.MBAN = "01";
    n.XBAN = "BRADESCO";
    n.MSIT = true;
    n.MQTD = 12;
    const rv::SaveOutcome o = rv::saveNewEntries(n);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.written, 12);
    rv::rt().areas.closeAll();
    auto rows = f.entries();
    ASSERT_EQ(rows.size(), 12u);
    const std::vector<std::string> dates{"31/01/2026", "28/02/2026", "31/03/2026", "30/04/2026"};
    for (size_t i = 0; i < dates.size(); ++i) EXPECT_EQ(rows[i].at("DAT"), dates[i]);
    EXPECT_EQ(rows[11].at("DAT"), "31/12/2026");
    EXPECT_EQ(rows[0].at("DES"), "ALUGUEL 1/12");
    EXPECT_EQ(rows[11].at("DES"), "ALUGUEL 12/12");
    EXPECT_EQ(rows[0].at("SIT"), "P");
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("SIT"), "A");
    EXPECT_EQ(f.balances(), "");
    EXPECT_TRUE(f.indexesSound("COMDXO"));
}

TEST(PayablesForm, ChecksOfOk) {
    struct Case {
        const char* what;
        std::function<void(rv::EntryForm&)> change;
        std::string message;
        bool retro;
    };
    const std::string incomplete = "Completar os dados do Lançamento"_cp;
    for (const Case& c : {Case{"complete", [](rv::EntryForm&) {}, "", false},
                          Case{"blank description", [](rv::EntryForm& f) { f.MDES = "     X"; }, incomplete, false},
                          Case{"no value", [](rv::EntryForm& f) { f.MVAL = Money(); }, incomplete, false},
                          Case{"paid without bank",
                               [](rv::EntryForm& f) {
                                   f.MSIT = true;
                                   f.MBAN = "  ";
                                   f.XBAN = rv::space(20);
                               },
                               "Para Pagto selecionar o BANCO!", false},
                          Case{"41 days back", [](rv::EntryForm& f) { f.MDAT = "02/02/2026"; }, "", true},
                          Case{"40 days back", [](rv::EntryForm& f) { f.MDAT = "03/02/2026"; }, "", false},
                          Case{"not a calendar date", [](rv::EntryForm& f) { f.MDAT = "30/02/2026"; },
                               "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp, false}}) {
        SCOPED_TRACE(c.what);
        rv::EntryForm f;
        f.mode = "I";
        f.MDAT = kToday;
        f.MDTP = kToday;
        f.MDES = rv::padr("ALUGUEL", 40);
        f.MVAL = m("10.00");
        f.XBAN = rv::padr("BRADESCO", 20);
        f.MBAN = "01";
        c.change(f);
        bool retro = false;
        EXPECT_EQ(rv::checkEntry(f, rv::dateToKey(kToday), retro), c.message);
        EXPECT_EQ(retro, c.retro);
    }
}

TEST(PayablesForm, PaymentFormCodes) {
    struct Case {
        std::string text, code, back;
    };
    for (const Case& c : {Case{"Cheque", "C", "Cheque"}, Case{"Dinheiro", "D", "Dinheiro"},
                          Case{"Deposito", "P", "Deposito"}, Case{"Boleto", "B", "Boleto"},
                          Case{"Cartao", "T", "Cartao"}, Case{" ", "T", "Cartao"}}) {
        EXPECT_EQ(rv::paymentFormCode(c.text), c.code) << c.text;
        EXPECT_EQ(rv::paymentFormText(c.code), c.back) << c.code;
    }
}

// --- through the screen ------------------------------------------------------------------

TEST(PayablesEntry, SettleFromTheScreen) {
    EntryFolder f;
    f.payable("ALUGUEL", kToday, "100.00");
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.escape();  // after a settlement the screen is built again
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
        EXPECT_TRUE(d.dialog().windowTitle().startsWith("Baixa de Lan"));
        EXPECT_TRUE(qobject_cast<QCheckBox*>(d.dialog().findChild<QCheckBox*>("MSIT"))->isChecked());
        EXPECT_EQ(rv::trim(d.text("XBAN")), "BRADESCO");
        d.press("&Ok");
    });
    // Settled: "A" rebuilds the screen; the entry is now paid.
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.press("&Encerrar");
    });
    f.s.ui.expectInfo("Este Lançamento ja foi baixado."_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    auto rows = f.entries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SIT"), "P");
    EXPECT_EQ(f.balances(), "");
}

TEST(PayablesEntry, RightsAreLookedUpForTheManagerToo) {
    EntryFolder f;
    f.payable("ALUGUEL", kToday, "100.00");
    // No row "52" is needed by the manager to alter, but "53" to settle:
    // the manager's rights "53" are removed here.
    rv::rt().areas.closeAll();
    {
        auto t = rv::dbf::Table::open(f.data + "SEGOPC.DBF", rv::dbf::OpenMode::Exclusive);
        for (t->goTop(); !t->eof(); t->skip())
            if (t->getText("USU") == "MANAGER " && t->getText("COD") == "53") t->deleteRecord();
        t->pack();
        t->close();
        ASSERT_TRUE(rv::areas::buildIndex(f.data + "SEGOPC.DBF", f.data + "SEGOPC.NTX", "USU+COD"));
    }
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.press("&Encerrar");
    });
    f.s.ui.expectInfo("Acesso não permitido para MANAGER"_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    EXPECT_EQ(f.entries()[0].at("SIT"), "A");
}

// --- the money harness with the payables actions ---------------------------------------------

TEST(MoneyHarness, PayablesSettlementsThroughTheForm) {
    for (unsigned seed : {5u, 6u}) {
        rv::test::MoneyFolder f;
        f.seed(40);
        rv::test::MoneyHarness h(f);
        auto settle = [](rv::test::MoneyHarness& hh, std::mt19937& rng, bool partial) {
            auto open = hh.entries("DXO", "A");
            if (open.empty()) return;
            rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
            t.goTo(open[rng() % open.size()]);
            rv::EntryForm form = rv::loadEntryForm(rv::EntrySide::Payable, t, "B");
            form.MSIT = true;
            form.MDTP = t.getText("DAT");
            if (partial) form.MVAA = rv::Money::fromCents(form.MVAL.cents() / 2);
            if (rv::saveChangedEntry(form, partial).ok) ++hh.posted;
        };
        h.addAction("payables settle", 3, [settle](auto& hh, auto& rng) { settle(hh, rng, false); });
        h.addAction("payables partial", 2, [settle](auto& hh, auto& rng) { settle(hh, rng, true); });
        h.addAction("payables untick", 2, [](rv::test::MoneyHarness& hh, std::mt19937& rng) {
            auto paid = hh.entries("DXO", "P");
            if (paid.empty()) return;
            rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
            t.goTo(paid[rng() % paid.size()]);
            rv::EntryForm form = rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
            form.MSIT = false;
            if (rv::saveChangedEntry(form, false).ok) ++hh.posted;
        });
        h.addAction("payables alter paid", 2, [](rv::test::MoneyHarness& hh, std::mt19937& rng) {
            auto paid = hh.entries("DXO", "P");
            if (paid.empty()) return;
            rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
            t.goTo(paid[rng() % paid.size()]);
            rv::EntryForm form = rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
            form.MVAL = rv::Money::fromCents(1000 + long(rng() % 90000));
            form.MVAA = form.MVAL;
            form.MBAN = rng() % 2 ? "01" : "02";
            form.MDAT = rv::addDays(form.MDAT, long(rng() % 5));
            if (rv::saveChangedEntry(form, false).ok) ++hh.posted;
        });
        EXPECT_GT(h.run(seed, 80), 20);
        EXPECT_TRUE(f.indexesSound());
    }
}

// --- the leftovers: receipt, two workstations, the company data, the peers ---------------------

TEST(PayablesEntry, ReceiptPrintedForTheSettledEntry) {
    EntryFolder f;
    f.add("DXOFOR", {{"COD", "7"}, {"GUE", "PAPELARIA"}});
    f.add("COMDXO", {{"LOC", "1"}, {"DES", "ALUGUEL"}, {"DAT", kToday}, {"DTP", kToday}, {"VAL", "100.00"},
                     {"SIT", "A"}, {"BAN", "01"}, {"CCC", "ALUGUEL"}, {"CC1", "001"}, {"FOR", "7"}});
    std::string printedFor;
    rv::rt().routines.add("DXO010R", [&](const std::vector<std::string>&) {
        printedFor = rv::trim(rv::rt().areas.byAlias("DXO")->getText("DES"));
    });
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
        EXPECT_TRUE(d.button("Emitir &Recibo")->isEnabled());
        d.press("Emitir &Recibo");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) { d.press("&Encerrar"); });
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    EXPECT_EQ(printedFor, "ALUGUEL");
    EXPECT_EQ(f.entries()[0].at("SIT"), "P");
}

TEST(PayablesEntry, SecondWorkstationHoldingTheEntryChangesNothing) {
    EntryFolder f;
    f.payable("ALUGUEL", kToday, "100.00");
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    // Another workstation holds the entry while this one settles it.
    auto other = rv::dbf::Table::open(f.data + "COMDXO.DBF", rv::dbf::OpenMode::Shared);
    ASSERT_TRUE(other->lockRecord(1));
    const auto before = f.read("DXOSAL", {"BAN", "DAT", "VAL"});
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.press("&Encerrar");
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) { d.press("&Ok"); });
    f.s.ui.expectQuestion("Informações em uso por outro usuário\r(DXO)\rTenta atualizar novamente?"_cp, false);
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    other->close();
    rv::lockTiming() = rv::LockTiming{};
    EXPECT_EQ(f.entries()[0].at("SIT"), "A");
    EXPECT_EQ(f.read("DXOSAL", {"BAN", "DAT", "VAL"}), before);
    EXPECT_EQ(f.balances(), "");
}

TEST(PayablesEntry, CompanyDataWrittenUpperCase) {
    EntryFolder f;
    f.s.ui.expectDialog("VAQ050", [](DialogDriver& d) {
        d.type("CA1", "padaria estrela");
        d.type("CA3", "contato@estrela.com.br");
        d.press("&Ok/Sair");
    });
    EXPECT_TRUE(rv::rt().routines.run("VAQ050", {}));
    auto rows = f.read("DXOPAR", {"CA1", "CA3"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("CA1"), "PADARIA ESTRELA");
    EXPECT_EQ(rows[0].at("CA3"), "CONTATO@ESTRELA.COM.BR");
}

TEST(PayablesEntry, BackIntoTheLocation) {
    EntryFolder f;
    f.add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
    f.payable("ALUGUEL", kToday, "100.00");
    f.add("COMDXO", {{"LOC", "2"}, {"DES", "LUZ"}, {"DAT", kToday}, {"VAL", "5.00"}});
    f.add("COMDXO", {{"LOC", "3"}, {"DES", "AGUA"}, {"DAT", kToday}, {"VAL", "5.00"}});
    f.openTables();
    rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
    t.setOrder(3);
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
    };
    for (const Case& c : {Case{1, 2}, Case{3, 2}, Case{2, 2}}) {
        t.goTo(c.from);
        EXPECT_TRUE(rv::rt().routines.run("DXO0101AAA", {"2"}));
        EXPECT_EQ(t.recNo(), c.to) << "from " << c.from;
    }
}

TEST(PayablesEntry, TablesReadBackByPythonDbfread) {
    EntryFolder f;
    f.payable("ALUGUEL", "10/03/2026", "100.00");
    f.openTables();
    rv::EntryForm s = settleForm(1, "80.00");
    ASSERT_TRUE(rv::saveChangedEntry(s, true).ok);
    rv::rt().areas.closeAll();
    std::string out;
    const std::string script =
        "import sys, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict'):\n"
        "    print('|'.join(str(r[n]).strip() for n in ('DES', 'VAL', 'SIT', 'TEXTO')))\n";
    ASSERT_EQ(rv::test::runProgram({"/usr/bin/python3", "-c", script, f.data + "COMDXO.DBF"}, &out), 0);
    EXPECT_EQ(out,
              "ALUGUEL|80.0|P|None\n"
              "ALUGUEL|20.0||DIFERENCA DE PAGTO DA PARCELA DO DIA 10/03/2026\n");
}
