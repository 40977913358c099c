// The readjustment indices: the rates window of the menu (DXO500), the
// printed list (DXO500A) and the maintenance of types and rates (DXO500R),
// run by name as the menu and the top bar run them; the tables read back
// with python3-dbfread and byte for byte, the list through its PDF.
#include "reports/indices.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/browse.h"
#include "framework/locks.h"
#include "framework/runtime.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "reports/index_rules.h"
#include "reports/inquiries.h"
#include "tests/support/child.h"
#include "tests/support/installation.h"
#include "tests/support/pdf.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace rv::reports {
namespace {

using test::Fields;

// The pair of texts met by a rename or a delete that hits a locked rate: first the question
// whether to try again, then, once it is answered with no, the message that the action was given
// up. They are compared as whole texts, so a changed word, accent or \r in the screens fails the
// locking test.
const std::string kBusy = "Informações em uso por outro usuário\r(REAJ)\rTenta atualizar novamente?"_cp;
const std::string kRefused = "Outro usuário está usando este Tipo de Reajuste ou seus índices.\r"_cp +
                             "Nada foi alterado; tente de novo em instantes."_cp;

// The n-th month counted from 01/2020, for n from 1 up: 12 gives 12/2020, and 13 gives 01/2021,
// because 12 % 12 is 0 and 12 / 12 adds a year. Zero would give month 00.
std::string month(int n) { return strzero(1 + (n - 1) % 12, 2) + "/" + std::to_string(2020 + (n - 1) / 12); }

// The common ground of the tests: a scripted user interface and an installation of its own for the
// data files. A test first writes its records, then lists the dialogs, questions and messages it
// expects in the order they come up, and starts the routine last. The handlers run while the
// routine is running, so what they capture by reference has to live until run() returns.
struct Folder {
    test::ScriptedRuntime s;
    test::Installation inst{"indices"};

    Folder() {
        s.rt.workingDate = "15/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 15}, 9, 30, 0});
        // lockTiming() is shared by the whole process. Without the short wait, the tests that meet
        // a locked record would sit through the normal pause between attempts; the destructor puts
        // the defaults back for the tests that follow.
        lockTiming().retryWait = std::chrono::milliseconds(1);
        registerInquiryRoutines();
    }
    ~Folder() { lockTiming() = LockTiming{}; }
    void add(const std::string& file, const Fields& fields, bool deleted = false) {
        test::addRecord(inst.data, file, fields, deleted);
    }
    void type(const std::string& name, bool deleted = false) { add("DXOTIP", {{"DES", name}}, deleted); }
    // `count` monthly rates of `name` from 01/2020, the n-th rate n.00001.
    void rates(const std::string& name, int count) {
        // Records are appended in month order, so a test that knows how many rates it wrote before
        // can name a rate by its record number. The fifth decimal of the value shows whether the
        // digits survive storing and printing.
        for (int i = 1; i <= count; ++i) add("DXOREA", {{"COD", name}, {"DAT", month(i)}, {"IND", std::to_string(i) + ".00001"}});
    }
    void run(const std::string& routine) { EXPECT_TRUE(rt().routines.run(routine)); }
    // The type list: the type typed in its search box chosen with Enter, or
    // `button` pressed.
    void pick(const std::string& search, const std::string& button = "") {
        // The handler runs later, inside run(), when the parameters of pick() are gone; search and
        // button are therefore captured by copy.
        s.ui.expectDialog("QVEDIT", [search, button](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Índices");
            // An empty search leaves the box untouched, so the list keeps the row it opened on.
            if (!search.empty()) d.type("MMDES2", search);
            if (button.empty()) d.key("QVLIST", Qt::Key_Return);
            else d.press(button);
        });
    }
    void leaveList() {
        s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.escape(); });
    }
    // python3-dbfread's reading of `file`: the named fields of each record.
    std::string peer(const std::string& file, const std::string& fields) {
        std::string out;
        // A reader independent of our own table code. It lists the records in file order and
        // leaves out those marked as deleted, so the result shows live records and their physical
        // order. Strict decoding turns a byte outside cp1252 into a failure.
        const std::string script =
            "import sys, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
            "for r in t: print('|'.join(str(r[n]).strip() for n in sys.argv[2].split(',')))\n";
        // A non-zero exit, as after an unknown field name or an undecodable byte, fails the test
        // here instead of passing on a shortened text.
        EXPECT_EQ(test::runProgram({"/usr/bin/python3", "-c", script, inst.data + file + ".DBF", fields}, &out), 0);
        return out;
    }
    // Both tables with their index files as one string. Equal strings before and after an action
    // prove that it wrote nothing lasting, neither to the records nor to the indexes, which a
    // comparison of field values would not show.
    std::string bytes() {
        std::string all;
        for (const char* f : {"DXOREA.DBF", "DXOREA.NTX", "DXOTIP.DBF", "DXOTIP.NTX"}) all += test::readFile(inst.data + f);
        return all;
    }
};

// A missing list fails the test but still returns null, since a function with a result cannot use
// ASSERT_TRUE. at() accepts that null; the callers that use the pointer directly do not.
QvBrowse* ratesList(DialogDriver& d) {
    auto* b = d.dialog().findChild<QvBrowse*>("REAJ");
    EXPECT_TRUE(b);
    return b;
}

// The record the list stands on, or 0 for a missing or empty list. Table records count from 1, so
// 0 cannot be mistaken for a rate.
std::uint32_t at(QvBrowse* b) {
    auto e = b ? b->currentEntry() : std::nullopt;
    return e ? e->recno : 0;
}

// --- rules -----------------------------------------------------------------------------

TEST(IndexRules, MonthsOfRates) {
    // The form is as strict as the range: two digits, a slash and a four-digit year. A year of two
    // digits padded with blanks, the empty mask and a month without its leading zero are refused
    // just like months 00 and 13.
    for (const auto& [m, ok] : std::vector<std::pair<std::string, bool>>{{"01/2025", true},
                                                                         {"12/2025", true},
                                                                         {"13/2025", false},
                                                                         {"00/2025", false},
                                                                         {"99/9999", false},
                                                                         {"02/25  ", false},
                                                                         {"  /    ", false},
                                                                         {"1/2025", false}})
        EXPECT_EQ(validRateMonth(m), ok) << m;
    // The name is filled up to ten characters and the year goes before the month, so that keys
    // sort by type and then by time: 202512 comes before 202603, while 12/2025 would sort after
    // 03/2026.
    EXPECT_EQ(rateKey("IGPM", "03/2026"), "IGPM      202603");
}

// --- DXO500 ----------------------------------------------------------------------------

TEST(IndexInquiry, StartsFourteenRatesBeforeTheEndWithinTheType) {
    // The window starts on rate max(1, n - 13), so that the last fourteen are in view: 30 rates
    // start on 17, exactly 14 start on 1, and with 13 or 5 the start is held at the first rate.
    struct Case {
        int rates;
        std::uint32_t first;  // the type's rate the window starts on (1-based)
    };
    for (const Case& c : {Case{5, 1}, Case{13, 1}, Case{14, 1}, Case{30, 17}}) {
        SCOPED_TRACE(std::to_string(c.rates) + " rates");
        Folder f;
        f.type("IGPM");
        // These take records 1 to 3, so the rates of IGPM begin at record 4. AAA and ZZZ get rates
        // but no type record, which leaves IGPM as the single type.
        f.rates("AAA", 3);  // rates of another type on both sides
        f.rates("IGPM", c.rates);
        f.rates("ZZZ", 3);
        f.pick("IGPM");
        f.s.ui.expectDialog("DXO500", [&c](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "IGPM");
            QvBrowse* b = ratesList(d);
            // With 30 rates this is record 3 + 17 = 20.
            EXPECT_EQ(at(b), 3 + c.first);
            // Forty steps are more than the largest case has rates, so a list bounded only by the
            // table would run on into AAA, and on the way back into ZZZ. It has to stop on record
            // 4 and on the type's last record, 33 for 30 rates.
            for (int i = 0; i < 40; ++i) b->moveBy(-1);
            EXPECT_EQ(at(b), 4u);
            for (int i = 0; i < 40; ++i) b->moveBy(1);
            EXPECT_EQ(at(b), std::uint32_t(3 + c.rates));
            d.press("&Sair");
        });
        f.run("DXO500");  // a single type: the screen ends after its window
    }
}

TEST(IndexInquiry, ReturnsToTheListUnlessThereIsOneType) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> types;  // name, deleted
        bool again;
    };
    // What counts is the number of types that are not deleted. A deleted record 1 neither adds to
    // it nor hides the second type, and a record 1 that sorts last, after the chosen type, still
    // makes two.
    for (const Case& c : {Case{"one type", {{"IGPM", false}}, false},
                          Case{"two types", {{"IGPM", false}, {"INPC", false}}, true},
                          Case{"two types, record 1 deleted", {{"AAA", true}, {"IGPM", false}, {"INPC", false}}, true},
                          Case{"one type, record 1 deleted", {{"AAA", true}, {"IGPM", false}}, false},
                          Case{"two types, record 1 sorting last", {{"ZZZ", false}, {"IGPM", false}}, true}}) {
        SCOPED_TRACE(c.what);
        Folder f;
        for (const auto& [name, deleted] : c.types) f.type(name, deleted);
        f.rates("IGPM", 2);
        f.pick("IGPM");
        f.s.ui.expectDialog("DXO500", [](DialogDriver& d) { d.press("&Sair"); });
        // The second list is expected only with more than one type; with a single one the routine
        // has to end by itself after the window.
        if (c.again) f.leaveList();
        f.run("DXO500");
    }
}

// --- DXO500A ---------------------------------------------------------------------------

TEST(IndexList, ThreeRatesPerLineUnderTheHeader) {
    Folder f;
    f.type("IGPM");
    f.rates("IGPM", 10);
    // The eleventh rate follows the ten of rates() and leaves the last printed line one short of
    // three.
    f.add("DXOREA", {{"COD", "IGPM"}, {"DAT", "11/2020"}, {"IND", "1.23456"}}, false);
    const std::string pdf = f.inst.temp + "reajuste.pdf";
    f.pick("IGPM");
    f.s.ui.expectDialog("DXO500A", [](DialogDriver& d) {
        EXPECT_EQ(d.text("XDAT"), "01/2020");  // the type's first month
        d.press("&Ok");
    });
    // The pages can be taken only while the preview is open, so the PDF is built from its printer
    // inside the handler, before reject() closes the window. The file is read after run() has
    // returned.
    f.s.ui.expectDialog("RPREVIEW", [&pdf](DialogDriver&) {
        PreviewWindow* w = openPreview();
        ASSERT_TRUE(w);
        BuildPdf(w->printer().aMeta, pdf);
        w->reject();
    });
    f.run("DXO500A");
    const std::string text = test::pdfText(pdf);
    EXPECT_NE(text.find("Índices de Reajuste: IGPM"), std::string::npos) << text;
    const std::size_t titles = text.find("Índice Data");
    ASSERT_NE(titles, std::string::npos) << text;
    const std::string titleLine = text.substr(titles, text.find('\n', titles) - titles);
    EXPECT_EQ(titleLine.find("Índice Data", titleLine.find("Índice Data", 12) + 1) != std::string::npos, true) << titleLine;
    std::vector<std::string> body;
    std::size_t from = 0;
    // Keeps the lines of the page that carry a month of 2020, which are the lines with rates, and
    // drops the indentation so that the first one can be compared from its start.
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        const std::string line = text.substr(from, nl - from);
        if (line.find("/2020") != std::string::npos) body.push_back(trim(alltrim(line)));
    }
    // Eleven rates at three to a line: 3 + 3 + 3 + 2.
    ASSERT_EQ(body.size(), 4u) << text;
    EXPECT_EQ(body[0].substr(0, 15), "1.00001 01/2020");
    // The third line holds rates 7 to 9, in order, left to right.
    const std::string& third = body[2];
    const std::size_t r7 = third.find("7.00001 07/2020"), r8 = third.find("8.00001 08/2020"),
                      r9 = third.find("9.00001 09/2020");
    ASSERT_NE(r7, std::string::npos) << third;
    ASSERT_NE(r8, std::string::npos) << third;
    ASSERT_NE(r9, std::string::npos) << third;
    EXPECT_LT(r7, r8);
    EXPECT_LT(r8, r9);
    EXPECT_NE(body[3].find("1.23456 11/2020"), std::string::npos) << body[3];
}

// The rates of IGPM end at 03/2020, so the next key after 05/2020 belongs to INPC. The search must
// not take that record for a match and has to report the month instead.
TEST(IndexList, AMonthAfterTheLastRateIsNotFound) {
    Folder f;
    f.type("IGPM");
    f.type("INPC");
    f.rates("IGPM", 3);
    f.rates("INPC", 3);  // a following type is not the month asked for
    f.pick("IGPM");
    f.s.ui.expectDialog("DXO500A", [](DialogDriver& d) {
        // Only the digits are typed; the field supplies the slash, as the 05/2020 in the message
        // shows.
        d.type("XDAT", "052020");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("Data Inicial (05/2020) não encontrada"_cp);
    // The message leads back to the type list, so the type has to be picked once more before the
    // dialog can be cancelled.
    f.pick("IGPM");
    f.s.ui.expectDialog("DXO500A", [](DialogDriver& d) { d.press("&Desistir"); });
    f.leaveList();  // two types: back to the list
    f.run("DXO500A");
}

// --- DXO500R ---------------------------------------------------------------------------

struct Maintenance : Folder {
    // IGPM gets rate records 1 to 4 and INPC 5 and 6. The tests below rely on these numbers, for
    // the locked record 3 among others, so further records have to be added after them.
    Maintenance() {
        type("IGPM");
        type("INPC");
        rates("IGPM", 4);
        rates("INPC", 2);
    }
    // The manager picks `name` and confirms the type dialog with `newName`.
    void open(const std::string& name, const std::string& newName = "") {
        // Without a new name the dialog is confirmed as it stands, which goes straight on to the
        // rates of the type.
        pick(name);
        s.ui.expectDialog("DXO500R", [newName](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Manut.Reajuste");
            if (!newName.empty()) d.type("NOME", newName);
            d.press("&OK");
        });
    }
};

TEST(IndexMaintenance, ANewRateForAMonthWithARateReplacesIt) {
    Maintenance f;
    f.open("IGPM");
    f.s.ui.expectDialog("DXO500R1", [&f](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "IGPM");
        // The inner dialog is announced just before the button that opens it, because pressing the
        // button returns only after that dialog has closed.
        f.s.ui.expectDialog("DXO500RI", [](DialogDriver& n) {
            EXPECT_EQ(n.text("XDAT"), "03/2026");  // the current month
            n.type("XDAT", "032020");
            n.type("XIND", "1.23456");
            n.press("&Ok");
        });
        d.press("&Novo");
        EXPECT_EQ(at(ratesList(d)), 1u);  // the window back at its top
        const std::vector<std::string> rows = ratesList(d)->shownRows();
        EXPECT_NE(std::find(rows.begin(), rows.end(), "03/2020 |      1.23456"), rows.end());
        // Leaving the rates with this button ends the routine, so no further list is expected even
        // though there are two types. Escape in the same window goes back to the list instead.
        d.press("&Sair");
    });
    f.run("DXO500R");
    // Still six rates, with 03/2020 in its old place: the value was written into record 3, and no
    // second record for the month was appended.
    EXPECT_EQ(f.peer("DXOREA", "COD,DAT"),
              "IGPM|01/2020\nIGPM|02/2020\nIGPM|03/2020\nIGPM|04/2020\nINPC|01/2020\nINPC|02/2020\n");
    auto t = dbf::Table::open(f.inst.data + "DXOREA.DBF", dbf::OpenMode::Shared);
    t->goTo(3);
    EXPECT_EQ(t->getNumber("IND"), "1.23456");
    // Read as a whole number of hundred-thousandths, 1.23456 is 123456, so the comparison involves
    // no binary fraction.
    EXPECT_EQ(Decimal(t->getScaled("IND", 5), 5), Decimal(123456, 5));
}

TEST(IndexMaintenance, AMonthOutsideTheCalendarIsRefused) {
    Maintenance f;
    const std::string before = f.bytes();
    f.open("IGPM");
    f.s.ui.expectDialog("DXO500R1", [&f](DialogDriver& d) {
        f.s.ui.expectDialog("DXO500RI", [&f](DialogDriver& n) {
            n.type("XDAT", "132025");
            n.type("XIND", "2");
            // Announced before the button is pressed, since the message comes up during the press.
            // The dialog must then still be open, which the next cancel needs.
            f.s.ui.expectInfo("Mês inválido: informe mês (01 a 12) e ano com quatro dígitos (mm/aaaa)."_cp);
            n.press("&Ok");
            EXPECT_TRUE(n.dialog().isVisible());  // the typing stays
            n.press("&Desistir");
        });
        d.press("&Novo");
        d.press("&Sair");
    });
    f.run("DXO500R");
    EXPECT_EQ(f.bytes(), before);
}

TEST(IndexMaintenance, NewAndRenamedNamesMustBeFreeAndNotBlank) {
    struct Case {
        const char* what;
        bool isNew;
        std::string name;
        std::string message;  // "" : saved
    };
    const std::string taken = "Já existe um Tipo de Reajuste com este nome.\rEscolha outro nome."_cp;
    const std::string blank = "Informe o nome do Tipo de Reajuste.";
    // Names are compared over their full length, so IGP is free beside IGPM. A name is also taken
    // when only rates carry it: renaming IGPM to ORFAO would mix the stray rate of ORFAO with
    // those of IGPM.
    for (const Case& c : {Case{"new, taken", true, "INPC", taken}, Case{"new, blank", true, "", blank},
                          Case{"new, a prefix of a name is another name", true, "IGP", ""},
                          Case{"renamed to a taken name", false, "INPC", taken},
                          Case{"renamed to blanks", false, "          ", blank},
                          Case{"renamed to the name of rates without a type", false, "ORFAO", taken}}) {
        SCOPED_TRACE(c.what);
        Maintenance f;
        // Written before the snapshot, so that the stray rate belongs to the state that a refusal
        // has to leave untouched.
        f.rates("ORFAO", 1);
        const std::string before = f.bytes();
        if (c.isNew) f.pick(c.name, "&Novo");
        else f.pick("IGPM");
        f.s.ui.expectDialog("DXO500R", [&](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), c.isNew ? "Novo Reajuste" : "Manut.Reajuste");
            EXPECT_EQ(d.hasButton("&Excluir"), !c.isNew);
            if (c.isNew) EXPECT_EQ(trim(d.text("NOME")), c.name);  // the list's search text
            else d.type("NOME", c.name);
            d.press("&OK");
            if (!c.message.empty()) {
                EXPECT_TRUE(d.dialog().isVisible());  // the typing stays
                d.press("&Desistir");
            }
        });
        // The message follows the dialog in the script because the confirmation inside its handler
        // brings it up. A refusal, once cancelled, ends in the type list; a saved name goes on to
        // the window of its rates.
        if (!c.message.empty()) f.s.ui.expectInfo(c.message);
        if (c.message.empty()) f.s.ui.expectDialog("DXO500R1", [](DialogDriver& d) { d.press("&Sair"); });
        else f.leaveList();
        f.run("DXO500R");
        // The new type is appended as the third record, and the two before it keep their names.
        if (c.message.empty()) EXPECT_EQ(f.peer("DXOTIP", "DES"), "IGPM\nINPC\nIGP\n");
        else EXPECT_EQ(f.bytes(), before);
    }
}

TEST(IndexMaintenance, RenameMovesTheTypeAndItsRates) {
    Maintenance f;
    // This rate becomes record 7, behind those of INPC, so the rates of IGPM are not in one block
    // of the file and a rename that stopped at the first foreign record would miss it.
    f.add("DXOREA", {{"COD", "IGPM"}, {"DAT", "06/2020"}, {"IND", "1.23456"}}, false);
    f.add("COMREC", {{"DES", "ALUGUEL"}, {"JUR", "IGPMX"}, {"SIT", "A"}, {"VAL", "10.00"}});  // another name
    f.open("IGPM", "IGP-M");
    f.s.ui.expectDialog("DXO500R1", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "IGP-M");
        const std::vector<std::string> rows = ratesList(d)->shownRows();
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows.back(), "06/2020 |      1.23456");
        d.press("&Sair");
    });
    f.run("DXO500R");
    EXPECT_EQ(f.peer("DXOTIP", "DES"), "IGP-M\nINPC\n");
    // Five rates carry the new name in their old records, and the two of INPC between them are
    // unchanged.
    EXPECT_EQ(f.peer("DXOREA", "COD,DAT"), "IGP-M|01/2020\nIGP-M|02/2020\nIGP-M|03/2020\nIGP-M|04/2020\n"
                                           "INPC|01/2020\nINPC|02/2020\nIGP-M|06/2020\n");
    const auto& waits = f.s.ui.waits();
    EXPECT_NE(std::find(waits.begin(), waits.end(), "Verificando Índice de Reajuste"_cp), waits.end());
    // The new name is found by its key.
    auto t = test::openWithIndexes(f.inst.data, "DXOREA", dbf::OpenMode::Shared);
    // The search works on the index in use. It finds the new key only if the rename updated the
    // index as well, which reading the table alone would not reveal.
    t->setOrder(1);
    EXPECT_TRUE(t->seek(rateKey("IGP-M", "06/2020"), false));
    EXPECT_EQ(t->getNumber("IND"), "1.23456");
}

TEST(IndexMaintenance, RenameRefusedWhileReceivablesNameTheType) {
    Maintenance f;
    f.add("COMREC", {{"DES", "ALUGUEL"}, {"JUR", "IGPM"}, {"SIT", "A"}, {"VAL", "10.00"}});
    // The two receivables differ in SIT, and the message counts both, so neither value of SIT
    // exempts a receivable from the check.
    f.add("COMREC", {{"DES", "CONDOMINIO"}, {"JUR", "IGPM"}, {"SIT", "R"}, {"VAL", "20.00"}});
    const std::string before = f.bytes() + test::readFile(f.inst.data + "COMREC.DBF");
    f.pick("IGPM");
    f.s.ui.expectDialog("DXO500R", [](DialogDriver& d) {
        d.type("NOME", "IGP-M");
        d.press("&OK");
        d.press("&Desistir");
    });
    f.s.ui.expectInfo("2 lançamentos de Contas a Receber usam este Tipo de Reajuste.\rO nome não pode ser alterado."_cp);
    f.leaveList();
    f.run("DXO500R");
    EXPECT_EQ(f.bytes() + test::readFile(f.inst.data + "COMREC.DBF"), before);
}

// Another workstation (a child process) holds the lock of IGPM's third rate
// while `act` runs; every file stays as it was.
void whileARateIsHeld(Maintenance& f, const std::function<void()>& act) {
    // One pipe tells the parent that the lock is held, the other tells the child to let go. No
    // waiting time is involved, so the test does not depend on the speed of the machine.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string data = f.inst.data;
    const pid_t pid = test::forkChild([&] {
        close(ready[0]);
        // The child has to give up its own copy of the writing end; otherwise its read below would
        // wait forever, since a pipe reports its end only when no writer is left.
        close(release[1]);
        auto t = dbf::Table::open(data + "DXOREA.DBF", dbf::OpenMode::Shared);
        if (!t->lockRecord(3)) return 2;
        char c = 1;
        if (write(ready[1], &c, 1) != 1) return 3;
        (void)!read(release[0], &c, 1);  // until the parent lets go
        t->unlock();
        return 0;
    }, "holder");
    // For the same reason the parent closes this end: if the child fails to get the lock and
    // exits, the read below returns 0 and the test fails instead of hanging.
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const std::string before = f.bytes();
    act();
    EXPECT_EQ(f.bytes(), before);
    // Nothing is written; closing the last writing end makes the child's read return, and the
    // child then unlocks and exits with 0.
    close(release[1]);
    close(ready[0]);
    EXPECT_EQ(test::waitChild(pid), 0);
}

// The held rate is the third of four. An action that wrote while it was still collecting locks
// would already have changed the first two, so unchanged files show that the locks come first.
TEST(IndexMaintenance, RenameAndDeleteChangeNothingWhileARateIsLocked) {
    for (const bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "rename" : "delete");
        Maintenance f;
        whileARateIsHeld(f, [&] {
            f.pick("IGPM");
            f.s.ui.expectDialog("DXO500R", [&](DialogDriver& d) {
                if (rename) d.type("NOME", "IGP-M");
                d.press(rename ? "&OK" : "&Excluir");
            });
            if (!rename) f.s.ui.expectQuestion("Deseja mesmo ELIMINAR este Tipo de Reajuste?\rIGPM", true);
            // Answering no to the retry gives up the whole action, not just this one rate. For a
            // delete the confirmation comes before this, for a rename there is none.
            f.s.ui.expectQuestion(kBusy, false).expectInfo(kRefused);
            f.leaveList();  // the action ended: back to the list
            f.run("DXO500R");
        });
    }
}

TEST(IndexMaintenance, DeleteRemovesTheTypeAndEveryRate) {
    Maintenance f;
    f.pick("IGPM");
    f.s.ui.expectDialog("DXO500R", [](DialogDriver& d) { d.press("&Excluir"); });
    f.s.ui.expectQuestion("Deseja mesmo ELIMINAR este Tipo de Reajuste?\rIGPM", true);
    // Only INPC is left, yet the list opens again: unlike the inquiry, the maintenance does not
    // end when there is a single type.
    f.leaveList();
    f.run("DXO500R");
    EXPECT_EQ(f.peer("DXOTIP", "DES"), "INPC\n");
    EXPECT_EQ(f.peer("DXOREA", "COD,DAT"), "INPC|01/2020\nINPC|02/2020\n");
}

TEST(IndexMaintenance, OtherUsersKeepRatesButNotTypes) {
    Maintenance f;
    f.add("SEGOPC", {{"USU", "JOAO"}, {"COD", "15"}});
    // With this user and the record above, picking a type leads directly to its rates; the dialog
    // that renames and deletes types is not in the script.
    f.s.rt.MUSU = "JOAO";
    f.pick("INPC");
    f.s.ui.expectDialog("DXO500R1", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "INPC");
        ratesList(d)->moveBy(1);  // the second rate, 02/2020
        // Each change puts the list back at its top. The edit therefore reaches 02/2020 and the
        // removal right after it reaches 01/2020, which leaves INPC with the single rate 02/2020
        // at 0.5.
        d.press("&Alterar");
        d.press("&Excluir");  // the window is back at its top: the first rate
        d.escape();           // back to the list
    });
    f.s.ui.expectDialog("DXO500RA", [](DialogDriver& a) {
        EXPECT_EQ(a.text("XDAT"), "02/2020");
        // The month of an existing rate is shown but locked; only its value can be changed here.
        EXPECT_FALSE(a.field("XDAT")->isEnabled());
        a.type("XIND", "0.5");
        a.press("&Ok");
    });
    f.s.ui.expectQuestion("Deseja mesmo CANCELAR este Índice?"_cp, true);
    f.leaveList();
    f.run("DXO500R");
    EXPECT_EQ(f.peer("DXOREA", "COD,DAT,IND"),
              "IGPM|01/2020|1.00001\nIGPM|02/2020|2.00001\nIGPM|03/2020|3.00001\nIGPM|04/2020|4.00001\nINPC|02/2020|0.5\n");
}

}  // namespace
}  // namespace rv::reports
