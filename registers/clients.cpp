// The client register VAQ035: the chooser, the lists, and the card opened
// from them (registers/client_card.h).
#include "registers/clients.h"


#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QCheckBox>
#include <cstdio>
#include <optional>
#include <tuple>

#include "framework/browse.h"
#include "framework/codes.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/memo.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/textbox.h"
#include "framework/texts.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "registers/cep.h"
#include "registers/partners.h"
#include "schema/registry.h"
#include "registers/client_card.h"

namespace rv {

using namespace reg;

namespace {

// The three lists of the chooser.
void runList(int via, int layout) {
    dbf::Table& t = use("CLIEN");
    QvEditArgs a;
    a.layout = layout;
    a.alias = "CLIEN";
    a.tall = true;
    // The name list sets its own order and columns, so the arguments prepared above serve only the
    // CPF and phone lists.
    if (via == 1) {
        VAQ001R(layout);
        return;
    }
    // Order, title and first column follow the same test and must change together, so that the
    // list is sorted by the column it shows first.
    t.setOrder(via == 2 ? "KVRCLIC" : "KVRCLIF");
    rt().NOME = via == 2 ? "Clientes/CPF" : "Clientes/Fone";
    a.columns = via == 2 ? std::vector<QvColumn>{{"CGC", "CPF"}, {"RAZ", "Nome Completo"}}
                         : std::vector<QvColumn>{{"FON", "Fone"}, {"RAZ", "Nome Completo"}};
    QVEDIT(t, a);
}

// Returns the number beside the button pressed: 1 to 3 go unchanged to runList, and 0 means leave.
int chooser() {
    return chooseVia("Selecionar Cliente", "VAQ035", 11,
                     {{"&Via Nome", 1}, {"&Via CPF", 2}, {"&Via Fone", 3}, {"&Sair", 0}});
}


// Leaves CLIEN on the client `recno` and reports it chosen.
void choose(std::uint32_t recno) {
    dbf::Table& t = use("CLIEN");
    // The move comes first because the code is read from the current record; code 42 is reported
    // as "000042".
    t.goTo(recno);
    rt().PRO_DIRETO = strzero(t.getInt("COD"), 6);
    rt().RET_VAL = 1;
}


}  // namespace

// Selects CLIEN and its name order itself, so it works both from the chooser and when called by
// name. The outcome is left in RET_VAL by QVEDIT.
void VAQ001R(int layout) {
    dbf::Table& t = use("CLIEN", "KVRCLIR");
    rt().NOME = "Clientes";
    QvEditArgs a;
    a.layout = layout;
    a.columns = {{"RAZ", "Nome Completo"}, {"CID", "Cidade"}};
    a.alias = "CLIEN";
    a.rightCol = 80;
    a.tall = true;
    QVEDIT(t, a);
}


// Mode decides the path. "*", "A" and "Y" with a code open one card and return. "N" with a known
// code does the same. Everything else enters the loop of chooser, list and card, which a blank
// mode (menu) repeats until "&Sair" and the other modes leave after one card.
std::string VAQ035(const ClientArgs& a) {
    Runtime& r = rt();
    // Cleared first, so a call that ends before a card is reached does not report the client of an
    // earlier call.
    r.PRO_DIRETO = space(14);
    const std::string mode = isBlank(a.mode) ? " " : a.mode;
    const bool menu = mode == " ";
    const std::string leftChooser = space(14);
    // Only menu mode opens the tables itself; the other modes need CLIEN already open. Declared
    // out here so that the tables stay open until the function returns.
    std::optional<ScreenScope> screen;
    if (menu) {
        screen.emplace("01", inFolder({"KVRCLI", "KVRGRU", "CEP", "KVRPAR", "KVRGRU1", "KVRGRU2", "KVRMMHP", "KVRMID",
                                       "KVRDPT", "KVRXXM", "KVRXXC", "KVRZUN", "KVRPFF", "KVRFOR"},
                                      a.folder));
        if (!*screen) return leftChooser;
    }
    dbf::Table& t = use("CLIEN");
    std::string result = leftChooser;
    // The cards opened directly.
    if (mode == "*" || mode == "A" || (mode == "Y" && a.code != 0)) {
        ClientCard c;
        c.mode = mode;
        if (mode == "*") {
            newClientCard(c, t);
        } else if (mode == "A") {
            // Mode "A" works on the record CLIEN already stands on, so being past the end means
            // there is no client to show.
            if (t.eof()) return leftChooser;
            loadClientCard(c, t);
        } else {
            t.setOrder("KVRCLI");
            // The KVRCLI key is padded with blanks, not zeros: code 42 is sought as "    42",
            // while PRO_DIRETO carries "000042".
            if (!t.seek(str(a.code, 6), false)) return leftChooser;
            loadClientCard(c, t);
        }
        const CardEnd end = clientCard(c, false);
        if (end == CardEnd::TakenOver) {
            choose(c.takeOver);
            return trim(use("CLIEN").getText("GUE"));
        }
        // Gives 2 only for a new client that was not saved. An existing client counts as chosen
        // even when its card is left without saving. In mode "*" this is what tells the two
        // endings apart, as the text returned is the same.
        r.RET_VAL = end == CardEnd::Saved || !c.isNew ? 1 : 2;
        if (mode == "*") return "." + space(10);
        if (mode == "Y") return c.v["GUE"];
        return end == CardEnd::Saved ? phoneResult(c) : leftChooser;
    }
    // The receivables' picker with a client code: taken at once.
    if (mode == "N" && !isBlank(a.search)) {
        t.setOrder("KVRCLI");
        // The search text is turned into a number first, so "42" and "000042" find the same
        // client. An unknown code falls through to the chooser.
        if (t.seek(str(std::int64_t(val(a.search)), 6), false)) {
            ClientCard c;
            c.mode = mode;
            loadClientCard(c, t);
            choose(c.loaded.recno);
            const CardEnd end = clientCard(c, false);
            // Done again after the card, which may have moved CLIEN or changed RET_VAL since the
            // first call.
            choose(c.loaded.recno);
            return end == CardEnd::Saved ? phoneResult(c) : leftChooser;
        }
    }
    for (;;) {
        // Mode "Y" gets here only without a code, and goes straight to the name list.
        const int via = (mode == "Y") ? 1 : chooser();
        if (via == 0) {
            r.RET_VAL = 2;
            break;
        }
        runList(via, 4);
        // Copied at once, because later calls write RET_VAL too.
        const int choice = r.RET_VAL;
        use("CLIEN");
        // From the list, 1 is an existing client, 2 or more means leaving, and anything lower asks
        // for a new client. A choice of 1 with no record under it, as in an empty table, also
        // counts as leaving.
        if (choice >= 2 || (choice == 1 && t.eof())) {
            if (menu) continue;
            r.RET_VAL = 2;
            break;
        }
        ClientCard c;
        c.mode = mode;
        if (choice == 1) {
            loadClientCard(c, t);
        } else {
            newClientCard(c, t);
            const std::string name = c.v["RAZ"];
            // A card whose name is already filled is checked for a client of the same name. This
            // only warns: answering no goes back to the start of the loop, before any card is
            // shown.
            if (!isBlank(name)) {
                use("CLIEN", "KVRCLIR");
                const bool exists = !recordsWithKey(t, name).empty();
                if (exists && !ask("Ja tem Cliente com este nome\rContinua?")) continue;
            }
        }
        r.PRO_DIRETO = strzero(c.cod, 6);
        const CardEnd end = clientCard(c, menu);
        if (end == CardEnd::TakenOver) {
            choose(c.takeOver);
            result = trim(use("CLIEN").getText("GUE"));
            break;
        }
        // When the saved card yields no phone text, the result keeps its earlier value instead of
        // becoming empty.
        if (end == CardEnd::Saved) result = phoneResult(c).empty() ? result : phoneResult(c);
        if (menu) continue;
        // Tests isNew and not the way the card ended, so an existing client left without saving is
        // still the one chosen.
        if (c.isNew) {
            r.RET_VAL = 2;  // a new client given up: nothing chosen
            result = leftChooser;
        } else {
            choose(c.loaded.recno);
        }
        if (mode == "Y") result = c.v["GUE"];
        break;
    }
    return result;
}

bool VAQ035NE() { return true; }

bool VAQ035NF(const std::string& phone) {
    dbf::Table* cl = rt().areas.byAlias("CLIEN");
    // True means the number may be used; a blank number or a closed client table passes without a
    // search.
    if (!cl || isBlank(phone)) return true;
    dbf::Table& t = *cl;
    // The search moves CLIEN and changes its order, so both are noted here and put back before any
    // message appears.
    const std::uint32_t at = t.recNo();
    const int order = t.order();
    t.setOrder("KVRCLIF");
    // Padded to the width of FON, since the index holds keys of the full field width.
    const std::vector<std::uint32_t> found = recordsWithKey(t, padr(phone, clientFieldWidth(t, "FON")));
    std::string name;
    if (!found.empty()) {
        t.goTo(found.front());
        name = trim(t.getText("RAZ"));
    }
    t.setOrder(order);
    t.goTo(at);
    if (found.empty()) return true;
    inform("Cliente ja existente!\r" + name);
    return false;
}

bool VAQ035MI() {
    dbf::Table* mid = rt().areas.byAlias("MID");
    if (!mid) return false;
    rt().NOME = "Veiculos";
    QvEditArgs a;
    a.layout = 4;
    a.columns = {{"NOM", "Veiculo"}, {"str(COD,6)", "Cod."}};
    a.alias = "MID";
    QVEDIT(*mid, a);
    // Read before CLIEN is selected again; MID itself stays on the vehicle picked.
    const bool chosen = rt().RET_VAL < 2 && !mid->eof();
    use("CLIEN");
    return chosen;
}

void VAQ040ZO(const std::string& file) {
    const std::string name = upperName(alltrim(file));
    const auto dot = name.rfind('.');
    // Split at the last dot: "foto1.jpg" gives "FOTO1" and "JPG". Without a dot the extension is
    // empty and the name is refused below.
    const std::string stem = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // The name is checked before it is looked up in the folder, so a refused one never reaches the
    // disk.
    if (dot == std::string::npos || !isSafeName(stem, 60) || (ext != "JPG" && ext != "BMP")) {
        inform("Foto inválida: "_cp + alltrim(file));
        return;
    }
    HostPath p = findInFolder(rt().DIRE_REDE, name);
    if (!p) {
        inform("Foto não encontrada: "_cp + name);
        return;
    }
    HouseDialog dlg("Fotos", 0, 0, 30, 80, rt().OTELAO);
    dlg.setObjectName("VAQ040ZO");
    dlg.setCentred(true);
    auto* picture = new QLabel(&dlg);
    picture->setObjectName("FOTO");
    // The picture is stretched to the label's 480 by 360, without keeping its proportions.
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(QString::fromStdString(p.str())));
    picture->setGeometry(4, 4, 480, 360);
    houseButton(&dlg, 27, 30, "Sair", [&] { dlg.done(0); }, 40, 12);
    rt().ui->runDialog(dlg);
}

void registerClientRoutines() {
    auto& r = rt().routines;
    r.add("VAQ035", [](const std::vector<std::string>& args) {
        ClientArgs a;
        // A missing argument reads as an empty string, so callers may pass a short list.
        auto arg = [&args](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
        // Mode, and variant below, keep their default of one blank when the argument is empty.
        if (!arg(0).empty()) a.mode = arg(0);
        a.phone = arg(1);
        a.search = arg(2);
        if (!arg(3).empty()) a.variant = arg(3);
        a.popup = arg(4) == "T" || arg(4) == ".T.";
        a.code = std::int64_t(val(arg(5)));
        a.folder = arg(6);
        a.cep = arg(7);
        a.region = arg(8);
        // The returned text goes to MMM; RET_VAL is set inside VAQ035.
        rt().MMM = VAQ035(a);
    });
    r.add("VAQ001R", [](const std::vector<std::string>&) { VAQ001R(4); });
    auto arg0 = [](const std::vector<std::string>& a) { return a.empty() ? std::string() : a[0]; };
    r.add("VAQ035NE", [](const std::vector<std::string>&) { rt().RET_VAL = VAQ035NE() ? 1 : 0; });
    r.add("VAQ035NF", [arg0](const std::vector<std::string>& a) { rt().RET_VAL = VAQ035NF(arg0(a)) ? 1 : 0; });
    r.add("VAQ035N5", [](const std::vector<std::string>&) { rt().RET_VAL = VAQ035N5() ? 1 : 0; });
    // The 1 or 0 written here replaces the value the vehicle list left in RET_VAL.
    r.add("VAQ035MI", [](const std::vector<std::string>&) { rt().RET_VAL = VAQ035MI() ? 1 : 0; });
    r.add("VAQ035CT", [](const std::vector<std::string>&) { rt().RET_VAL = VAQ035CT() ? 1 : 0; });
    r.add("VAQ040ZO", [arg0](const std::vector<std::string>& a) { VAQ040ZO(arg0(a)); });
}

}  // namespace rv
