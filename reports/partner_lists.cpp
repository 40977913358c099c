/*
 * Prints the register of clients or suppliers as a one-line summary or a complete list.
 * runPartnerList asks for the kind, opens the register in name order and starts the print job;
 * printPartnerList then walks the table, takes the text of each partner from partnerListLines and
 * places it through a ReportPage. The page calls DXO540A back whenever it needs a new header, so
 * column titles and line layout must be changed together. Printing has to stay between PRINTBEGIN
 * and PRINTEND.
 */
#include "reports/partner_lists.h"

#include "framework/areas.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "reports/by_date.h"
#include "reports/filter_dialog.h"
#include "reports/page.h"

namespace rv::reports {

namespace {

// An absent field gives an empty string, which lets one layout serve registers with different
// fields.
std::string text(const dbf::Table& t, const char* field) { return t.hasField(field) ? t.getText(field) : std::string(); }

// A postal code with its dash: the first five digits, "-", the last three.
std::string withDash(const std::string& cep) {
    // Padding to eight guarantees that both cuts are in range, since substr throws when it starts
    // past the end. "12345678" becomes "12345-678", and a blank code becomes blanks around the
    // dash.
    const std::string c = padr(cep, 8);
    return c.substr(0, 5) + "-" + c.substr(5, 3);
}

const char* plural(bool clients) { return clients ? "Clientes" : "Fornecedores"; }

}  // namespace

// The summary is exactly one line. A complete partner takes from four lines to seven for a client
// or five for a supplier, depending on which optional fields are filled.
std::vector<std::string> partnerListLines(const dbf::Table& t, bool clients, bool complete) {
    const std::string gue = text(t, "GUE"), raz = text(t, "RAZ");
    if (!complete)
        return {gue + " " + raz + " " + text(t, "CID") + " " + text(t, "DD1") + " " + text(t, "FO1")};
    std::vector<std::string> out{gue + " " + raz + " " + text(t, "CGC") + " " + text(t, "INS") + "  " + text(t, "DD1") +
                                 " " + text(t, "FO1")};
    // The 92 blanks bring the second phone under the "Fones" heading.
    if (!isBlank(text(t, "FO2"))) out.push_back(space(92) + text(t, "DD2") + " " + text(t, "FO2"));
    out.push_back(space(21) + text(t, "END") + " " + text(t, "CID") + " " + text(t, "EST") + "  " +
                  withDash(text(t, "CEP")));
    const std::string tip = text(t, "TIP");
    out.push_back(space(21) + text(t, "OBS") + space(11) + text(t, "BAI") + space(5) +
                  (isBlank(tip) ? std::string() : " (Tipo:" + tip + ")"));
    if (clients) {
        // The text is cut at 85 characters; with the 21 blanks before it that makes 106, the width
        // of the closing rule.
        if (!isBlank(text(t, "EEN")))
            out.push_back(space(21) + left("Cobr:" + trim(text(t, "EEN")) + " " + text(t, "EBA") + " " + text(t, "ECI") +
                                               " " + text(t, "EES") + " CEP:" + withDash(text(t, "ECE")),
                                           85));
        // Trimmed before the test, so that three blank names produce no "Resp:" line.
        const std::string re1 = trim(text(t, "RE1")), re2 = trim(text(t, "RE2")), re3 = trim(text(t, "RE3"));
        if (!re1.empty() || !re2.empty() || !re3.empty())
            out.push_back(space(21) + left("Resp:" + re1 + "  " + re2 + "  " + re3, 85));
    }
    out.push_back(std::string(106, '-'));
    return out;
}

double DXO540A(ReportPage& p, bool clients, bool complete) {
    const std::string columns =
        complete ? "Nome Fantasia        Raz\xe3o Social                             C.N.P.J.       Inscr.Est.     Fones"
                 : "Nome Fantasia        Raz\xe3o Social                             Cidade               Fones";
    return listingHeader(p, clients ? "CLIENTES" : "FORNECEDORES", " ", columns, "", &p.fonts.body);
}

int printPartnerList(TPrinter& o, const std::string& alias, bool clients, bool complete) {
    dbf::Table& t = *areas::table(areas::byAlias(alias));
    ReportPage page(o, [clients, complete](ReportPage& p) { return DXO540A(p, clients, complete); });
    page.setFonts({{"Courier New", 9}, {"Courier New", 18, true}, {"Courier New", 12}, {"Courier New", 9, true}});
    // Margin, last row and fonts must be set before the first advance, which already draws a
    // header with them.
    page.ZZZ = 0;  // no left margin
    // The complete list stops 200 FL higher because the page check covers just the first line of a
    // partner; the lines after it are placed by move and need room below.
    page.TT = (complete ? 2900 : 3100) * page.FL;
    int count = 0;
    for (t.goTop(); !t.eof(); t.skip()) {
        const std::vector<std::string> lines = partnerListLines(t, clients, complete);
        page.advance();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) page.move(1);
            page.say(lines[i]);
        }
        ++count;
    }
    // Without partners the row is still the start row, far below the paper, so no count is drawn
    // and finish prints the empty page instead. The summary moves two lines to leave a gap, while
    // the complete list already ends in a rule.
    if (count > 0) {
        page.move(complete ? 1 : 2);
        page.say(str(count, 5) + " " + plural(clients));
    }
    page.finish();
    return count;
}

namespace {

// "Relação de ...": the kind of list; false after "&Desistir".
bool askKind(bool clients, bool& complete) {
    HouseDialog dlg(std::string("Rela\xe7\xe3o de ") + plural(clients), 0, 0, 8, 44, rt().OTELAO);
    dlg.setObjectName(clients ? "DXO550" : "DXO540");
    dlg.setCentred(true);
    RadioGroup* radio = houseRadioGroup(&dlg, 1, 4, {"&Completa", "&Resumida"}, 80, 8, 2);
    radio->setObjectName("TIPO");
    const bool go = runOkOrQuit(dlg, 4.2, 6, 20, "&Desistir");
    // Value 1 is the first choice, "&Completa". It is stored after "&Desistir" too, so the caller
    // must look at the result first.
    complete = radio->value() == 1;
    return go;
}

void runPartnerList(bool clients) {
    // This scope opens no tables; they are opened after the dialog, so giving up there costs no
    // table access.
    ScreenScope screen(clients ? "35" : "34", {});
    if (!screen) return;
    bool complete = false;
    if (!askKind(clients, complete)) return;
    // Not the alias of the client card, which is "CLIENTES".
    const char* alias = clients ? "CLIENT" : "FORNEC";
    const std::string file = clients ? "DXOCLI" : "DXOFOR";
    ScreenScope tables("", {TableUse(file).as(alias)});
    if (!tables) return;
    // printPartnerList follows whatever order is current, so this must come before it.
    areas::table(areas::byAlias(alias))->setOrder(4);  // trade name
    QV_AGUARDE(std::string("Gerando a Rela\xe7\xe3o de ") + plural(clients));
    printPartnerList(PRINTBEGIN(plural(clients), false, true), alias, clients, complete);
    QV_AGUARDE("", 0);
    PRINTEND();
}

}  // namespace

void DXO540() { runPartnerList(false); }

void DXO550() { runPartnerList(true); }

void registerPartnerListRoutines() {
    RoutineRegistry& reg = rt().routines;
    reg.add("DXO540", [](const std::vector<std::string>&) { DXO540(); });
    reg.add("DXO550", [](const std::vector<std::string>&) { DXO550(); });
}

}  // namespace rv::reports
