// The client's card "Ficha do Cliente" and the routines it runs.
#include "registers/client_card.h"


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

namespace rv {

using namespace reg;

namespace {


// The character fields of the card, and those carried by every save.
const std::vector<std::string> kCardFields{"GUE", "CGC", "RAZ", "RG",  "END", "COM",  "BAI", "CID",   "EST",
                                           "CEP", "FON", "DDD", "CEL", "WHA", "NEX",  "NAC", "OPE",   "CIV",
                                           "PROF", "TIP", "DTN", "OBS", "EMAIL", "EMANF", "EMAI2"};
const std::vector<std::string> kCarried{"SEX",  "DTC",  "UCO",  "DUC",  "UOB",  "LTR",  "FTR",  "ETR",
                                        "ENDCO", "BAIC", "CIDC", "ESTC", "CEPC", "DDDC", "TELC", "NUM",
                                        "ATE",  "PREF", "BAN1", "BAN2", "AGE1", "AGE2", "CON1", "CON2",
                                        "RES1", "RES2"};

CepLookup& cepLookup() {
    static CepLookup f = [](const std::string& cep) { return QVCEP(cep); };
    return f;
}

bool zunta() { return !findInFolder(rt().DIRE_REDE, "QVZUNTA").empty(); }

const CardLayout kLayout{"KVRCLI", {&kCardFields, &kCarried}};

int widthOf(const dbf::Table& t, const std::string& name) { return cardFieldWidth(t, kLayout, name); }

void blankCard(ClientCard& c, const dbf::Table& t) { reg::blankCard(c, t, kLayout); }

void loadCard(ClientCard& c, const dbf::Table& t) { reg::loadCard(c, t, kLayout); }

// A new client's defaults.
void newCard(ClientCard& c, const dbf::Table& t) {
    blankCard(c, t);
    c.isNew = true;
    c.loaded = {};
    c.loadedCgc.clear();
    const std::string today = rt().today();
    for (const char* n : {"DTC", "UCO", "DUC"}) c.v[n] = today;
    c.v["TIP"] = padr("C", widthOf(t, "TIP"));
    if (!zunta()) {
        std::string city, ddd;
        if (dbf::Table* par = rt().areas.byAlias("PARAM")) {
            par->goTop();
            if (!par->eof()) {
                if (par->hasField("CID")) city = par->getText("CID");
                if (par->hasField("DD1")) ddd = par->getText("DD1");
            }
        }
        if (isBlank(city)) {
            city = defaultCity();
            ddd = kDefaultAreaCode;
        }
        for (const char* n : {"EST", "ESTC"}) c.v[n] = padr("SP", widthOf(t, n));
        for (const char* n : {"CID", "CIDC"}) c.v[n] = padr(city, widthOf(t, n));
        for (const char* n : {"DDD", "DDDC"}) c.v[n] = padr(ddd, widthOf(t, n));
    }
    c.v["RAZ"] = padr(rt().NOMM, widthOf(t, "RAZ"));
    c.v["GUE"] = padr(rt().NOMM, widthOf(t, "GUE"));
    c.nameFilled = c.v["RAZ"];
    dbf::Table& cl = use("CLIEN", "KVRCLI");
    cl.goBottom();
    c.cod = (cl.eof() ? 0 : cl.getInt("COD")) + 1;
}

void writeCard(const ClientCard& c, dbf::Table& t, bool isNew) {
    for (const auto* list : {&kCardFields, &kCarried})
        for (const std::string& n : *list)
            if (t.hasField(n)) t.setText(n, c.v.at(n));
    if (isNew) {
        if (t.hasField("UCO")) t.setText("UCO", rt().today());
        if (t.hasField("CON")) t.setLogical("CON", true);
        if (t.hasField("SIT")) t.setLogical("SIT", false);
        if (t.hasField("DIA")) t.setInt("DIA", 30);
    } else if (t.hasField("DIA") && t.getInt("DIA") == 0) {
        t.setInt("DIA", 30);
    }
}

// A list box of the card storing its choice in `value`.
QComboBox* listField(QWidget* owner, const char* name, double row, double col, double width,
                     const std::vector<std::pair<std::string, std::string>>& items, std::string& value) {
    auto* box = new QComboBox(owner);
    box->setObjectName(name);
    int at = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        box->addItem(toQ(items[i].first));
        if (trim(items[i].second) == trim(value)) at = int(i);
    }
    box->setCurrentIndex(at);
    const int w = int(value.size());
    QObject::connect(box, &QComboBox::currentIndexChanged, [&value, items, w](int i) {
        if (i >= 0 && std::size_t(i) < items.size()) value = padr(items[std::size_t(i)].second, w);
    });
    box->setGeometry(int(col * 8), int(row * 13 * 13.0 / 12.0), int(width), 20);
    return box;
}


// The missing items of the delivery variant's card, "" when none stops it.
std::string missingItems(const ClientCard& c, bool* stops) {
    struct Item {
        const char* field;
        const char* name;
        int blanks;
    };
    std::string list;
    *stops = false;
    for (const Item& i : {Item{"RAZ", "Nome do cliente", 3}, Item{"CGC", "CPF", 3}, Item{"END", "Endereco+Numero", 3},
                          Item{"COM", "Compl./Num.", 3}, Item{"CID", "Cidade", 2}, Item{"BAI", "Bairro", 2},
                          Item{"EST", "Estado", 2}, Item{"CEP", "CEP", 3}, Item{"FON", "Fone", 2},
                          Item{"EMAIL", "Email", 3}}) {
        if (!isBlank(left(c.v.at(i.field), i.blanks))) continue;
        list += std::string(i.name) + ",";
        if (std::string(i.field) != "COM") *stops = true;
    }
    return list;
}

// "&OK": true when saved.
bool saveCard(ClientCard& c) {
    if (zunta()) {
        bool stops = false;
        const std::string missing = missingItems(c, &stops);
        if (stops) {
            inform("Faltou preencher campos obrigatorios do cadastro!\r\n" + missing);
            return false;
        }
    } else if (isBlank(left(c.v["RAZ"], 3)) && isBlank(left(c.v["GUE"], 3))) {
        inform("Colocar NOME do Cliente!");
        return false;
    }
    if (!isStateCode(c.v["EST"])) return validStateField(c.v["EST"]);
    if (!VAQ0353(c)) return false;
    if (c.isNew) {
        if (isBlank(left(c.v["GUE"], 3))) c.v["GUE"] = padr(c.v["RAZ"], int(c.v["GUE"].size()));
        if (isBlank(left(c.v["RAZ"], 3))) c.v["RAZ"] = padr(trim(c.v["GUE"]) + space(10), int(c.v["RAZ"].size()));
        const std::string code =
            appendWithNextCode("CLIEN", "KVRCLI", 6, "Cliente", [&c](dbf::Table& t) { writeCard(c, t, true); });
        if (code.empty()) return false;
        dbf::Table& t = use("CLIEN");
        loadCard(c, t);
        rt().PRO_DIRETO = strzero(c.cod, 6);
        return true;
    }
    const bool saved =
        closes(saveLoaded("CLIEN", c.loaded, [&c](dbf::Table& t) { writeCard(c, t, false); }, c.reload));
    if (saved) rt().PRO_DIRETO = strzero(c.cod, 6);
    return saved;
}


}  // namespace

void newClientCard(ClientCard& c, const dbf::Table& t) { newCard(c, t); }

void loadClientCard(ClientCard& c, const dbf::Table& t) { loadCard(c, t); }

CardEnd clientCard(ClientCard& c, bool menu) {
    CardEnd end = CardEnd::Left;
    dbf::Table& t = table("CLIEN");
    HouseDialog dlg("Ficha do Cliente", 0, 0, 24, 96, rt().OTELAO);
    dlg.setObjectName("VAQ0351");
    dlg.setCentred(true);
    c.dlg = &dlg;
    std::string code = strzero(c.cod, 6);
    sayBeside(&dlg, 0.6, 1, "Codigo");
    field(&dlg, "COD", code, 0.6, 10, "999999", true);
    sayBeside(&dlg, 0.6, 30, "Apelido");
    cardField(&dlg, c, "GUE", 0.6, 38, "@!", [&c](TVGet&) { return VAQNOM(c); });
    sayBeside(&dlg, 1.8, 1, "Nome");
    TVGet* first = cardField(&dlg, c, "RAZ", 1.8, 10, "@!", {}, 60);
    sayBeside(&dlg, 3.0, 1, "Cnpj/Cpf");
    cardField(&dlg, c, "CGC", 3.0, 10, "99999999999999", [&c, &dlg, &end](TVGet&) {
        if (VAQ0353(c)) return true;
        if (c.takeOver) {
            end = CardEnd::TakenOver;
            dlg.done(1);
        }
        return false;
    });
    sayBeside(&dlg, 3.0, 40, "Insc/Rg");
    cardField(&dlg, c, "RG", 3.0, 48);
    sayBeside(&dlg, 4.2, 1, "Endereço"_cp);
    cardField(&dlg, c, "END", 4.2, 10);
    sayBeside(&dlg, 4.2, 60, "Comp/Num");
    cardField(&dlg, c, "COM", 4.2, 69);
    sayBeside(&dlg, 5.4, 1, "Bairro");
    cardField(&dlg, c, "BAI", 5.4, 10);
    sayBeside(&dlg, 5.4, 40, "Cidade");
    cardField(&dlg, c, "CID", 5.4, 48);
    sayBeside(&dlg, 6.6, 1, "Estado");
    cardField(&dlg, c, "EST", 6.6, 10, "@!", [](TVGet& g) { return validStateField(g.textValue()); });
    sayBeside(&dlg, 6.6, 20, "CEP");
    cardField(&dlg, c, "CEP", 6.6, 25, "@!", [&c](TVGet&) { return BUSCEP(c); });
    sayBeside(&dlg, 6.6, 40, "Telefone");
    cardField(&dlg, c, "FON", 6.6, 48, "");
    sayBeside(&dlg, 6.6, 66, "DDD");
    cardField(&dlg, c, "DDD", 6.6, 71, "");
    sayBeside(&dlg, 7.8, 1, "Celular");
    cardField(&dlg, c, "CEL", 7.8, 10);
    sayBeside(&dlg, 7.8, 40, "Whatsapp");
    cardField(&dlg, c, "WHA", 7.8, 48);
    sayBeside(&dlg, 9.0, 1, "Nextel");
    cardField(&dlg, c, "NEX", 9.0, 10);
    sayBeside(&dlg, 9.0, 40, "Operadora");
    std::vector<std::pair<std::string, std::string>> operators;
    for (const char* o : {" ", "Claro", "OI", "Tim", "Vivo", "Nextel"}) operators.push_back({o, o});
    listField(&dlg, "OPE", 9.0, 48, 120, operators, c.v["OPE"]);
    sayBeside(&dlg, 10.2, 1, "Nacional.");
    cardField(&dlg, c, "NAC", 10.2, 10);
    sayBeside(&dlg, 10.2, 40, "E.Civil");
    cardField(&dlg, c, "CIV", 10.2, 48);
    sayBeside(&dlg, 11.4, 1, "Profissao");
    cardField(&dlg, c, "PROF", 11.4, 10);
    sayBeside(&dlg, 11.4, 40, "Tipo");
    std::vector<std::pair<std::string, std::string>> types;
    if (dbf::Table* g = rt().areas.byAlias("GRUPO")) {
        for (g->goTop(); !g->eof(); g->skip()) types.push_back({trim(g->getText("DES")), g->getText("GRU")});
        use("CLIEN");
    }
    if (types.empty()) types.push_back({trim(c.v["TIP"]), c.v["TIP"]});
    listField(&dlg, "TIP", 11.4, 48, 200, types, c.v["TIP"]);
    sayBeside(&dlg, 12.6, 1, "Niver");
    cardField(&dlg, c, "DTN", 12.6, 10, "99/99/9999");
    sayBeside(&dlg, 12.6, 40, "Obs.");
    cardField(&dlg, c, "OBS", 12.6, 48);
    sayBeside(&dlg, 13.8, 1, "Email");
    cardField(&dlg, c, "EMAIL", 13.8, 10, "");
    sayBeside(&dlg, 15.0, 1, "Email NFe");
    cardField(&dlg, c, "EMANF", 15.0, 10, "");
    sayBeside(&dlg, 16.2, 1, "Site");
    cardField(&dlg, c, "EMAI2", 16.2, 10, "");
    c.reload = [&] {
        loadCard(c, t);
        code = strzero(c.cod, 6);
        refreshFields(&dlg);
    };
    // The house's card row in this card's own order: "De&sistir" before
    // "&Excluir", which closes the card whatever the user answered.
    ButtonRow buttons(dlg, 18.2, 1, 12.5, 48);
    buttons.add("&OK", [&] {
        if (saveCard(c)) {
            end = CardEnd::Saved;
            dlg.done(1);
        }
    });
    if (menu) buttons.add("De&sistir", [&] { dlg.done(0); });
    if (menu && !c.isNew) buttons.add("&Excluir", [&] {
        if (VAQ0355(c)) end = CardEnd::Deleted;
        dlg.done(0);
    });
    if (menu) {
        buttons.add("Ocorrencias", [&] { VAQ035OC(c); });
        buttons.add("Gerar Fornec.", [&] { VAQ035FO(c); });
    }
    buttons.add("&OBS", [&] { VAQOBS(c); });
    buttons.add("&Departamentos", [&] { VAQ035D(c); });
    first->setFocus();
    rt().ui->runDialog(dlg);
    c.dlg = nullptr;
    c.reload = nullptr;
    return end;
}


std::string phoneResult(const ClientCard& c) {
    if (isBlank(c.v.at("FON"))) return "";
    return trim(c.v.at("FON")) + " " + trim(c.v.at("DDD"));
}



int clientFieldWidth(const dbf::Table& t, const std::string& name) { return widthOf(t, name); }

void setCepLookup(CepLookup f) {
    cepLookup() = f ? std::move(f) : CepLookup([](const std::string& cep) { return QVCEP(cep); });
}

std::string ACERTO(const std::string& text) { return TIRA_ACE(text); }


bool VAQNOM(ClientCard& c) {
    // The nickname fills the name the user has not typed: leaving the
    // nickname again (or "&OK" while it has the focus) never overwrites a
    // name typed by hand.
    const bool ownName = isBlank(c.v["RAZ"]) || trim(c.v["RAZ"]) == trim(c.nameFilled);
    if (c.isNew && !isBlank(c.v["GUE"]) && ownName) {
        c.v["RAZ"] = padr(c.v["GUE"], int(c.v["RAZ"].size()));
        c.nameFilled = c.v["RAZ"];
    }
    if (c.dlg) refreshFields(c.dlg);
    return true;
}

bool VAQ0353(ClientCard& c) {
    c.takeOver = 0;
    const std::string number = c.v["CGC"];
    if (isBlank(left(number, 6))) return true;
    if (!c.isNew && number == c.loadedCgc) return true;
    dbf::Table& t = use("CLIEN");
    const std::uint32_t at = t.recNo();
    const int order = t.order();
    t.setOrder("KVRCLIC");
    std::uint32_t other = 0;
    for (std::uint32_t n : recordsWithKey(t, padr(number, widthOf(t, "CGC"))))
        if (n != c.loaded.recno) other = other ? other : n;
    std::string nick;
    if (other) {
        t.goTo(other);
        nick = trim(t.getText("GUE"));
    }
    t.setOrder(order);
    t.goTo(at);
    if (other) {
        if (c.isNew && c.mode == "Y") {
            inform("CGC ja cadastrado p/" + nick + ".");
            if (ask("Deseja selecionar este cliente?")) c.takeOver = other;
            return false;
        }
        inform("CGC ja cadastrado p/" + nick + ".");
        return false;
    }
    return taxDigitsRight(number);
}

bool BUSCEP(ClientCard& c) {
    if (!isBlank(c.v["END"]) || isBlank(c.v["CEP"])) return true;
    QV_AGUARDE("Buscando Endereco");
    const std::string reply = cepLookup()(trim(c.v["CEP"]));
    QV_AGUARDE("", 0);
    const std::optional<PostalAddress> a = splitCepText(reply);
    if (!a) return true;
    auto put = [&c](const char* field, const std::string& value) {
        c.v[field] = padr(left(ACERTO(QVUPPER(value)), int(c.v[field].size())), int(c.v[field].size()));
    };
    put("END", a->street);
    put("BAI", a->district);
    put("CID", a->city);
    put("EST", a->state);
    if (c.dlg) refreshFields(c.dlg);
    return true;
}

bool VAQ0355(ClientCard& c) {
    if (c.isNew) return false;
    return confirmDelete("Deseja mesmo EXCLUIR este Cliente?", "CLIEN", c.loaded, c.reload);
}

void VAQOBS(ClientCard& c) {
    dbf::Table* mmp = rt().areas.byAlias("MMP");
    if (!mmp) return;
    if (c.isNew) {
        inform("Grave o novo cliente antes de escrever o seu texto."_cp);
        return;
    }
    const std::string key = strzero(c.cod, 6);
    rt().areas.select("MMP");
    const std::string text = loadMemo(*mmp, key);
    use("CLIEN");
    HouseDialog dlg("Texto do Cliente", 0, 0, 17, 60, rt().OTELAO);
    dlg.setObjectName("VAQOBS");
    dlg.setCentred(true);
    auto* box = new TextBox(&dlg);
    box->setObjectName("TEXTO");
    box->setFont(QVGET());
    box->setText(text);
    box->setGeometry(8, 8, 440, 170);
    box->moveCursor(QTextCursor::Start);
    // A text the store refused stays in the box.
    houseButton(&dlg, 14.4, 10, "&OK", [&] {
        rt().areas.select("MMP");
        const bool saved = SAVE_MEMO(box->text(), key, 51);
        use("CLIEN");
        if (saved) dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 14.4, 22, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    box->setFocus();
    rt().ui->runDialog(dlg);
    use("CLIEN");
}

std::string VAQ035FO(ClientCard& c) {
    if (!ask("Deseja mesmo gerar um fornecedor com os dados deste cliente?")) return "";
    if (!rt().areas.byAlias("FORNEC")) return "";
    const std::string code = appendWithNextCode("FORNEC", "KVRFOR", 6, "Fornecedor", [&c](dbf::Table& t) {
        auto put = [&t](const char* name, const std::string& value) {
            if (t.hasField(name)) t.setText(name, value);
        };
        for (const char* n : {"GUE", "CGC", "RAZ", "END", "BAI", "CID", "EST", "CEP", "DDD", "FON", "OBS"})
            put(n, c.v[n]);
        put("INS", c.v["RG"]);
    });
    use("CLIEN");
    return code;
}

bool VAQ035N5() {
    dbf::Table* cl = rt().areas.byAlias("CLIEN");
    if (!cl || cl->eof()) return false;
    ClientCard c;
    loadCard(c, *cl);
    return VAQ0355(c);
}

bool VAQ035CT() {
    dbf::Table* cl = rt().areas.byAlias("CLIEN");
    if (!cl || cl->eof()) return false;
    ClientCard c;
    loadCard(c, *cl);
    if (!twoBoxes(c, "VAQ035CT", "Contas Bancarias - ", "Banco",
                  {{"BAN", "Banco "}, {"AGE", "Agencia "}, {"CON", "Conta "}, {"RES", "Respons. "}}))
        return false;
    const bool saved = closes(saveLoaded("CLIEN", c.loaded, [&c](dbf::Table& t) {
        for (const char* base : {"BAN", "AGE", "CON", "RES"})
            for (const char* k : {"1", "2"}) {
                const std::string n = std::string(base) + k;
                if (t.hasField(n)) t.setText(n, c.v[n]);
            }
    }, {}));
    use("CLIEN");
    return saved;
}

}  // namespace rv
