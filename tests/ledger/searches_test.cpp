// The searches of the payables and receivables screens: the seeks as a
// table, each payables button through the screen, the search by value with
// its deleted rows, and nothing written in the shared data folder.
#include <gtest/gtest.h>

#include <QDialog>

#include <filesystem>

#include "framework/browse.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/payables.h"
#include "ledger/receivables.h"
#include "ledger/searches.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::Money;
using rv::test::Fields;

namespace {

struct SearchFolder : rv::test::LedgerFolder {
    SearchFolder() {
        rv::registerPayablesRoutines();
        rv::registerReceivablesRoutines();
        rv::registerSearchRoutines();
        // The shared product's tables the receivables screen opens (DIR_UXE
        // blank: from the data folder).
        for (const char* file : {"KVRCLI", "KVRDPT", "KVRGRU", "CEP", "KVRPAR", "KVRGRU1", "KVRGRU2", "KVRMMHP",
                                 "KVRMID", "KVRPED", "KVRZUN", "KVRPFF", "DXOTIP", "DXOCCC", "DXOSCT"})
            if (!std::filesystem::exists(rv::schema::fileIn(data, file, ".DBF")))
                rv::schema::createTable(*rv::schema::findTable(file), data);
        add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
        for (const char* right : {"53", "56"}) add("SEGOPC", {{"USU", "MANAGER"}, {"COD", right}});
    }
    // An entry of `file`; `deleted` marks it deleted.
    void entry(const std::string& file, const std::string& loc, const std::string& des, const std::string& dat,
               const std::string& val, Fields more = {}, bool deleted = false) {
        Fields e{{"LOC", loc}, {"DES", des}, {"DAT", dat}, {"DTP", dat}, {"VAL", val}, {"SIT", "A"}, {"BAN", "01"}};
        for (auto& [k, v] : more) e[k] = v;
        add(file, e);
        if (deleted) {
            const auto n = std::uint32_t(read(file, {"DES"}).size());
            change(file, n, {}, true);
        }
    }
    // Every regular file of the data folder with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(data))
            if (e.is_regular_file()) all[e.path().filename().string()] = rv::test::readFile(e.path());
        return all;
    }
    void open(const std::string& file) {
        rv::rt().areas.closeAll();
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOLOC", file})));
    }
};

// The fixture's payables: location 1 (and one of location 2).
void payables(SearchFolder& f) {
    f.entry("COMDXO", "1", "ALUGUEL", "05/03/2026", "150.00", {{"NOC", "00000500"}, {"DTP", "20/03/2026"}});
    f.entry("COMDXO", "1", "LUZ", "10/03/2026", "100.00", {{"NOC", "00000300"}, {"DTP", "12/03/2026"}});
    f.entry("COMDXO", "1", "AGUA", "20/03/2026", "150.00", {}, true);
    f.entry("COMDXO", "1", "TELEFONE", "25/03/2026", "200.00", {{"NOC", "00000400"}});
    f.entry("COMDXO", "2", "BANANA", "01/03/2026", "150.00");
}

// The fixture's receivables: location 1 (and one of location 2).
void receivables(SearchFolder& f) {
    f.entry("COMREC", "1", "MENSALIDADE", "05/03/2026", "80.00", {{"DOC", "NF123"}, {"PED", "     777"}});
    f.entry("COMREC", "1", "ALUGUEL SALA", "07/03/2026", "90.00", {{"DOC", "NF200"}, {"DTP", "09/03/2026"}});
    f.entry("COMREC", "1", "CONSULTORIA", "12/03/2026", "95.00", {{"DOC", "NF150"}});
    f.entry("COMREC", "2", "BANANA", "01/03/2026", "150.00", {{"DOC", "NF900"}});
}

std::string currentDes(const std::string& alias = "DXO") {
    rv::dbf::Table& t = *rv::rt().areas.byAlias(alias);
    return t.eof() ? "<fim>" : rv::trim(t.getText("DES"));
}

}  // namespace

// The seeks of the buttons, on each side and form.
TEST(Searches, SeeksOfTheButtons) {
    struct Case {
        const char* routine;
        bool payables;
        const char* mloc;
        const char* value;
        const char* found;  // DES reached, "<fim>" at the end
    };
    SearchFolder f;
    payables(f);
    f.entry("COMREC", "1", "MENSALIDADE", "05/03/2026", "80.00", {{"DOC", "NF123"}, {"PED", "     777"}});
    f.entry("COMREC", "1", "ALUGUEL SALA", "07/03/2026", "90.00", {{"DOC", "NF200"}});
    for (const Case& c : {Case{"DXO040DA", true, "1", "06/03/2026", "LUZ"},
                          Case{"DXO040DA", true, " ", "01/03/2026", "BANANA"},
                          Case{"DXO040DA", true, "1", "26/03/2026", "BANANA"},  // the next location: the list stops at its own
                          Case{"DXO040DC", true, "1", "LU", "LUZ"},
                          Case{"DXO040DC", true, " ", "B", "BANANA"},
                          Case{"DXO040PG", true, "1", "13/03/2026", "ALUGUEL"},
                          Case{"DXO040PG", true, " ", "13/03/2026", "ALUGUEL"},
                          Case{"DXO010OC", true, "1", "00000350", "TELEFONE"},
                          Case{"DXO040DO", false, "1", "NF200", "ALUGUEL SALA"},
                          Case{"DXO040DO", false, "1", "NF999", "<fim>"},
                          Case{"DXO040EV", false, "1", "777", "MENSALIDADE"},
                          Case{"DXO040EV", false, "1", "778", "<fim>"}}) {
        SCOPED_TRACE(std::string(c.routine) + " " + c.value);
        f.open(c.payables ? "COMDXO" : "COMREC");
        rv::searchEntries({c.payables, c.mloc}, c.routine, c.value);
        rv::dbf::Table& t = *rv::rt().areas.byAlias(c.payables ? "DXO" : "REC");
        EXPECT_EQ(t.eof() ? "<fim>" : rv::trim(t.getText("DES")), c.found);
    }
}

// The copy ordered by value: the first row of the value, else the next
// larger, 0 the top, above every value the end; another location's and
// deleted entries as the table holds them.
TEST(Searches, SeekOfTheValueCopy) {
    SearchFolder f;
    payables(f);
    f.open("COMDXO");
    rv::test::TempDir tmp("work");
    auto copy = rv::buildValueCopy(*rv::rt().areas.byAlias("DXO"), "1", true, (tmp.path() / "FMANAGER.DBF").string());
    EXPECT_EQ(copy->recCount(), 4u);  // location 1 only, the deleted one too
    struct Case {
        const char* value;
        const char* des;
    };
    for (const Case& c : {Case{"150.00", "ALUGUEL"}, Case{"120.00", "ALUGUEL"}, Case{"0", "LUZ"},
                          Case{"200.00", "TELEFONE"}, Case{"999.00", "<fim>"}}) {
        SCOPED_TRACE(c.value);
        rv::seekValue(*copy, Money::parse(c.value));
        EXPECT_EQ(copy->eof() ? "<fim>" : rv::trim(copy->getText("DES")), c.des);
    }
    copy->goTop();
    std::vector<std::string> order;
    for (; !copy->eof(); copy->skip())
        order.push_back(rv::trim(copy->getText("DES")) + (copy->getLogical("DEL") ? "*" : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"LUZ", "ALUGUEL", "AGUA*", "TELEFONE"}));
    EXPECT_EQ(rv::valueWorkName('F', "ANA"), "FANAFFFF");
    EXPECT_EQ(rv::valueWorkName('A', "MANAGER2X"), "AMANAGER");
}

// Each button of both screens moves its list to the entry found.
TEST(Searches, ButtonsThroughTheScreens) {
    struct Case {
        const char* screen;  // DXO010 payables, DXO040 receivables
        const char* mode;
        const char* caption;
        const char* routine;
        const char* typed;
        const char* found;
    };
    for (const Case& c : {Case{"DXO010", " ", "&Buscar p/Vcto", "DXO040DA", "06032026", "LUZ"},
                          Case{"DXO010", " ", "&Buscar p/Vcto", "DXO040DA", "26032026", "TELEFONE"},  // the location's last
                          Case{"DXO010", " ", "&Buscar p/Descr.", "DXO040DC", "TEL", "TELEFONE"},
                          Case{"DXO010", " ", "&Buscar p/Pagto", "DXO040PG", "13032026", "ALUGUEL"},
                          Case{"DXO010", " ", "&Buscar p/OC", "DXO010OC", "00000350", "TELEFONE"},
                          Case{"DXO010", "*", "&Buscar p/Descr.", "DXO040DC", "BAN", "BANANA"},
                          Case{"DXO010", "*", "&Buscar p/Pagto", "DXO040PG", "13032026", "ALUGUEL"},
                          Case{"DXO040", " ", "&Buscar p/Vcto", "DXO040DA", "06032026", "ALUGUEL SALA"},
                          Case{"DXO040", " ", "&Buscar p/Descr.", "DXO040DC", "CON", "CONSULTORIA"},
                          Case{"DXO040", " ", "&Buscar p/Recto", "DXO040PG", "08032026", "ALUGUEL SALA"},
                          Case{"DXO040", " ", "&Buscar p/Doc", "DXO040DO", "NF150", "CONSULTORIA"},
                          // Past the table's end: the location's last row by document (the list
                          // keeps to the screen's location, BANANA is another's).
                          Case{"DXO040", " ", "&Buscar p/Doc", "DXO040DO", "NF999", "ALUGUEL SALA"},
                          Case{"DXO040", " ", "&Buscar p/Evento", "DXO040EV", "777", "MENSALIDADE"},
                          Case{"DXO040", "*", "&Buscar p/Descr.", "DXO040DC", "BAN", "BANANA"},
                          Case{"DXO040", "*", "&Buscar p/Vcto", "DXO040DA", "02032026", "MENSALIDADE"}}) {
        SCOPED_TRACE(std::string(c.screen) + c.mode + c.caption + " " + c.typed);
        SearchFolder f;
        payables(f);
        receivables(f);
        const bool pay = std::string(c.screen) == "DXO010";
        const std::string alias = pay ? "DXO" : "REC";
        const auto before = f.files();
        std::string shown;
        if (std::string(c.mode) == " ") rv::test::pick(f.s.ui, "MATRIZ", "&OK");
        f.s.ui.expectDialog(c.screen, [&](DialogDriver& d) {
            d.press(c.caption);
            auto* b = d.dialog().findChild<rv::QvBrowse*>(QString::fromStdString(alias));
            b->syncTable();
            shown = currentDes(alias);
            d.press("&Encerrar");
        });
        f.s.ui.expectDialog(c.routine, [&c](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Filtro");
            d.type("MFIL", c.typed);
            d.press("&Ok");
        });
        EXPECT_TRUE(rv::rt().routines.run(c.screen, {c.mode}));
        EXPECT_EQ(shown, c.found);
        // No index or table left in the shared folder.
        EXPECT_TRUE(f.files() == before);
    }
}

// Settling from the search by value, on either side: the entry dialog in
// mode "B" on the row's entry; the entry settled, the row showing it, and
// the money in the bank's balance and the account.
TEST(Searches, ByValueSettlesThroughTheEntryDialog) {
    struct Case {
        const char* routine;
        const char* file;
        const char* dialog;
        const char* title;  // as shown (UTF-8)
        const char* settled;
        const char* bank;     // the bank's balance of 05/03/2026
        const char* account;  // SAL of ALUGUEL/001
    };
    for (const Case& c : {Case{"DXO010VA", "COMDXO", "DXO0101A", "Baixa de Lançamento (Ctas a Pagar)", "P", "-150.00",
                               "-150.00"},
                          Case{"DXO040VA", "COMREC", "DXO0401A", "Baixa de Lançamento (Ctas a Receber)", "R", "150.00",
                               "150.00"}}) {
        SCOPED_TRACE(c.routine);
        SearchFolder f;
        f.change("DXOLOC", 2, {}, true);  // one location: no picker
        const Fields account{{"CCC", "ALUGUEL"}, {"CC1", "001"}};
        f.entry(c.file, "1", "LUZ", "10/03/2026", "100.00", account);
        f.entry(c.file, "1", "ALUGUEL", "05/03/2026", "150.00", account);
        f.s.ui.expectDialog(c.routine, [](DialogDriver& d) {
            d.type("MFIL", "150,00");
            d.press("&Ok");
        });
        f.s.ui.expectDialog(c.routine, [&c](DialogDriver& d) {
            auto* b = d.dialog().findChild<rv::QvBrowse*>("WOR1");
            b->syncTable();
            rv::dbf::Table& row = b->table();
            ASSERT_EQ(rv::trim(row.getText("DES")), "ALUGUEL");
            b->onChoose();  // the double click
            EXPECT_EQ(row.getText("SIT"), c.settled);
            EXPECT_EQ(rv::trim(row.getText("DES")), "ALUGUEL");
            d.press("&Encerrar");
        });
        f.s.ui.expectDialog(c.dialog, [&c](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), c.title);
            d.press("&Ok");
        });
        EXPECT_TRUE(rv::rt().routines.run(c.routine, {}));
        const auto entries = f.records(c.file, {"DES", "SIT"});
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].at("SIT"), "A");
        EXPECT_EQ(entries[1].at("SIT"), c.settled);
        EXPECT_EQ(f.records("DXOSAL", {"BAN", "DAT", "VAL"}),
                  (std::vector<Fields>{{{"BAN", "01"}, {"DAT", "05/03/2026"}, {"VAL", c.bank}}}));
        EXPECT_EQ(f.records("DXOCTA", {"DES", "SAL"}).at(0).at("SAL"), c.account);
        EXPECT_EQ(rv::test::checkBalances(f.data, rv::test::fromEntries(f.data)), "");
    }
}

// The search by value: the list starts at 150,00; a deleted row is refused
// for settling and brought back by the manager, not by another user; the
// shared folder unchanged but for the entry brought back; the show-deleted
// switch back as it was.
TEST(Searches, ByValueThroughTheScreen) {
    SearchFolder f;
    payables(f);
    // One location for the picker to take without a window.
    f.change("DXOLOC", 2, {}, true);
    const auto before = f.files();
    f.s.ui.expectDialog("DXO010VA", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Filtro");
        d.type("MFIL", "150,00");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DXO010VA", [&f](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Contas a Pagar até 29/03/2026");
        auto* b = d.dialog().findChild<rv::QvBrowse*>("WOR1");
        b->syncTable();
        rv::dbf::Table& row = b->table();
        EXPECT_EQ(rv::trim(row.getText("DES")), "ALUGUEL");
        b->moveBy(1);
        b->syncTable();
        ASSERT_EQ(rv::trim(row.getText("DES")), "AGUA");
        EXPECT_TRUE(row.getLogical("DEL"));
        b->onChoose();               // settle: refused
        f.s.rt.MUSU = "ANA     ";
        d.press("&Reativar");        // not the manager: refused
        f.s.rt.MUSU = "MANAGER ";
        d.press("&Reativar");
        EXPECT_FALSE(row.getLogical("DEL"));
        d.press("&Encerrar");
    });
    f.s.ui.expectInfo("Este Lançamento foi excluído.\rReative-o antes de baixar."_cp);
    f.s.ui.expectQuestion("Deseja mesmo REATIVAR este lancamento?", true);
    f.s.ui.expectInfo("Este Lançamento só pode ser\rREATIVADO pelo MANAGER."_cp);
    f.s.ui.expectQuestion("Deseja mesmo REATIVAR este lancamento?", true);
    EXPECT_TRUE(rv::rt().routines.run("DXO010VA", {}));
    EXPECT_TRUE(rv::dbf::deletedHidden());
    // AGUA is back; nothing else of the shared folder changed and no work
    // file is left in it.
    EXPECT_EQ(f.read("COMDXO", {"DES"}).size(), 5u);
    auto after = f.files();
    EXPECT_NE(after.at("COMDXO.DBF"), before.at("COMDXO.DBF"));
    after.erase("COMDXO.DBF");
    auto want = before;
    want.erase("COMDXO.DBF");
    EXPECT_TRUE(after == want);
    EXPECT_FALSE(std::filesystem::exists(rv::schema::fileIn(f.s.rt.DIR_TEMP, "FMANAGER", ".DBF")));
}

// A failure while the copy is made (no temporary folder): the error goes on
// to the caller and deleted records are hidden again.
TEST(Searches, ShowDeletedSwitchRestoredAfterAnError) {
    SearchFolder f;
    payables(f);
    f.change("DXOLOC", 2, {}, true);
    f.s.rt.DIR_TEMP = f.data + "nao-existe/";
    f.s.ui.expectDialog("DXO010VA", [](DialogDriver& d) { d.press("&Ok"); });
    EXPECT_ANY_THROW(rv::rt().routines.run("DXO010VA", {}));
    EXPECT_TRUE(rv::dbf::deletedHidden());
    int open = 0;
    rv::rt().areas.forEach([&open](int, const std::string&, rv::dbf::Table&) { ++open; });
    EXPECT_EQ(open, 0);
}
