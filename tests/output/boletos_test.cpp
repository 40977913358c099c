/*
 * Tests bank payment slips from their arithmetic up to the printed bytes and the stored records.
 * The rule tests call the functions directly; the others run the DXO230 routine on a fresh
 * installation, with its dialogs, questions and messages queued before the run in the order they
 * will come. Confirming a slip changes three places, the receivable, the counter and the register,
 * and the fixture reads them back through tables opened anew. Where a step is refused or fails, a
 * byte snapshot of the data folder shows that nothing was changed.
 */
#include "output/boletos.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "output/doc_layout.h"
#include "output/doc_tables.h"
#include "output/receipts.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/support/child.h"
#include "tests/support/installation.h"
#include "tests/support/raw_listener.h"
#include "platform/ui/uiport.h"
#include "tests/support/scriptedui.h"

using namespace rv;
namespace fs = std::filesystem;

TEST(BoletoRules, DefaultDueWindowFromTheClock) {
    struct Case {
        std::string today, from, to;
    };
    // Up to the 15th the window runs from the 16th to the end of the same month; from the 16th on
    // it is the 1st to the 15th of the next month. The rows cover both sides of that limit,
    // February with and without a leap day, and the step into a new year.
    const std::vector<Case> cases = {
        {"01/03/2026", "16/03/2026", "31/03/2026"},
        {"15/02/2026", "16/02/2026", "28/02/2026"},
        {"15/02/2028", "16/02/2028", "29/02/2028"},
        {"16/03/2026", "01/04/2026", "15/04/2026"},
        {"31/01/2026", "01/02/2026", "15/02/2026"},
        {"15/12/2026", "16/12/2026", "31/12/2026"},
        {"16/12/2026", "01/01/2027", "15/01/2027"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today);
        const DateWindow w = boletoDueWindow(c.today);
        EXPECT_EQ(w.from, c.from);
        EXPECT_EQ(w.to, c.to);
    }
}

TEST(BoletoRules, InterestPerDayInExactCents) {
    struct Case {
        std::int64_t cents;
        int percent;
        std::int64_t perDay;
        std::string text;
    };
    // A day's interest is the value times the percentage, over 100 and over 30 days, rounded to
    // whole cents: 4500 x 1 / 3000 = 1.5 gives 2, while 4499 gives 1.4997 and so 1. The last row
    // would show a loss of precision: 99999999 x 99 / 3000 = 3299999.967, which gives 3300000.
    const std::vector<Case> cases = {
        {30000, 1, 10, "0.10"},   // 300,00 at 1 %
        {10000, 1, 3, "0.03"},    // 3,333... down
        {4500, 1, 2, "0.02"},     // 1,5 cents: half away from zero
        {4499, 1, 1, "0.01"},
        {123456, 3, 123, "1.23"},  // 1,23456
        {30000, 0, 0, "0.00"},
        {99999999, 99, 3300000, "33000.00"},  // 32999,99967 up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        const Money d = interestPerDay(Money::fromCents(c.cents), c.percent);
        EXPECT_EQ(d.cents(), c.perDay);
        // The clause is printed even when the interest is 0.00, and its amount has a decimal
        // point.
        EXPECT_EQ(boletoText(2, d),
                  "Apos o vencimento cobrar multa contratual de 2% + juros de Mora de R$ " + c.text + " ao dia");
    }
}

TEST(BoletoRules, TaxNumberAndPostalCodeMasks) {
    struct Case {
        std::string stored, shown;
    };
    // Eleven digits get the CPF mask and fourteen the CNPJ mask. A number already masked is not
    // masked twice, and trailing blanks are dropped in all cases.
    const std::vector<Case> tax = {
        {"52998224725   ", "529.982.247-25"},      // CPF
        {"11444777000161", "11.444.777/0001-61"},  // CNPJ
        {"11.444.777/0001-61", "11.444.777/0001-61"},
        {"1234567", "1234567"},  // any other length as stored
        {"ISENTO        ", "ISENTO"},
        {"              ", ""},
    };
    for (const Case& c : tax) EXPECT_EQ(formatTaxNumber(c.stored), c.shown) << c.stored;
    // Eight digits get a hyphen after the fifth. Seven digits or free text come back as stored,
    // without the padding.
    const std::vector<Case> cep = {
        {"01310100", "01310-100"}, {"01310-100", "01310-100"}, {"0131010 ", "0131010"}, {"        ", ""},
        {"CX 45   ", "CX 45"},
    };
    for (const Case& c : cep) EXPECT_EQ(docs::postalCode(c.stored), c.shown) << c.stored;
}

namespace {

const std::string CRLF = "\r\n";
// Moves the expected form down by n lines and back to the left margin.
std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += CRLF;
    return s;
}

// The bytes of the form of the fixture's first receivable, with the text of
// `textLines` from line 12.
std::string goldenForm(const std::vector<std::string>& textLines, const std::string& due = "20/03/2026",
                       const std::string& issued = "10/03/2026") {
    // The literals are split because a hex escape takes in all hex digits that follow: "\x1B" and
    // "C" written as one would be read as a single escape. The same holds for the E and F further
    // down.
    std::string s = "\x1B" "0" "\x1B" "C" "\x20";
    s += lines(1) + "Pagavel em qualquer banco ate o vencimento           " + due;
    // The document number is set right in six columns, and "Fat" is what the receivable's NFR of 1
    // prints.
    s += lines(5) + issued + "      " + "   123" + "       " + "Fat";
    // The amount fills ten columns after 53 blanks.
    s += lines(2) + std::string(53, ' ') + "    300.00";
    s += lines(3);
    for (size_t i = 0; i < textLines.size(); ++i) s += (i ? CRLF : "") + textLines[i];
    s += lines(21 - 11 - int(textLines.size())) + "    \x1B" "EJoao & Araujo Comercio Ltda 11.444.777/0001-61\x1B" "F";
    s += lines(1) + "    Rua das Acacias, 12";
    s += lines(1) + "    Centro Sao Paulo SP CEP. 01310-100";
    s += CRLF + "\f";
    return s;
}

void expectPlainBytes(const std::string& bytes) {
    const std::string allowed = "\x1B\r\n\f";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed, and an accented byte would then be negative and pass the test
        // below 0x80.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        EXPECT_LT(c, 0x80) << "at " << i;
        // The 0x20 that ends the form's opening codes is not below this limit, so it needs no
        // place in the allowed set.
        if (c < 0x20) {
            EXPECT_NE(allowed.find(char(c)), std::string::npos) << "control byte " << int(c) << " at " << i;
            // ESC only starts the codes the form uses.
            if (c == 0x1B) EXPECT_NE(std::string("0CEF").find(bytes[i + 1]), std::string::npos);
        }
    }
}

// A new installation with one bank, the boleto counter at 41, two clients
// and receivables around the default window of 10/03/2026 (16 to 31/03).
struct BoletoFixture {
    test::ScriptedRuntime s;
    test::Installation inst{"boleto"};
    std::string printer;

    BoletoFixture() {
        // Working date and clock are put on the same day, so the window of 16 to 31/03 and the
        // issue date 10/03 hold whichever of the two is read.
        s.rt.workingDate = "10/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 10}, 9, 30, 0});
        // A process-wide limit, which the destructor sets to 1e9 again for later tests.
        inkeyLimit() = 0;
        // The printer port is an ordinary file in the temporary folder, so the tests can read back
        // what was printed.
        printer = inst.temp + "lpt1.prn";
        s.rt.settings.set("textPrinter.lpt1", printer);
        registerBoletoRoutines();
        open();
        dbf::Table& b = table("BANCOS");
        b.appendBlank();
        b.setText("COD", "01");
        b.setText("DES", "BANCO MODELO");
        b.commit();
        dbf::Table& p = table("PARAM");
        p.goTop();
        // Takes the parameter record if the installation has one, so that there is a single
        // counter to read.
        if (p.eof()) p.appendBlank();
        EXPECT_TRUE(p.lockRecord());
        // The next number offered is one higher, which is where the 42 in the tests comes from.
        p.setInt("NBOL", 41);
        p.commit();
        p.unlock();
        client(7, "Jo\xe3o & Ara\xfajo Com\xe9rcio Ltda", "11444777000161");
        // The name ends in a control byte that the dialog is expected not to show.
        client(8, "Maria da Silva\x07", "52998224725");
        // Of the five receivables, 000001 and 000004 qualify for the window, so a run offers those
        // two in that order. Their record numbers, 1 and 4, are used by the lock tests.
        receivable("000001", "20/03/2026", 30000, 7, 1, 123, true, 0);
        receivable("000002", "22/03/2026", 5000, 7, 2, 9, false, 0);  // wants no boleto
        receivable("000003", "23/03/2026", 5000, 7, 2, 9, true, 12);  // has its boleto
        receivable("000004", "25/03/2026", 10000, 8, 2, 45, true, 0);
        receivable("000005", "01/04/2026", 7000, 8, 2, 46, true, 0);  // after the window
        // Closes the tables so that the routine starts with no areas open and opens its own.
        QVFECHAR();
    }
    ~BoletoFixture() { inkeyLimit() = 1e9; }

    void open() {
        // The aliases differ from the file names: COMREC is reached as REC, DXOPAR as PARAM,
        // DXOFIC as FICHA and DXOBAN as BANCOS.
        ASSERT_TRUE(QVABRIR({TableUse("COMREC").descriptor(), partnerRegister('R', "CLIENTES"),
                             TableUse("DXOPAR").descriptor(), TableUse("DXOFIC").descriptor(),
                             TableUse("DXOBAN").descriptor()}));
    }
    // The tables must be open: call this between open() and QVFECHAR().
    static dbf::Table& table(const std::string& alias) { return *areas::table(areas::byAlias(alias)); }
    void client(int code, const std::string& name, const std::string& cgc) {
        dbf::Table& c = table("CLIENTES");
        c.appendBlank();
        c.setInt("COD", code);
        c.setText("RAZ", name);
        c.setText("CGC", cgc);
        // Split because the c after the accented byte is a hex digit and would be read as part of
        // the escape.
        c.setText("END", "Rua das Ac\xe1" "cias, 12");
        c.setText("BAI", "Centro");
        c.setText("CID", "S\xe3o Paulo");
        c.setText("EST", "SP");
        c.setText("CEP", "01310100");
        c.commit();
    }
    void receivable(const std::string& code, const std::string& due, std::int64_t cents, int client, int nfr,
                    int num, bool bol, int nbol) {
        dbf::Table& r = table("REC");
        r.appendBlank();
        r.setText("COD", code);
        r.setText("DES", "Mensalidade " + code);
        r.setText("DAT", due);
        r.setMoney("VAL", Money::fromCents(cents));
        r.setInt("CLI", client);
        r.setInt("NFR", nfr);
        r.setInt("NUM", num);
        r.setLogical("BOL", bol);
        r.setInt("NBOL", nbol);
        r.setText("SIT", "A");
        r.commit();
    }
    // The boleto number of a receivable and the counter, read afresh.
    std::int64_t nbol(const std::string& code) {
        // Opens the file anew instead of using a work area, so it can be called after the run has
        // closed its tables.
        auto t = dbf::Table::open(inst.data + "COMREC.DBF");
        for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
            t->goTo(n);
            if (trim(t->getText("COD")) == code) return t->getInt("NBOL");
        }
        // Tells a missing receivable apart from one without a boleto, which gives 0.
        return -1;
    }
    std::int64_t counter() {
        auto t = dbf::Table::open(inst.data + "DXOPAR.DBF");
        t->goTop();
        return t->getInt("NBOL");
    }
    // The register's records as "COD|DAT|NUM|VAL".
    std::vector<std::string> register_() {
        // The method's name ends in an underscore because "register" is a reserved word in C++.
        // NUM is not trimmed, so 42 appears as "   42", and the records come in the order they
        // were appended.
        auto t = dbf::Table::open(inst.data + "DXOFIC.DBF");
        std::vector<std::string> out;
        for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
            t->goTo(n);
            out.push_back(trim(t->getText("COD")) + "|" + t->getText("DAT") + "|" + t->getText("NUM") + "|" +
                          t->getMoney("VAL").toString());
        }
        return out;
    }
    // Puts a slip into the register before the run, with a value of 1.00 that differs from the
    // receivables' own, so a replaced record can be recognised.
    void addRegister(const std::string& code, const std::string& due, int number) {
        open();
        dbf::Table& f = table("FICHA");
        f.appendBlank();
        f.setText("COD", code);
        f.setText("DAT", due);
        f.setText("NUM", str(number, 5));
        f.setMoney("VAL", Money::fromCents(100));
        f.commit();
        QVFECHAR();
    }
    // Every file of the data folder, byte for byte.
    std::map<std::string, std::string> snapshot() const {
        // Keyed by file name, so a file that appears or disappears makes two snapshots differ as
        // well.
        std::map<std::string, std::string> s;
        for (const auto& e : fs::directory_iterator(inst.data))
            if (e.is_regular_file() && e.path().extension() != ".JNL")  // the engine's journal
                s[e.path().filename().string()] = test::readFile(e.path());
        return s;
    }
    void run() { EXPECT_TRUE(rt().routines.run("DXO230", {})); }
    void acceptWindow() {
        // Queues an Ok on the window dialog with its defaults; call it before queuing the slip
        // dialogs, which come after it.
        s.ui.expectDialog("FICHAS_EMITIR", [](DialogDriver& d) { d.press("&Ok"); });
    }
};

void setText(DialogDriver& d, const std::string& text) {
    // The accented letters used here have the same codes in Latin-1, so the bytes can be converted
    // directly.
    qobject_cast<QPlainTextEdit*>(d.field("TEXTO"))->setPlainText(QString::fromLatin1(text.c_str()));
}

}  // namespace

// Confirms the first slip and leaves at the second, so one run shows both what a confirmed slip
// stores and that one merely offered stores nothing.
TEST(Boleto, MenuRunPrintsTheFormAndRegistersIt) {
    // The same stream to a device file and to a network printer.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "host:9100" : "file");
        BoletoFixture f;
        test::RawListener listener;
        // With this file present, holding an address and port, the stream goes to the listener
        // instead of the port file. The listener picks its own port, hence the text is built here.
        if (network) test::touch(f.inst.temp + "EPSON.PRN", "127.0.0.1:" + std::to_string(listener.port()) + "\r\n");
        f.s.ui.expectDialog("FICHAS_EMITIR", [](DialogDriver& d) {
            EXPECT_EQ(d.text("DE"), "16/03/2026");
            EXPECT_EQ(d.text("ATE"), "31/03/2026");
            EXPECT_EQ(trim(d.text("BANCO")), "BANCO MODELO");
            EXPECT_EQ(alltrim(d.text("MULTA")), "2");
            EXPECT_EQ(alltrim(d.text("JUROS")), "1");
            d.press("&Ok");
        });
        f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
            EXPECT_EQ(d.text("DATA"), "20/03/2026");
            EXPECT_EQ(d.text("VENCTO"), "20/03/2026");
            EXPECT_EQ(alltrim(d.text("VALOR")), "300.00");
            EXPECT_EQ(alltrim(d.text("NOME")), "Jo\xe3o & Ara\xfajo Com\xe9rcio Ltda");
            EXPECT_EQ(alltrim(d.text("BOLETO")), "42");
            EXPECT_EQ(d.text("TEXTO"),
                      "Apos o vencimento cobrar multa contratual de 2% + juros de Mora de R$ 0.10 ao dia");
            // A typed line end cuts the text before the 51 characters do.
            setText(d, "Multa de 2%\nN\xe3o receber ap\xf3s 30 dias do vencimento, protestar o t\xedtulo.");
            d.press("&Emitir");
        });
        f.s.ui.expectQuestion("Boleto OK ?", true);
        f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
            EXPECT_EQ(d.text("DATA"), "25/03/2026");
            EXPECT_EQ(alltrim(d.text("BOLETO")), "43");
            EXPECT_EQ(alltrim(d.text("NOME")), "Maria da Silva");
            d.press("&Sair");
        });
        f.run();
        const std::string bytes = network ? listener.received() : test::readFile(f.printer);
        // The text is cut at the last blank within 51 characters. In the second line "protestar"
        // ends at 49, the blank is 50 and the "o" is 51, so the "o" moves to the next line
        // although it would just fit.
        EXPECT_EQ(bytes, goldenForm({"Multa de 2%", "Nao receber apos 30 dias do vencimento, protestar",
                                     "o titulo."}));
        expectPlainBytes(bytes);
        EXPECT_EQ(f.nbol("000001"), 42);
        EXPECT_EQ(f.nbol("000004"), 0);
        // The counter holds the last number confirmed: 43 was offered but not taken.
        EXPECT_EQ(f.counter(), 42);
        EXPECT_EQ(f.register_(), (std::vector<std::string>{"000001|20/03/2026|   42|300.00"}));
        EXPECT_EQ(f.s.ui.waits(), std::vector<std::string>{"Imprimindo Boleto"});
        EXPECT_TRUE(areas::open().empty());
    }
}

// Builds the bytes straight from a form, without dialog or database, to feed in values that the
// fixture's records do not have.
TEST(Boleto, RegisterFieldsReachTheFormAsPlainText) {
    BoletoForm b;
    b.due = "05/04/2026";
    b.issued = "10/03/2026";
    b.document = 46;
    b.documentKind = 0;
    // Gives 1234567.89, which fills the ten columns of the amount exactly.
    b.value = Money::fromCents(123456789);
    b.text = std::string(120, 'x');
    // Accented letters lose their accent, and the ESC and form feed are dropped, since inside a
    // name they would reach the printer as commands. What is left is "Jose@ Ca".
    b.name = "Jos\xe9\x1b@ \xc7" "a\x0c";
    b.taxNumber = "52998224725";
    // The tab and the line end go without a blank in their place, giving "Av.Brasil 500"; a line
    // end let through would push the rest of the form down.
    b.address = "Av.\tBrasil\r\n 500";
    // An empty district must not leave an extra blank before the city.
    b.district = "";
    b.city = "Bras\xedlia";
    b.state = "DF";
    b.cep = "70000-000";
    const std::string bytes = boletoBytes(b);
    expectPlainBytes(bytes);
    EXPECT_NE(bytes.find("\x1B" "EJose@ Ca 529.982.247-25\x1B" "F"), std::string::npos);
    EXPECT_NE(bytes.find("    Av.Brasil 500\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("    Brasilia DF CEP. 70000-000\r\n\f"), std::string::npos);
    EXPECT_NE(bytes.find("10/03/2026          46          \r\n"), std::string::npos) << "no document kind";
    EXPECT_NE(bytes.find(std::string(53, ' ') + "1234567.89"), std::string::npos);
    // 120 characters without a blank: two whole lines of 51 and the rest.
    EXPECT_NE(bytes.find("\r\n" + std::string(51, 'x') + "\r\n" + std::string(51, 'x') + "\r\n" +
                         std::string(18, 'x') + "\r\n"),
              std::string::npos);
}

TEST(Boleto, AnswerNoPrintsAgainAndStoresNothing) {
    BoletoFixture f;
    // Taken after the fixture has written its records and before the run.
    const auto before = f.snapshot();
    f.acceptWindow();
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
        d.type("VENCTO", "27/03/2026");
        d.press("&Emitir");
    });
    f.s.ui.expectQuestion("Boleto OK ?", false);
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
        // DATA still shows the receivable's own date, while VENCTO keeps the one typed. The number
        // is still 42, as printing alone does not use it up.
        EXPECT_EQ(d.text("DATA"), "20/03/2026");  // the same receivable, as typed
        EXPECT_EQ(d.text("VENCTO"), "27/03/2026");
        EXPECT_EQ(alltrim(d.text("BOLETO")), "42");
        d.press("&Emitir");
    });
    f.s.ui.expectQuestion("Boleto OK ?", false);
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) { d.press("&Sair"); });
    f.run();
    // One wait for each of the two prints, although neither was confirmed.
    EXPECT_EQ(f.s.ui.waits(), (std::vector<std::string>{"Imprimindo Boleto", "Imprimindo Boleto"}));
    EXPECT_NE(test::readFile(f.printer).find("vencimento           27/03/2026"), std::string::npos);
    EXPECT_TRUE(f.snapshot() == before) << "nothing stored";
}

TEST(Boleto, NumberHeldForAnotherReceivableIsRefusedForTheSameOneAccepted) {
    BoletoFixture f;
    f.addRegister("000009", "01/01/2026", 42);  // another receivable's
    f.addRegister("000001", "20/03/2026", 50);  // this one's, printed before
    f.acceptWindow();
    f.s.ui.expectDialog("EMISSAO_BOLETO", [&f](DialogDriver& d) {
        // Refused, as the register holds 42 for 000009. The dialog stays open so that another
        // number can be typed.
        d.press("&Emitir");  // 42
        EXPECT_TRUE(d.dialog().isVisible());
        d.type("BOLETO", "0").key(Qt::Key_Return);
        d.press("&Emitir");
        EXPECT_TRUE(d.dialog().isVisible());
        // Only a calendar date is taken as the due date.
        d.type("VENCTO", "31022026");
        d.press("&Emitir");
        EXPECT_TRUE(d.dialog().isVisible());
        d.type("VENCTO", "30/03/2026");
        // Home goes to the start of the field, so that 50 is typed from its first column.
        d.key("BOLETO", Qt::Key_Home).typeHere("50").key(Qt::Key_Return);
        d.press("&Emitir");
    });
    f.s.ui.expectInfo("Número do Boleto 42\rja cadastrado."_cp);
    f.s.ui.expectInfo("Informe o número do boleto."_cp);
    f.s.ui.expectQuestion("Boleto OK ?", true);
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
        // Numbering goes on from the number just confirmed, 50, and not from the 42 first offered.
        EXPECT_EQ(alltrim(d.text("BOLETO")), "51");
        d.press("&Sair");
    });
    f.run();
    EXPECT_NE(test::readFile(f.printer).find("vencimento           30/03/2026"), std::string::npos);
    EXPECT_EQ(f.nbol("000001"), 50);
    EXPECT_EQ(f.counter(), 50);
    // The record numbered 50 now has the receivable's 300.00 in place of 1.00. Its date is the
    // receivable's 20/03, though the slip was printed with the typed 30/03.
    EXPECT_EQ(f.register_(), (std::vector<std::string>{"000009|01/01/2026|   42|1.00", "000001|20/03/2026|   50|300.00"}))
        << "a reprint replaces the receivable's own record";
}

TEST(Boleto, TwoWorkstationsConfirmingOneNumber) {
    BoletoFixture f;
    // "go" tells the child to register its slip, "done" tells the parent that it has finished. In
    // both, end 0 is read and end 1 written.
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    // The other workstation confirms 42 for the receivable 000004 once told.
    const pid_t other = test::forkChild([&] {
        // The child has a copy of the parent's runtime and must not answer from the script queued
        // there.
        rt().ui = nullptr;
        char b = 0;
        if (::read(go[0], &b, 1) != 1) return 5;
        f.open();
        dbf::Table& rec = BoletoFixture::table("REC");
        // registerBoleto is given just the number, so the receivable has to be the current record
        // of REC.
        rec.goTo(4);
        const BoletoRegistration r = registerBoleto(42);
        // Tables are closed before "done" is written, so the parent goes on after the child's
        // changes are complete.
        QVFECHAR();
        if (::write(done[1], &b, 1) != 1) return 6;
        return r == BoletoRegistration::Registered ? 0 : 7;
    }, "other workstation");
    f.acceptWindow();
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) { d.press("&Emitir"); });
    // A box handler instead of a plain answer, because the other process has to act while this
    // question is on screen.
    f.s.ui.expectBox("Boleto OK ?", [&](DialogDriver& d) {
        // Both have printed 42; the other answers "Sim" first.
        char b = 'g';
        EXPECT_EQ(::write(go[1], &b, 1), 1);
        // Waits until the child has registered 42; answering earlier would leave the winner to
        // chance.
        EXPECT_EQ(::read(done[0], &b, 1), 1);
        d.press("&Sim");
    });
    f.s.ui.expectInfo("Número do Boleto 42\rja cadastrado."_cp);
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DATA"), "20/03/2026");  // offered again, with the next free number
        EXPECT_EQ(alltrim(d.text("BOLETO")), "43");
        d.press("&Emitir");
    });
    f.s.ui.expectQuestion("Boleto OK ?", true);
    f.run();  // 000004 has its boleto now: nothing else is offered
    EXPECT_EQ(test::waitChild(other), 0);
    for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);
    EXPECT_EQ(f.nbol("000004"), 42);
    EXPECT_EQ(f.nbol("000001"), 43);
    EXPECT_EQ(f.counter(), 43);
    // The child's record comes first, as it was the first to confirm.
    EXPECT_EQ(f.register_(),
              (std::vector<std::string>{"000004|25/03/2026|   42|100.00", "000001|20/03/2026|   43|300.00"}));
}

TEST(Boleto, RefusedLockLeavesEveryFileAsItWas) {
    BoletoFixture f;
    // Taken before the lock, while the files are as the fixture left them.
    const auto before = f.snapshot();
    // Another workstation holds the receivable.
    auto held = dbf::Table::open(f.inst.data + "COMREC.DBF");
    // Record 1 is 000001, the first receivable offered. A handle separate from the run's own plays
    // the other workstation.
    held->goTo(1);
    ASSERT_TRUE(held->lockRecord());
    f.acceptWindow();
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) { d.press("&Emitir"); });
    f.s.ui.expectQuestion("Boleto OK ?", true);
    // Declining to try again gives up the registration, and the same receivable is offered once
    // more.
    f.s.ui.expectQuestion("Informações em uso por outro usuário\r(REC)\rTenta atualizar novamente?"_cp, false);
    f.s.ui.expectInfo("O boleto não foi registrado: as informações estão em uso por outro usuário."_cp);
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DATA"), "20/03/2026");
        d.press("&Sair");
    });
    f.run();
    held->unlock();
    EXPECT_TRUE(f.snapshot() == before);
}

TEST(Boleto, PrinterOffAsksUntilItAnswersOrTheUserEnds) {
    for (const bool end : {false, true}) {
        SCOPED_TRACE(end ? "Sim" : "Não");
        BoletoFixture f;
        // This folder does not exist yet, so the port file in it cannot be opened, which is how
        // the printer appears switched off.
        const std::string folder = f.inst.temp + "porta/";
        f.s.rt.settings.set("textPrinter.lpt1", folder + "lpt1.prn");
        f.acceptWindow();
        f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) { d.press("&Emitir"); });
        if (end) {
            // "Sim" ends the whole run: no slip dialog follows and the receivable keeps 0.
            f.s.ui.expectQuestion("Impressora Desligada. Encerra ?", true);
        } else {
            // "Não" tries the printer again, which is still off, so the same question comes back.
            f.s.ui.expectQuestion("Impressora Desligada. Encerra ?", false);
            // Switched on while the user read the question: the next test opens it.
            f.s.ui.expectBox("Impressora Desligada. Encerra ?", [&](DialogDriver& d) {
                fs::create_directories(folder);
                d.press("&Não"_cp);
            });
            f.s.ui.expectQuestion("Boleto OK ?", true);
            f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) { d.press("&Sair"); });
        }
        f.run();
        EXPECT_TRUE(areas::open().empty());
        EXPECT_EQ(f.nbol("000001"), end ? 0 : 42);
        // The file must hold one complete form and nothing from the failed attempts. The default
        // text is cut at the blank after "+", the 50th character.
        if (!end) EXPECT_EQ(test::readFile(folder + "lpt1.prn"), goldenForm({"Apos o vencimento cobrar multa contratual de 2% +", "juros de Mora de R$ 0.10 ao dia"}));
    }
}

TEST(Boleto, FullDiskAtTheCommitWritesNothing) {
    BoletoFixture f;
    std::map<std::string, std::string> before;
    f.acceptWindow();
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) { d.press("&Emitir"); });
    f.s.ui.expectQuestion("Boleto OK ?", true);
    f.s.ui.expectDialog("EMISSAO_BOLETO", [&](DialogDriver& d) {
        // Taken here rather than at the start, because the first slip has rightly changed the
        // files by now.
        before = f.snapshot();  // 000001 registered
        d.press("&Emitir");
    });
    f.s.ui.expectBox("Boleto OK ?", [](DialogDriver& d) {
        // Set once the question is open, after printing, so that the fault hits the writes of the
        // commit.
        dbf::os::faultAfterWrites(0, dbf::os::WriteFault::DiskFull);
        d.press("&Sim");
    });
    // The message names the register's file, so that is where the first failed write is met.
    f.s.ui.expectInfo("Não foi possível gravar as alterações.\rErro de gravação em "_cp + f.inst.data +
                      "DXOFIC.DBF: disco cheio");
    f.s.ui.expectDialog("EMISSAO_BOLETO", [](DialogDriver& d) {
        // Writing is allowed again before the run goes on, so closing it does not meet the fault.
        dbf::os::failWritesAfter(-1);
        EXPECT_EQ(d.text("DATA"), "25/03/2026");  // offered again
        d.press("&Sair");
    });
    f.run();
    // Repeated because the fault is process-wide and must not reach later tests if the dialog
    // above did not come.
    dbf::os::failWritesAfter(-1);
    EXPECT_TRUE(f.snapshot() == before);
    EXPECT_EQ(f.nbol("000004"), 0);
    EXPECT_EQ(f.counter(), 42);
}
