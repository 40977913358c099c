// The look-ups of the menu "Pesquisa" run by name as the menu runs them: the
// dollar rates, the registers' one-button lists and the balances of a bank,
// where each list starts and that it never leaves its rows.
#include "reports/inquiries.h"

#include <gtest/gtest.h>

#include "framework/browse.h"
#include "framework/runtime.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/support/installation.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"

namespace rv::reports {
namespace {

using test::Fields;

// The fixture of the look-ups: a scripted user interface, an installation of its own and a fixed
// date. Tests write their records first, then list the expected windows in the order they open,
// and run the routine last. Since records are appended, the order of the add() calls decides the
// record numbers that at() is compared with.
struct Folder {
    test::ScriptedRuntime s;
    test::Installation inst{"inquiry"};

    Folder() {
        s.rt.workingDate = "15/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 15}, 9, 30, 0});
        registerInquiryRoutines();
    }
    void add(const std::string& file, const Fields& fields) { test::addRecord(inst.data, file, fields); }
    void run(const std::string& routine) { EXPECT_TRUE(rt().routines.run(routine)); }
};

// Distinct valid dates for n from 1, using 28 days of a month so that February needs no special
// case: 28 gives 28/01/2026, 29 gives 01/02/2026 and 40 gives 12/02/2026.
std::string day(int n) { return strzero(1 + (n - 1) % 28, 2) + "/" + strzero(1 + (n - 1) / 28, 2) + "/2026"; }

QvBrowse* list(DialogDriver& d, const char* name) {
    auto* b = d.dialog().findChild<QvBrowse*>(name);
    EXPECT_TRUE(b) << name;
    return b;
}

// The record the list stands on.
std::uint32_t at(QvBrowse* b) {
    auto e = b ? b->currentEntry() : std::nullopt;
    return e ? e->recno : 0;
}

// A shown row with every cell trimmed.
std::string trimmedCells(const std::string& row) {
    // Column widths are taken out of the comparison: "MATRIZ    | 2 " becomes "MATRIZ | 2". Blanks
    // inside a cell stay, as in "001 1234".
    std::string out;
    for (std::size_t from = 0;;) {
        const std::size_t bar = row.find(" | ", from);
        // from is 0 only for the first cell, so it also decides whether a separator goes in front.
        // Without a further bar the rest of the row is the last cell.
        out += (from ? " | " : "") + trim(alltrim(row.substr(from, bar == std::string::npos ? bar : bar - from)));
        if (bar == std::string::npos) return out;
        from = bar + 3;
    }
}

// --- DXO490 ----------------------------------------------------------------------------

TEST(DollarInquiry, StartsFourteenRowsBeforeTheLastRate) {
    // The start is record max(1, n - 14), fourteen rows above the last: 40 rates start on 26, 16
    // on 2 and 15 on 1. An empty table has no current row, for which at() gives 0.
    struct Case {
        int rates;
        std::uint32_t first;  // the record the list starts on
    };
    for (const Case& c : {Case{0, 0}, Case{5, 1}, Case{15, 1}, Case{16, 2}, Case{40, 26}}) {
        SCOPED_TRACE(std::to_string(c.rates) + " rates");
        Folder f;
        for (int i = 1; i <= c.rates; ++i)
            f.add("DXOIND", {{"DAT", day(i)}, {"COM", std::to_string(i) + ".10"}, {"VEN", std::to_string(i) + ".25"}});
        f.s.ui.expectDialog("DXO490", [&c](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "US$ (Cotação)");
            QvBrowse* b = list(d, "INDICE");
            EXPECT_EQ(at(b), c.first);
            if (c.first) {
                const std::vector<std::string> rows = b->shownRows();
                // The amounts repeat the record number, so the row proves that the list shows the
                // right record: for 26 it is 2610 and 2625 cents, shown as 26.10 and 26.25 in nine
                // places.
                const std::string want = day(int(c.first)) + " | " + str(Money::fromCents(c.first * 100 + 10), 9, 2) +
                                         " | " + str(Money::fromCents(c.first * 100 + 25), 9, 2);
                EXPECT_NE(std::find(rows.begin(), rows.end(), want), rows.end()) << want;
            }
            d.press("&Encerrar");
        });
        f.run("DXO490");
    }
}

TEST(DollarInquiry, EnterOnTheListCloses) {
    Folder f;
    f.add("DXOIND", {{"DAT", "02/01/2026"}, {"COM", "5.10"}, {"VEN", "5.20"}});
    f.s.ui.expectDialog("DXO490", [](DialogDriver& d) { d.key("INDICE", Qt::Key_Return); });
    f.run("DXO490");
}

// --- DXO490L, DXO490C, DXO490B ---------------------------------------------------------

TEST(RegisterInquiries, OneButtonListsInTheirOrders) {
    struct Case {
        const char* routine;
        std::string title;
        std::vector<std::string> rows;
    };
    Folder f;
    // In all three tables the records are written in another order than the one expected on
    // screen, so a list in record order would fail.
    f.add("DXOLOC", {{"LOC", "2"}, {"DES", "MATRIZ"}});
    f.add("DXOLOC", {{"LOC", "1"}, {"DES", "FILIAL SUL"}});
    f.add("DXOCTA", {{"DES", "ALUGUEL"}, {"CCC", "OPERACIONAL"}});
    f.add("DXOCTA", {{"DES", "AGUA"}, {"CCC", "OPERACIONAL"}});
    f.add("DXOCTA", {{"DES", "TARIFAS"}, {"CCC", "FINANCEIRO"}});
    f.add("DXOBAN", {{"COD", "02"}, {"DES", "ALFA"}, {"BAN", "237"}, {"AGE", "0042"}, {"CCO", "555-1"}});
    f.add("DXOBAN", {{"COD", "01"}, {"DES", "ZETA"}, {"BAN", "001"}, {"AGE", "1234"}, {"CCO", "12345-6"}});
    // Accounts sort by CCC and then by DES. Banks sort by COD and not by name, since ZETA with 01
    // comes before ALFA with 02.
    for (const Case& c : {Case{"DXO490L", "Locais", {"FILIAL SUL | 1", "MATRIZ | 2"}},
                          Case{"DXO490C", "Plano de Contas",
                               {"FINANCEIRO | TARIFAS", "OPERACIONAL | AGUA", "OPERACIONAL | ALUGUEL"}},
                          Case{"DXO490B", "Bancos", {"ZETA | 001 1234 | 12345-6", "ALFA | 237 0042 | 555-1"}}}) {
        SCOPED_TRACE(c.routine);
        f.s.ui.expectDialog("QVEDIT", [&c](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), c.title);
            EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&OK"}));
            QvBrowse* b = list(d, "QVLIST");
            std::vector<std::string> rows = b->shownRows();
            for (std::string& r : rows) r = trimmedCells(r);
            // The whole lists are compared, so an extra, missing or misplaced row fails as well.
            EXPECT_EQ(rows, c.rows);
            d.press("&OK");
        });
        f.run(c.routine);
    }
}

// --- DXO430 ----------------------------------------------------------------------------

struct BalanceFolder : Folder {
    // Banks 01 "ALFA" and 03 "OMEGA" with five rows each around the bank
    // "MEIO" of the case.
    explicit BalanceFolder(int rows) {
        // ALFA takes balance records 1 to 5, so the rows of MEIO start at record 6 and those of
        // OMEGA follow directly. A list that crosses either border lands on a record number that
        // the tests can tell apart.
        add("DXOBAN", {{"COD", "01"}, {"DES", "ALFA"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "MEIO"}});
        add("DXOBAN", {{"COD", "03"}, {"DES", "OMEGA"}});
        for (const std::string b : {"01", "02", "03"}) {
            const int n = b == "02" ? rows : 5;
            for (int i = 1; i <= n; ++i)
                add("DXOSAL", {{"BAN", b}, {"DAT", day(i)}, {"VAL", std::to_string(i) + ".00"}});
        }
    }
    void pickBank(const std::string& name) {
        s.ui.expectDialog("QVEDIT", [name](DialogDriver& d) {
            d.type("MMDES2", name);
            d.key("QVLIST", Qt::Key_Return);
        });
    }
};

TEST(BalanceInquiry, ShowsTheBanksLastTenRowsAndKeepsToThem) {
    // The start is row max(1, n - 9), so that the last ten are in view: 25 rows start on 16, which
    // is record 5 + 16 = 21, while 11 start on 2 and 10 on 1.
    struct Case {
        int rows;
        int first;  // the bank's row the list starts on (1-based)
    };
    for (const Case& c : {Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{25, 16}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        BalanceFolder f(c.rows);
        f.pickBank("MEIO");
        f.s.ui.expectDialog("DXO430", [&c](DialogDriver& d) {
            QvBrowse* b = list(d, "SALDOS");
            ASSERT_TRUE(b);
            EXPECT_EQ(at(b), std::uint32_t(5 + c.first));
            for (const std::string& r : b->shownRows()) EXPECT_EQ(r.substr(0, 4), "MEIO") << r;
            // The list never leaves the bank's rows.
            for (int i = 0; i < 40; ++i) b->moveBy(1);
            EXPECT_EQ(at(b), std::uint32_t(5 + c.rows));
            for (int i = 0; i < 40; ++i) b->moveBy(-1);
            EXPECT_EQ(at(b), 6u);
            d.press("&Sair");
        });
        f.run("DXO430");
    }
}

TEST(BalanceInquiry, BankWithoutRows) {
    struct Case {
        const char* what;
        bool oneBank;
    };
    for (const Case& c : {Case{"the picker opens again", false}, Case{"the only bank ends the screen", true}}) {
        SCOPED_TRACE(c.what);
        BalanceFolder f(0);
        if (c.oneBank) {
            // With UM_BANCO set the picker does not appear, so the balances are the first window
            // in the script and the routine ends when they close.
            f.s.rt.UM_BANCO = "01";
            // The first bank in name order stands for the only one: here ALFA has rows.
            f.s.ui.expectDialog("DXO430", [](DialogDriver& d) {
                EXPECT_EQ(at(list(d, "SALDOS")), 1u);
                d.press("&Sair");
            });
            f.run("DXO430");
            continue;
        }
        f.pickBank("MEIO");
        // MEIO has no balances here, so the message takes the place of the window and the picker
        // comes back; Escape then ends the routine.
        f.s.ui.expectInfo("Banco MEIO - Sem Saldos");
        f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.escape(); });
        f.run("DXO430");
    }
}

// With a single bank there is no picker to go back to. The message is the only thing expected, and
// the routine has to end after it instead of trying the same bank again.
TEST(BalanceInquiry, TheOnlyBankWithoutRowsEndsAfterTheMessage) {
    Folder f;
    f.add("DXOBAN", {{"COD", "01"}, {"DES", "UNICO"}});
    f.s.rt.UM_BANCO = "01";
    f.s.ui.expectInfo("Banco UNICO - Sem Saldos");
    f.run("DXO430");
}

}  // namespace
}  // namespace rv::reports
