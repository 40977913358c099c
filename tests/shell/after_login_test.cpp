// The step after the login: the shared registers' folder and the panel of
// the entries due on the working date.
#include "shell/after_login.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QLabel>

#include <algorithm>
#include <filesystem>

#include "framework/areas.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/ui/qtext.h"
#include "schema/registry.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// One payable or receivable. A blank sit means open, while the tests use P and R for settled ones.
// partner is the supplier's or customer's code, and val is written with a decimal point although
// the panel prints a comma.
struct Entry {
    std::string dat, sit, des;
    int partner;
    std::string val;
};

// A new installation (the set-up makes the shared registers in the data
// folder) and the entries given; the working date 10/03/2024.
struct DueFolder {
    test::ScriptedRuntime s;
    test::Installation inst{"due"};

    DueFolder() {
        s.rt.workingDate = "10/03/2024";
        // BOTINI() works this folder out by itself, but the helpers below open tables without
        // going through it, so it has to be set beforehand.
        s.rt.DIR_UXE = inst.data;
    }

    void add(const char* alias, const std::vector<Entry>& entries) {
        std::vector<std::string> set;
        for (const char* f : {"COMDXO", "COMREC", "KVRFOR", "KVRCLI"}) set.push_back(schema::descriptor(*schema::findTable(f)));
        // A failed ASSERT leaves just this helper; the test that called it runs on.
        ASSERT_TRUE(QVABRIR(set));
        dbf::Table& t = *rt().areas.byAlias(alias);
        // Payables keep the partner's code in FOR, receivables in CLI.
        const bool payable = std::string(alias) == "DXO";
        for (const Entry& e : entries) {
            ASSERT_TRUE(t.appendBlank());
            t.setText("DAT", e.dat);
            t.setText("SIT", e.sit);
            t.setText("DES", e.des);
            t.setNumber(payable ? "FOR" : "CLI", std::to_string(e.partner));
            t.setMoney("VAL", Money::parse(e.val));
        }
        // Written out before closing, because rows() and BOTINI() open the tables anew.
        t.commit();
        QVFECHAR();
    }

    // Registers a supplier (FORNEC) or a customer (CLIEN) under the code that entries refer to.
    // GUE is the name the panel prints for it.
    void partner(const char* alias, int code, const std::string& nickname) {
        std::vector<std::string> set;
        for (const char* f : {"KVRFOR", "KVRCLI"}) set.push_back(schema::descriptor(*schema::findTable(f)));
        ASSERT_TRUE(QVABRIR(set));
        dbf::Table& t = *rt().areas.byAlias(alias);
        ASSERT_TRUE(t.appendBlank());
        t.setNumber("COD", std::to_string(code));
        t.setText("GUE", nickname);
        t.commit();
        QVFECHAR();
    }

    // Calls dueRows() directly, without a window, and returns the rows that are not blank. Each
    // call also checks that exactly 40 rows came back, filled or not.
    std::vector<std::string> rows() {
        std::vector<std::string> set;
        for (const char* f : {"COMDXO", "COMREC", "KVRFOR", "KVRCLI"}) set.push_back(schema::descriptor(*schema::findTable(f)));
        // EXPECT instead of ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(QVABRIR(set));
        auto due = dueRows(*rt().areas.byAlias("DXO"), *rt().areas.byAlias("REC"), *rt().areas.byAlias("FORNEC"),
                           *rt().areas.byAlias("CLIEN"), "10/03/2024");
        QVFECHAR();
        std::vector<std::string> out;
        for (const auto& r : due)
            if (r.text.find_first_not_of(' ') != std::string::npos) out.push_back(r.text);
        EXPECT_EQ(due.size(), 40u);
        return out;
    }
};

const std::string kHead = "    Data            Valor  Forn./Cliente";

}  // namespace

TEST(DuePanel, OnlyOpenEntriesOfTheDayWithTheirPartners) {
    DueFolder f;
    f.partner("FORNEC", 7, "LUZ E FORCA");
    f.partner("CLIEN", 9, "MERCADO BOM");
    // Two of the four are due: the second is settled and the last falls on the next day. Code 123
    // has no supplier, so its row shows the entry's own description.
    f.add("DXO", {{"10/03/2024", " ", "CONTA DE LUZ", 7, "150.25"},
                  {"10/03/2024", "P", "JA PAGA", 7, "99"},
                  {"10/03/2024", " ", "SEM CADASTRO", 123, "10"},
                  {"11/03/2024", " ", "AMANHA", 7, "5"}});
    f.add("REC", {{"10/03/2024", " ", "VENDA", 9, "1000"}, {"10/03/2024", "R", "JA RECEBIDA", 9, "7"},
                  {"09/03/2024", " ", "ONTEM", 9, "3"}});
    // Rows keep the padding of their last column: 14 characters for the supplier's name, 30 for
    // the customer's and 40 for the description used in its place.
    const std::string gue7 = "LUZ E FORCA" + std::string(3, ' ');
    EXPECT_EQ(f.rows(), (std::vector<std::string>{
                            kHead,
                            "(-) 10/03/2024     150,25  " + gue7,
                            "(-) 10/03/2024      10,00  SEM CADASTRO" + std::string(28, ' '),
                            "(-) Total          160,25",
                            "(+) 10/03/2024   1.000,00  MERCADO BOM" + std::string(19, ' '),
                            "(+) Total        1.000,00",
                        }));
}

TEST(DuePanel, PayablesAndReceivablesShareTheCounter) {
    struct Case {
        int payables;
        // Two receivables are due in each case. After 26 payables one of them still fits, after 27
        // none does, and without payables both are shown. Payables alone stop at 29.
        size_t receivablesShown;
    } cases[] = {{26, 1}, {27, 0}, {29, 0}, {31, 0}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payables);
        DueFolder f;
        // Each payable is worth 1, so the total equals the number of rows it covers.
        std::vector<Entry> pay(size_t(c.payables), Entry{"10/03/2024", " ", "PAGAR", 1, "1"});
        f.add("DXO", pay);
        f.add("REC", {{"10/03/2024", " ", "RECEBER", 2, "2"}, {"10/03/2024", " ", "RECEBER", 2, "2"}});
        const auto rows = f.rows();
        size_t payRows = 0, recRows = 0;
        for (const auto& r : rows) {
            // The date in the prefix keeps the total rows out of the count.
            if (r.rfind("(-) 10/03", 0) == 0) ++payRows;
            if (r.rfind("(+) 10/03", 0) == 0) ++recRows;
        }
        EXPECT_EQ(payRows, size_t(std::min(c.payables, 29)));
        EXPECT_EQ(recRows, c.receivablesShown);
        // The payables' total covers the rows shown only.
        if (c.payables > 0) {
            // For 31 payables the total reads 29,00. The padding suits two-digit amounts, which
            // the cases with payables all give.
            const std::string total = "(-) Total      " + std::string(c.payables >= 29 ? "     29,00" : "     " +
                                                                                             std::to_string(c.payables) + ",00");
            EXPECT_NE(std::find(rows.begin(), rows.end(), total), rows.end()) << total;
        }
    }
}

TEST(DuePanel, SharedRegistersFolderByTheMarker) {
    test::TempDir root("raiz");
    const std::string data = (root / "sistemas" / "DADOS").string() + "/";
    fs::create_directories(data);
    EXPECT_EQ(sharedRegisterFolder(data, root.str()), data);  // no marker: the data folder
    test::touch(fs::path(data) / "QVZELVO");
    EXPECT_EQ(sharedRegisterFolder(data, root.str()), data);  // none of the folders holds the table
    // The folders of earlier passes stay in place, so each later one must win over those before
    // it: sistemas/ZELVO is chosen while all three hold the table.
    for (const std::string sub : {"ZELVO", "sistema/ZELVO", "sistemas/ZELVO"}) {
        SCOPED_TRACE(sub);
        fs::create_directories(root / sub);
        test::touch(root / sub / "KVRCLI.DBF");
        EXPECT_EQ(sharedRegisterFolder(data, root.str()), (root / sub).string() + "/");
    }
}

TEST(DuePanel, BotiniShowsThePanelInTheMainWindowAndReplacesIt) {
    DueFolder f;
    f.add("DXO", {{"10/03/2024", " ", "CONTA DE LUZ", 7, "150.25"}});
    // Cleared so that the value found afterwards can only have come from BOTINI().
    rt().DIR_UXE.clear();
    BOTINI();
    EXPECT_EQ(rt().DIR_UXE, f.inst.data);
    QDialog* first = duePanel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(fromQ(first->windowTitle()), rt().MTELA + " - 10/03/2024");
    // The heading is the first row, so the single payable is in the second.
    auto* row2 = first->findChild<QLabel*>("LINHA2");
    ASSERT_NE(row2, nullptr);
    // The first 25 characters are the sign, the date and the amount; the partner's name is left
    // out of the comparison.
    EXPECT_EQ(fromQ(row2->text()).substr(0, 25), "(-) 10/03/2024     150,25");
    // Every row reads as the house's other texts do: at least 4.5:1 against
    // the window, payables in a red of their own.
    auto luminance = [](const QColor& c) {
        // Turns an sRGB channel between 0 and 1 into linear light, as the relative luminance below
        // needs.
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double back = luminance(first->palette().color(QPalette::Window));
    for (QLabel* row : first->findChildren<QLabel*>()) {
        const double text = luminance(row->palette().color(QPalette::WindowText));
        // Taking the larger value as the numerator makes the ratio hold for dark text on light and
        // for light on dark. Black on white gives 1.05 / 0.05, or 21.
        EXPECT_GE((std::max(back, text) + 0.05) / (std::min(back, text) + 0.05), 4.5) << fromQ(row->text());
    }
    const QColor red = row2->palette().color(QPalette::WindowText);
    EXPECT_GT(red.red(), 2 * std::max(red.green(), red.blue()));
    EXPECT_EQ(rt().areas.byAlias("DXO"), nullptr);  // every table closed again
    // The next login's step ends the panel and shows a new one.
    QPointer<QDialog> old(first);
    BOTINI();
    QApplication::processEvents();
    // The guarded pointer becomes null once the dialog is deleted; a panel that is merely hidden
    // is accepted as well.
    EXPECT_TRUE(old.isNull() || !old->isVisible());
    ASSERT_NE(duePanel(), nullptr);
    // Closed here so that no visible panel is left for the tests that follow.
    duePanel()->close();
}

TEST(DuePanel, WithoutTheSharedRegistersNoPanelAndNoWord) {
    DueFolder f;
    // One missing register is enough to drop the panel, as the customers' table is still there.
    fs::remove(fs::path(f.inst.data) / "KVRFOR.DBF");
    BOTINI();  // an unexpected message box fails the test
    EXPECT_EQ(duePanel(), nullptr);
}

TEST(DuePanel, NothingDueShowsTheHeadingAndEmptyRows) {
    DueFolder f;
    f.add("DXO", {{"11/03/2024", " ", "AMANHA", 7, "5"}, {"10/03/2024", "P", "JA PAGA", 7, "5"}});
    f.add("REC", {{"09/03/2024", " ", "ONTEM", 9, "3"}});
    // A group without entries gets no total row either, so the heading stands alone.
    EXPECT_EQ(f.rows(), std::vector<std::string>{kHead});
}

TEST(DuePanel, ADamagedIndexIsToldAndNoPanelShown) {
    DueFolder f;
    const std::string tag = schema::findTable("COMDXO")->indexes[0].tag;
    // Replaces the first index of COMDXO with 2048 letters, the length of two NTX pages but
    // without a usable header.
    test::touch(fs::path(f.inst.data) / (tag + ".NTX"), std::string(2048, 'x'));
    // Announced before BOTINI() runs, because the box appears during that call. The text must name
    // the full path of the damaged file.
    f.s.ui.expectInfo("Índice danificado ou ilegível\r"_cp + f.inst.data + tag + ".NTX");
    BOTINI();
    EXPECT_EQ(duePanel(), nullptr);
}
