// The client and supplier cards end to end: the picker, the card's fields
// and steps, the partner's entries from 17 rows before the last, and the
// detail kept on the partner; the register the entries' codes refer to.
#include "reports/partner_cards.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "framework/browse.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "tests/support/installation.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"

namespace rv::reports {
namespace {

using test::Fields;

// Owns the scripted runtime and the data folder of one test. As a local of the test body it
// outlives the handlers that capture it by reference. The constructor leaves location 1 and bank
// 01 in place, so the entries written by entry() refer to a location that exists.
struct Cards {
    test::ScriptedRuntime s;
    test::Installation inst{"cards"};

    Cards() {
        s.rt.workingDate = "15/03/2026";
        // Pinned to the same day as workingDate, so that nothing shown depends on the day the
        // tests run.
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 15}, 9, 30, 0});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO DO NORTE"}});
    }
    void add(const std::string& file, const Fields& fields) { test::addRecord(inst.data, file, fields); }
    // `partner` is the name of the field that takes the code: "CLI" in COMREC, "FOR" in COMDXO.
    // State, value and location are the same for every entry, which leaves partner, date and
    // description to tell rows apart.
    void entry(const std::string& file, const char* partner, const std::string& code, const std::string& dat,
               const std::string& des) {
        add(file, {{"LOC", "1"}, {"DAT", dat}, {"DES", des}, {"SIT", "A"}, {"VAL", "10.00"}, {partner, code}});
    }
};

QvBrowse* browseOf(DialogDriver& d) { return d.dialog().findChild<QvBrowse*>(); }

// Reads DES from the table and not from the painted row, hence syncTable() first: without it the
// table may stand on another record than the highlighted one. The dialog passed must hold a
// browse.
std::string current(DialogDriver& d) {
    QvBrowse* b = browseOf(d);
    b->syncTable();
    return trim(b->table().getText("DES"));
}

// Queues the answer to the picker and returns; the screen is started afterwards. The title is
// copied into the handler because the argument may be gone by the time it runs. Pressing without
// moving takes the row the picker opens on.
void pickFirst(ScriptedUi& ui, const std::string& title) {
    ui.expectDialog("QVEDIT", [title](DialogDriver& d) {
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), title);
        d.press("&Selecionar");
    });
}

TEST(PartnerCards, StepsStopAtTheEndsAndAClientWithoutReceivablesOpensNothing) {
    Cards f;
    // to_string of a char gives its number: GAMA gets 71, ALFA 65, BETA 66. With ZETA at 99, code
    // order and name order agree; only the order of insertion differs.
    for (const char* name : {"GAMA", "ALFA", "BETA"}) f.add("DXOCLI", {{"COD", std::to_string(name[0])}, {"GUE", name}});
    f.add("DXOCLI", {{"COD", "99"},
                     {"GUE", "ZETA"},
                     {"RAZ", "ZETA COMERCIO LTDA"},
                     {"FO1", "32321010"},
                     {"RE2", "MARIA"},
                     {"EEN", "RUA DA COBRANCA 1"}});
    f.entry("COMREC", "CLI", "99", "10/03/2026", "DA ZETA");
    f.entry("COMREC", "CLI", "99", "12/03/2026", "DA ZETA 2");
    pickFirst(f.s.ui, "Clientes");
    f.s.ui.expectDialog("DXO460", [](DialogDriver& d) {
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ficha do Cliente");
        EXPECT_EQ(trim(d.text("GUE")), "ALFA");
        d.press("&Anterior");
        EXPECT_EQ(trim(d.text("GUE")), "ALFA");
        d.press("Ctas a &Receber");  // ALFA has none: no window
        // Two presses more than needed: from ALFA through BETA and GAMA to ZETA takes three, and
        // the other two must leave the card there.
        for (int i = 0; i < 5; ++i) d.press("&Posterior");
        EXPECT_EQ(trim(d.text("GUE")), "ZETA");
        EXPECT_EQ(trim(d.text("RAZ")), "ZETA COMERCIO LTDA");
        EXPECT_EQ(trim(d.text("FO1")), "32321010");
        EXPECT_EQ(trim(d.text("RE2")), "MARIA");
        EXPECT_EQ(trim(d.text("EEN")), "RUA DA COBRANCA 1");
        // Leaves the card for the picker, which is why another QVEDIT and another DXO460 are
        // queued next.
        d.press("Sel.&Cliente");
    });
    f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
        for (int i = 0; i < 3; ++i) d.key("MMDES2", Qt::Key_Down);
        d.press("&Selecionar");
    });
    f.s.ui.expectDialog("DXO460", [&f](DialogDriver& d) {
        EXPECT_EQ(trim(d.text("GUE")), "ZETA");
        // Queued inside the card's handler, just before the press that opens it. The earlier press
        // on ALFA had no such script, so a window there would be unexpected.
        f.s.ui.expectDialog("DXO4601", [](DialogDriver& l) {
            EXPECT_EQ(browseOf(l)->shownRows().size(), 2u);
            EXPECT_EQ(current(l), "DA ZETA");  // fewer than 17, the table's first rows: its first
            l.press("&Encerrar");
        });
        d.press("Ctas a &Receber");
        d.press("&Sair");
    });
    DXO460();
}

TEST(PartnerCards, ASupplierCardListsItsLastEntriesAndTheDetailKeepsToIt) {
    Cards f;
    f.add("DXOFOR", {{"COD", "3"}, {"GUE", "ALFA"}, {"FO2", "88887777"}});
    f.add("DXOFOR", {{"COD", "5"}, {"GUE", "BETA"}});
    // Codes 2 and 5 lie on either side of 3, so a list that strayed out of its partner's range
    // would show their rows.
    f.entry("COMDXO", "FOR", "2", "01/01/2026", "DO DOIS");
    // strzero pads with 0 and str with a blank: the third entry is dated 03/02/2026 and described
    // "ALFA  3", with two blanks.
    for (int i = 1; i <= 20; ++i) f.entry("COMDXO", "FOR", "3", strzero(i, 2) + "/02/2026", "ALFA " + str(i, 2));
    f.entry("COMDXO", "FOR", "5", "01/01/2026", "DO BETA");
    pickFirst(f.s.ui, "Fornecedores");
    f.s.ui.expectDialog("DXO480", [&f](DialogDriver& d) {
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ficha do Fornecedor");
        EXPECT_EQ(trim(d.text("FO2")), "88887777");
        f.s.ui.expectDialog("DXO4801", [&f](DialogDriver& l) {
            EXPECT_EQ(fromQ(l.dialog().windowTitle()), "Ctas a Pagar");
            EXPECT_EQ(current(l), "ALFA  3");  // 17 rows before the last of 20
            for (const std::string& row : browseOf(l)->shownRows()) EXPECT_NE(row.find("ALFA"), std::string::npos) << row;
            l.key(Qt::Key_End);
            EXPECT_EQ(current(l), "ALFA 20");
            f.s.ui.expectDialog("DXO495A", [](DialogDriver& x) {
                EXPECT_EQ(trim(x.text("PARCEIRO")), "ALFA");
                x.press("&Pr\xf3ximo");  // the next supplier's row is not reached
                EXPECT_EQ(trim(x.text("DES")), "ALFA 20");
                // Counts from ALFA 20, where the refused step left the detail.
                x.press("&Anterior");
                EXPECT_EQ(trim(x.text("DES")), "ALFA 19");
                x.press("&Sair");
            });
            l.press("&Consultar");
            // Home goes above the row the list opened on: the 17 rows set where it starts, not how
            // far up it reaches.
            l.key(Qt::Key_Home);
            EXPECT_EQ(current(l), "ALFA  1");
            f.s.ui.expectDialog("DXO495A", [](DialogDriver& x) {
                x.press("&Anterior");  // nor the previous supplier's
                EXPECT_EQ(trim(x.text("DES")), "ALFA  1");
                x.press("&Sair");
            });
            l.press("&Consultar");
            l.press("&Encerrar");
        });
        d.press("&Ctas a Pagar");
        d.press("&Sair");
    });
    DXO480();
}

TEST(PartnerCards, WithTheSharedRegistersACardListsOnlyItsPartnersEntries) {
    Cards f;
    // Set before the screen opens, and to the folder add() writes to, so that KVRCLI is found
    // there.
    rt().DIR_UXE = f.inst.data;  // the marker QVZELVO: the entries' codes are the shared product's
    // The shared register names its fields otherwise and the card must map them: FON to FO1, CEL
    // to FO2, RES1 to RE1, ENDCO to EEN.
    f.add("KVRCLI", {{"COD", "9"}, {"GUE", "NOVE SHARED"}, {"FON", "32321010"}, {"CEL", "99998888"},
                     {"RES1", "JOAO"}, {"ENDCO", "RUA COBRANCA"}, {"RE1", "12.50"}});
    // Would come first by name if the picker read DXOCLI, so picking NOVE SHARED proves which
    // register is in use.
    f.add("DXOCLI", {{"COD", "4"}, {"GUE", "AAA QUATRO"}});
    f.entry("COMREC", "CLI", "9", "10/03/2026", "DO NOVE 1");
    // Dated between the two entries of client 9, so the list must drop it from the middle and not
    // just stop at an end.
    f.entry("COMREC", "CLI", "4", "11/03/2026", "DO QUATRO");
    f.entry("COMREC", "CLI", "9", "12/03/2026", "DO NOVE 2");
    pickFirst(f.s.ui, "Clientes");
    f.s.ui.expectDialog("DXO460", [&f](DialogDriver& d) {
        EXPECT_EQ(trim(d.text("GUE")), "NOVE SHARED");
        EXPECT_EQ(trim(d.text("FO1")), "32321010");
        EXPECT_EQ(trim(d.text("FO2")), "99998888");
        EXPECT_EQ(trim(d.text("RE1")), "JOAO");  // the shared register's responsible, not its number RE1
        EXPECT_EQ(trim(d.text("EEN")), "RUA COBRANCA");
        f.s.ui.expectDialog("DXO4601", [&f](DialogDriver& l) {
            const auto rows = browseOf(l)->shownRows();
            ASSERT_EQ(rows.size(), 2u);
            for (const std::string& row : rows) EXPECT_NE(row.find("DO NOVE"), std::string::npos) << row;
            f.s.ui.expectDialog("DXO496A", [](DialogDriver& x) {
                EXPECT_EQ(trim(x.text("PARCEIRO")), "NOVE SHARED");
                // The first step passes over client 4's entry to DO NOVE 2; the second finds
                // nothing further and stays.
                x.press("&Pr\xf3ximo");
                x.press("&Pr\xf3ximo");
                EXPECT_EQ(trim(x.text("DES")), "DO NOVE 2");
                x.press("&Ok");
            });
            l.press("&Consultar");
            l.press("&Encerrar");
        });
        d.press("Ctas a &Receber");
        d.press("&Sair");
    });
    DXO460();
}

}  // namespace
}  // namespace rv::reports
