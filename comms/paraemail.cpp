// PARAEMAIL: the recipient picker over the address sources of QVSEND.DBF.
#include "comms/sendmail.h"
#include "framework/areas.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

// A source row's expression may name the row's own fields and use the
// evaluator's functions; it may not reach another work area.
bool allowedExpression(const std::string& e) { return !isBlank(e) && e.find("->") == std::string::npos; }

std::string field(dbf::Table& t, const char* name) { return t.getText(name); }

}  // namespace

// Lets the user pick a source row of QVSEND (area 61), opens the table it names in area 62, and
// puts the chosen row's mail expression in PA_MA. PA_MA keeps its value on each path that ends
// without a choice.
void PARAEMAIL(std::string& PA_MA, TVGet* OPA_MA) {
    Runtime& r = rt();
    int before = areas::current();
    if (!QVABRIR(descriptors({"QVSEND"}), 61)) {
        areas::select(before);
        return;
    }
    dbf::Table* src = areas::table(61);
    // Every exit after QVSEND is open goes through here, so both areas are closed and the caller's
    // area is selected again.
    auto done = [&] {
        areas::close(62);
        areas::close(61);
        areas::select(before);
    };
    if (!src || src->recCount() == 0) return done();
    src->goTop();
    if (src->recCount() >= 2) {
        std::vector<std::string> captions;
        int n = 0;
        // Eight sources at most, so that each fits one digit and "9" stays free for leaving.
        for (src->goTop(); !src->eof() && n < 8; src->skip()) {
            ++n;
            captions.push_back(std::to_string(n) + "-" + alltrim(field(*src, "DES")));
        }
        captions.push_back("9-Sair");
        r.QV_OPCAO.clear();
        int code = MENU_BOTAO(captions, int(captions.size()));
        // Only the digits 1 to 8 go on; "9-Sair" ends here.
        if (code != 2 || r.QV_OPCAO.empty() || r.QV_OPCAO[0] < '1' || r.QV_OPCAO[0] > '8') return done();
        // The digit serves as the record number: "3" goes to record 3.
        src->goTo(std::uint32_t(r.QV_OPCAO[0] - '0'));
    }
    std::string arq = alltrim(field(*src, "ARQ"));
    // IND is not trimmed, because its names stand in slots of eight characters.
    std::string ind = field(*src, "IND");
    std::string nom = alltrim(field(*src, "NOM"));
    std::string mai = alltrim(field(*src, "MAI"));
    int seq = std::atoi(alltrim(src->getNumber("SEQ")).c_str());
    bool safe = isSafeName(upperName(arq)) && allowedExpression(nom) && allowedExpression(mai);
    // Each slot is checked as a file name of its own: 20 characters give slots at 0, 8 and 16.
    // Blank slots are allowed.
    for (std::size_t i = 0; i < ind.size(); i += 8) {
        std::string one = alltrim(ind.substr(i, 8));
        if (!one.empty() && !isSafeName(upperName(one))) safe = false;
    }
    if (!safe) {
        QV_ENTER(2, "Fonte de endere\xe7os inv\xe1lida em QVSEND.DBF: " + alltrim(field(*src, "DES")));
        return done();
    }
    if (!QVABRIR({padr(arq, 8) + "QVARQUI F" + ind}, 62)) return done();
    areas::select(62);
    if (seq > 0) QVORD(seq);
    if (dbf::Table* t = areas::table(62)) {
        t->goTop();
        QvEditArgs a;
        a.layout = 10;
        a.type = 10;
        a.columns = {{nom, "Nome", 30}, {mai, "EMail", 50}};
        a.alias = "QVARQUI";
        // No other table is handed out, which backs up the "->" test of allowedExpression.
        a.others = [](std::string_view) -> const dbf::Table* { return nullptr; };
        r.NOME = "Destinat\xe1rio";
        int code = QVEDIT(*t, a);
        // A result of 2 or more, or a table standing at its end, leaves PA_MA unchanged.
        if (code < 2 && !t->eof()) {
            PA_MA = ColumnText(QvColumn(mai), "QVARQUI", a.others)(*t);
            if (OPA_MA) OPA_MA->Refresh();
        }
    }
    done();
}

}  // namespace rv
