// The projection of automatic monthly entries (DXO160L) driven from the
// routine the menu runs, the tables read back; its months and amounts as
// plain functions; refused locks; two workstations projecting at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDialog>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "registers/projection.h"
#include "schema/build.h"
#include "tests/registers/chart_fixture.h"
#include "tests/support/workers.h"

using rv::DialogDriver;
using rv::Money;
using rv::test::ChartFolder;
using rv::test::Fields;

namespace {

// --- months and amounts ----------------------------------------------------------------

TEST(Projection, MonthsAndDates) {
    // A month past December rolls into January of the next year, and text that is no valid month
    // gives an empty string.
    EXPECT_EQ(rv::nextMonth("03/2020"), "04/2020");
    EXPECT_EQ(rv::nextMonth("12/2020"), "01/2021");
    EXPECT_EQ(rv::nextMonth("13/2020"), "");
    // The order goes by year first and is strict: "01/2021" follows "12/2020" although it sorts
    // before it as text. A month is not after itself, and a real month does not count as after a
    // blank one.
    EXPECT_TRUE(rv::monthAfter("01/2021", "12/2020"));
    EXPECT_FALSE(rv::monthAfter("04/2020", "04/2020"));
    EXPECT_FALSE(rv::monthAfter("04/2020", "  /    "));
    struct Case {
        const char* source;
        const char* target;
        const char* date;
    };
    // The day is kept where the target month has it and falls back to that month's last day
    // otherwise: 31/03 gives 30/04, and 29/01 gives 29/02 in 2020 but 28/02 in 2021. A last day is
    // not carried over as one, so 28/02 gives 28/03. The target may also lie before the source.
    for (const Case& c : {Case{"10/03/2020", "04/2020", "10/04/2020"}, Case{"31/03/2020", "04/2020", "30/04/2020"},
                          Case{"29/01/2020", "02/2020", "29/02/2020"}, Case{"31/01/2020", "02/2020", "29/02/2020"},
                          Case{"29/01/2021", "02/2021", "28/02/2021"}, Case{"28/02/2021", "03/2021", "28/03/2021"},
                          Case{"15/05/2020", "02/2020", "15/02/2020"}})
        EXPECT_EQ(rv::projectedDate(c.source, c.target), c.date) << c.source << " -> " << c.target;
    // A partial instalment moves one month on its own day.
    EXPECT_EQ(rv::partialDate("05/12/2020"), "05/01/2021");
    // No target month is passed: the step is one month from the date itself, with the same
    // fallback to the last day.
    EXPECT_EQ(rv::partialDate("31/01/2021"), "28/02/2021");
    // The copy's code: its date, then characters 11 to 15 of the source's code.
    EXPECT_EQ(rv::projectedCode("10/04/2020", "202003101430512"), "10/04/202030512");
    // Blanks in those positions are kept: "2020031014305  " has 305 and two blanks there, and so
    // the new code ends in "305  ".
    EXPECT_EQ(rv::projectedCode("10/04/2020", "2020031014305  "), "10/04/2020305  ");
}

// Rates are integers with five decimals, so 150000 stands for 1.5 %. The rate is applied to VAL,
// except when DTU already names the month being applied; then it is applied to VAA, the amount
// from before that month's readjustment. Whichever amount was used ends up in the new VAA.
TEST(Projection, ReadjustedAmounts) {
    struct Case {
        const char* val;
        const char* vaa;
        const char* dtu;
        rv::Rate5 rate;
        const char* newVal;
        const char* newVaa;
    };
    // Traced: 203.00 last readjusted in 02/2020 gives 206.045, rounded to 206.05, while with DTU
    // 03/2020 the sum goes back to 200.00 and gives 203.00 again. 0.10 at 5 % is 0.105 and becomes
    // 0.11. 1234.56 at 0.12345 % is 1236.084 and becomes 1236.08.
    for (const Case& c : {
             Case{"200.00", "0.00", "       ", 150000, "203.00", "200.00"},     // 1.5 %
             Case{"203.00", "200.00", "03/2020", 150000, "203.00", "200.00"},  // the month again: from VAA
             Case{"203.00", "200.00", "02/2020", 150000, "206.05", "203.00"},  // another month: compounds
             Case{"0.10", "0.00", "", 500000, "0.11", "0.10"},                 // half a cent away from zero
             Case{"-0.10", "0.00", "", 500000, "-0.11", "-0.10"},
             Case{"1234.56", "0.00", "", 12345, "1236.08", "1234.56"},         // five decimals of rate
             Case{"100.00", "0.00", "", -250000, "97.50", "100.00"},           // a negative rate
             Case{"100.00", "0.00", "", 0, "100.00", "100.00"},
         }) {
        const rv::Readjusted r = rv::readjusted(Money::parse(c.val), Money::parse(c.vaa), c.dtu, "03/2020", c.rate);
        EXPECT_EQ(r.val.toString(), c.newVal) << c.val << " " << c.dtu;
        EXPECT_EQ(r.vaa.toString(), c.newVaa) << c.val << " " << c.dtu;
    }
    // A rate at the top of its picture on the widest amount stays exact.
    EXPECT_EQ(rv::readjustedAmount(Money::parse("9999999.99"), 9999999999LL).toString(), "10009999988.99");
}

// --- the case table --------------------------------------------------------------------

struct Row {
    const char* file;  // "COMDXO", "COMREC", "DXOREA"
    Fields fields;
};

// One run of the screen in the menu mode: the months typed, the answer to
// "já projetados" (0: not asked, 1: yes, 2: no) and the boxes shown after.
struct Pass {
    // Both months are written mm/yyyy, as typed into MDE and MPARA.
    const char* source;
    const char* target;
    int answer = 0;
    // Information boxes in the order they appear, after the question if there is one.
    std::vector<std::string> boxes;
};

// An empty payables or receivables list means that the table must read the same as before the
// first run, not that it must have no records. The runs of a case share one folder, so a later one
// meets the copies and the AUT date left by the earlier.
struct Case {
    const char* what;
    std::string aut;  // AUT before the first run
    std::vector<Row> rows;
    std::vector<Pass> runs;
    // The tables afterwards, in record order: payables "DAT|COD|DES|VAL|VAA|SIT",
    // receivables "DAT|COD|DES|VAL|VAA|SIT|TTT|DTU".
    std::vector<std::string> payables, receivables;
    // A run that goes through leaves the first day of its target month: 03/2020 to 04/2020 gives
    // "01/04/2020". The question about projecting again comes up when the target is not after the
    // month held in AUT.
    std::string autAfter;
};

// An open entry (SIT "A") with nothing in VAA. LAN true marks it for copying in its own right;
// with false it stays where it is, as AVULSO does in the first case.
Row payable(const char* dat, const char* cod, const char* des, const char* val, bool lan = true, Fields more = {}) {
    Fields f{{"DAT", dat}, {"DTP", dat}, {"COD", cod}, {"DES", des}, {"VAL", val}, {"VAA", "0"},
             {"SIT", "A"}, {"LAN", lan ? "T" : "F"}};
    // Applied last, so a value in `more` replaces the default of the same name, such as SIT "R"
    // over "A".
    for (const auto& [k, v] : more) f[k] = v;
    return {"COMDXO", f};
}

// The same columns exist in both tables, so the payable's record serves with the file changed.
// What belongs to receivables, such as TTT and JUR, comes in through `more`.
Row receivable(const char* dat, const char* cod, const char* des, const char* val, bool lan = true, Fields more = {}) {
    Row r = payable(dat, cod, des, val, lan, std::move(more));
    r.file = "COMREC";
    return r;
}

// `ind` is the percentage as text: "1.5" takes 200.00 to 203.00 when `month` is the source month
// of the run.
Row rate(const char* type, const char* month, const char* ind) {
    return {"DXOREA", {{"COD", type}, {"DAT", month}, {"IND", ind}}};
}

std::string summary(int made, const char* receipts, const char* payments, const std::string& more = "") {
    return std::to_string(made) + " Lançtos Gerados.\rReceita de R$ "_cp + rv::padl(receipts, 10) +
           "\rDespesa de R$ " + rv::padl(payments, 10) + more;
}

// Every visible record of `file` in record order, the named fields without
// blanks at either end.
std::vector<Fields> readAll(ChartFolder& f, const std::string& file, const std::vector<std::string>& names) {
    std::vector<Fields> rows = f.read(file, names);
    for (Fields& r : rows)
        for (auto& kv : r) kv.second = rv::alltrim(kv.second);
    return rows;
}

// One line per record, the columns joined by bars in the order of `names`; a blank value leaves
// two bars together, as in "A||". The first column must hold a value, since no bar is added while
// the line is still empty.
std::vector<std::string> rowsOf(ChartFolder& f, const std::string& file, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const Fields& r : readAll(f, file, names)) {
        std::string line;
        for (const auto& n : names) line += (line.empty() ? "" : "|") + r.at(n);
        out.push_back(line);
    }
    return out;
}

// These orders have to match the strings of the case table, which are compared as whole lines.
const std::vector<std::string> kPayableColumns = {"DAT", "COD", "DES", "VAL", "VAA", "SIT"};
const std::vector<std::string> kReceivableColumns = {"DAT", "COD", "DES", "VAL", "VAA", "SIT", "TTT", "DTU"};

void setAut(ChartFolder& f, const std::string& aut) { f.change("DXOPAR", 1, {{"AUT", aut}}); }

// at(0) throws when DXOPAR has no record to read, which fails the test rather than returning an
// empty date.
std::string autOf(ChartFolder& f) { return f.read("DXOPAR", {"AUT"}).at(0).at("AUT"); }

// Queues the answers in the order the run asks for them: months, question, boxes. The dialog opens
// after this function has returned, so `r` is captured by copy.
void expectRun(ChartFolder& f, const Pass& r) {
    f.s.ui.expectDialog("DXO160L", [r](DialogDriver& d) {
        d.type("MDE", r.source);
        d.type("MPARA", r.target);
        d.press("&Ok");
    });
    // With answer 0 nothing is queued: the case then claims that the question does not come up.
    if (r.answer)
        f.s.ui.expectQuestion("Lançamentos de "_cp + r.target + " já projetados.\rProjetar novamente?"_cp, r.answer == 1);
    for (const std::string& b : r.boxes) f.s.ui.expectInfo(b);
}

// In the first case the March payable is copied to 10/04/2020, while the one with LAN false and
// those of April and February are left. The copy's code is the new date plus what 2020030109305
// has from its eleventh character on, so "10/04/2020305", and its VAA takes the source's amount. A
// code as short as "P1" has nothing there and leaves the date alone.
TEST(Projection, CaseTable) {
    // Two receivables use INPC, which has no rate for 03/2020, so the type is named twice. Their
    // VAL stays, but VAA takes it over (40.00 becomes 50.00) and DTU is set to the source month.
    const std::string inpcMissing = rv::withoutRateMessage("03/2020", "INPC       INPC       ");
    // Partial instalments (TTT "*") are found by the code they share with a copied receivable,
    // whatever their own month and LAN: 05/12/2020 becomes 05/01/2021, while ALHEIA, under another
    // code, stays. Readjustment takes open receivables with a JUR type dated in the source month
    // or later, at the source month's rate: 200.00 gives 203.00 and June's 100.00 gives 101.50,
    // and the 9 % of 04/2020 plays no part. A second run starts again from VAA and gets the same
    // 203.00.
    const std::vector<Case> cases = {
        {"a payable of the month gets its copy a month on; others stay",
         "01/02/2020",
         {payable("10/03/2020", "2020030109305", "ALUGUEL", "1500.00"),
          payable("12/03/2020", "2020030109305", "AVULSO", "80.00", false),
          payable("10/04/2020", "2020030109305", "ABRIL", "90.00"), payable("10/02/2020", "X", "FEVEREIRO", "70.00")},
         {{"03/2020", "04/2020", 0, {summary(1, "0.00", "1500.00")}}},
         {"10/03/2020|2020030109305|ALUGUEL|1500.00|0.00|A", "12/03/2020|2020030109305|AVULSO|80.00|0.00|A",
          "10/04/2020|2020030109305|ABRIL|90.00|0.00|A", "10/02/2020|X|FEVEREIRO|70.00|0.00|A",
          "10/04/2020|10/04/2020305|ALUGUEL|1500.00|1500.00|A"},
         {},
         "01/04/2020"},
        {"two runs, the second confirmed: one copy of each payable, two of each receivable",
         "01/02/2020",
         {payable("05/03/2020", "P1", "LUZ", "100.00"), receivable("07/03/2020", "R1", "MENSALIDADE", "300.00")},
         {{"03/2020", "04/2020", 0, {summary(2, "300.00", "100.00")}},
          {"03/2020", "04/2020", 1, {summary(1, "300.00", "0.00")}}},
         {"05/03/2020|P1|LUZ|100.00|0.00|A", "05/04/2020|05/04/2020|LUZ|100.00|100.00|A"},
         {"07/03/2020|R1|MENSALIDADE|300.00|0.00|A||", "07/04/2020|07/04/2020|MENSALIDADE|300.00|300.00|A||",
          "07/04/2020|07/04/2020|MENSALIDADE|300.00|300.00|A||"},
         "01/04/2020"},
        {"the second run declined changes nothing",
         "01/02/2020",
         {receivable("07/03/2020", "R1", "MENSALIDADE", "300.00")},
         {{"03/2020", "04/2020", 0, {summary(1, "300.00", "0.00")}}, {"03/2020", "04/2020", 2, {}}},
         {},
         {"07/03/2020|R1|MENSALIDADE|300.00|0.00|A||", "07/04/2020|07/04/2020|MENSALIDADE|300.00|300.00|A||"},
         "01/04/2020"},
        {"partial instalments follow the copy a month on, under its code",
         "01/02/2020",
         {receivable("05/03/2020", "2020030112000", "CURSO", "500.00"),
          receivable("05/03/2020", "2020030112000", "CURSO 2/3", "200.00", true, {{"TTT", "*"}, {"DOC", "NF9"}}),
          receivable("05/12/2020", "2020030112000", "CURSO 3/3", "250.00", false, {{"TTT", "*"}}),
          receivable("05/03/2020", "OUTRO", "ALHEIA", "99.00", true, {{"TTT", "*"}})},
         {{"03/2020", "04/2020", 0, {summary(1, "950.00", "0.00")}}},
         {},
         {"05/03/2020|2020030112000|CURSO|500.00|0.00|A||", "05/03/2020|2020030112000|CURSO 2/3|200.00|0.00|A|*|",
          "05/12/2020|2020030112000|CURSO 3/3|250.00|0.00|A|*|", "05/03/2020|OUTRO|ALHEIA|99.00|0.00|A|*|",
          "05/04/2020|05/04/2020000|CURSO|500.00|500.00|A||", "05/04/2020|05/04/2020000|CURSO 2/3|200.00|500.00|A|*|",
          "05/01/2021|05/04/2020000|CURSO 3/3|250.00|500.00|A|*|"},
         "01/04/2020"},
        {"readjustment by the source month's rate, later months too, again from VAA on a second run",
         "01/02/2020",
         {receivable("15/03/2020", "A", "ALUGUEL LOJA", "200.00", false, {{"JUR", "IGPM"}}),
          receivable("10/06/2020", "B", "ALUGUEL SALA", "100.00", false, {{"JUR", "IGPM"}}),
          receivable("10/02/2020", "C", "ANTERIOR", "100.00", false, {{"JUR", "IGPM"}}),
          receivable("16/03/2020", "D", "RECEBIDA", "100.00", false, {{"JUR", "IGPM"}, {"SIT", "R"}}),
          receivable("17/03/2020", "E", "SEM INDICE", "100.00", false), rate("IGPM", "03/2020", "1.5"),
          rate("IGPM", "04/2020", "9"), rate("INPC", "03/2020", "7")},
         {{"03/2020", "04/2020", 0, {summary(0, "0.00", "0.00")}}, {"03/2020", "04/2020", 1, {summary(0, "0.00", "0.00")}}},
         {},
         {"15/03/2020|A|ALUGUEL LOJA|203.00|200.00|A||03/2020", "10/06/2020|B|ALUGUEL SALA|101.50|100.00|A||03/2020",
          "10/02/2020|C|ANTERIOR|100.00|0.00|A||", "16/03/2020|D|RECEBIDA|100.00|0.00|R||",
          "17/03/2020|E|SEM INDICE|100.00|0.00|A||"},
         "01/04/2020"},
        {"12/2020 gives 01/2021",
         "01/11/2020",
         {payable("20/12/2020", "P", "SEGURO", "45.67")},
         {{"12/2020", "01/2021", 0, {summary(1, "0.00", "45.67")}}},
         {"20/12/2020|P|SEGURO|45.67|0.00|A", "20/01/2021|20/01/2021|SEGURO|45.67|45.67|A"},
         {},
         "01/01/2021"},
        {"day 31 into April, days 29 to 31 into February of a leap and of a common year",
         "01/01/2019",
         {payable("31/03/2020", "P", "MARCO", "1.00"), payable("29/01/2020", "P", "J29", "2.00"),
          payable("30/01/2020", "P", "J30", "3.00"), payable("31/01/2020", "P", "J31", "4.00"),
          payable("29/01/2021", "P", "K29", "5.00"), payable("31/01/2021", "P", "K31", "6.00")},
         {{"03/2020", "04/2020", 0, {summary(1, "0.00", "1.00")}},
          {"01/2020", "02/2020", 1, {summary(3, "0.00", "9.00")}},
          {"01/2021", "02/2021", 0, {summary(2, "0.00", "11.00")}}},
         {"31/03/2020|P|MARCO|1.00|0.00|A", "29/01/2020|P|J29|2.00|0.00|A", "30/01/2020|P|J30|3.00|0.00|A",
          "31/01/2020|P|J31|4.00|0.00|A", "29/01/2021|P|K29|5.00|0.00|A", "31/01/2021|P|K31|6.00|0.00|A",
          "30/04/2020|30/04/2020|MARCO|1.00|1.00|A", "29/02/2020|29/02/2020|J29|2.00|2.00|A",
          "29/02/2020|29/02/2020|J30|3.00|3.00|A", "29/02/2020|29/02/2020|J31|4.00|4.00|A",
          "28/02/2021|28/02/2021|K29|5.00|5.00|A", "28/02/2021|28/02/2021|K31|6.00|6.00|A"},
         {},
         "01/02/2021"},
        {"a type without a rate is listed once per receivable; the amount stays, DTU is set",
         "01/02/2020",
         {receivable("15/03/2020", "A", "PRIMEIRA", "100.00", false, {{"JUR", "INPC"}}),
          receivable("15/04/2020", "B", "SEGUNDA", "50.00", false, {{"JUR", "INPC"}, {"VAA", "40.00"}}),
          rate("IGPM", "03/2020", "1.5"), rate("INPC", "02/2020", "2")},
         {{"03/2020", "04/2020", 0, {inpcMissing, summary(0, "0.00", "0.00")}}},
         {},
         {"15/03/2020|A|PRIMEIRA|100.00|100.00|A||03/2020", "15/04/2020|B|SEGUNDA|50.00|50.00|A||03/2020"},
         "01/04/2020"},
        {"0,10 at 5 % gives 0,11; an amount too wide for VAL is left and named",
         "01/02/2020",
         {receivable("15/03/2020", "A", "CENTAVOS", "0.10", false, {{"JUR", "IGPM"}}),
          receivable("16/03/2020", "B", "ENORME", "9999999.00", false, {{"JUR", "IGPM"}}),
          rate("IGPM", "03/2020", "5")},
         {{"03/2020", "04/2020", 0,
           {summary(0, "0.00", "0.00",
                    "\rNão gravados (em uso em outra estação ou valor grande demais):\rENORME (16/03/2020)"_cp)}}},
         {},
         {"15/03/2020|A|CENTAVOS|0.11|0.10|A||03/2020", "16/03/2020|B|ENORME|9999999.00|0.00|A||"},
         "01/04/2020"},
    };
    // The last case expects 9999999.00 at 5 %, or 10499998.95, not to fit in VAL. That record
    // keeps its amount and a blank DTU, while the others are written and AUT still moves on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that no copy or AUT date passes from one to the next.
        ChartFolder f;
        setAut(f, c.aut);
        for (const Row& r : c.rows) f.add(r.file, r.fields);
        // Taken before the first run, to stand in as the expected rows where a case lists none for
        // a table.
        const auto payablesBefore = rowsOf(f, "COMDXO", kPayableColumns);
        const auto receivablesBefore = rowsOf(f, "COMREC", kReceivableColumns);
        for (const Pass& r : c.runs) {
            expectRun(f, r);
            // The single blank argument selects the menu's mode, in which the months are typed and
            // a summary follows. Without it the routine takes the mode tested in
            // OtherModeTakesTheMonthsFromTheParameters.
            EXPECT_TRUE(rv::rt().routines.run("DXO160L", {" "}));
        }
        EXPECT_EQ(rowsOf(f, "COMDXO", kPayableColumns), c.payables.empty() ? payablesBefore : c.payables);
        EXPECT_EQ(rowsOf(f, "COMREC", kReceivableColumns), c.receivables.empty() ? receivablesBefore : c.receivables);
        EXPECT_EQ(autOf(f), c.autAfter);
        EXPECT_TRUE(f.indexesSound("COMDXO"));
        EXPECT_TRUE(f.indexesSound("COMREC"));
        // Catches a box that was expected and did not come up, which the tables alone would not
        // show.
        EXPECT_TRUE(f.s.ui.done());
    }
}

// The copies carry the source's other fields; partial instalments take the
// copy's; an entry of the events product's and a copy's memo come along.
TEST(Projection, CopiesCarryTheirFields) {
    ChartFolder f;
    setAut(f, "01/02/2020");
    // This source is no longer open and has its own DTP and DOC. None of the three may reach the
    // copy, which starts with SIT "A", DTP equal to its new date and DOC blank.
    f.add("COMDXO", payable("08/03/2020", "P", "INTERNET", "99.90", true,
                            {{"FOR", "123"}, {"LOC", "2"}, {"URV", "1.5"}, {"CCC", "DESPESAS"}, {"CC1", "001"},
                             {"BAN", "03"}, {"DOC", "CHQ1"}, {"SIT", "P"}, {"DTP", "09/03/2020"}})
                         .fields);
    // SIT "R" keeps this receivable out of the readjustment, so IGPM without a rate brings no box.
    // It does not keep it from being copied.
    f.add("COMREC", receivable("08/03/2020", "R", "CONTRATO", "700.00", true,
                               {{"CLI", "77"}, {"LOC", "1"}, {"CCC", "VENDAS"}, {"CC1", "002"}, {"BAN", "01"},
                                {"RES", "ANA"}, {"VNF", "650.00"}, {"DOC", "NF10"}, {"JUR", "IGPM"}, {"SIT", "R"}})
                            .fields);
    // The code "R" shared with the receivable above ties the two together; LAN false does not stop
    // this one from following.
    f.add("COMREC", receivable("20/03/2020", "R", "CONTRATO 2/2", "300.00", false, {{"TTT", "*"}, {"DOC", "NF11"}}).fields);
    {
        // The memo goes straight into record 1, the CONTRATO added first, under a record lock. The
        // table is closed before the run so that this lock does not stand in its way.
        auto t = rv::dbf::Table::open(rv::schema::fileIn(f.data, "COMREC", ".DBF"), rv::dbf::OpenMode::Shared);
        t->goTo(1);
        ASSERT_TRUE(t->lockRecord());
        t->setMemo("TEXTO", "CLAUSULA DE REAJUSTE ANUAL");
        t->close();
    }
    // 700.00 and the instalment's 300.00 make the 1000.00, while the count of 2 stands for one
    // payable and one receivable.
    expectRun(f, {"03/2020", "04/2020", 0, {summary(2, "1000.00", "99.90")}});
    EXPECT_TRUE(rv::rt().routines.run("DXO160L", {" "}));
    const auto p = readAll(f, "COMDXO", {"FOR", "LOC", "URV", "CCC", "CC1", "BAN", "LAN", "DTP", "SIT", "DOC"});
    ASSERT_EQ(p.size(), 2u);
    // Position 1 is the copy, appended after its source.
    EXPECT_EQ(p[1], (Fields{{"FOR", "123"}, {"LOC", "2"}, {"URV", "1.50"}, {"CCC", "DESPESAS"}, {"CC1", "001"},
                            {"BAN", "03"}, {"LAN", "T"}, {"DTP", "08/04/2020"}, {"SIT", "A"}, {"DOC", ""}}));
    const std::vector<std::string> names = {"COD", "CLI", "LOC", "CCC", "CC1", "BAN", "LAN", "RES",
                                            "VNF", "DOC", "TEXTO", "JUR", "VAA", "TTT", "DTP"};
    const auto r = readAll(f, "COMREC", names);
    ASSERT_EQ(r.size(), 4u);
    // Positions 2 and 3 come after the two sources. Unlike a payable's copy, this one keeps DOC.
    // JUR is blanked, so the copy does not take part in later readjustments by itself.
    EXPECT_EQ(r[2], (Fields{{"COD", "08/04/2020"}, {"CLI", "77"}, {"LOC", "1"}, {"CCC", "VENDAS"}, {"CC1", "002"},
                            {"BAN", "01"}, {"LAN", "T"}, {"RES", "ANA"}, {"VNF", "650.00"}, {"DOC", "NF10"},
                            {"TEXTO", "CLAUSULA DE REAJUSTE ANUAL"}, {"JUR", ""}, {"VAA", "700.00"}, {"TTT", ""},
                            {"DTP", "08/04/2020"}}));
    // CLI, LOC, CCC, CC1, BAN, RES, VNF, LAN and VAA come from the copied receivable, although the
    // source instalment had other values or none. DOC stays its own, DTP is its own date a month
    // on (20/03 gives 20/04), and the memo is not passed down to it.
    EXPECT_EQ(r[3], (Fields{{"COD", "08/04/2020"}, {"CLI", "77"}, {"LOC", "1"}, {"CCC", "VENDAS"}, {"CC1", "002"},
                            {"BAN", "01"}, {"LAN", "T"}, {"RES", "ANA"}, {"VNF", "650.00"}, {"DOC", "NF11"},
                            {"TEXTO", ""}, {"JUR", ""}, {"VAA", "700.00"}, {"TTT", "*"}, {"DTP", "20/04/2020"}}));
    EXPECT_TRUE(f.indexesSound("COMREC"));
}

TEST(Projection, EqualOrInvalidMonthsAreRefusedInTheDialog) {
    ChartFolder f;
    setAut(f, "01/02/2020");
    f.add("COMDXO", payable("10/03/2020", "P", "ALUGUEL", "10.00").fields);
    // Both refusals happen in one dialog, which stays open so that a second bad month can be typed
    // over the first. &Desistir then ends the routine.
    f.s.ui.expectDialog("DXO160L", [](DialogDriver& d) {
        d.type("MDE", "03/2020");
        d.type("MPARA", "03/2020");
        d.press("&Ok");
        d.type("MPARA", "13/2020");
        d.press("&Ok");
        d.press("&Desistir");
    });
    // The equal months are tried first, so their message has to be queued first.
    f.s.ui.expectInfo("Os meses de origem e destino devem ser diferentes."_cp);
    f.s.ui.expectInfo("Mês inválido: informe mês e ano (mm/aaaa)."_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO160L", {" "}));
    // The one record and the old AUT date show that giving up wrote nothing.
    EXPECT_EQ(f.read("COMDXO", {"DAT"}).size(), 1u);
    EXPECT_EQ(autOf(f), "01/02/2020");
}

// The mode a top-bar action names: months from the parameter record,
// read-only, no summary.
TEST(Projection, OtherModeTakesTheMonthsFromTheParameters) {
    ChartFolder f;
    // The dialog takes the month of this date as the source and the next one as the target, here
    // 03/2020 and 04/2020.
    setAut(f, "01/03/2020");
    f.add("COMDXO", payable("10/03/2020", "P", "ALUGUEL", "10.00").fields);
    f.s.ui.expectDialog("DXO160L", [](DialogDriver& d) {
        EXPECT_EQ(d.text("MDE"), "03/2020");
        EXPECT_EQ(d.text("MPARA"), "04/2020");
        d.type("MDE", "05/2020");  // read-only: typing changes nothing
        EXPECT_EQ(d.text("MDE"), "03/2020");
        d.press("&Ok");
    });
    // Run without an argument, hence the other mode; no box is queued after the dialog because
    // this mode shows no summary.
    EXPECT_TRUE(rv::rt().routines.run("DXO160L"));
    EXPECT_EQ(rowsOf(f, "COMDXO", {"DAT"}), (std::vector<std::string>{"10/03/2020", "10/04/2020"}));
    EXPECT_EQ(autOf(f), "01/04/2020");
    // "&Desistir" ends without writing.
    f.s.ui.expectDialog("DXO160L", [](DialogDriver& d) { d.press("&Desistir"); });
    // AUT names April by now, so accepting would move it on to May; after &Desistir it has to read
    // the same.
    EXPECT_TRUE(rv::rt().routines.run("DXO160L"));
    EXPECT_EQ(autOf(f), "01/04/2020");
}

// --- refusals ---------------------------------------------------------------------------

// Another workstation holds a lock the run needs; the user gives up: the
// entry is left whole (a receivable with its partial instalments) and named.
TEST(Projection, RefusedLocksLeaveTheEntryAndNameIt) {
    // The lock held by the other workstation: the append lock of one table, which a copy needs, or
    // one record of COMREC, which its readjustment needs.
    enum Held { ReceivablesAppend, PayablesAppend, ReadjustedRecord };
    for (Held held : {ReceivablesAppend, PayablesAppend, ReadjustedRecord}) {
        SCOPED_TRACE(int(held));
        ChartFolder f;
        setAut(f, "01/02/2020");
        // The order of these calls fixes the record numbers: INDEXADA is record 4 of COMREC, the
        // one locked below, and index 3 when the rows are read back.
        f.add("COMDXO", payable("10/03/2020", "P", "ALUGUEL", "10.00").fields);
        f.add("COMREC", receivable("05/03/2020", "R1", "MENSALIDADE", "300.00").fields);
        f.add("COMREC", receivable("06/03/2020", "R1", "MENSALIDADE 2/2", "100.00", false, {{"TTT", "*"}}).fields);
        f.add("COMREC", receivable("07/03/2020", "R2", "TAXA", "20.00").fields);
        f.add("COMREC", receivable("15/03/2020", "X", "INDEXADA", "100.00", false, {{"JUR", "IGPM"}}).fields);
        f.add("DXOREA", rate("IGPM", "03/2020", "10").fields);
        // A second handle on the same file plays the other workstation and keeps its lock through
        // the whole run.
        auto holder = rv::dbf::Table::open(rv::schema::fileIn(f.data, held == PayablesAppend ? "COMDXO" : "COMREC", ".DBF"),
                                           rv::dbf::OpenMode::Shared);
        if (held == ReadjustedRecord) ASSERT_TRUE(holder->lockRecord(4));
        else ASSERT_TRUE(holder->holdAppend());
        f.s.ui.expectDialog("DXO160L", [](DialogDriver& d) {
            d.type("MDE", "03/2020");
            d.type("MPARA", "04/2020");
            d.press("&Ok");
        });
        std::string named;
        if (held == PayablesAppend) {
            // One refusal for the single payable. The receivables still go through: 300.00, its
            // instalment of 100.00 and 20.00 make 420.00 in two entries.
            f.s.ui.expectQuestion("Informações em uso por outro usuário (DXO)\rTenta criar novamente?"_cp, false);
            f.s.ui.expectInfo(summary(2, "420.00", "0.00", "\rNão gravados (em uso em outra estação ou valor grande demais):"
                                                          "\rALUGUEL (10/03/2020)"_cp));
        } else if (held == ReceivablesAppend) {
            // Asked once for each receivable to be copied, MENSALIDADE and TAXA. The partial
            // instalment brings no question and is not named, since it goes or stays with its
            // receivable.
            for (int i = 0; i < 2; ++i)
                f.s.ui.expectQuestion("Informações em uso por outro usuário\r(REC)\rTenta atualizar novamente?"_cp, false);
            f.s.ui.expectInfo(summary(1, "0.00", "10.00", "\rNão gravados (em uso em outra estação ou valor grande demais):"
                                                         "\rMENSALIDADE (05/03/2020)\rTAXA (07/03/2020)"_cp));
        } else {
            // The copies are appended without hindrance, so the count is 3; what is refused is the
            // readjustment of INDEXADA.
            f.s.ui.expectQuestion("Informações em uso por outro usuário\r(REC)\rTenta atualizar novamente?"_cp, false);
            f.s.ui.expectInfo(summary(3, "420.00", "10.00", "\rNão gravados (em uso em outra estação ou valor grande demais):"
                                                           "\rINDEXADA (15/03/2020)"_cp));
        }
        EXPECT_TRUE(rv::rt().routines.run("DXO160L", {" "}));
        // Gives up the lock before the tables are read back and their indexes checked.
        holder->close();
        const auto rec = rowsOf(f, "COMREC", {"DAT", "DES", "VAL", "TTT", "DTU"});
        const auto pay = rowsOf(f, "COMDXO", {"DAT", "DES"});
        if (held == ReceivablesAppend) {
            EXPECT_EQ(rec.size(), 4u) << "no copy and no partial instalment";
        } else {
            // Four sources and three copies: MENSALIDADE, its instalment and TAXA. Index 5 is the
            // instalment's copy, right after that of its receivable.
            EXPECT_EQ(rec.size(), 7u);
            EXPECT_EQ(rec[5], "06/04/2020|MENSALIDADE 2/2|100.00|*|");
        }
        EXPECT_EQ(pay.size(), held == PayablesAppend ? 1u : 2u);
        // The readjustment is done unless its record was held.
        EXPECT_EQ(rec[3], held == ReadjustedRecord ? "15/03/2020|INDEXADA|100.00||" : "15/03/2020|INDEXADA|110.00||03/2020");
        // Refused entries do not hold the date back: AUT moves on, so another run for April meets
        // the question about projecting again.
        EXPECT_EQ(autOf(f), "01/04/2020");
        EXPECT_TRUE(f.indexesSound("COMDXO"));
        EXPECT_TRUE(f.indexesSound("COMREC"));
    }
}

TEST(Projection, RefusedRightEndsBeforeTheDialog) {
    ChartFolder f;
    // The user name is padded to eight characters, and the message shows it without the blanks. No
    // dialog is queued, so the refusal has to come first; run still returns true, as the routine
    // itself was found and ended normally.
    f.s.rt.MUSU = "JOAO    ";
    f.s.ui.expectInfo("Acesso não permitido para JOAO"_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO160L", {" "}));
}

// --- two workstations -----------------------------------------------------------------

const char* const kFolderVar = "RV_PROJECTION_WORKER_FOLDER";

// Run only as a worker of the test below: projects 03/2020 from the menu.
TEST(ProjectionWorker, ProjectMarch) {
    // In an ordinary run of the test program the variable is not set, and the worker skips itself.
    const char* folder = std::getenv(kFolderVar);
    if (!folder) GTEST_SKIP();
    rv::test::ScriptedRuntime s;
    rv::test::PatientUser user;
    s.rt.ui = &user;
    // Both workers are pointed at the folder of the parent test, so they contend for the same
    // tables and the same AUT date.
    s.rt.DIRE_REDE = folder;
    s.rt.DIR_FILL = folder;
    s.rt.DIR_TEMP = std::string(folder) + "TEMP/";
    s.rt.MUSU = "MANAGER ";
    s.rt.clock.fix({{2020, 3, 15}, 10, 0, 0});
    // A short wait between attempts at a lock keeps the contention of two processes from slowing
    // the test.
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    rv::registerProjectionRoutines();
    std::string what = "nothing";
    // Returns true when a button was pressed here. For the other boxes it notes in `what` which
    // kind came up and returns false, leaving the answer to PatientUser.
    user.handle = [&what](QDialog& dlg) {
        const std::string text = rv::describeDialog(dlg);
        auto press = [&dlg](const QString& caption) {
            for (auto* b : dlg.findChildren<QAbstractButton*>())
                if (b->text() == caption) return b->click(), true;
            return false;
        };
        // No month is typed: the run uses what the dialog proposes, which has to be 03/2020 to
        // 04/2020 for the parent's counts to hold.
        if (dlg.objectName() == "DXO160L") return press("&Ok");
        // Declining matters for the counts: a yes would copy the receivables a second time.
        if (text.find("projetados.") != std::string::npos) return what = "declined", press(QString::fromUtf8("&Não"));
        // The order of these two checks matters: a summary that lists entries not written also
        // contains "outra esta", and the check for "Gerados" then sets "ran" over "told". The
        // search text stops before the accented letters, so it matches whatever their encoding.
        if (text.find("outra esta") != std::string::npos) what = "told";
        if (text.find("Gerados") != std::string::npos) what = "ran";
        return false;
    };
    // Last step before the run, so that differences in setup time do not keep the two projections
    // apart.
    rv::test::meetWorkers(folder);
    EXPECT_TRUE(rv::rt().routines.run("DXO160L", {" "}));
    // The process id in the name keeps the two workers from writing over each other; the parent
    // finds the files by their extension.
    std::ofstream(std::string(folder) + "TEMP/" + std::to_string(getpid()) + ".OUT") << what;
}

// Exactly one of the two may project, whichever gets there first, and the other must be turned
// away without writing.
TEST(Projection, TwoWorkstationsProjectingAtOnce) {
    ChartFolder f;
    setAut(f, "01/02/2020");
    constexpr int kEntries = 400;
    for (int i = 0; i < kEntries; ++i) {
        const std::string des = "CONTA " + std::to_string(i);
        // Days go from 01 to 28 and start over, so April has each of them. Odd entries go to
        // COMREC and even ones to COMDXO, 200 in each.
        const std::string day = rv::strzero(1 + i % 28, 2) + "/03/2020";
        f.add(i % 2 ? "COMREC" : "COMDXO", {{"DAT", day}, {"DTP", day}, {"COD", "C" + std::to_string(i)},
                                              {"DES", des}, {"VAL", "10.00"}, {"SIT", "A"}, {"LAN", "T"}});
    }
    // The first half of each result is expected to be 0; the second is printed when it is not.
    auto [ra, rb] = rv::test::runTwoWorkers("ProjectionWorker.ProjectMarch", kFolderVar, f.data);
    EXPECT_EQ(ra.first, 0) << ra.second;
    EXPECT_EQ(rb.first, 0) << rb.second;
    std::multiset<std::string> outcomes;
    for (const auto& e : std::filesystem::directory_iterator(f.data + "TEMP"))
        if (e.path().extension() == ".OUT") {
            std::ifstream in(e.path());
            std::string w;
            in >> w;
            outcomes.insert(w);
        }
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes.count("ran"), 1u);
    // Timing decides which it is: the loser is told of the other workstation while that one is at
    // work or, coming later, finds April already projected and declines.
    EXPECT_EQ(outcomes.count("told") + outcomes.count("declined"), 1u);
    // 200 sources and 200 copies make 400 records in a table, which equals kEntries. A second
    // projection would take COMREC to 600.
    EXPECT_EQ(f.read("COMDXO", {"DAT"}).size(), std::size_t(kEntries));
    EXPECT_EQ(f.read("COMREC", {"DAT"}).size(), std::size_t(kEntries));
    EXPECT_EQ(autOf(f), "01/04/2020");
    EXPECT_TRUE(f.indexesSound("COMDXO"));
    EXPECT_TRUE(f.indexesSound("COMREC"));
}

}  // namespace
