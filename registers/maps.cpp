// Distances, route pages and the map button (QVWEBDISTANCE, QVCEP2CEP,
// QVGOOGLEROTA, MAPA_0, MAPA_1), and the registration of the address and
// check-digit routines by name.
#include "registers/maps.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <optional>

#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/text/xbase.h"
#include "platform/ui/browser.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "registers/amount_words.h"
#include "registers/cep.h"
#include "registers/taxnumber.h"
#include "registers/web.h"

namespace rv {

namespace {

// Asks for postal codes or an address, queries the map service for driving distances and opens
// route pages in the browser. From the menu of MAPA_0 control goes to the address dialog, whose
// street picker is MAPA_1, or to QVCEP2CEP, which fills in missing codes, gets the distance
// through QVWEBDISTANCE and then shows either the route page or the answer. The company's postal
// code file is the shared default origin of both paths. Menu and pickers answer through the
// runtime's RET_VAL, QV_OPCAO and NOMM, so those are reset before a call and read right after it.
const char* const kDistancePath = "/maps/api/distancematrix/xml";


// Every occurrence of the key (as written and as sent) struck out.
std::string withoutKey(std::string text) {
    const std::string key = setting(kMapsKey);
    // Searching for an empty text succeeds at position 0 for ever, so without this return the loop
    // below would not end.
    if (key.empty()) return text;
    for (const std::string& k : {key, net::percentEncode(key)}) {
        for (std::size_t at; (at = text.find(k)) != std::string::npos;) text.replace(at, k.size(), "***");
    }
    return text;
}

std::string companyCepPath() { return rt().DIRE_REDE + kCompanyCepFile; }

// "CEP da Empresa": the company's postal code, kept on "&Ok" with a
// complete code.
void askCompanyCep() {
    // Nine blanks give the field the full width of its mask. The buttons' code reads this variable
    // directly, so it has to live until runDialog returns.
    std::string cep = space(9);
    HouseDialog dlg("CEP da Empresa", 0, 0, 5, 36, rt().OTELAO);
    dlg.setObjectName("CEPEMPRESA");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "do CEP ");
    TVGet* f = reg::field(&dlg, "MCEP", cep, 0.6, 9, "99999-999");
    houseSay(&dlg, 1.8, 1, "(CEP origem padrão)"_cp);
    houseButton(&dlg, 3.0, 4, "&Ok", [&] {
        // An empty or half-typed code keeps the dialog open, so this dialog writes nothing but
        // complete codes to the file, on which companyCep relies.
        if (!isCepText(cep)) {
            QV_ENTER(2, "Informe o CEP completo (99999-999).");
            f->setFocus();
            return;
        }
        try {
            // When the write fails the dialog stays open with the typed code, and the user can try
            // again or leave. The caller learns the outcome by testing for the file, since nothing
            // is returned.
            atomicReplace(companyCepPath(), cep);
        } catch (const FileError& e) {
            QV_ENTER(2, "Não foi possível gravar o CEP da empresa:\r"_cp + e.what());
            return;
        }
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 3.0, 16, "&Sair", [&] { dlg.done(0); }, 40, 12);
    f->setFocus();
    rt().ui->runDialog(dlg);
}

// "Distância entre CEPs": false when left by "&Sair".
bool askBothCeps(std::string& origin, std::string& destination, bool& showRoute) {
    // Both texts are the caller's own and are edited in place, brought to exactly nine characters
    // because isCepText accepts no other length: "" becomes nine blanks, "13010-0001" becomes
    // "13010-000". They stay padded after "&Sair" too.
    origin = padr(left(origin, 9), 9);
    destination = padr(left(destination, 9), 9);
    bool done = false;
    HouseDialog dlg("Distância entre CEPs"_cp, 0, 0, 7, 40, rt().OTELAO);
    dlg.setObjectName("CEP2CEP");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "do CEP ");
    TVGet* from = reg::field(&dlg, "MCEP1", origin, 0.6, 9, "99999-999");
    houseSay(&dlg, 1.8, 1, "para CEP");
    TVGet* to = reg::field(&dlg, "MCEP2", destination, 1.8, 9, "99999-999");
    QCheckBox* route = houseCheckBox(&dlg, 3.0, 1, "&Ver Mapa", showRoute, 60);
    route->setObjectName("MVERMAPA");
    houseButton(&dlg, 4.8, 4, "&Calcular", [&] {
        // The focus goes to the first incomplete field: the destination is chosen just when the
        // origin already passes.
        if (!isCepText(origin) || !isCepText(destination)) {
            QV_ENTER(2, "Informe os dois CEPs completos (99999-999).");
            (isCepText(origin) ? to : from)->setFocus();
            return;
        }
        showRoute = route->isChecked();
        // Set only once both codes are complete, so closing the dialog in another way counts as
        // leaving.
        done = true;
        dlg.done(1);
    }, 44, 12);
    houseButton(&dlg, 4.8, 18, "&Sair", [&] { dlg.done(0); }, 40, 12);
    from->setFocus();
    rt().ui->runDialog(dlg);
    return done;
}

// Opens a page; a refused address or no browser is told.
void openPage(const std::string& url) {
    // An empty address comes from routeUrl and points to the settings, so it is told apart here
    // from a browser that does not open.
    if (url.empty()) {
        QV_ENTER(2, "Endereço do serviço de mapas inválido nas configurações."_cp);
        return;
    }
    if (!openInBrowser(url)) QV_ENTER(2, "Não foi possível abrir o navegador."_cp);
}

// The route from the company to the address of the map dialog, until the
// map page of the mail services is there (GOOGLE_MAPA by name).
void showAddress(const MapAddress& a) {
    const std::string street = alltrim(a.street), city = alltrim(a.city), state = alltrim(a.state);
    if (street.empty()) {
        QV_ENTER(2, "Informe o endereço."_cp);
        return;
    }
    // A registered routine takes over completely with the three trimmed parts; the connection test
    // and the route page below are then skipped.
    if (rt().routines.has("GOOGLE_MAPA")) {
        rt().routines.run("GOOGLE_MAPA", {street, city, state});
        return;
    }
    if (!ISINTERNETW()) {
        QV_ENTER(2, "Sem conexão com a Internet."_cp);
        return;
    }
    // An empty city or state drops its separator as well: "RUA A, 10", "CAMPINAS" and "SP" give
    // "RUA A, 10, CAMPINAS - SP", and without the city "RUA A, 10 - SP".
    std::string place = street;
    if (!city.empty()) place += ", " + city;
    if (!state.empty()) place += " - " + state;
    // With no company code on file the origin goes out empty and the page still opens.
    openPage(routeUrl(alltrim(companyCep()), place));
}

// "Localização no GOOGLE_MAPS".
void addressDialog() {
    MapAddress a;
    a.street = space(40);
    a.district = space(20);
    a.cep = space(9);
    a.city = padr(left(setting(kDefaultCity), 30), 30);
    a.state = "SP";
    // The street table, when it is installed with its index.
    const bool streets = fileExists(rt().DIRE_REDE + "CEP.DBF") &&
                         (fileExists(rt().DIRE_REDE + "CEP.NTX") || fileExists(rt().DIRE_REDE + "CEP.CDX"));
    // Zero stands for "no street table" from here on: the dialog then appears without the picker
    // button, the district and the postal code.
    int area = 0;
    bool opened = false;
    if (streets) {
        // A CEP table that is already open is reused. One opened here takes a free area, and
        // "opened" remembers that it must be closed again after the dialog.
        area = rt().areas.areaOf("CEP");
        if (area == 0) {
            rt().areas.select(0);
            area = rt().areas.current();
            opened = ABRIR_ARQ("CEP", "CEP", false, {"CEP"}, "R");
            if (!opened) area = 0;
        }
        if (area) {
            dbf::Table* t = rt().areas.at(area);
            // The first row of the street table replaces the city from the settings and the state
            // "SP"; an empty table leaves both as they were.
            t->goTop();
            if (!t->eof()) {
                a.city = padr(left(alltrim(t->getText("CIDADE")), 30), 30);
                a.state = padr(left(t->getText("UF"), 2), 2);
            }
        }
    }
    const bool picker = area != 0;
    HouseDialog dlg("Localização no GOOGLE_MAPS"_cp, 0, 0, 9, 46, rt().OTELAO);
    dlg.setObjectName("MAPA_0");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "Endereço "_cp);
    TVGet* street = reg::field(&dlg, "MEND", a.street, 0.6, 10, "@!");
    TVGet* district = nullptr;
    TVGet* cep = nullptr;
    TVGet* city = nullptr;
    TVGet* state = nullptr;
    if (picker) {
        // The field pointers are captured by reference because most are still null here. They are
        // set before runDialog lets a click through, and district and cep exist whenever this
        // button does.
        auto* pick = housePictureButton(&dlg, 0.6, 30, "seta", [&] {
            rt().areas.select(area);
            MAPA_1(a);
            for (TVGet* f : {street, district, city, state, cep}) f->Refresh();
            street->setFocus();
        }, 16, 16, "&?", "Endereços"_cp);
        pick->setObjectName("MAPA_1");
        houseSay(&dlg, 1.8, 1, "Bairro ");
        district = reg::field(&dlg, "MBAI", a.district, 1.8, 10, "@!", true);
    }
    houseSay(&dlg, 3.0, 1, "Cidade ");
    city = reg::field(&dlg, "MCID", a.city, 3.0, 10, "@!");
    houseSay(&dlg, 4.2, 1, "Estado ");
    state = reg::field(&dlg, "MEST", a.state, 4.2, 10, "@!");
    if (picker) {
        houseSay(&dlg, 5.4, 1, "CEP ");
        cep = reg::field(&dlg, "MCEP", a.cep, 5.4, 10, "@!", true);
    }
    // The dialog stays open after the page, so several addresses can be shown in turn; each click
    // reads the fields afresh.
    houseButton(&dlg, 6.8, 10, "&Mapa", [&] { showAddress(a); }, 40, 12);
    houseButton(&dlg, 6.8, 24, "&Sair", [&] { dlg.done(0); }, 40, 12);
    street->setFocus();
    rt().ui->runDialog(dlg);
    // A table that was open before the dialog belongs to another screen and must stay open.
    if (opened) rt().areas.close(area);
}

}  // namespace

// A file that cannot be read and an empty one give the same "", which callers treat as no default
// origin. The cut to nine characters also drops a line end after the code.
std::string companyCep() {
    auto text = readFile(companyCepPath());
    if (!text) return {};
    return left(*text, 9);
}

// The length is tested first, so the index 5 is always inside the text. "13010-000" passes;
// "13010000" and a blank-padded "13010-   " do not.
bool isCepText(const std::string& cep) {
    if (cep.size() != 9 || cep[5] != '-') return false;
    for (int i = 0; i < 9; ++i)
        if (i != 5 && (cep[i] < '0' || cep[i] > '9')) return false;
    return true;
}

// Reads the XML as a stream and stops at the first distance, so what follows it is not examined.
// Each way of stopping without a usable distance ends in replyText, which lets the caller see what
// the service said.
std::string readDistanceReply(const std::string& reply) {
    if (reply.empty()) return {};
    QXmlStreamReader x(QByteArray::fromStdString(reply));
    std::optional<std::string> status, distance;
    bool inDistance = false;
    while (!x.atEnd() && !distance) {
        x.readNext();
        // Reading ends at a document type declaration; as it comes before the root element, no
        // status has been read and the reply goes back as text.
        if (x.tokenType() == QXmlStreamReader::DTD) break;
        if (x.isStartElement()) {
            // Only the first <status> counts, the one for the whole reply; those inside the single
            // results are passed over.
            if (!status && x.name() == u"status") {
                status = alltrim(fromQ(x.readElementText()));
                if (*status != "OK") break;
            } else if (x.name() == u"distance") {
                inDistance = true;
            } else if (inDistance && x.name() == u"text") {
                distance = alltrim(fromQ(x.readElementText()));
            }
        } else if (x.isEndElement() && x.name() == u"distance") {
            break;  // the first <distance> held no <text>
        }
    }
    if (status == "OK" && distance && !x.hasError()) return *distance;
    return replyText(reply);
}

std::string QVWEBDISTANCE(const std::string& origin, const std::string& destination, bool saveReply) {
    // Places are converted to UTF-8 before they enter the query, since the program's own texts are
    // in code page 1252.
    net::Query q = {{"origins", cp1252ToUtf8(alltrim(origin))},
                    {"destinations", cp1252ToUtf8(alltrim(destination))},
                    {"mode", "driving"},
                    {"language", "pt-BR"},
                    {"sensor", "false"}};
    const std::string key = setting(kMapsKey);
    if (!key.empty()) q.push_back({"key", key});
    const std::string url = serviceUrl(kMapsHost, kDistancePath, q);
    // An invalid address returns before the wait window and the request; the caller sees the same
    // "" as for a missing reply.
    if (url.empty()) return {};
    WaitWindow wait("Pegando distância na Internet"_cp);
    net::HttpRequest req;
    req.url = url;
    net::HttpReply r = webRequest(req);
    // The key is struck out before the reply is either saved or read. A failed request counts as
    // an empty reply, so with saveReply the file is then written empty.
    const std::string reply = r.ok ? withoutKey(r.body) : std::string();
    if (saveReply) {
        try {
            atomicReplace(rt().DIR_TEMP + "Distance.XML", reply);
        } catch (const FileError&) {
            // The saved copy is a convenience; the answer stands without it.
        }
    }
    return withoutKey(readDistanceReply(reply));
}

std::string QVCEP2CEP(std::string origin, std::string destination, bool showRoute, bool saveReply) {
    // MAPA_0 compares its result with this exact text to give its own message; change both
    // together.
    if (!ISINTERNETW()) return "Sem Internet";
    if (!fileExists(companyCepPath())) askCompanyCep();
    // Lengths are measured without blanks, so a padded "1301" counts as four and is replaced. The
    // file is tested again because the user may have left askCompanyCep without saving.
    if (alltrim(origin).size() < 6 && fileExists(companyCepPath())) origin = companyCep();
    bool asked = false;
    // Called without arguments, as from the menu, the destination is empty, so the dialog always
    // appears.
    if (alltrim(origin).size() < 6 || alltrim(destination).size() < 6) {
        if (!askBothCeps(origin, destination, showRoute)) return {};
        asked = true;
    }
    std::string result = QVWEBDISTANCE(origin, destination, saveReply);
    if (showRoute) {
        QVGOOGLEROTA(origin, destination);
    } else if (asked) {
        QV_ENTER(2, result.empty() ? "Sem resposta do serviço de mapas."_cp : result);
    }
    return result;
}

std::string routeUrl(const std::string& origin, const std::string& destination) {
    return serviceUrl(kMapsRouteHost, "/maps",
                      {{"saddr", cp1252ToUtf8(alltrim(origin))},
                       {"daddr", cp1252ToUtf8(alltrim(destination))},
                       {"hl", "pt-BR"}});
}

void QVGOOGLEROTA(const std::string& origin, const std::string& destination) {
    if (!ISINTERNETW()) return;
    openPage(routeUrl(origin, destination));
}

void MAPA_1(MapAddress& a) {
    dbf::Table* t = rt().areas.byAlias("CEP");
    if (!t) return;
    rt().NOME = "Endereços"_cp;
    // Cleared first, so that text found here after QVEDIT was typed in this search and not left by
    // an earlier list.
    rt().NOMM.clear();
    QvEditArgs e;
    e.layout = 10;
    e.columns = {{"ENDERECO", "Endereço"_cp}, {"BAIRRO", "Bairro"}, {"CIDADE", "Cidade"}};
    e.alias = "CEP";
    const int code = QVEDIT(*t, e);
    if (code == 0) {
        if (!isBlank(rt().NOMM)) {
            // The district and postal code belonged to the street chosen before, so they are
            // blanked; city and state stay, as the typed street is likely looked up with them.
            a.street = padr(left(rt().NOMM, 40), 40);
            a.district = space(20);
            a.cep = space(9);
        }
    } else if (code == 1 && !t->eof()) {
        a.street = padr(left(alltrim(t->getText("ENDERECO")), 40), 40);
        a.cep = padr(left(t->getText("CEP"), 9), 9);
        a.district = padr(left(alltrim(t->getText("BAIRRO")), 20), 20);
        a.city = padr(left(alltrim(t->getText("CIDADE")), 30), 30);
        a.state = padr(left(t->getText("UF"), 2), 2);
    }
}

void MAPA_0() {
    Runtime& r = rt();
    // Both are reset so that an answer left by an earlier menu cannot pass for a choice in this
    // one.
    r.RET_VAL = 0;
    r.QV_OPCAO.clear();
    // Kept in one variable because the chosen option comes back as text and has to equal the menu
    // item byte for byte.
    const std::string address = ".  Endereço "_cp;
    MENU_BOTAO({address, "CEP a CEP", "Desistir"}, 3);
    if (r.RET_VAL != 2) return;
    if (r.QV_OPCAO == address) {
        addressDialog();
    } else if (r.QV_OPCAO == "CEP a CEP") {
        if (QVCEP2CEP() == "Sem Internet") QV_ENTER(2, "Sem conexão com a Internet."_cp);
    }
}

void registerAddressRoutines() {
    auto& reg = rt().routines;
    // A missing argument reads as "", so routines may be run with fewer arguments. The registered
    // functions copy this helper, as they outlive the present call.
    auto arg = [](const std::vector<std::string>& a, std::size_t i) { return i < a.size() ? a[i] : std::string(); };
    auto flag = [arg](const std::vector<std::string>& a, std::size_t i) {
        // Blanks and case do not matter: " s " is yes. Other texts, and a missing argument, are
        // no.
        std::string v = asciiUpper(alltrim(arg(a, i)));
        return v == ".T." || v == "T" || v == "S" || v == "1";
    };
    reg.add("MAPA_0", [](const std::vector<std::string>&) { MAPA_0(); });
    reg.add("QVCEP2CEP", [arg, flag](const std::vector<std::string>& a) {
        rt().MMM = QVCEP2CEP(arg(a, 0), arg(a, 1), flag(a, 2), flag(a, 3));
    });
    reg.add("QVWEBDISTANCE", [arg, flag](const std::vector<std::string>& a) {
        rt().MMM = QVWEBDISTANCE(arg(a, 0), arg(a, 1), flag(a, 2));
    });
    reg.add("QVGOOGLEROTA", [arg](const std::vector<std::string>& a) { QVGOOGLEROTA(arg(a, 0), arg(a, 1)); });
    reg.add("QVCEP", [arg](const std::vector<std::string>& a) { rt().MMM = QVCEP(arg(a, 0)); });
    reg.add("QVCEPWEB", [arg](const std::vector<std::string>& a) {
        // The "1" stands in only for an absent second argument; an empty one is passed on as it
        // is.
        rt().MMM = QVCEPWEB(arg(a, 0), a.size() > 1 ? a[1] : "1");
    });
    reg.add("ISINTERNETW", [](const std::vector<std::string>&) { rt().RET_VAL = ISINTERNETW() ? 1 : 0; });
    reg.add("VERCGC", [arg](const std::vector<std::string>& a) {
        std::string ok;
        // Leaves two results: the computed digits in RET_VAL, with 0 when there are none, and the
        // verdict text in MMM.
        rt().RET_VAL = VERCGC(arg(a, 0), ok).value_or(0);
        rt().MMM = ok;
    });
    reg.add("ACERTA_BAIRRO", [arg](const std::vector<std::string>& a) { rt().MMM = ACERTA_BAIRRO(arg(a, 0)); });
    reg.add("UNICODE2STR", [arg](const std::vector<std::string>& a) { rt().MMM = UNICODE2STR(arg(a, 0)); });
    reg.add("VERBAN", [arg](const std::vector<std::string>& a) { rt().MMM = VERBAN(arg(a, 0)); });
    reg.add("VERBAN1", [arg](const std::vector<std::string>& a) { rt().MMM = VERBAN1(arg(a, 0)); });
    reg.add("VERBAN2", [arg](const std::vector<std::string>& a) { rt().MMM = VERBAN2(arg(a, 0)); });
    reg.add("VERBAN3", [arg](const std::vector<std::string>& a) { rt().MMM = VERBAN3(arg(a, 0)); });
    reg.add("VERBAN4", [arg](const std::vector<std::string>& a) { rt().MMM = VERBAN4(arg(a, 0)); });
    reg.add("VERBAN5", [arg](const std::vector<std::string>& a) { rt().MMM = VERBAN5(arg(a, 0)); });
    reg.add("VERBAN6", [arg](const std::vector<std::string>& a) { rt().MMM = VERBAN6(arg(a, 0)); });
    reg.add("EXTENSO", [arg](const std::vector<std::string>& a) {
        std::string text;
        // The lines are joined without a separator, so any spacing between them has to come from
        // EXTENSO itself.
        for (const std::string& line : EXTENSO(Money::parse(arg(a, 0)), a.size() > 1 ? a[1] : " ")) text += line;
        rt().MMM = text;
    });
}

}  // namespace rv
