// The supplier register VAQ030 and the routines of its card.
#include "registers/suppliers.h"

#include <QFont>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "framework/codes.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/dbf/workareas.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/partners.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

namespace {

// The fields of the card, and those kept in its sub-dialogs.
const std::vector<std::string> kCardFields{"GUE", "RAZ", "CGC", "INS", "END", "BAI", "COM", "CID", "EST",
                                           "CEP", "FON", "DDD", "FAX", "OBS", "OB1", "OB2", "OB3", "SIT"};
// CEL and MUN have no control on the card, but being listed here they are written back with the
// rest, and VAQ030CL copies CEL to the client.
const std::vector<std::string> kKeptFields{"BAN1", "BAN2", "AGE1", "AGE2", "CON1", "CON2", "RES1", "RES2",
                                           "CPF1", "CPF2", "CCO1", "CCO2", "EMA1", "EMA2", "FON1", "FON2",
                                           "CEL1", "CEL2", "NE1",  "NE2",  "CEL",  "MUN"};

// Loading, blanking, field widths and writeCard all work from these two lists, so a new field has
// to be added to one of them to be carried through the card.
const CardLayout kLayout{"KVRFOR", {&kCardFields, &kKeptFields}};

int widthOf(const dbf::Table& t, const std::string& name) { return cardFieldWidth(t, kLayout, name); }

void blankCard(SupplierCard& c, const dbf::Table& t) { reg::blankCard(c, t, kLayout); }

void loadCard(SupplierCard& c, const dbf::Table& t) { reg::loadCard(c, t, kLayout); }

// A new supplier's defaults: state SP, the parameter record's city and area
// code (the installation's when blank), the list's search text as nickname.
void newCard(SupplierCard& c, const dbf::Table& t) {
    // Blanking comes first because it would wipe the defaults set below.
    blankCard(c, t);
    c.isNew = true;
    c.loaded = {};
    c.loadedCgc.clear();
    std::string city, ddd;
    // Neither the parameter table nor its fields are required: whatever cannot be read stays empty
    // and takes the installation's value further down.
    if (dbf::Table* par = rt().areas.byAlias("PARAM")) {
        par->goTop();
        if (!par->eof()) {
            if (par->hasField("CID")) city = par->getText("CID");
            if (par->hasField("DD1")) ddd = par->getText("DD1");
        }
    }
    if (isBlank(city)) city = defaultCity();
    if (isBlank(ddd)) ddd = kDefaultAreaCode;
    c.v["EST"] = padr("SP", widthOf(t, "EST"));
    c.v["CID"] = padr(city, widthOf(t, "CID"));
    c.v["DDD"] = padr(ddd, widthOf(t, "DDD"));
    c.v["GUE"] = padr(left(rt().NOMM, 14), widthOf(t, "GUE"));
    // The proposed code; the save draws the code under the parameter lock.
    dbf::Table& f = use("FORNEC", "KVRFOR");
    // The last record in KVRFOR order supplies the number: 57 there proposes 58, and an empty
    // table proposes 1.
    f.goBottom();
    c.cod = (f.eof() ? 0 : f.getInt("COD")) + 1;
}

void writeCard(const SupplierCard& c, dbf::Table& t) {
    // Fields the table lacks are skipped. For the others `at` throws when the card holds no value
    // of that name, so the card must have been blanked or loaded before it is written.
    for (const auto* list : {&kCardFields, &kKeptFields})
        for (const std::string& n : *list)
            if (t.hasField(n)) t.setText(n, c.v.at(n));
    // CON has no control of its own; it repeats the first account number, CON1, at each save.
    if (t.hasField("CON")) t.setText("CON", c.v.at("CON1"));
}

// The tax number of a supplier saved without one: yymmdd, then the seconds
// and the minutes of the clock.
std::string placeholderNumber() {
    // The clock is read once so that all parts belong to the same moment. 5 March 2024 at 14:07:09
    // gives "2403050907"; the hour is not part of it.
    const DateTime now = rt().clock.now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", now.date.year % 100, now.date.month, now.date.day,
                  now.second, now.minute);
    return buf;
}

// Appends a record to `alias` and fills it; false (told by APPE_REG) when
// the append was refused.
bool appendRecord(const std::string& alias, const std::function<void(dbf::Table&)>& fill) {
    dbf::Table& t = use(alias);
    if (!APPE_REG()) return false;
    fill(t);
    LIB_REG();
    return true;
}

// The chooser: 1 by name, 2 by nickname, 0 to leave.
int chooser() {
    return chooseVia("Selecionar Fornecedor", "VAQ030", 9, {{"VIA &RAZÃO"_cp, 1}, {"VIA &APELIDO", 2}, {"&SAIR", 0}});
}

void runList(const char* order, std::vector<QvColumn> columns, int layout) {
    // The list leaves FORNEC on the row chosen and its outcome in RET_VAL, and VAQ030 reads both
    // after the call.
    dbf::Table& t = use("FORNEC", order);
    rt().NOME = "Fornecedores";
    QvEditArgs a;
    a.layout = layout;
    a.columns = std::move(columns);
    a.alias = "FORNEC";
    a.rightCol = 90;
    a.tall = true;
    QVEDIT(t, a);
}

// The client table for "&Gerar Cliente": open already, or opened from the
// supplier table's folder for the action; `opened` says which (its area).
int openClients() {
    // The result also tells VAQ030CL what to do afterwards: 0 leaves the table open, a positive
    // area is closed again, and -1 ends the action.
    if (rt().areas.byAlias("CLIEN")) return 0;
    // The folder is taken from the open supplier table, so the client is written beside the
    // suppliers in use, even when VAQ030 was started on another folder.
    const std::string folder = std::filesystem::path(table("FORNEC").path()).parent_path().string() + "/";
    int area = 0;
    // The loop ends at the first free area; `area` still 0 after it means that all are taken.
    for (int n = 1; n <= dbf::WorkAreas::kMaxAreas && !area; ++n)
        if (!rt().areas.isUsed(n)) area = n;
    if (!area) return -1;
    if (!QVABRIR(descriptors({TableUse("KVRCLI").in(folder)}), area)) return -1;
    return area;
}

// The card "Ficha do Fornecedor"; true when the supplier was saved.
bool supplierCard(SupplierCard& c, bool menu) {
    bool saved = false;
    HouseDialog dlg("Ficha do Fornecedor", 0, 0, 20, 86, rt().OTELAO);
    dlg.setObjectName("VAQ0301");
    dlg.setCentred(true);
    // The card's routines reach the dialog through this pointer, as VAQ030C does to redraw the
    // fields.
    c.dlg = &dlg;
    std::string code = strzero(c.cod, 6);
    sayBeside(&dlg, 0.6, 1, "Apelido");
    TVGet* gue = cardField(&dlg, c, "GUE", 0.6, 10);
    sayBeside(&dlg, 0.6, 50, "Cod.");
    field(&dlg, "COD", code, 0.6, 56, "999999", true);
    sayBeside(&dlg, 1.8, 1, "Nome");
    cardField(&dlg, c, "RAZ", 1.8, 10);
    sayBeside(&dlg, 3.0, 1, "CNPJ/CPF");
    // VAQ030CH runs the same check again on "&OK", so the number is tested even if this field was
    // never visited.
    cardField(&dlg, c, "CGC", 3.0, 10, "99999999999999", [&c](TVGet&) { return VAQ0303(c); });
    sayBeside(&dlg, 3.0, 40, "Inscr./Rg");
    cardField(&dlg, c, "INS", 3.0, 50);
    sayBeside(&dlg, 4.2, 1, "Endereço"_cp);
    cardField(&dlg, c, "END", 4.2, 10);
    HouseButton* street = housePictureButton(&dlg, 4.2 * 13.0 / 12.0, 50, "seta", [&c] { VAQ030C(c); }, 16, 12,
                                             "?", "Endereços"_cp);
    street->setObjectName("VAQ030C");
    sayBeside(&dlg, 5.4, 1, "Bairro");
    cardField(&dlg, c, "BAI", 5.4, 10);
    sayBeside(&dlg, 5.4, 40, "Compl.");
    cardField(&dlg, c, "COM", 5.4, 50);
    sayBeside(&dlg, 6.6, 1, "Cidade");
    cardField(&dlg, c, "CID", 6.6, 10);
    sayBeside(&dlg, 6.6, 40, "Estado");
    cardField(&dlg, c, "EST", 6.6, 50, "@!", [](TVGet& g) { return validStateField(g.textValue()); });
    sayBeside(&dlg, 6.6, 58, "CEP");
    cardField(&dlg, c, "CEP", 6.6, 63, "99999999");
    sayBeside(&dlg, 7.8, 1, "Fone");
    cardField(&dlg, c, "FON", 7.8, 10, "");
    sayBeside(&dlg, 7.8, 28, "DDD");
    cardField(&dlg, c, "DDD", 7.8, 33, "");
    sayBeside(&dlg, 7.8, 40, "Fax");
    cardField(&dlg, c, "FAX", 7.8, 50, "");
    const std::vector<std::pair<const char*, const char*>> notes{
        {"OBS", "Obs.1 "}, {"OB1", "    2 "}, {"OB2", "Email 1"}, {"OB3", "      2"}, {"SIT", "Site   "}};
    double row = 9.0;
    for (const auto& [name, caption] : notes) {
        sayBeside(&dlg, row, 1, caption);
        cardField(&dlg, c, name, row, 10);
        row += 1.2;
    }
    // Passed on to saveLoaded and confirmDelete. It rereads the record FORNEC stands on, and the
    // code text has to be rebuilt by hand because it is a local copy of c.cod.
    c.reload = [&] {
        dbf::Table& t = table("FORNEC");
        loadCard(c, t);
        code = strzero(c.cod, 6);
        refreshFields(&dlg);
    };
    // `saved` takes the result of each press of "&OK", so a refused try followed by leaving the
    // card returns false. The delete action is offered only in menu mode and for a stored
    // supplier; otherwise an empty action is passed.
    cardButtons(dlg, 16.4, 1, 12, [&] { return saved = VAQ030CH(c); },
                !c.isNew && menu ? CardAction([&] { return VAQ030E(c); }) : CardAction(), "&OK", 44);
    ButtonRow more(dlg, 17.8, 1, 12, 44);
    more.add("Contas &Banc.", [&] { VAQ030CT(c); });
    more.add("&Contatos", [&] { VAQ030CO(c); });
    more.add("&Area Atuacao", [&] { VAQ030SE(c); });
    more.add("&Gerar Cliente", [&] { VAQ030CL(c); });
    gue->setFocus();
    rt().ui->runDialog(dlg);
    // Both refer to locals of this function, the dialog and the code text, and would dangle once
    // it returns.
    c.dlg = nullptr;
    c.reload = nullptr;
    return saved;
}

}  // namespace

void VAQ801(int layout) { runList("KVRFORR", {{"RAZ", "Razao Social"}, {"GUE", "Apelido"}}, layout); }

void VAQ802(int layout) { runList("KVRFORG", {{"GUE", "Apelido"}, {"RAZ", "Razão Social"_cp}}, layout); }

bool VAQ0303(SupplierCard& c) {
    const std::string number = c.v["CGC"];
    // Six leading blanks count as no number, which is accepted here; for a new supplier VAQ030CH
    // then fills in the placeholder.
    if (isBlank(left(number, 6))) return true;
    // A number stored before (a placeholder among them) is not tested again.
    if (!c.isNew && number == c.loadedCgc) return true;
    if (!taxDigitsRight(number)) return false;
    dbf::Table& t = use("FORNEC");
    // The supplier's own record is left out of the search by its number, so an existing supplier
    // does not collide with itself.
    const std::uint32_t other = otherWithValue(t, "CGC", number, c.loaded.recno);
    if (other) {
        // The position is kept while the other supplier's nickname is read, so that the table ends
        // on the record it stood on before.
        const std::uint32_t at = t.recNo();
        t.goTo(other);
        const std::string nick = trim(t.getText("GUE"));
        t.goTo(at);
        inform("CGC ja cadastrado p/" + nick + ".");
    }
    use("FORNEC");
    return other == 0;
}

bool VAQ030CH(SupplierCard& c) {
    // Only the first five characters are looked at: a nickname that starts with five blanks is
    // refused even if text follows.
    if (isBlank(left(c.v["GUE"], 5))) {
        inform("Completar os dados do Fornecedor!");
        return false;
    }
    if (!isStateCode(c.v["EST"])) return validStateField(c.v["EST"]);
    if (!VAQ0303(c)) return false;
    if (c.isNew) {
        // This comes after VAQ0303, so the placeholder never goes through the check-digit test. It
        // is padded to the width of the value it replaces: in a 14-character field, ten digits and
        // four blanks.
        if (isBlank(left(c.v["CGC"], 3))) c.v["CGC"] = padr(placeholderNumber(), int(c.v["CGC"].size()));
        const std::string code =
            appendWithNextCode("FORNEC", "KVRFOR", 6, "Fornecedor", [&c](dbf::Table& t) { writeCard(c, t); });
        if (code.empty()) return false;  // told; the card keeps what was typed
        dbf::Table& t = use("FORNEC");
        // The code is read back from the record because the one drawn at the save can differ from
        // the number proposed on the card.
        c.cod = t.getInt("COD");
        // The card now stands for a stored supplier: another save would go through saveLoaded, and
        // the number just stored is not tested again while it stays unchanged.
        c.isNew = false;
        c.loaded = loadedRecord(t);
        c.loadedCgc = c.v["CGC"];
        return true;
    }
    return closes(saveLoaded("FORNEC", c.loaded, [&c](dbf::Table& t) { writeCard(c, t); }, c.reload));
}

bool VAQ030E(SupplierCard& c) {
    if (c.isNew) return false;
    return confirmDelete("Deseja mesmo EXCLUIR este Fornecedor?", "FORNEC", c.loaded, c.reload);
}

void VAQ030C(SupplierCard& c) {
    dbf::Table& f = table("FORNEC");
    const std::optional<Street> s =
        pickStreet(widthOf(f, "END"), widthOf(f, "BAI"), widthOf(f, "CID"));
    // Selected before the test for a cancelled choice, so the card finds FORNEC current on both
    // ways out.
    use("FORNEC");
    if (!s) return;
    c.v["END"] = s->address;
    c.v["BAI"] = s->district;
    // The picker was given the widths of address, district and city, whose values are taken as
    // they come; state and CEP are fitted here.
    c.v["EST"] = padr(s->state, widthOf(f, "EST"));
    c.v["CEP"] = padr(s->cep, widthOf(f, "CEP"));
    c.v["CID"] = s->city;
    if (c.dlg) {
        refreshFields(c.dlg);
        // The cursor goes to the complement, the part of the address the picker does not fill.
        if (auto* com = c.dlg->findChild<TVGet*>("COM")) com->setFocus();
    }
}

void VAQ030CT(SupplierCard& c) {
    // Each stem stands for a pair of the card's values, one for each box: BAN covers BAN1 and
    // BAN2. The dialog works on the card, so the table changes only when the card is saved.
    twoBoxes(c, "VAQ030CT", "Contas Bancarias - ", "Banco",
             {{"BAN", "Banco "}, {"AGE", "Agencia "}, {"CON", "Conta "}, {"RES", "Respons. "}, {"CPF", "CPF      "}});
}

void VAQ030CO(SupplierCard& c) {
    twoBoxes(c, "VAQ030CO", "Contatos - ", "Contato",
             {{"CCO", "Nome "}, {"EMA", "Email "}, {"FON", "Fone "}, {"CEL", "Celular "}, {"NE", "ID Nextel "}});
}

void VAQ030SE(SupplierCard& c) {
    // The rows are stored under the supplier's code, which is only a proposal until the first
    // save.
    if (c.isNew) {
        inform("Grave o novo fornecedor antes de informar suas áreas de atuação."_cp);
        return;
    }
    dbf::Table& serv = use("SERV", "KVRSEFC");
    // COD is a numeric field, so the scope is the number right-aligned in six places: 42 becomes
    // four blanks and "42", not "000042".
    const std::string scope = str(c.cod, 6);
    HouseDialog dlg("Areas de Atuacao", 0, 0, 14, 52, rt().OTELAO);
    dlg.setObjectName("VAQ030SE");
    dlg.setCentred(true);
    QvBrowse* browse = registerBrowse(&dlg, serv, "SERV", "AREAS", {{"DES", "Nome"}}, scope);
    browse->setGeometry(4, 4, 340, 130);
    browse->goTop();
    browse->onChoose = [&dlg] { dlg.done(1); };
    const double row = 9.6;
    houseButton(&dlg, row, 2, "&Novo", [&] {
        VAQ030SE1(c);
        // VAQ030SE1 works in TIPOSS as well, so SERV and its order are selected again before the
        // rows are reread.
        use("SERV", "KVRSEFC");
        browse->refreshRows();
        browse->goTop();
    }, 40, 12);
    houseButton(&dlg, row, 14, "&Excluir", [&] {
        deleteListed(browse, "SERV", "Deseja mesmo EXCLUIR?",
                     "Registro em uso por outro usuário: nada foi excluído."_cp);
        use("SERV", "KVRSEFC");
    }, 40, 12);
    houseButton(&dlg, row, 26, "&Sair", [&] { dlg.done(0); }, 40, 12);
    browse->setFocus();
    rt().ui->runDialog(dlg);
    use("FORNEC");
}

void VAQ030SE1(SupplierCard& c) {
    dbf::Table& kinds = use("TIPOSS", "KVRTIS");
    rt().NOME = "Area de Atuacao";
    QvEditArgs a;
    a.layout = 4;
    a.columns = {{"NOM", "Nome"}};
    a.alias = "TIPOSS";
    const int r = QVEDIT(kinds, a);
    // The kind's name is stored in the row along with its code, which lets the list in VAQ030SE
    // show DES without looking into TIPOSS.
    auto addRow = [&c](std::int64_t kind, const std::string& name) {
        if (!appendRecord("SERV", [&](dbf::Table& t) {
                t.setInt("COD", c.cod);
                t.setText("DES", name);
                t.setInt("SER", kind);
            }))
            inform("Não foi possível incluir a área de atuação agora: tente novamente."_cp);
    };
    // Result 1 takes the kind the list stands on and 0 goes on to create one; other values leave.
    // A choice made on an empty list fails the eof test and leaves at the next check.
    if (r == 1 && !kinds.eof()) {
        addRow(kinds.getInt("COD"), kinds.getText("NOM"));
        return;
    }
    if (r != 0) return;
    std::string name = space(30);
    // Set only by "&OK" with a name filled in, so closing the dialog in another way creates
    // nothing.
    bool ok = false;
    HouseDialog dlg("Nova Area Atuação"_cp, 0, 0, 6, 48, rt().OTELAO);
    dlg.setObjectName("VAQ030SE1");
    dlg.setCentred(true);
    sayBeside(&dlg, 0.8, 1, " Nome ");
    TVGet* g = field(&dlg, "NOM", name, 0.8, 8);
    houseButton(&dlg, 2.6, 8, "&OK", [&] {
        if (isBlank(name)) {
            inform("Informe o nome da área de atuação."_cp);
            return;
        }
        ok = true;
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 2.6, 20, "&Sair", [&] { dlg.done(0); }, 40, 12);
    g->setFocus();
    rt().ui->runDialog(dlg);
    if (!ok) return;
    const std::string code = appendWithNextCode("TIPOSS", "KVRTISC", 6, "Area de Atuacao",
                                                [&name](dbf::Table& t) { t.setText("NOM", name); });
    if (code.empty()) return;
    // The kind is appended first, and a refusal there adds no row to the supplier. Its code comes
    // back as text, so "000012" is stored in SER as 12.
    addRow(std::stoll(code), name);
}

std::string VAQ030CL(SupplierCard& c) {
    if (!ask("Deseja mesmo gerar um cliente com os dados deste fornecedor?")) return "";
    const int opened = openClients();
    if (opened < 0) return "";  // told by the opening
    const std::string today = rt().today();
    // The client is filled from the card and not from the supplier's record, so changes typed but
    // not yet saved go into it too. The `put` helper passes over fields the client table lacks.
    const std::string code = appendWithNextCode("CLIEN", "KVRCLI", 6, "Cliente", [&](dbf::Table& t) {
        auto put = [&t](const char* name, const std::string& value) {
            if (t.hasField(name)) t.setText(name, value);
        };
        put("GUE", c.v["GUE"]);
        put("RAZ", c.v["RAZ"]);
        for (const char* n : {"END", "CID", "BAI", "EST", "CEP", "DDD", "FON", "CGC", "OBS", "CEL"}) put(n, c.v[n]);
        // The supplier's INS goes into the client's RG, the one value copied under a different
        // name.
        put("RG", c.v["INS"]);
        put("DTC", today);
    });
    // Closed whether or not a client was made, but only if this action opened it; a table that was
    // open before stays open.
    if (opened > 0) rt().areas.close(opened);
    use("FORNEC");
    return code;
}

std::string VAQ030(const std::string& mode, const std::string& folder) {
    Runtime& r = rt();
    r.PRO_DIRETO = space(14);
    // In menu mode the loop returns to the chooser after each card. As a picker it ends with the
    // first supplier chosen or the first card closed, and the caller reads the outcome from
    // RET_VAL.
    const bool menu = isBlank(mode);
    std::optional<ScreenScope> screen;
    if (menu) {
        // The scope is declared outside the loop so that the set lasts until the function returns.
        // A picker never creates it and works on the caller's tables.
        screen.emplace("01", inFolder({"KVRFOR", "KVRPAR", "CEP", "KVRTIS", "KVRSEF", "KVRCLI"}, folder));
        if (!*screen) return "";
    }
    const int layout = menu ? 4 : 11;
    std::string result;
    for (;;) {
        const int via = chooser();
        if (via == 0) {
            r.RET_VAL = 2;
            break;
        }
        if (via == 1) VAQ801(layout);
        else VAQ802(layout);
        // Copied at once because RET_VAL is shared by the whole program and later calls may set
        // it.
        const int choice = r.RET_VAL;
        dbf::Table& t = use("FORNEC");
        // A choice made on an empty list counts as nothing chosen. Past this test, 1 means an
        // existing supplier and 0 a new one.
        if (choice >= 2 || (choice == 1 && t.eof())) {
            if (menu) continue;
            r.RET_VAL = 2;
            break;
        }
        SupplierCard c;
        c.picker = !menu;
        if (choice == 1) {
            r.PRO_DIRETO = t.getText("CGC");
            // A picker needs no card for an existing supplier: the record stays current and code
            // 42 is returned as "000042".
            if (!menu) {
                result = strzero(t.getInt("COD"), 6);
                r.RET_VAL = 1;
                break;
            }
            loadCard(c, t);
        } else {
            newCard(c, t);
        }
        const bool saved = supplierCard(c, menu);
        if (menu) continue;
        if (saved) {
            // VAQ030CH stored the new record's number in the card, and going there leaves FORNEC
            // on the new supplier for the caller.
            use("FORNEC").goTo(c.loaded.recno);
            r.PRO_DIRETO = c.v["CGC"];
            result = strzero(c.cod, 6);
            r.RET_VAL = 1;
        } else {
            r.RET_VAL = 2;
        }
        break;
    }
    return menu ? "" : result;
}

void VAQ803() {
    dbf::Table* t = rt().areas.table();
    // With no table in the current area no list is shown, and RET_VAL is set to 0 so that an
    // earlier outcome does not remain.
    if (!t) {
        rt().RET_VAL = 0;
        return;
    }
    QvEditArgs a;
    a.layout = 5;
    a.columns = {{"COD", "Código"_cp}, {"DES", "Descrição"_cp}};
    a.alias = rt().areas.alias(rt().areas.current());
    QVEDIT(*t, a);
}

void VAQFFF() {
    dbf::Table* t = rt().areas.byAlias("CONTA");
    if (!t) {
        rt().RET_VAL = 0;
        return;
    }
    rt().areas.select("CONTA");
    rt().NOME = "Plano de Contas";
    QvEditArgs a;
    a.layout = 5;
    a.columns = {{"DES", "Conta"}, {"CCC", "C.Custo"}};
    a.alias = "CONTA";
    QVEDIT(*t, a);
}

void registerSupplierRoutines() {
    auto& r = rt().routines;
    // A routine called by name returns nothing, so the supplier's code is handed over in MMM.
    // Without arguments the mode is a blank, which means the menu.
    r.add("VAQ030", [](const std::vector<std::string>& args) {
        rt().MMM = VAQ030(args.empty() ? " " : args[0], args.size() > 1 ? args[1] : "");
    });
    r.add("VAQ803", [](const std::vector<std::string>&) { VAQ803(); });
    r.add("VAQFFF", [](const std::vector<std::string>&) { VAQFFF(); });
}

}  // namespace rv
