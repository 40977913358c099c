// The bank register (DXO170) and the balance screen (DXO020) driven from the
// routines the menu runs, with the tables read back; VER_SAL's positions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QtTest/QTest>

#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "registers/banks.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// The routine runs its dialogs to the end inside this call, so the whole script must be queued
// before it.
void run(const std::string& routine) { EXPECT_TRUE(rv::rt().routines.run(routine)); }

// The rows come back in the order they were added, not sorted by code or date. The tests rely on
// that: a new record is the last one, and an altered one keeps its place.
std::vector<Fields> banks(ChartFolder& f) { return f.read("DXOBAN", {"COD", "DES", "BAN", "AGE", "CCO"}); }
std::vector<Fields> rows(ChartFolder& f) { return f.read("DXOSAL", {"BAN", "DAT", "VAL"}); }

void bank(ChartFolder& f, const std::string& cod, const std::string& des) { f.add("DXOBAN", {{"COD", cod}, {"DES", des}}); }
// The date is given as dd/mm/yyyy and the amount with a decimal point, the same forms in which
// rows() gives them back.
void row(ChartFolder& f, const std::string& ban, const std::string& dat, const std::string& val) {
    f.add("DXOSAL", {{"BAN", ban}, {"DAT", dat}, {"VAL", val}});
}

void sair(ChartFolder& f, const std::string& dialog) {
    // Queues the exit and presses nothing yet; the position of this call among the other
    // expectations decides which opening of the dialog it closes.
    f.s.ui.expectDialog(dialog, [](DialogDriver& d) { d.press("&Sair"); });
}

}  // namespace

TEST(Banks, NewBanksTakeTheNextCodeAndAlterationsKeepIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> before;
        std::string code;
    };
    // The new code is the highest one plus 1. The cash account's 00 therefore leads to 01, as an
    // empty table does, and 01 with 07 leads to 08 although 02 to 06 are free.
    for (const Case& c : {Case{"empty table", {}, "01"}, Case{"only the cash account", {{"00", "CAIXA"}}, "01"},
                          Case{"a gap is not filled", {{"01", "A"}, {"07", "B"}}, "08"}}) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case, so the codes of one case do not raise the next code
        // of another.
        ChartFolder f;
        for (const auto& [cod, des] : c.before) bank(f, cod, des);
        f.s.ui.expectDialog("DXO170", [](DialogDriver& d) {
            // The buttons show the dialog's state: while browsing, "&OK" is off and "&Novo" on;
            // while a bank is being typed "&Novo" is off, so a second record cannot be started on
            // top of it.
            EXPECT_FALSE(d.button("&OK")->isEnabled());
            d.press("&Novo");
            EXPECT_FALSE(d.button("&Novo")->isEnabled());
            d.type("DES", "banco do brasil");
            d.type("BAN", "001");
            d.type("AGE", "1234");
            d.type("CCO", "12345-6");
            d.press("&OK");
            // The dialog stays, back in its browse state.
            EXPECT_TRUE(d.button("&Novo")->isEnabled());
            EXPECT_FALSE(d.field("DES")->isEnabled());
            d.press("&Sair");
        });
        run("DXO170");
        auto b = banks(f);
        // Exactly one record was added. The check is fatal because the last record is read next.
        // The name typed in small letters is stored in capitals.
        ASSERT_EQ(b.size(), c.before.size() + 1);
        EXPECT_EQ(b.back(), (Fields{{"COD", c.code}, {"DES", "BANCO DO BRASIL"}, {"BAN", "001"}, {"AGE", "1234"}, {"CCO", "12345-6"}}));
        EXPECT_TRUE(f.indexesSound("DXOBAN"));
    }
}

TEST(Banks, AlterationRewritesTheChosenBank) {
    ChartFolder f;
    bank(f, "01", "BRADESCO");
    bank(f, "02", "ITAU");
    f.s.ui.expectDialog("DXO170", [](DialogDriver& d) {
        d.key("BANCOS", Qt::Key_Down);  // name order: ITAU is second
        EXPECT_EQ(rv::trim(d.text("DES")), "ITAU");
        d.press("&Altera");
        d.type("DES", "ITAU UNIBANCO");
        d.type("AGE", "0042");
        d.press("&OK");
        d.press("&Sair");
    });
    run("DXO170");
    // By order of entry b[1] is ITAU. Its code must survive the change of name, since the balance
    // rows refer to the bank by that code, and BRADESCO must be untouched.
    auto b = banks(f);
    EXPECT_EQ(b[1].at("COD"), "02");
    EXPECT_EQ(b[1].at("DES"), "ITAU UNIBANCO");
    EXPECT_EQ(b[1].at("AGE"), "0042");
    EXPECT_EQ(b[0].at("DES"), "BRADESCO");
    EXPECT_TRUE(f.indexesSound("DXOBAN"));
}

TEST(Banks, CancelAndDelete) {
    ChartFolder f;
    bank(f, "01", "BRADESCO");
    bank(f, "02", "ITAU");
    row(f, "01", "10/03/2026", "100.00");
    f.s.ui.expectDialog("DXO170", [](DialogDriver& d) {
        d.press("&Altera");
        d.type("DES", "OUTRO NOME");
        // Cancelling brings back the stored name and leaves the dialog on the same bank, so the
        // "&Excluir" that follows removes BRADESCO and not a half-edited record.
        d.press("&Desistir");
        EXPECT_EQ(rv::trim(d.text("DES")), "BRADESCO");
        d.press("&Excluir");
    });
    f.s.ui.expectQuestion("Deseja mesmo EXCLUIR este Banco?", true);
    sair(f, "DXO170");  // the dialog is built again after a deletion
    run("DXO170");
    auto b = banks(f);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].at("DES"), "ITAU");
    EXPECT_EQ(rows(f).size(), 1u);  // its balances stay
}

TEST(Banks, FullRangeOfCodesIsRefused) {
    ChartFolder f;
    // The codes 01 to 98 are all free, but the next code is taken after the highest one, and 100
    // does not fit in two digits.
    bank(f, "99", "ULTIMO");
    f.s.ui.expectDialog("DXO170", [&f](DialogDriver& d) {
        d.press("&Novo");
        d.type("DES", "MAIS UM");
        f.s.ui.expectInfo("Não há mais códigos livres para Bancos (o último é 99)."_cp);
        d.press("&OK");
        // Still editing: what was typed is kept.
        EXPECT_EQ(rv::trim(d.text("DES")), "MAIS UM");
        d.press("&Desistir");
        d.press("&Sair");
    });
    run("DXO170");
    EXPECT_EQ(banks(f).size(), 1u);
}

TEST(Banks, RightNineteenGuardsTheRegister) {
    ChartFolder f;
    // The user name is held padded with blanks while the message shows it trimmed. No dialog is
    // queued, so both routines must stop at the message.
    f.s.rt.MUSU = "MARIA   ";
    f.s.ui.expectInfo("Acesso não permitido para MARIA"_cp);
    run("DXO170");
    f.s.ui.expectInfo("Acesso não permitido para MARIA"_cp);
    run("DXO020");
}

// --- VER_SAL ---------------------------------------------------------------------------------

TEST(Banks, VerSalPositions) {
    struct Case {
        const char* bank;
        int rows;
        int result;
        int shownRow;  // 1-based row of the bank the table stands on; 0: none of the bank
    };
    // With fewer than 10 rows VER_SAL answers 0 and stands on the bank's first row. From 10 on it
    // answers 10 and stands on row n - 8: 10 gives 2, 12 gives 4, 25 gives 17, which leaves nine
    // rows from there to the last. Banks 01 and 03 try the two ends of the table, where no other
    // bank lies before or after.
    for (const Case& c : {Case{"02", 0, 0, 0}, Case{"02", 9, 0, 1}, Case{"02", 10, 10, 2}, Case{"02", 25, 10, 17},
                          Case{"03", 12, 10, 4}, Case{"01", 10, 10, 2}}) {
        SCOPED_TRACE(std::string(c.bank) + " with " + std::to_string(c.rows));
        ChartFolder f;
        // Banks 01 and 03 have five rows each around the bank of the case.
        for (const std::string b : {"01", "02", "03"}) {
            // The neighbours have rows too, so a count or a skip that ran past the bank's limits
            // would give another answer or end on a row of another bank.
            const int n = b == c.bank ? c.rows : 5;
            for (int i = 0; i < n; ++i) row(f, b, rv::strzero(i + 1, 2) + "/03/2026", std::to_string(i) + ".00");
        }
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOSAL"})));
        EXPECT_EQ(rv::VER_SAL(c.bank), c.result);
        rv::dbf::Table& s = rv::reg::table("SALDOS");
        if (c.shownRow == 0) {
            // A bank without rows leaves the table either at its end or on a row of some other
            // bank. Both are accepted, so callers must compare BAN before they use the row.
            EXPECT_TRUE(s.eof() || s.getText("BAN") != c.bank);
        } else {
            ASSERT_FALSE(s.eof());
            EXPECT_EQ(s.getText("BAN"), c.bank);
            EXPECT_EQ(s.getText("DAT"), rv::strzero(c.shownRow, 2) + "/03/2026");
        }
        // The tables are closed before the case's folder goes out of scope and the next case opens
        // files of the same names.
        rv::QVFECHAR();
    }
}

// --- DXO020 ----------------------------------------------------------------------------------

namespace {

// Banks 01 (BRADESCO) and 02 (ITAU), each with rows on the 10th, 20th and 30th.
void balances(ChartFolder& f) {
    bank(f, "01", "BRADESCO");
    bank(f, "02", "ITAU");
    for (const char* b : {"01", "02"}) {
        // The steps between the balances differ (200, then 300), so a row that took its
        // neighbour's value would be noticed.
        row(f, b, "10/03/2026", "100.00");
        row(f, b, "20/03/2026", "300.00");
        row(f, b, "30/03/2026", "600.00");
    }
}

// Picks the bank named `name` from the banks' list, then runs `act` in the
// balance dialog; `boxes` queues the message boxes `act` meets; the dialog
// built again is left with "&Sair" and the list with "&Encerrar".
void onBank(ChartFolder& f, const std::string& name, const std::function<void(DialogDriver&)>& act,
            const std::function<void()>& boxes = {}, bool closes = true) {
    // The order of queuing is the order of appearance: the list, the balance dialog, its message
    // boxes, the dialog built again after a change, and the list once more. Pass `closes` as false
    // when `act` itself leaves with "&Sair", or an exit would be queued for a dialog that does not
    // come.
    pick(f.s.ui, name, "&Selecionar");
    f.s.ui.expectDialog("DXO020", act);
    if (boxes) boxes();
    if (closes) sair(f, "DXO020");
    pick(f.s.ui, "", "&Encerrar");
}

std::vector<std::string> values(ChartFolder& f, const std::string& bank) {
    std::vector<std::string> out;
    // Keeps the order of entry, so the expected lists also show where a record lies in the table.
    // The amounts are padded in the field and are trimmed here.
    for (const auto& r : rows(f))
        if (r.at("BAN") == bank) out.push_back(r.at("DAT") + "=" + rv::alltrim(r.at("VAL")));
    return out;
}

}  // namespace

TEST(Balances, AlteringADayShiftsTheLaterRowsOfThatBankOnly) {
    ChartFolder f;
    balances(f);
    onBank(f, "ITAU", [](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("XBAN")), "ITAU");
        EXPECT_EQ(d.text("XDAT"), "10/03/2026");
        d.press("&Altera");
        // From 100 to 150 is a difference of 50, which is added to the later rows: 300 becomes 350
        // and 600 becomes 650. BRADESCO has the same dates and must not move.
        d.type("XVAL", "150.00");
        d.press("&OK");
    });
    run("DXO020");
    EXPECT_EQ(values(f, "02"), (std::vector<std::string>{"10/03/2026=150.00", "20/03/2026=350.00", "30/03/2026=650.00"}));
    EXPECT_EQ(values(f, "01"), (std::vector<std::string>{"10/03/2026=100.00", "20/03/2026=300.00", "30/03/2026=600.00"}));
    EXPECT_TRUE(f.indexesSound("DXOSAL"));
}

TEST(Balances, AChangedDateShiftsOnlyTheRowsAfterItsNewPlace) {
    ChartFolder f;
    balances(f);
    onBank(f, "BRADESCO", [](DialogDriver& d) {
        d.press("&Altera");
        // The row moves from the 10th to the 25th and gains 50. What counts is the new date: the
        // 30th goes from 600 to 650, while the 20th now lies before the row and keeps 300. The
        // record is still listed first because it is rewritten in place.
        d.type("XDAT", "25032026");
        d.type("XVAL", "150.00");
        d.press("&OK");
    });
    run("DXO020");
    EXPECT_EQ(values(f, "01"), (std::vector<std::string>{"25/03/2026=150.00", "20/03/2026=300.00", "30/03/2026=650.00"}));
    EXPECT_TRUE(f.indexesSound("DXOSAL"));
}

TEST(Balances, AnEarlierRowTypedByHandChangesNoOther) {
    ChartFolder f;
    balances(f);
    onBank(f, "BRADESCO", [](DialogDriver& d) {
        d.press("&Novo");
        EXPECT_EQ(d.text("XDAT"), "  /  /    ");
        // A new row is taken as a balance in its own right, so unlike an alteration it adds
        // nothing to the later days, even though it is dated before all of them.
        d.type("XDAT", "01032026");
        d.type("XVAL", "-42.50");
        d.press("&OK");
    });
    run("DXO020");
    EXPECT_EQ(values(f, "01"), (std::vector<std::string>{"10/03/2026=100.00", "20/03/2026=300.00", "30/03/2026=600.00",
                                                         "01/03/2026=-42.50"}));
}

TEST(Balances, DeletingARowLeavesTheLaterOnes) {
    ChartFolder f;
    balances(f);
    onBank(
        f, "BRADESCO",
        [](DialogDriver& d) {
            // One step down from the row of the 10th, where the dialog opens. Deleting the 20th
            // must leave the 600 of the 30th as it is: no difference is carried forward.
            d.key("SALDOS", Qt::Key_Down);
            EXPECT_EQ(d.text("XDAT"), "20/03/2026");
            d.press("&Excluir");
        },
        [&f] { f.s.ui.expectQuestion("Deseja mesmo excluir este saldo ?", true); });
    run("DXO020");
    EXPECT_EQ(values(f, "01"), (std::vector<std::string>{"10/03/2026=100.00", "30/03/2026=600.00"}));
}

TEST(Balances, BadTypingIsRefusedAndWritesNothing) {
    ChartFolder f;
    balances(f);
    // Taken before the dialog opens and compared at the end, so one comparison covers all the
    // refusals below.
    const auto before = rows(f);
    // A date with letters, a day February lacks, a blank date: told, still editing.
    onBank(
        f, "BRADESCO",
        [](DialogDriver& d) {
            d.press("&Novo");
            // After a refusal the dialog is still editing, so the next date can be typed over the
            // last without pressing "&Novo" again.
            for (const char* date : {"1a032026", "30022026", "        "}) {
                d.type("XDAT", date);
                d.type("XVAL", "10.00");
                d.press("&OK");
            }
            d.press("&Desistir");
            // A second row for a day that has one: asked, and "Não" writes nothing.
            d.press("&Novo");
            d.type("XDAT", "20032026");
            d.type("XVAL", "1.00");
            d.press("&OK");
            // An alteration whose later rows would not fit VAL: told, nothing moves.
            d.press("&Desistir");
            d.press("&Altera");
            // The difference is 9999999.00 - 100.00 = 9999899.00; added to the 300.00 of the 20th
            // it gives the 10000199.00 of the message. The later rows are tried before anything is
            // written, so the altered row keeps its old amount too.
            d.type("XVAL", "9999999.00");
            d.press("&OK");
            d.press("&Desistir");
            d.press("&Sair");
        },
        [&f] {
            // Queued in the order `act` meets them: three bad dates, the question about the
            // repeated day answered with no, then the amount that does not fit.
            for (int i = 0; i < 3; ++i) f.s.ui.expectInfo("Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp);
            f.s.ui.expectQuestion("Já existe saldo deste banco em 20/03/2026.\rIncluir outro saldo no mesmo dia?"_cp, false);
            f.s.ui.expectInfo("O saldo 10000199.00 não cabe no campo.\rNada foi lançado nos saldos."_cp);
        },
        false);
    run("DXO020");
    EXPECT_EQ(rows(f), before);
}

TEST(Balances, ASecondRowOfADayWhenTheUserSaysSo) {
    ChartFolder f;
    balances(f);
    onBank(
        f, "ITAU",
        [](DialogDriver& d) {
            d.press("&Novo");
            d.type("XDAT", "20032026");
            d.type("XVAL", "5.00");
            d.press("&OK");
        },
        [&f] {
            f.s.ui.expectQuestion("Já existe saldo deste banco em 20/03/2026.\rIncluir outro saldo no mesmo dia?"_cp, true);
        });
    run("DXO020");
    // The day's first row is kept and the new one is added after it, so a bank may hold two rows
    // with the same date.
    EXPECT_EQ(values(f, "02").size(), 4u);
    EXPECT_EQ(values(f, "02").back(), "20/03/2026=5.00");
}

TEST(Balances, ABankWithoutRowsShowsZeroAndTheBlankDate) {
    ChartFolder f;
    bank(f, "01", "BRADESCO");
    // With no row to stand on, the dialog still opens, and "&Novo" works from there. The first
    // balance saved is then the bank's only row.
    onBank(f, "BRADESCO", [](DialogDriver& d) {
        EXPECT_EQ(d.text("XDAT"), "  /  /    ");
        EXPECT_EQ(rv::alltrim(d.text("XVAL")), "0.00");
        d.press("&Novo");
        d.type("XDAT", "05032026");
        d.type("XVAL", "77.00");
        d.press("&OK");
    });
    run("DXO020");
    EXPECT_EQ(values(f, "01"), (std::vector<std::string>{"05/03/2026=77.00"}));
}

// The balance typed is the balance stored, wherever the caret stood in
// "Saldo": a new row whose date typed out leads into it and a click in it
// (it has the focus already), an altered row with End or a click at the end.
TEST(Balances, TheAmountTypedIsStoredWhereverTheCaretWas) {
    enum Way { ClickWithFocus, ClickAtTheEnd, End };
    struct Case {
        const char* button;
        Way way;
        const char* keys;
        std::vector<std::string> stored;
    };
    // The amount may be typed with a decimal comma or without decimals: "5000,00" is stored as
    // 5000.00 and "50" as 50.00. What was in the field must be replaced, not mixed with the new
    // digits.
    const Case cases[] = {
        {"&Novo", ClickWithFocus, "5000,00", {"10/03/2026=100.00", "05/03/2026=5000.00"}},
        {"&Altera", ClickAtTheEnd, "50", {"10/03/2026=50.00"}},
        {"&Altera", End, "5000,00", {"10/03/2026=5000.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.keys);
        ChartFolder f;
        bank(f, "01", "BRADESCO");
        // A single row, so an alteration has no later days to shift and the stored amount is the
        // typed one alone.
        row(f, "01", "10/03/2026", "100.00");
        onBank(f, "BRADESCO", [&c](DialogDriver& d) {
            d.press(c.button);
            auto* value = d.field("XVAL");
            if (c.way == ClickWithFocus) {
                d.type("XDAT", "05032026");  // typed out: on to "Saldo"
                // Makes sure the case tests what it claims: the completed date must already have
                // moved the focus, so that the click lands in a field that has it.
                ASSERT_EQ(QApplication::focusWidget(), value);
            }
            const int y = value->height() / 2;
            // Three pixels from the right edge is the end of the field; the other click goes to
            // its middle. Both are real mouse events, because it is the click that places the
            // caret.
            if (c.way == End) d.key("XVAL", Qt::Key_End);
            else QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(c.way == ClickAtTheEnd ? value->width() - 3 : value->width() / 2, y));
            // The keys go to wherever the caret now is. Naming the field again could move the
            // caret and hide the very thing being tested.
            d.typeHere(c.keys);
            d.press("&OK");
        });
        run("DXO020");
        EXPECT_EQ(values(f, "01"), c.stored);
    }
}
