// The listings by partner, effective and issue date, the detailed receipts,
// the card closings, the pending invoices and the event reports: the rows
// chosen, their sums, the pages and the CSV files, end to end from the
// screens.
#include "reports/listings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "comms/mailaccount.h"
#include "comms/sendmail.h"
#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/print/page.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "reports/detailed_receipts.h"
#include "reports/events.h"
#include "tests/support/installation.h"
#include "tests/support/mailpeer.h"
#include "tests/support/pdf.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace rv::reports {
namespace {

using test::Fields;

// Rows of a CSV file as Python's csv module reads it (";", cp1252), one
// line per row with the fields trimmed and joined by "|".
std::string pythonCsv(const std::string& path) {
    // The file is parsed by a second, independent reader, so quoting and separators are tested as
    // another program sees them. The check on the exit status reports a missing or undecodable
    // file, and print ends each row with a newline, which is why the expected texts end in "\n".
    std::string out;
    EXPECT_EQ(test::runProgram({"/usr/bin/python3", "-c",
                                "import csv,sys\n"
                                "for r in csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'):\n"
                                "    print('|'.join(f.strip() for f in r))\n",
                                path},
                               &out),
              0);
    return out;
}

// Common ground of the tests: a scripted screen runtime and an installation of its own with a few
// registers. Tests queue their expected dialogs and messages on s.ui before calling the screen
// routine, because that call runs the whole exchange before it returns.
struct Folder {
    test::ScriptedRuntime s;
    test::Installation inst{"listings"};

    Folder() {
        // Date and clock are both pinned to 15 March 2026, since the screens derive their starting
        // values from today: 05/03/2026 in the detailed receipts, 03/2026 in the card closings.
        s.rt.workingDate = "15/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 15}, 9, 30, 0});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO DO NORTE"}});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOSET", {{"COD", "01"}, {"DES", "VENDAS"}});
        add("DXOFOR", {{"COD", "3"}, {"GUE", "ALFA"}});
        add("DXOFOR", {{"COD", "5"}, {"GUE", "BETA"}});
        add("DXOCLI", {{"COD", "9"}, {"GUE", "CLIENTE BOM"}});
        // The same codes get other names here than in the DXO registers, so an expected text shows
        // which register was read: supplier 3 is ALFA in one and ALFA SHARED in the other.
        add("KVRFOR", {{"COD", "3"}, {"GUE", "ALFA SHARED"}});
        add("KVRCLI", {{"COD", "9"}, {"GUE", "CLIENTE SHARED"}});
    }
    void add(const std::string& file, const Fields& fields) { test::addRecord(inst.data, file, fields); }
    // Takes the fields by value and fills in LOC and SIT where the caller gave none, so a test
    // that passes LOC "L" or SIT "P" keeps its own value.
    void entry(const std::string& file, Fields f) {
        f.emplace("LOC", "1");
        f.emplace("SIT", "A");
        add(file, f);
    }
    // The lookup result is dereferenced unchecked, so the alias must belong to a table that is
    // open at that moment.
    dbf::Table& area(const char* alias) { return *areas::table(areas::byAlias(alias)); }

    // The descriptions of the listed rows with their amounts, by group.
    std::vector<std::string> listed(const EntrySelection& sel, const char* alias = "DXO") {
        // The selection holds record numbers, so each description is read by moving the table to
        // that record. Call this before QVFECHAR, and expect the table's position to have changed
        // afterwards. A group without rows gives just its value and a colon, as in "02:".
        std::vector<std::string> out;
        Money sum;
        for (const ListedGroup& g : sel.groups) {
            std::string line = trim(g.value) + ":";
            for (const ListedRow& r : g.rows) {
                area(alias).goTo(r.recno);
                line += " " + trim(area(alias).getText("DES")) + "=" + r.amount.toString();
            }
            out.push_back(line);
            sum += g.total;
        }
        // Adding up the group totals checks them against the grand total in each test that lists a
        // selection.
        EXPECT_EQ(sum, sel.total);
        return out;
    }

    // Queues the handling of the preview window. The handler runs later, inside the screen
    // routine, and holds texts by reference, so that vector must outlive the call. Texts of all
    // pages are appended in page order and nothing is cleared first.
    void expectPreview(std::vector<std::string>& texts, const std::string& pdf = "") {
        s.ui.expectDialog("RPREVIEW", [&texts, pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            for (const std::string& file : w->printer().aMeta) {
                std::optional<print::Page> page = print::Page::load(file);
                ASSERT_TRUE(page);
                for (const std::string& t : page->texts()) texts.push_back(t);
            }
            // The PDF is built from the same page files while the preview is still open, before
            // reject() ends the dialog.
            if (!pdf.empty()) BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
    // Queues the two messages that follow a written CSV: the notice with its full path, then the
    // offer to mail it. The second argument is the answer given, and yes makes the mail dialog the
    // next one to script.
    void expectCsv(const std::string& file, bool send = false) {
        s.ui.expectInfo("Criado Arquivo " + inst.temp + file + ".");
        s.ui.expectQuestion("Deseja enviar o Arquivo por Email?", send);
    }
};

// Matches a whole drawn text, padding included, and not a part of one.
bool has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// The texts drawn after the column titles (which begin with `columns`).
std::vector<std::string> after(const std::vector<std::string>& texts, const std::string& columns) {
    // Searches for the first title line only, so titles repeated on a later page would stay in the
    // result. Without a match the result is empty, which fails against an expected list that has
    // rows.
    auto it = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(columns, 0) == 0; });
    return it == texts.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, texts.end());
}

// Texts of the pages that begin with one of `starts`.
std::vector<std::string> starting(const std::vector<std::string>& texts, std::initializer_list<const char*> starts) {
    std::vector<std::string> out;
    // Keeps the drawing order of the texts, whatever the order of the prefixes. The break stops a
    // text that fits two prefixes from being added twice.
    for (const std::string& t : texts)
        for (const char* s : starts)
            if (t.rfind(s, 0) == 0) {
                out.push_back(t);
                break;
            }
    return out;
}

// ---- By partner ----------------------------------------------------------------

TEST(ByPartner, DueDatesInTheWindowGroupedByPartnerCode) {
    // Rows are added out of order on purpose: partner 5 before 3, and the 20th before the 5th. The
    // listing has to sort them by partner code and then by due date.
    Folder f;
    f.entry("COMDXO", {{"DAT", "20/03/2026"}, {"DES", "B2"}, {"VAL", "30.25"}, {"FOR", "5"}});
    f.entry("COMDXO", {{"DAT", "05/03/2026"}, {"DES", "B1"}, {"VAL", "1000.00"}, {"FOR", "5"}});
    f.entry("COMDXO", {{"DAT", "10/03/2026"}, {"DES", "A1"}, {"VAL", "50.00"}, {"VAA", "48.10"}, {"SIT", "P"}, {"FOR", "3"}});
    // The next three rows must stay out: one due after the window, one before it, and one with LOC
    // "L".
    f.entry("COMDXO", {{"DAT", "10/04/2026"}, {"DES", "DEPOIS"}, {"VAL", "9.00"}, {"FOR", "3"}});
    f.entry("COMDXO", {{"DAT", "28/02/2026"}, {"DES", "ANTES"}, {"VAL", "9.00"}, {"FOR", "3"}});
    f.entry("COMDXO", {{"DAT", "11/03/2026"}, {"DES", "LOJA"}, {"VAL", "9.00"}, {"FOR", "3"}, {"LOC", "L"}});
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO620CL", [](DialogDriver& d) {
        EXPECT_TRUE(d.button("&Ambos")->isChecked());  // both at start
        for (const char* absent : {"XCCC", "XCC1", "XSET"}) EXPECT_FALSE(d.hasButton(absent)) << absent;
        for (const char* present : {"XBAN", "XLOC", "XFOR"}) EXPECT_TRUE(d.hasButton(present)) << present;
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.press("&Ok");
    });
    f.expectPreview(texts);
    f.expectCsv("CTGERALVCT.CSV");
    DXO620CL("P");
    // Second printed line of an open entry without document numbers. A paid one has "(Pago)" in
    // the same place, as A1 shows.
    const std::string noDoc = space(11) + "Doc.:     Doc.Fiscal: ";
    // A1 is paid, so its VAA of 48.10 counts and not its VAL of 50.00, and 48.10 + 1,030.25 gives
    // 1,078.35. B2 is due on the 20th but has a blank date column, because the date is printed on
    // the first row of a partner's group.
    EXPECT_EQ(after(texts, "Data "),
              (std::vector<std::string>{
                  "10/03/2026 " + padr("A1", 40) + "      48,10 " + padr("ALFA", 20) + " " + space(8) + " " + space(8),
                  space(11) + "Doc.:  (Pago)   Doc.Fiscal: ",
                  "TOTAL DE ALFA: R$ 48,10",
                  "05/03/2026 " + padr("B1", 40) + "   1.000,00 " + padr("BETA", 20) + " " + space(8) + " " + space(8),
                  noDoc,
                  space(10) + " " + padr("B2", 40) + "      30,25 " + padr("BETA", 20) + " " + space(8) + " " + space(8),
                  noDoc,
                  "TOTAL DE BETA: R$ 1.030,25",
                  "TOTAL GERAL: R$ 1.078,35"}));
    const std::string csv = f.inst.temp + "CTGERALVCT.CSV";
    const std::string rows = pythonCsv(csv);
    // The total row carries the date of the group's first entry, hence 05/03/2026 for the group
    // that also holds the 20th.
    EXPECT_NE(rows.find("\nTOTAL CLIENTE|10/03/2026|48,10\n"), std::string::npos) << rows;
    EXPECT_NE(rows.find("\nTOTAL CLIENTE|05/03/2026|1.030,25\n"), std::string::npos) << rows;
    EXPECT_NE(rows.find("\nTOTAL GERAL||1.078,35\n"), std::string::npos) << rows;

    // The receivables' "both" writes the same file, replacing the first.
    f.entry("COMREC", {{"DAT", "12/03/2026"}, {"DES", "MENSAL"}, {"VAL", "200.00"}, {"CLI", "9"}});
    f.s.ui.expectDialog("DXO620CL", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.press("&Ok");
    });
    texts.clear();
    f.expectPreview(texts);
    f.expectCsv("CTGERALVCT.CSV");
    DXO620CL("R");
    // The whole file is compared here, so a row left over from the payables run would fail the
    // test. The name CLIENTE BOM comes from the DXOCLI register.
    EXPECT_EQ(pythonCsv(csv),
              "Data|Descri\xc3\xa7\xc3\xa3o|Valor|Cliente|Pedido|Doc|Situacao|Doc.Fiscal\n"
              "12/03/2026|MENSAL|200,00|CLIENTE BOM|||\n"
              "TOTAL CLIENTE|12/03/2026|200,00\n"
              "TOTAL GERAL||200,00\n");
}

// ---- By effective and issue date ------------------------------------------------

TEST(ByEffectiveDate, CardAndStoreRowsAreListedAndTheSingleBankStarts) {
    Folder f;
    // With a single bank set, the screen opens with that bank already chosen, and the entry of
    // bank 02 further down drops out without the test touching the bank field.
    f.s.rt.UM_BANCO = "01";
    f.entry("COMDXO", {{"EFE", "02/03/2026"}, {"DES", "CARTAO"}, {"VAL", "70.00"}, {"CRT", "01"}, {"FOR", "3"},
                       {"BAN", "01"}, {"DFI", "NF9"}});
    f.entry("COMDXO", {{"EFE", "02/03/2026"}, {"DES", "LOJA"}, {"VAL", "80.00"}, {"LOC", "L"}, {"BAN", "01"},
                       {"VAA", "81.00"}, {"SIT", "P"}, {"DTP", "03/03/2026"}, {"DOC", "D1"}});
    f.entry("COMDXO", {{"EFE", "02/03/2026"}, {"DES", "OUTRO BANCO"}, {"VAL", "1.00"}, {"BAN", "02"}});
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO624", [](DialogDriver& d) {
        EXPECT_EQ(trim(d.text("OBAN")), "BANCO DO NORTE");
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        // Alt+A takes open and paid entries together. The expected list has one of each.
        d.alt('a');
        d.press("&Ok");
    });
    f.expectPreview(texts);
    DXO624("P");
    EXPECT_TRUE(has(texts, "CONTAS A PAGAR/PAGAS"));
    // The LOC "L" entry is listed here, unlike in the partner listing. It is paid, so 81.00
    // replaces 80.00 and the day comes to 70.00 + 81.00 = 151.00. Its date column is blank because
    // it repeats the day of the row above.
    EXPECT_EQ(after(texts, "Dt.Efet."),
              (std::vector<std::string>{
                  "02/03/2026 " + padr("CARTAO", 40) + "      70,00 " + padr("ALFA SHARED", 14) + " " + space(8) + " " +
                      space(8) + " " + space(10),
                  space(11) + space(42) + space(5) + "BANCO DO NORTE  Doc.Fiscal: " + padr("NF9", 20) + " (ALFA SHARED)",
                  space(10) + " " + padr("LOJA", 40) + "      81,00 " + space(14) + " " + space(8) + " " + space(8) +
                      " 03/03/2026",
                  space(11) + "     (Pago) Doc:" + padr("D1", 10) + space(16) + space(5) + "BANCO DO NORTE  Doc.Fiscal: " +
                      space(20) + " ()",
                  space(24) + "Total do dia 02/03/2026   " + "      151,00",
                  space(35) + "Total Geral    " + "      151,00"}));
    EXPECT_FALSE(fs::exists(f.inst.temp + "CTGERALVCT.CSV"));

    // The receivables' variant is not offered.
    f.s.ui.expectInfo("Esta rela\xe7\xe3o existe s\xf3 para as Contas a Pagar.");
    // No dialog is scripted for this call: the message has to come before any screen opens.
    DXO624("R");
}

// Two entries share an issue date, and their descriptions and purchase orders sort in opposite
// ways. Z ULTIMA has OC-A and must come before A PRIMEIRA with OC-B, which a sort by description
// would turn round.
TEST(ByIssueDate, PayablesOrderThePurchaseOrderBetweenDateAndDescription) {
    Folder f;
    f.entry("COMDXO", {{"DTE", "04/03/2026"}, {"DES", "A PRIMEIRA"}, {"NOC", "OC-B"}, {"VAL", "10.00"}, {"DAT", "30/03/2026"}});
    f.entry("COMDXO", {{"DTE", "04/03/2026"}, {"DES", "Z ULTIMA"}, {"NOC", "OC-A"}, {"VAL", "20.00"}, {"DAT", "31/03/2026"}});
    f.entry("COMDXO", {{"DTE", "03/03/2026"}, {"DES", "ANTES"}, {"NOC", "OC-Z"}, {"VAL", "5.00"}, {"SIT", "P"},
                       {"VAA", "5.50"}, {"DOC", "D7"}, {"DFI", "F7"}});
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO627", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.alt('a');
        d.press("&Ok");
    });
    f.expectPreview(texts);
    f.expectCsv("DTEMISSAO.CSV");
    DXO627("P");
    // A later row of the same day has an empty first field, and the day's total row repeats the
    // date. ANTES is paid, so it counts with 5.50 and not 5.00.
    EXPECT_EQ(pythonCsv(f.inst.temp + "DTEMISSAO.CSV"),
              "Data Emissao|Descri\xc3\xa7\xc3\xa3o|Valor|Fornecedor|Pedido|OC|Dt.Vcto|Sit.|Banco\n"
              "03/03/2026|ANTES|5,50|||OC-Z||(Pago) Doc:D7         Doc.Fiscal: F7|\n"
              "TOTAL DO DIA|03/03/2026|5,50\n"
              "04/03/2026|Z ULTIMA|20,00|||OC-A|31/03/2026||\n"
              "|A PRIMEIRA|10,00|||OC-B|30/03/2026||\n"
              "TOTAL DO DIA|04/03/2026|30,00\n");
    // 5.50 of the 3rd plus 30.00 of the 4th.
    EXPECT_TRUE(has(texts, space(35) + "Total Geral R$ " + "       35,50"));

    // Receivables read the table's issue-date order (issue date, invoice).
    f.entry("COMREC", {{"DTE", "04/03/2026"}, {"DES", "R2"}, {"DOC", "200"}, {"VAL", "1.00"}});
    // Added after R2 but with the lower invoice number, so R1 coming first shows that the order is
    // not that of entry.
    f.entry("COMREC", {{"DTE", "04/03/2026"}, {"DES", "R1"}, {"DOC", "100"}, {"VAL", "2.00"}});
    // The receivables table opened here is reached through the alias DXO, the one used for
    // payables elsewhere, so the selection code can work on either side.
    ASSERT_TRUE(QVABRIR(sharedPartnerTables('R', {"COMREC", "COMRECC", "COMRECL", "COMRECP", "COMRECX", "COMRECJ", "COMRECT"})));
    ByDateQuery q;
    q.side = 'R';
    q.from = "01/03/2026";
    q.to = "31/03/2026";
    q.status = 'A';
    // The groups and amounts are read back from the table, so this has to run before QVFECHAR.
    EXPECT_EQ(f.listed(selectEntries(f.area("DXO"), byIssueDateDef(q))),
              (std::vector<std::string>{"04/03/2026: R1=2.00 R2=1.00"}));
    QVFECHAR();
}

// ---- Detailed receipts -----------------------------------------------------------

struct ReceiptsFolder : Folder {
    // One order and seven receivables that differ in status, TIS, dates, order and LOC. Amounts
    // are the same in all seven (VAL 1000.00, VAA 990.00, BV 15.00), so a sum tells how many rows
    // went into it.
    ReceiptsFolder() {
        add("KVRPED", {{"NUM", "00000012"}, {"NOM", "CASAMENTO"}, {"DTI", "20/03/2026"}, {"COD", "E12"}});
        // code, PED, SIT, TIS, DTP, DTE, DOC, LOC
        struct R {
            const char *des, *ped, *sit, *tis, *dtp, *dte, *doc, *loc;
        };
        // NF5 was received before March though issued in March, which separates selection by
        // receipt date from selection by issue date. NF6 and NF7 lie inside the period and differ
        // from the wanted rows by LOC alone.
        for (const R& r : std::vector<R>{
                 {"RECEBIDA TIS2", "00000012", "R", "2", "05/03/2026", "01/03/2026", "NF3", "1"},
                 {"RECEBIDA TIS1", "00000012", "R", "1", "06/03/2026", "02/03/2026", "NF1", "1"},
                 {"ABERTA", "00000012", "A", "2", "", "03/03/2026", "NF2", "1"},
                 {"SEM PEDIDO", "0", "R", "2", "07/03/2026", "04/03/2026", "NF4", "1"},
                 {"FORA DO PERIODO", "", "R", "2", "20/02/2026", "05/03/2026", "NF5", "1"},
                 {"OUTRO LOCAL", "", "R", "2", "05/03/2026", "05/03/2026", "NF6", "2"},
                 {"LOJA", "", "R", "2", "05/03/2026", "05/03/2026", "NF7", "L"},
             })
            add("COMREC", {{"DES", r.des}, {"PED", r.ped}, {"SIT", r.sit}, {"TIS", r.tis}, {"DTP", r.dtp},
                           {"DTE", r.dte}, {"DOC", r.doc}, {"LOC", r.loc}, {"DAT", "10/03/2026"}, {"VAL", "1000.00"},
                           {"VAA", "990.00"}, {"BV", "15.00"}, {"CLI", "9"}, {"BAN", "01"},
                           {"COD", std::string(r.ped) == "00000012" ? "E12" : "X"}});
    }
};

// Runs the same seven receivables through four modes. It works on the selection itself, without a
// screen, and adds up the rows again to check the totals.
TEST(DetailedReceipts, ModesChooseTheirRowsAndTheTaxNeedsMarkerAndOrder) {
    ReceiptsFolder f;
    // The tables are opened afresh for each case and closed at its end, so no case starts from the
    // position or order another one left.
    auto open = [] {
        return QVABRIR({formatDescriptor("COMREC", "REC", {"COMREC", "COMRECC", "COMRECL", "COMRECP", "COMRECX",
                                                            "COMRECJ", "COMRECT", "COMRECD"}),
                        formatDescriptor("KVRCLI", "CLIENTES", {"KVRCLI"}), formatDescriptor("DXOBAN", "BANCOS", {"DXOBAN"}),
                        formatDescriptor("KVRPED", "PED", {"KVRPED", "KVRPEDD", "KVRPEDC", "KVRPEDN", "KVRPEDS",
                                                           "KVRPEDE", "KVRPEDX", "KVRPEDO"})});
    };
    // Expected rows are compared in order. Modes ' ', 'I' and 'N' leave out the open NF2 and NF5,
    // received on 20 February. Mode '*' goes by issue date and takes both. 'I' keeps TIS "2", and
    // 'N' puts NF1 ahead of NF3 although it was issued and received later.
    struct Case {
        char mode;
        bool tax;
        std::vector<std::string> rows;  // invoice and tax
    };
    // NF1 received (taker withholds), NF2 open, NF3 received (provider), NF4
    // received without an order, NF5 received before the period.
    const std::vector<Case> cases = {
        {' ', true, {"NF3 50.00", "NF1 50.00", "NF4 0.00"}},
        {'I', true, {"NF3 50.00", "NF4 0.00"}},
        {'N', false, {"NF1 0.00", "NF3 0.00", "NF4 0.00"}},
        {'N', true, {"NF1 50.00", "NF3 50.00", "NF4 0.00"}},
        {'*', true, {"NF3 50.00", "NF1 50.00", "NF2 50.00", "NF4 0.00", "NF5 0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.mode));
        ASSERT_TRUE(open());
        // The period is 1 to 10 March and the location is "1", which rules out NF6 and NF7 in
        // every mode. The last value switches the tax: with false, NF1 and NF3 have 0.00 instead
        // of 50.00, and NF4 has none in either case for want of an order.
        ReceiptsQuery q{c.mode, "01/03/2026", "10/03/2026", "1", c.tax};
        RegisterNames names;
        const ReceiptList list = selectReceipts(f.area("REC"), q, names);
        std::vector<std::string> rows;
        Money net, received;
        for (const ReceiptRow& r : list.rows) {
            rows.push_back(trim(r.doc) + " " + r.tax.toString());
            net += r.net;
            // The received total adds the net amount of the received rows and not the VAA of
            // 990.00 stored with them. In mode '*' the open NF2 makes it smaller than the net
            // total.
            if (r.isReceived) received += r.net;
            // A row without an order has ten blanks as its event date, not an empty string, which
            // keeps the printed columns aligned.
            EXPECT_EQ(r.eventDate, r.ped == "00000012" ? "20/03/2026" : space(10));
            EXPECT_EQ(trim(r.client), "CLIENTE SHARED");
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(list.totals.net, net);
        EXPECT_EQ(list.totals.receivedNet, received);
        // Each invoice is 1000.00, so the total must be that times the number of rows listed.
        EXPECT_EQ(list.totals.invoices, Money::fromUnits(1000) * std::int64_t(rows.size()));
        QVFECHAR();
    }
}

// The whole path from the screen to the mail: preview and PDF, CSV, question, mail dialog, and
// then the message as a local peer received it.
TEST(DetailedReceipts, ScreenPrintsWritesTheCsvAndMailsItToThePeer) {
    ReceiptsFolder f;
    // The tax figures expected below go with this file being present. It is empty, so its content
    // plays no part.
    test::touch(fs::path(f.inst.data) / "QVTARV", "");
    test::MailPeer peer;
    ASSERT_TRUE(peer.ready());
    char port[8];
    // Pads the port to at least three characters. The longest port has five digits, so eight bytes
    // leave room for the terminator.
    std::snprintf(port, sizeof port, "%3d", peer.smtpPort());
    const auto line = [](const std::string& s, std::size_t n) { return padr(s, int(n)); };
    // The mail settings are lines of fixed width, filled up with blanks: the sender's address
    // first, then the host, and the port on the line before the last. The host is the local
    // machine, so the message goes to the peer created above.
    test::touch(fs::path(f.inst.data) / "MANAGER.MAI", line("contas@exemplo.com.br", 50) + "\r\n" +
                                                           line("127.0.0.1", 50) + "\r\n" + line("", 50) + "\r\n" +
                                                           line("", 30) + "\r\n" + port + "\r\nF\r\n");
    // Done before the screen runs, because the yes to the mail question leads to the EMAIL_ENVIO
    // dialog within the same call.
    registerMailRoutines(rt().routines);
    std::vector<std::string> texts;
    const std::string pdf = f.inst.temp + "rec.pdf";
    f.s.ui.expectDialog("DXO633", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Rel.Rectos Detalhadas");
        EXPECT_EQ(d.text("DE"), "05/03/2026");  // today less 10 days
        d.type("DE", "01032026");
        d.type("ATE", "10032026");
        d.press("&Ok");
    });
    f.expectPreview(texts, pdf);
    const std::string csv = f.inst.temp + "DETALHADOS.CSV";
    f.expectCsv("DETALHADOS.CSV", true);
    f.s.ui.expectDialog("EMAIL_ENVIO", [](DialogDriver& d) {
        d.type("PARA", "gerente@exemplo.com.br");
        d.press("&Ok");
    });
    // The address was typed in small letters and comes back in capitals.
    f.s.ui.expectInfo("EMail enviado para\rGERENTE@EXEMPLO.COM.BR");
    DXO633("I");
    // The sender is set outside the objects of this test and would outlast them, so it is cleared
    // by hand.
    setMailSender(nullptr);

    EXPECT_TRUE(has(texts, "RECEBIMENTOS ISS PRESTADOR"));
    // Mode 'I' takes NF3 and NF4: 2 x 1,000.00 invoiced, less 50.00 tax on NF3, leaves 1,950.00 to
    // receive. BV, 2 x 15.00, is shown but not deducted. Both rows are received, so the last two
    // totals agree.
    EXPECT_EQ(starting(texts, {"TOTAL"}),
              (std::vector<std::string>{"TOTAL DE NF EMITIDAS:    R$   2.000,00", "TOTAL DE ISS RETIDO:     R$      50,00",
                                        "TOTAL DE BV:             R$      30,00", "TOTAL A RECEBER:         R$   1.950,00",
                                        "TOTAL RECEBIDO ATE HOJE: R$   1.950,00"}));
    const std::string text = test::pdfText(pdf);
    EXPECT_NE(text.find("00000012 20/03/2026 CLIENTE SHARED"), std::string::npos) << text;
    EXPECT_NE(text.find("TOTAL DE ISS RETIDO:"), std::string::npos);
    // Entry rows have amounts with a decimal comma, while the total rows at the end have a decimal
    // point and no thousands separator. NF4 shows its order as 0 and has an empty event date.
    EXPECT_EQ(pythonCsv(csv),
              "Pedido|Dt.Evento|Cliente|NF|Dt.Emissao|Dt.Vcto|BV|Valor NF|Vl.ISS|Vl.Boleto|Vl.Receb.|Dt.Recto|Banco\n"
              "00000012|20/03/2026|CLIENTE SHARED|NF3|01/03/2026|10/03/2026|15,00|1.000,00|50,00|950,00|990,00|05/03/2026|BANCO DO NORTE\n"
              "0|" "|CLIENTE SHARED|NF4|04/03/2026|10/03/2026|15,00|1.000,00|0,00|1.000,00|990,00|07/03/2026|BANCO DO NORTE\n"
              "TOTAL DE|NF EMITIDAS|2000.00\n"
              "TOTAL DE|ISS RETIDO|50.00\n"
              "TOTAL DE|BV|30.00\n"
              "TOTAL A|RECEBER|1950.00\n"
              "TOTAL|RECEBIDO ATE HOJE|1950.00\n");
    const auto msgs = peer.messages();
    // An assertion that ends the test, because the lines below index the first message.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0]["subject"].toString().toStdString(), "Relatorio " + csv);
    int files = 0;
    // A message also has parts that are not attachments, so those are skipped. The hash compares
    // the attached bytes with the CSV still on disk, and the count makes sure the loop found
    // exactly one.
    for (auto p : msgs[0]["parts"].toArray())
        if (p.toObject()["disposition"].toString() == "attachment") {
            ++files;
            EXPECT_EQ(p.toObject()["sha256"].toString().toStdString(), test::sha256Hex(test::readFile(csv)));
        }
    EXPECT_EQ(files, 1);
    closeMailConnection();
}

// A period without receipts still gives a page of zero totals, where the pending invoices print a
// lone "Vazio...". There is no ISS line among the totals: this run has neither the QVTARV file nor
// mode "I".
TEST(DetailedReceipts, TotalsArePrintedAlsoWithNoRow) {
    ReceiptsFolder f;
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO633", [](DialogDriver& d) {
        d.type("DE", "01012020");
        d.type("ATE", "31012020");
        d.press("&Ok");
    });
    f.expectPreview(texts);
    f.expectCsv("DETALHADOS.CSV");
    DXO633(" ");
    EXPECT_FALSE(has(texts, "Vazio..."));
    EXPECT_EQ(starting(texts, {"TOTAL"}),
              (std::vector<std::string>{"TOTAL DE NF EMITIDAS:    R$       0,00", "TOTAL DE BV:             R$       0,00",
                                        "TOTAL A RECEBER:         R$       0,00", "TOTAL RECEBIDO ATE HOJE: R$       0,00"}));
}

// ---- Card closings ---------------------------------------------------------------

TEST(CardClosing, PeriodRunsFromTheDayAfterThePreviousClosing) {
    // A closing day beyond the end of the month becomes its last day, for the previous month too.
    // Day 30 in March 2025 follows a closing on 28 February, so the period starts on 1 March. A
    // blank or "00" day gives the whole calendar month, and January reaches back into the old
    // year.
    struct Case {
        const char *day, *month, *first, *last;
    };
    for (const Case& c : std::vector<Case>{
             {"10", "01/2025", "11/12/2024", "10/01/2025"},
             {"31", "04/2025", "01/04/2025", "30/04/2025"},
             {"31", "02/2024", "01/02/2024", "29/02/2024"},
             {"31", "03/2025", "01/03/2025", "31/03/2025"},
             {"30", "03/2025", "01/03/2025", "30/03/2025"},  // February ends on the 28th
             {"  ", "05/2025", "01/05/2025", "31/05/2025"},
             {"00", "05/2025", "01/05/2025", "31/05/2025"},
         }) {
        SCOPED_TRACE(std::string(c.day) + " " + c.month);
        const std::optional<CardPeriod> p = cardPeriod(c.day, c.month);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(p);
        EXPECT_EQ(formatDate(p->first), c.first);
        EXPECT_EQ(formatDate(p->last), c.last);
    }
    // An impossible month gives no period at all.
    EXPECT_FALSE(cardPeriod("10", "13/2025"));
}

// VISA closes on the 10th, so its February runs from 11/01 to 10/02 and its March from 11/02 to
// 10/03. The two purchases sit on either side of that boundary, and each may appear in one closing
// only.
TEST(CardClosing, EachPurchaseInOneClosingAndACardWithoutRowsTotalsZero) {
    Folder f;
    f.add("DXOCAR", {{"COD", "01"}, {"DES", "VISA"}, {"DAT", "10"}});
    f.add("DXOCAR", {{"COD", "02"}, {"DES", "AMEX"}, {"DAT", "31"}});
    f.entry("COMDXO", {{"DTP", "10/02/2026"}, {"DES", "NO DIA DO FECHAMENTO"}, {"VAL", "100.00"}, {"CRT", "01"},
                       {"SET", "01"}, {"FOR", "3"}});
    f.entry("COMDXO", {{"DTP", "11/02/2026"}, {"DES", "DIA SEGUINTE"}, {"VAL", "40.00"}, {"VAA", "41.00"},
                       {"SIT", "P"}, {"CRT", "01"}});
    // This and the next entry fall within VISA's March period and must still be left out: one has
    // LOC "L", the other has no card.
    f.entry("COMDXO", {{"DTP", "10/03/2026"}, {"DES", "LOJA"}, {"VAL", "7.00"}, {"CRT", "01"}, {"LOC", "L"}});
    f.entry("COMDXO", {{"DTP", "10/03/2026"}, {"DES", "SEM CARTAO"}, {"VAL", "7.00"}});

    // February and March: the purchase of the 10th of February in February only.
    {
        // The selection is tested first on tables opened here. The braces and QVFECHAR end that
        // part before the screen is run.
        ASSERT_TRUE(QVABRIR({formatDescriptor("COMDXO", "DXO", {}), formatDescriptor("DXOCAR", "CARTAO", {"DXOCAR", "DXOCARC"})}));
        ByDateQuery q;
        q.status = 'A';
        auto closing = [&](const char* month) {
            const std::vector<CardClosing> cards = cardsToClose(month, "");
            EXPECT_EQ(cards.size(), 2u);
            return f.listed(selectCardRows(f.area("DXO"), cards, q));
        };
        // Card 02 comes first because AMEX sorts before VISA by name. It has no purchases but
        // keeps its empty group, which the printed report shows as a total of zero.
        EXPECT_EQ(closing("02/2026"), (std::vector<std::string>{"02:", "01: NO DIA DO FECHAMENTO=100.00"}));
        EXPECT_EQ(closing("03/2026"), (std::vector<std::string>{"02:", "01: DIA SEGUINTE=41.00"}));
        // A card code as second argument narrows the closing to that card.
        EXPECT_EQ(cardsToClose("03/2026", "01").size(), 1u);
        QVFECHAR();
    }

    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO620CT", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Fechamento dos Cartoes - Rela\xc3\xa7\xc3\xa3o");
        EXPECT_EQ(d.text("MES"), "03/2026");
        EXPECT_FALSE(d.hasButton("&Ambos"));
        EXPECT_TRUE(d.hasButton("XCRT"));
        d.type("MES", "022026");
        d.press("&Ok");
    });
    f.expectPreview(texts);
    f.expectCsv("FECHCARTAO.CSV");
    DXO620CT("P");
    EXPECT_TRUE(has(texts, "(02/2026)"));
    // The total is dated with the closing day: AMEX closes on the 31st, which in February 2026
    // means the 28th.
    EXPECT_EQ(after(texts, "Data "),
              (std::vector<std::string>{
                  "AMEX de 01/02/2026 at\xe9 28/02/2026",
                  space(30) + "Total do Cartao: R$         0,00 em 28/02/2026",
                  "VISA de 11/01/2026 at\xe9 10/02/2026",
                  "10/02/2026 " + padr("NO DIA DO FECHAMENTO", 40) + "     100,00 " + padr("ALFA", 20) + " " + space(8) +
                      " " + space(8) + "  VENDAS" + space(24),
                  space(11) + "Doc.:     Doc.Fiscal: ",
                  space(30) + "Total do Cartao: R$       100,00 em 10/02/2026",
                  space(34) + "Total Geral: R$       100,00"}));
    // The empty AMEX closing leaves a total row of 0.00 without a name. Totals have a decimal
    // point here too, unlike the amount in the entry row.
    EXPECT_EQ(pythonCsv(f.inst.temp + "FECHCARTAO.CSV"),
              "Data|Descri\xc3\xa7\xc3\xa3o|Valor|Fornecedor|Pedido|O.C.|Doc|Situacao|Doc.Fiscal|Setor\n"
              "TOTAL DO CARTAO||0.00\n"
              "10/02/2026|NO DIA DO FECHAMENTO|100,00|ALFA||||||VENDAS\n"
              "TOTAL DO CARTAO||100.00\n"
              "TOTAL GERAL||100.00\n");
}

// ---- Pending invoices -------------------------------------------------------------

TEST(PendingInvoices, RowsWithTheFlagWhateverTheirStatus) {
    // VAI "T" is what selects a row, paid or open. PAGA is added first but due later, so it must
    // come second, and the LOC "L" entry stays out despite its flag.
    Folder f;
    f.entry("COMDXO", {{"DAT", "09/03/2026"}, {"DES", "PAGA"}, {"VAL", "10.00"}, {"VAA", "12.00"}, {"SIT", "P"},
                       {"VAI", "T"}, {"DOC", "D1"}, {"FOR", "3"}});
    f.entry("COMDXO", {{"DAT", "01/03/2026"}, {"DES", "ABERTA"}, {"VAL", "5.00"}, {"VAI", "T"}});
    f.entry("COMDXO", {{"DAT", "02/03/2026"}, {"DES", "SEM NOTA PENDENTE"}, {"VAL", "5.00"}});
    f.entry("COMDXO", {{"DAT", "03/03/2026"}, {"DES", "LOJA"}, {"VAL", "5.00"}, {"VAI", "T"}, {"LOC", "L"}});
    std::vector<std::string> texts;
    // The preview is the first thing scripted: the routine asks for no period and offers no CSV.
    f.expectPreview(texts);
    DXO622("P");
    EXPECT_TRUE(has(texts, "NFS PENDENTES/FORNECEDORES"));
    // The paid row shows its VAA of 12.00. The list ends with its second line, so no total is
    // printed. ABERTA has no supplier and gets blanks in the name column.
    EXPECT_EQ(after(texts, "Dt.Vcto"),
              (std::vector<std::string>{
                  "01/03/2026 " + padr("ABERTA", 40) + "       5,00 " + space(14) + " " + space(8) + " " + space(8),
                  space(11) + "            Doc:" + space(10) + space(16),
                  "09/03/2026 " + padr("PAGA", 40) + "      12,00 " + padr("ALFA SHARED", 14) + " " + space(8) + " " + space(8),
                  space(11) + "     (Pago) Doc:" + padr("D1", 10) + space(16)}));
}

// The page's texts are compared as a whole, so not even a title may be drawn beside "Vazio...".
TEST(PendingInvoices, NothingPendingGivesOnePageWithVazio) {
    Folder f;
    f.entry("COMDXO", {{"DAT", "02/03/2026"}, {"DES", "SEM NOTA PENDENTE"}, {"VAL", "5.00"}});
    std::vector<std::string> texts;
    f.expectPreview(texts);
    DXO622("P");
    EXPECT_EQ(texts, std::vector<std::string>{"Vazio..."});
}

// ---- Events ------------------------------------------------------------------------

struct EventsFolder : Folder {
    // Three orders, two of them with events in March, and entries that all belong to order 12. The
    // order number is eight wide and filled with blanks on the left, not with zeros as in the
    // receipts. Each side has a negative entry to be kept out of the sums. The entries go in
    // through add() and so have no LOC.
    EventsFolder() {
        add("KVRPED", {{"NUM", "      12"}, {"NOM", "CASAMENTO"}, {"DTI", "20/03/2026"}, {"TOT", "5000.00"}});
        add("KVRPED", {{"NUM", "      13"}, {"NOM", "FORMATURA"}, {"DTI", "25/03/2026"}, {"TOT", "800.00"}});
        add("KVRPED", {{"NUM", "      14"}, {"NOM", "DEPOIS"}, {"DTI", "02/04/2026"}, {"TOT", "1.00"}});
        add("COMREC", {{"PED", "      12"}, {"DES", "SINAL"}, {"DAT", "01/03/2026"}, {"VAL", "1000.00"}, {"VAA", "1100.00"},
                       {"SIT", "R"}, {"DTP", "02/03/2026"}, {"CLI", "9"}, {"BAN", "01"}});
        add("COMREC", {{"PED", "      12"}, {"DES", "SALDO"}, {"DAT", "20/03/2026"}, {"VAL", "3000.00"}, {"SIT", "A"}, {"CLI", "9"}});
        add("COMREC", {{"PED", "      12"}, {"DES", "ESTORNO"}, {"DAT", "21/03/2026"}, {"VAL", "-50.00"}, {"SIT", "A"}});
        add("COMDXO", {{"PED", "      12"}, {"DES", "BUFFET"}, {"DAT", "15/03/2026"}, {"VAL", "700.00"}, {"VAA", "650.00"},
                       {"SIT", "P"}, {"DTP", "16/03/2026"}, {"FOR", "3"}});
        add("COMDXO", {{"PED", "      12"}, {"DES", "FLORES"}, {"DAT", "18/03/2026"}, {"VAL", "300.00"}, {"SIT", "A"}});
        add("COMDXO", {{"PED", "      12"}, {"DES", "DEVOLUCAO"}, {"DAT", "18/03/2026"}, {"VAL", "-20.00"}, {"SIT", "A"}});
        add("KVRCOS", {{"NUM", "      12"}, {"NOM", "BEBIDAS"}, {"QTD", "3"}, {"VAL", "40.00"}, {"TOT", "120.00"}, {"RES", "OK"}});
    }
};

// Checks the figures of one event without the screen. Unlike the period report, the payables count
// here with the VAA once paid.
TEST(Events, OneEventLeavesOutNegativeAmounts) {
    EventsFolder f;
    ASSERT_TRUE(QVABRIR({formatDescriptor("COMDXO", "DXO", {"COMDXO", "COMDXOC", "COMDXOL", "COMDXOP", "COMDXOX", "COMDXOJ"}),
                         formatDescriptor("KVRFOR", "FORNEC", {"KVRFOR"}),
                         formatDescriptor("COMREC", "REC", {"COMREC", "COMRECC", "COMRECL", "COMRECP", "COMRECX", "COMRECJ"}),
                         formatDescriptor("KVRCLI", "CLIENTES", {"KVRCLI"}),
                         formatDescriptor("KVRCOS", "CONS", {"KVRCOS"})}));
    RegisterNames names;
    const EventReport e = eventReport("      12", names);
    // A received entry shows its receipt date and VAA, an open one its due date and VAL. ESTORNO,
    // at -50.00, has no line.
    EXPECT_EQ(e.receivables,
              (std::vector<std::string>{"02/03/2026 " + padr("SINAL", 40) + "   1.100,00 " + padr("CLIENTE SHARED", 30) + " " + space(8),
                                        "20/03/2026 " + padr("SALDO", 40) + "   3.000,00 " + padr("CLIENTE SHARED", 30) + " " + space(8)}));
    EXPECT_EQ(e.payables.size(), 2u);
    EXPECT_EQ(e.payables[0], "16/03/2026 " + padr("BUFFET", 40) + "     650,00 " + padr("ALFA SHARED", 14) + space(7) + " " + space(8));
    EXPECT_EQ(e.consumption, (std::vector<std::string>{padr("BEBIDAS", 40) + " " + "   3.00" + "  " + "    40,00" + "  " +
                                                       "    120,00" + " " + padr("OK", 40)}));
    // 1,100.00 + 3,000.00 received and 650.00 + 300.00 paid. With 120.00 of consumption the
    // balance is 4,100.00 - 950.00 - 120.00 = 3,030.00.
    EXPECT_EQ(e.received.toString(), "4100.00");
    EXPECT_EQ(e.paid.toString(), "950.00");
    EXPECT_EQ(e.balance().toString(), "3030.00");
    // An order number without entries gives an empty list and no failure.
    EXPECT_TRUE(eventReport("      99", names).receivables.empty());
    QVFECHAR();
}

// The scripted steps follow the screen's loop: OK without a number brings the message and the same
// dialog again, a valid number brings the preview, and after that the dialog returns until &Sair
// leaves it.
TEST(Events, OrderZeroAsksAgainAndTheReportEndsOnItsBalance) {
    EventsFolder f;
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO625", [](DialogDriver& d) { d.press("&Ok"); });
    f.s.ui.expectInfo("Favor colocar o numero do Pedido!");
    f.s.ui.expectDialog("DXO625", [](DialogDriver& d) {
        // Typed without padding, although the stored number has six blanks in front of it.
        d.type("PEDIDO", "12");
        d.press("&Ok");
    });
    f.expectPreview(texts);
    f.s.ui.expectDialog("DXO625", [](DialogDriver& d) { d.press("&Sair"); });
    DXO625();
    EXPECT_TRUE(has(texts, "RELATORIO DO EVENTO"));
    EXPECT_EQ(starting(texts, {"TOTAL"}),
              (std::vector<std::string>{"TOTAL RECEBER R$ 4.100,00", "TOTAL PAGAR R$ 950,00", "TOTAL CONSUMO R$ 120,00",
                                        "TOTAL RECEBER - PAGAR - CONSUMO = R$ 3.030,00"}));
    // Leaving the screen must close each table it opened.
    EXPECT_TRUE(areas::open().empty());
}

// In the period report a payable counts with its VAL even when paid, and a receivable with its VAA
// once received.
TEST(Events, PeriodSumsPayablesByAmountAndReceivablesOnceReceived) {
    EventsFolder f;
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO626", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.press("&Ok");
    });
    f.expectPreview(texts);
    f.s.ui.expectDialog("DXO626", [](DialogDriver& d) { d.press("&Sair"); });
    DXO626();
    // For CASAMENTO, 1,100.00 + 3,000.00 = 4,100.00 to receive and 700.00 + 300.00 = 1,000.00 to
    // pay, which leaves 3,100.00. ESTORNO gets a line but is not in the sum. The prefix "02/04" is
    // there so that the April event would show up if it were chosen.
    EXPECT_EQ(starting(texts, {"20/03", "25/03", "02/04", "21/03", "TOTAL"}),
              (std::vector<std::string>{
                  "20/03/2026 " + padr("CASAMENTO", 40) + "   5.000,00   4.100,00   1.000,00       12  3.100,00   0,00",
                  "20/03/2026 " + padr("SALDO", 40) + "   3.000,00 " + space(15) + " A Receber",
                  "21/03/2026 " + padr("ESTORNO", 40) + "     -50,00 " + space(15) + " A Receber",
                  "25/03/2026 " + padr("FORMATURA", 40) + "     800,00       0,00       0,00       13      0,00   0,00",
                  "TOTAL DE 2 EVENTOS: R$ 5.800,00", "TOTAL DIFERENCA R$ 3.100,00"}));
    // Checked on its own because "02/03" is not among the prefixes above. The line has the receipt
    // date and not the due date of 01/03, and names the bank.
    EXPECT_TRUE(has(texts, "02/03/2026 " + padr("SINAL", 40) + "   1.100,00 " + padr("BANCO DO NORTE", 15) + " Recebido"));
}

}  // namespace
}  // namespace rv::reports
