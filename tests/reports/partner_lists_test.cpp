// The printed supplier and client registers, read back from the PDF with
// pdftotext -layout: the lines each partner gets, the count, "Vazio...".
#include "reports/partner_lists.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <sstream>

#include "framework/runtime.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/text/xbase.h"
#include "tests/support/installation.h"
#include "tests/support/pdf.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"

namespace rv::reports {
namespace {

using test::Fields;

// Adds partners to an installation and turns a printed list into text. Printing goes through the
// preview, so a test checks what the page files hold once made into a PDF.
struct Lists {
    test::ScriptedRuntime s;
    test::Installation inst{"partnerlists"};

    void add(const std::string& file, const Fields& fields) { test::addRecord(inst.data, file, fields); }

    // Runs `screen` with the kind chosen (true: complete) and returns the
    // PDF's text.
    std::string run(void (*screen)(), const char* dialog, bool complete) {
        // Every run of a test uses this name. A later run can overwrite the file because the text
        // of the earlier one has been read and returned by then.
        const std::string pdf = inst.temp + "list.pdf";
        s.ui.expectDialog(dialog, [complete](DialogDriver& d) {
            EXPECT_TRUE(d.button("&Resumida")->isChecked());  // the summary at start
            if (complete) d.press("&Completa");
            d.press("&Ok");
        });
        // Queued after the options dialog because it opens after it. The PDF is built from the
        // preview's page files while the window is still open; reject() then closes it so that
        // screen() can return.
        s.ui.expectDialog("RPREVIEW", [pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
        screen();
        return test::pdfText(pdf);
    }
};

// The lines of `text` that contain `what`, each run of blanks made one
// (pdftotext spaces the columns as it measures them).
std::vector<std::string> linesWith(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The match is made on the raw line, before blanks are merged, and it minds case:
        // "Clientes" finds the count line but not the title CLIENTES.
        if (line.find(what) == std::string::npos) continue;
        std::string one;
        // A blank is dropped when the last character kept is one too: "ALFA    SA" becomes "ALFA
        // SA". The test for an empty `one` stands before back(), which needs a character.
        for (char c : alltrim(line))
            if (c != ' ' || one.empty() || one.back() != ' ') one += c;
        out.push_back(one);
    }
    return out;
}

TEST(PartnerLists, TheCompleteClientListPrintsOnlyTheLinesAClientHas) {
    Lists f;
    // ALFA fills the optional fields. BETA below has no second phone, note, type, billing address
    // or RE2, so an optional line printed for it would upset the counts.
    f.add("DXOCLI", {{"COD", "1"}, {"GUE", "ALFA"}, {"RAZ", "ALFA COMERCIO LTDA"}, {"CGC", "12345678000190"},
                     {"INS", "111222333"}, {"DD1", "019"}, {"FO1", "32321010"}, {"DD2", "011"}, {"FO2", "99998888"},
                     {"END", "RUA UM 10"}, {"CID", "CAMPINAS"}, {"EST", "SP"}, {"CEP", "13010100"},
                     {"OBS", "BOM PAGADOR"}, {"BAI", "CENTRO"}, {"TIP", "A"}, {"EEN", "RUA DA COBRANCA 5"},
                     {"EBA", "VILA"}, {"ECI", "SUMARE"}, {"EES", "SP"}, {"ECE", "13170000"}, {"RE2", "MARIA"}});
    f.add("DXOCLI", {{"COD", "2"}, {"GUE", "BETA"}, {"RAZ", "BETA SA"}, {"DD1", "019"}, {"FO1", "30301111"},
                     {"END", "RUA DOIS"}, {"CID", "LIMEIRA"}, {"EST", "SP"}, {"CEP", "13480000"}});
    const std::string text = f.run(&DXO550, "DXO550", true);
    EXPECT_EQ(linesWith(text, "CLIENTES").size(), 1u) << text;
    EXPECT_FALSE(linesWith(text, "Inscr.Est.").empty()) << text;
    // Trade name, company name, CGC, INS, then DD1 and FO1. CGC prints as bare digits, while the
    // postal code further down gains a hyphen: 13010100 becomes 13010-100.
    EXPECT_EQ(linesWith(text, "ALFA COMERCIO LTDA"),
              (std::vector<std::string>{"ALFA ALFA COMERCIO LTDA 12345678000190 111222333 019 32321010"}));
    EXPECT_EQ(linesWith(text, "99998888"), (std::vector<std::string>{"011 99998888"}));  // FO2: ALFA only
    EXPECT_EQ(linesWith(text, "RUA UM 10").size(), 1u);
    EXPECT_NE(linesWith(text, "RUA UM 10")[0].find("CAMPINAS"), std::string::npos);
    EXPECT_NE(linesWith(text, "RUA UM 10")[0].find("SP 13010-100"), std::string::npos);
    EXPECT_NE(linesWith(text, "BOM PAGADOR")[0].find("(Tipo:A)"), std::string::npos);
    EXPECT_EQ(linesWith(text, "(Tipo:").size(), 1u);  // BETA has no type
    // The billing address comes from its own fields, EEN to ECE. Comparing the whole list also
    // proves that BETA got no such line.
    EXPECT_EQ(linesWith(text, "Cobr:"),
              (std::vector<std::string>{"Cobr:RUA DA COBRANCA 5 VILA SUMARE SP CEP:13170-000"}));
    EXPECT_EQ(linesWith(text, "Resp:"), (std::vector<std::string>{"Resp: MARIA"}));
    // Matches a line with at least 106 hyphens in a row; a shorter rule would not count.
    EXPECT_EQ(linesWith(text, std::string(106, '-')).size(), 2u);
    EXPECT_EQ(linesWith(text, "Clientes"), (std::vector<std::string>{"2 Clientes"}));
}

TEST(PartnerLists, SummaryListsAndAnEmptyRegister) {
    Lists f;
    // ZETA is first both by code and by insertion, so only an order by name can put ALFA ahead.
    f.add("DXOFOR", {{"COD", "1"}, {"GUE", "ZETA"}, {"RAZ", "ZETA LTDA"}, {"CID", "SOROCABA"}, {"DD1", "015"},
                     {"FO1", "33334444"}, {"FO2", "55556666"}});
    f.add("DXOFOR", {{"COD", "2"}, {"GUE", "ALFA"}, {"RAZ", "ALFA SA"}, {"CID", "CAMPINAS"}});
    const std::string text = f.run(&DXO540, "DXO540", false);
    EXPECT_FALSE(linesWith(text, "FORNECEDORES").empty()) << text;
    const auto alfa = linesWith(text, "ALFA SA"), zeta = linesWith(text, "ZETA LTDA");
    ASSERT_EQ(alfa.size(), 1u);
    ASSERT_EQ(zeta.size(), 1u);
    EXPECT_LT(text.find("ALFA SA"), text.find("ZETA LTDA"));  // trade-name order
    EXPECT_NE(zeta[0].find("SOROCABA"), std::string::npos);
    EXPECT_NE(zeta[0].find("015 33334444"), std::string::npos);
    EXPECT_TRUE(linesWith(text, "55556666").empty());  // no second phone in the summary
    EXPECT_EQ(linesWith(text, "Fornecedores"), (std::vector<std::string>{"2 Fornecedores"}));

    // No client was added, so the register is empty. Running on the same fixture also shows that
    // the supplier list left nothing in the way of the next one.
    const std::string empty = f.run(&DXO550, "DXO550", false);
    EXPECT_FALSE(linesWith(empty, "Vazio...").empty()) << empty;
    // An empty register prints no count at all, not even one of zero.
    EXPECT_TRUE(linesWith(empty, "Clientes").empty());
}

}  // namespace
}  // namespace rv::reports
