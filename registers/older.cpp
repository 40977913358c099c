// The system's own supplier and client registers (DXO120, DXO130) with
// their checks and the street picker, and the store module's pick lists.
#include "registers/older.h"

#include <cstdio>
#include <optional>

#include "framework/codes.h"
#include "framework/house.h"
#include "framework/pickers.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/register_kit.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/taxnumber.h"
#include "registers/web.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

namespace {

// Runs the supplier and client registers with one set of code, where a Kind row supplies the
// table, right, orders and wording. olderRegister alternates between the pick list and the card;
// the card edits an OlderCard, and saveCard checks it before writing either the loaded record or a
// new one with a drawn code. The checks move the register's order and record pointer, so code
// after them must position the table again. The store pick lists at the end share the storeList
// helper. Lists report through RET_VAL and NOMM of the runtime, and helpers that change the
// selected work area mostly put it back.
struct Kind {
    bool clients;
    const char* file;
    const char* alias;
    const char* right;
    // Orders searched for duplicates: the nickname (GUE) here, then the company name (RAZ) and the
    // tax number (CGC).
    const char* nickOrder;
    const char* nameOrder;
    const char* cgcOrder;
    // New codes are drawn in this order: its last record is taken to hold the highest COD.
    const char* codeOrder;
    const char* who;  // "Fornecedor" / "Cliente"
};

// The values are matched to the members by position, so a member added to Kind needs its value at
// the same place in both rows.
const Kind kSuppliers{false, "DXOFOR", "FORNEC", "14", "DXOFORG", "DXOFORR", "DXOFORC", "DXOFOR", "Fornecedor"};
const Kind kClients{true, "DXOCLI", "CLIENTES", "16", "DXOCLIG", "DXOCLIR", "DXOCLIC", "DXOCLI", "Cliente"};

const Kind& kindOf(const OlderCard& c) { return c.clients ? kClients : kSuppliers; }

// This one list drives loading, blanking and writing, so a field put on the card must be added
// here or it is not saved. Clients have the 15 supplier fields plus 10 more. TIP is in both
// although only the supplier card shows it; a client keeps the loaded value. COD is handled apart.
const std::vector<std::string>& cardFields(bool clients) {
    static const std::vector<std::string> suppliers{"GUE", "RAZ", "CGC", "END", "BAI", "CID", "EST", "CEP",
                                                    "FO1", "DD1", "FO2", "DD2", "INS", "TIP", "OBS"};
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v = suppliers;
        for (const char* n : {"CEI", "MUN", "RE1", "RE2", "RE3", "EEN", "EBA", "ECI", "EES", "ECE"}) v.push_back(n);
        return v;
    }();
    return clients ? all : suppliers;
}

// The register's table, selected, in the order `order`.
dbf::Table& registerTable(const Kind& k, const std::string& order) { return use(k.alias, order); }

// Whether a record other than the card's holds `key` in `order`; the
// other record is left current.
bool heldByOther(const Kind& k, const std::string& order, const std::string& key, std::uint32_t self,
                 std::uint32_t* other = nullptr) {
    // Records are told apart by number, not by content, so saving a card with its own unchanged
    // key is no duplicate. A new card passes 0, which equals no record number, and each hit then
    // counts.
    dbf::Table& t = registerTable(k, order);
    for (std::uint32_t n : recordsWithKey(t, key))
        if (n != self) {
            if (other) *other = n;
            t.goTo(n);
            return true;
        }
    return false;
}

bool checkNickname(OlderCard& c) {
    const Kind& k = kindOf(c);
    const std::string& gue = c.f["GUE"];
    // A nickname that starts with six blanks is not compared; saveCard refuses a wholly blank one
    // by itself.
    if (isBlank(left(gue, 6))) return true;
    if (heldByOther(k, k.nickOrder, gue, c.loaded.recno)) {
        inform("Nome Fantasia ja cadastrado");
        return false;
    }
    return true;
}

bool checkName(OlderCard& c) {
    const Kind& k = kindOf(c);
    // Only the first nine characters are looked up: "COMERCIAL SILVA" and "COMERCIAL SOUZA" are
    // both searched as "COMERCIAL".
    const std::string first = left(c.f["RAZ"], 9);
    if (isBlank(first)) return true;
    if (heldByOther(k, k.nameOrder, first, c.loaded.recno)) {
        inform("Razao Social ja cadastrada");
        return false;
    }
    return true;
}

bool checkCgc(OlderCard& c) {
    const Kind& k = kindOf(c);
    const std::string& cgc = c.f["CGC"];
    // A blank number or one that starts with a dot skips both the duplicate search and the check
    // digits. The blank test comes first so that there is a first character to look at.
    if (isBlank(cgc) || cgc[0] == '.') return true;
    std::uint32_t other = 0;
    if (heldByOther(k, k.cgcOrder, cgc, c.loaded.recno, &other)) {
        // heldByOther has left the table on the other holder's record, so this is that holder's
        // nickname; nothing may move the pointer in between.
        const std::string nick = trim(table(k.alias).getText("GUE"));
        // Suppliers may not share a number at all, while a client may after the user agrees.
        if (!c.clients) {
            inform("CNPJ ja cadastrado p/\r" + nick + ".");
            return false;
        }
        // The consent is kept with the number it was given for. A second "&OK", say after another
        // check failed, does not ask again, but a changed number does.
        if (c.acceptedCgc != cgc) {
            if (!ask("CNPJ ja cadastrado p/\r" + nick + ".\rDeseja continuar?")) return false;
            c.acceptedCgc = cgc;
        }
    }
    std::string okj;
    const std::optional<int> digits = VERCGC(cgc, okj);
    if (okj != "T") {
        // The computed digits are shown with two places, 5 as "05"; when none could be computed
        // "00" appears.
        inform("CNPJ errado (Digito verificador\rcalculado = " + strzero(digits.value_or(0), 2) + ")");
        return false;
    }
    return true;
}

bool checkState(const std::string& uf) {
    // The state is optional, so a blank one passes.
    if (isBlank(uf) || isStateCode(uf)) return true;
    inform("Estado inválido: informe a sigla de um dos 27 estados."_cp);
    return false;
}

}  // namespace

// Each entry takes three characters with its comma, so stepping by three compares only at the
// start of a code: "BA", the fifth, is found at offset 12. The comparison is exact, and "ba" is
// refused.
bool isStateCode(const std::string& uf) {
    static const std::string codes =
        "AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO";
    if (uf.size() != 2 || uf.find(',') != std::string::npos) return false;
    for (size_t i = 0; i < codes.size(); i += 3)
        if (codes.compare(i, 2, uf) == 0) return true;
    return false;
}

// The six entry points differ in name only: whether suppliers or clients are searched depends on
// the card's clients flag, which has to be set beforehand.
bool DXO1201(OlderCard& c) { return checkNickname(c); }
bool DXO1202(OlderCard& c) { return checkName(c); }
bool DXO1203(OlderCard& c) { return checkCgc(c); }
bool DXO1301(OlderCard& c) { return checkNickname(c); }
bool DXO1302(OlderCard& c) { return checkName(c); }
bool DXO1303(OlderCard& c) { return checkCgc(c); }

namespace {

bool saveCard(OlderCard& c) {
    const Kind& k = kindOf(c);
    if (isBlank(c.f["GUE"]) || isBlank(c.f["RAZ"])) {
        inform(std::string("Completar os dados do ") + k.who);
        return false;
    }
    // The first check that fails gives its message and stops the rest, so the user sees one at a
    // time and nothing has been written yet.
    if (!checkNickname(c) || !checkName(c) || !checkCgc(c) || !checkState(c.f["EST"])) return false;
    if (c.clients && !checkState(c.f["EES"])) return false;
    // Shared by the altered and the new record, so both paths write the same fields.
    auto write = [&](dbf::Table& t) {
        for (const std::string& n : cardFields(c.clients)) t.setText(n, c.f[n]);
    };
    // A record number other than 0 means an existing record. Its COD is not written, only read
    // back after the save.
    if (c.loaded.recno != 0) {
        const LoadedLock r = saveLoaded(k.alias, c.loaded, write, c.reload);
        if (r == LoadedLock::Locked) c.cod = table(k.alias).getInt("COD");
        return closes(r);
    }
    const std::string code = appendWithDrawnCode(
        k.alias, k.codeOrder,
        [](dbf::Table& t) -> std::optional<std::string> {
            // The next code is the last one plus 1: after 41 comes 42, and an empty table starts
            // at 1. This holds only while the table is in the code order handed over above.
            t.goBottom();
            const std::int64_t next = (t.eof() ? 0 : t.getInt("COD")) + 1;
            // Six digits are the limit, matching the six-wide key with which olderRegister seeks
            // the code. Past it no code is drawn and the message given below applies.
            if (next > 999999) return std::nullopt;
            return std::to_string(next);
        },
        [](dbf::Table& t, const std::string& code) { t.setInt("COD", std::stoll(code)); }, write,
        "Não há mais códigos livres para "_cp + (c.clients ? "Clientes." : "Fornecedores."));
    // No code means nothing was appended; returning false keeps the card open with what was typed.
    if (code.empty()) return false;
    c.cod = std::stoll(code);
    return true;
}

bool deleteCard(OlderCard& c) {
    const Kind& k = kindOf(c);
    // A new card has no record yet, so there is nothing to delete.
    if (c.loaded.recno == 0) return false;
    return confirmDelete(std::string("Deseja mesmo EXCLUIR este ") + k.who + "?", k.alias, c.loaded, c.reload);
}

}  // namespace

// Saving and deleting are likewise common to both registers; the card's flag, not the routine's
// name, selects the table.
bool DXO120CH(OlderCard& c) { return saveCard(c); }
bool DXO130CH(OlderCard& c) { return saveCard(c); }
bool DXO120E(OlderCard& c) { return deleteCard(c); }
bool DXO130E(OlderCard& c) { return deleteCard(c); }

bool DXO130CP(OlderCard& c, const std::string& group) {
    const Kind& k = kindOf(c);
    // "5" fills the billing address and any other group the main one. Only client cards write the
    // billing fields to the table.
    const bool billing = group == "5";
    dbf::Table* cep = rt().areas.byAlias("CEP");
    bool chosen = false;
    if (cep) {
        rt().areas.select("CEP");
        rt().NOME = "Endereços"_cp;
        QvEditArgs a;
        a.layout = 10;
        a.alias = "CEP";
        a.columns = {{"ENDERECO", "Endereço"_cp}, {"BAIRRO", "Bairro"}, {"UF", "UF"}};
        QVEDIT(*cep, a);
        // The outcome is taken from RET_VAL, so it must be read before another list runs; the
        // end-of-file test covers a choice without a row.
        if (rt().RET_VAL == 1 && !cep->eof()) {
            std::string street = trim(cep->getText("TIPO")) + "." + trim(cep->getText("ENDERECO")) + ", ??";
            street = left(street, 40);
            const std::string code = cep->getText("CEP");
            c.f[billing ? "EEN" : "END"] = padr(street, 50);
            c.f[billing ? "EBA" : "BAI"] = padr(cep->getText("BAIRRO"), 20);
            c.f[billing ? "ECI" : "CID"] = padr(cep->getText("CIDADE"), 20);
            c.f[billing ? "EES" : "EST"] = padr(cep->getText("UF"), 2);
            // The card keeps the postal code without its hyphen: characters 1 to 5 and 7 to 9 of
            // "13010-000" make "13010000".
            c.f[billing ? "ECE" : "CEP"] = padr(substr(code, 1, 5) + substr(code, 7, 3), 8);
            chosen = true;
        }
    }
    // Done whether or not a street was chosen, as the card goes on working with its own register
    // selected.
    rt().areas.select(k.alias);
    return chosen;
}

namespace {

// A field of the card bound to c.f[name] at the table's width.
// The checks run on "&OK", each with one message.
TVGet* cardField(QWidget* owner, OlderCard& c, const char* name, double row, double col,
                 const std::string& picture = "@!", const std::function<bool()>& = {}) {
    return field(owner, name, c.f[name], row, col, picture);
}

void loadCard(OlderCard& c, const dbf::Table& t) {
    // The loaded record is noted together with the fields; its number is what later makes saveCard
    // alter this record instead of appending one.
    c.loaded = loadedRecord(t);
    c.cod = t.getInt("COD");
    for (const std::string& n : cardFields(c.clients)) c.f[n] = t.getText(n);
}

// The card; true when it saved or deleted (the picker then returns).
bool card(const Kind& k, OlderCard& c) {
    dbf::Table& t = table(k.alias);
    const bool isNew = c.loaded.recno == 0;
    HouseDialog dlg(k.clients ? "Ficha do Cliente" : "Ficha do Fornecedor", 0, 0, k.clients ? 24 : 16, 76,
                    rt().OTELAO);
    dlg.setObjectName(k.clients ? "DXO130" : "DXO120");
    dlg.setCentred(true);
    double r = 0.6;
    // Places one labelled field and moves r down by 1.2, so the order of the calls is the order on
    // the screen. Rows with several fields are built by hand and must advance r themselves.
    auto line = [&](const std::string& label, const char* name, const std::string& picture = "@!",
                    std::function<bool()> valid = {}) {
        houseSay(&dlg, r, 1, label);
        TVGet* g = cardField(&dlg, c, name, r, 16, picture, valid);
        r += 1.2;
        return g;
    };
    TVGet* first = line("Nome Fantasia ", "GUE", "@!", [&] { return checkNickname(c); });
    line(" Razao Social ", "RAZ", "@!", [&] { return checkName(c); });
    line("     CNPJ/CPF ", "CGC", "@!", [&] { return checkCgc(c); });
    houseSay(&dlg, r, 1, "     Endereço "_cp);
    cardField(&dlg, c, "END", r, 16);
    housePictureButton(&dlg, r, 66, "seta", [&] {
        // The fields are redrawn only after a choice, because the picker changes the card's values
        // behind them.
        if (DXO130CP(c, "1")) refreshFields(&dlg);
    }, 16, 16, "&?")->setObjectName("END?");
    r += 1.2;
    line("       Bairro ", "BAI");
    houseSay(&dlg, r, 1, "       Cidade ");
    cardField(&dlg, c, "CID", r, 16);
    houseSay(&dlg, r, 36, "Estado");
    cardField(&dlg, c, "EST", r, 42, "@!", [&] { return checkState(c.f["EST"]); });
    houseSay(&dlg, r, 48, "CEP ");
    cardField(&dlg, c, "CEP", r, 52, "99999999");
    r += 1.2;
    houseSay(&dlg, r, 1, "   Telefone 1            DDD ");
    cardField(&dlg, c, "FO1", r, 16);
    cardField(&dlg, c, "DD1", r, 32);
    r += 1.2;
    houseSay(&dlg, r, 1, "            2            DDD ");
    cardField(&dlg, c, "FO2", r, 16);
    cardField(&dlg, c, "DD2", r, 32);
    r += 1.2;
    line("Insc.Estadual ", "INS");
    if (!k.clients) {
        houseSay(&dlg, r, 1, "         Tipo    (Agrupamento do Fornececedor) ");
        cardField(&dlg, c, "TIP", r, 44, "!");
        r += 1.2;
    } else {
        line("CEI", "CEI");
        line("Insc.Municipal ", "MUN");
        line("Responsável 1 "_cp, "RE1");
        line("            2 ", "RE2");
        line("            3 ", "RE3");
        houseSay(&dlg, r, 1, "Cobrança: End "_cp);
        cardField(&dlg, c, "EEN", r, 16);
        housePictureButton(&dlg, r, 66, "seta", [&] {
            if (DXO130CP(c, "5")) refreshFields(&dlg);
        }, 16, 16, "&?")->setObjectName("EEN?");
        r += 1.2;
        cardField(&dlg, c, "EBA", r, 16);
        cardField(&dlg, c, "ECI", r, 36);
        cardField(&dlg, c, "EES", r, 54, "@!", [&] { return checkState(c.f["EES"]); });
        cardField(&dlg, c, "ECE", r, 58, "99999999");
        r += 1.2;
    }
    line("Obs ", "OBS");
    // Handed to the save and delete helpers so they can show the record anew. It refers to this
    // dialog and table, so it must not be called once card has returned.
    c.reload = [&] {
        loadCard(c, t);
        refreshFields(&dlg);
    };
    bool saved = false;
    r += 0.4;
    // Only "&OK" sets the result; a deletion leaves it false. olderRegister uses the result for
    // new cards, and those get no delete action.
    cardButtons(dlg, r, 8, 12, [&] { return saved = saveCard(c); },
                isNew ? CardAction() : [&] { return deleteCard(c); }, "&OK");
    first->setFocus();
    rt().ui->runDialog(dlg);
    return saved;
}

OlderCard newCard(const Kind& k) {
    OlderCard c;
    c.clients = k.clients;
    dbf::Table& t = table(k.alias);
    // Every field starts blank at its table width; the defaults below then replace some of them.
    for (const std::string& n : cardFields(k.clients)) c.f[n] = fit(t, n, "");
    // NOMM holds the text typed in the pick list. It is offered as both nickname and company name,
    // cut to 20 and 40 characters.
    c.f["GUE"] = fit(t, "GUE", left(rt().NOMM, 20));
    c.f["RAZ"] = fit(t, "RAZ", left(rt().NOMM, 40));
    c.f["EST"] = "SP";
    c.f["CID"] = fit(t, "CID", upper(setting(kDefaultCity)));
    c.f["DD1"] = c.f["DD2"] = "019 ";
    if (k.clients) {
        // The billing address starts with the same city and state as the main one.
        c.f["ECI"] = c.f["CID"];
        c.f["EES"] = "SP";
    }
    return c;
}

// Opens one descriptor into a free work area, keeping the others open.
bool openBeside(const std::string& descriptor) {
    const int was = rt().areas.current();
    // Takes the lowest free work area. The area selected before is restored even when the opening
    // fails, so callers need not care which number was used.
    int n = 1;
    while (rt().areas.isUsed(n)) ++n;
    const bool ok = QVABRIR({descriptor}, n);
    rt().areas.select(was);
    return ok;
}

OlderChoice olderRegister(const Kind& k, const std::string& mode) {
    OlderChoice choice;
    // A blank mode is the menu's own screen, which opens its tables and checks the right. Any
    // other mode lets a caller with the register already open pick one entry.
    const bool menu = mode == " " || mode.empty();
    bool openedParam = false;
    std::optional<ScreenScope> screen;
    // Declared outside the branch so that the screen's scope lasts until the function returns.
    if (menu) {
        screen.emplace(k.right, TableSet{k.file, "CEP", "DXOPAR"});
        if (!*screen) return choice;
    } else {
        if (!rt().areas.byAlias(k.alias)) return choice;
        // New codes are drawn under the parameter record's lock.
        if (!rt().areas.byAlias("PARAM")) openedParam = openBeside(TableUse("DXOPAR").descriptor());
    }
    // When this marker file exists the list runs in code order with layout 10, and typing an
    // unknown name no longer opens a new card.
    const bool zelvo = markerExists(rt().DIRE_REDE, "QVZELVO");
    for (;;) {
        // Selected again on each turn, since the card, its checks and the street picker change the
        // area and the order.
        dbf::Table& t = use(k.alias, zelvo ? k.codeOrder : k.nickOrder);
        DXO001(zelvo ? 10 : 11);
        // Copied at once because the calls below may run other lists that overwrite it.
        const int r = rt().RET_VAL;
        if (r == 1 && !t.eof()) {
            if (!menu) {
                choice = {true, t.getText("CGC")};
                break;
            }
            OlderCard c;
            c.clients = k.clients;
            loadCard(c, t);
            card(k, c);
        } else if (r == 0 && !zelvo) {
            OlderCard c = newCard(k);
            // The typed nickname is tested before the card opens, so the user need not fill in a
            // whole card to learn that it is taken.
            if (!isBlank(c.f["GUE"]) && heldByOther(k, k.nickOrder, c.f["GUE"], 0)) {
                inform(std::string("Ja tem ") + k.who + "\rcom este nome Fantasia.");
                continue;
            }
            // In pick mode a saved new card ends the loop as the choice, while an abandoned one
            // returns to the list. From the menu the list comes back in both cases.
            if (card(k, c) && !menu) {
                dbf::Table& s = use(k.alias, k.codeOrder);
                // Codes are sought as right-aligned text of six characters, 42 as four blanks and
                // "42". If the seek misses, the choice stays empty.
                if (s.seek(str(c.cod, 6), false)) choice = {true, s.getText("CGC")};
                break;
            }
        } else {
            break;
        }
    }
    // Only a parameter table opened by this call is closed, and the selected area is put back for
    // the caller.
    if (openedParam) {
        const int was = rt().areas.current();
        rt().areas.select("PARAM");
        rt().areas.close();
        rt().areas.select(was);
    }
    return choice;
}

}  // namespace

OlderChoice DXO120(const std::string& mode) { return olderRegister(kSuppliers, mode); }
OlderChoice DXO130(const std::string& mode) { return olderRegister(kClients, mode); }

// --- store module pick lists ----------------------------------------------------------

namespace {

void storeList(const std::string& alias, int layout, const std::string& title, std::vector<QvColumn> columns,
               QvEditArgs a = {}) {
    // An empty alias means the area already selected. When the named table is not open, RET_VAL 0
    // reports that nothing was chosen.
    if (!alias.empty() && !rt().areas.select(alias)) {
        rt().RET_VAL = 0;
        return;
    }
    dbf::Table* t = rt().areas.table();
    if (!t) {
        rt().RET_VAL = 0;
        return;
    }
    if (!title.empty()) rt().NOME = title;
    a.layout = layout;
    a.columns = std::move(columns);
    a.tall = true;
    a.rightCol = 80;
    // Taken from the selected area, so it is also right when no alias was passed.
    a.alias = rt().areas.alias(rt().areas.current());
    QVEDIT(*t, a);
}

}  // namespace

// Works on whatever table is selected, which must have a GUE column; with the empty title the
// caller's NOME stays in place.
void VAQ001(int layout) { storeList("", layout, "", {{"GUE", "Apelido"}}); }
void VAQ002(int layout) { storeList("ESTOQUE", layout, "Produtos", {{"NOM", "Nome Comercial"}}); }
void VAQ002A(int layout) { storeList("ESTOQUE", layout, "Produtos", {{"DES", "Nome Comercial"}}); }

void VAQ002B(int layout, const std::string& group, const std::string& nickname) {
    QvEditArgs a;
    // Limits the list to products whose code starts with the three characters of the group; the
    // first column therefore shows the code from its fourth character on.
    a.scope = group;
    a.scopeExpr = "subs(COD,1,3)";
    a.exitCaption = "Encerrar";
    rt().NOMM = group;
    storeList("ESTOQUE", layout, "Produtos (" + trim(nickname) + ") " + trim(group),
              {{"subs(COD,4,7)", "Código"_cp},
               QvColumn([](const dbf::Table& t) { return str(t.getMoney("PRC"), 10, 2); }, "Pr.Unit.", 10, 1),
               {"DES", "Descrição do Produto"_cp}},
              a);
}

void VAQ002N(int layout, bool keepOpen) {
    // Opens the table only when it is missing and keepOpen is false, and only then closes it
    // below. With keepOpen and no open table, storeList answers 0.
    const bool open = !keepOpen && !rt().areas.byAlias("GRUPOS");
    if (open) {
        const std::string folder = rt().DIR_UXE.empty() ? rt().DIRE_REDE : rt().DIR_UXE;
        if (!openBeside(TableUse("KVRGRU").as("GRUPOS").in(folder).descriptor())) {
            rt().RET_VAL = 0;
            return;
        }
    }
    storeList("GRUPOS", layout, "Tipos de Clientes", {{"DES", "Descrição"_cp}, {"GRU", "Tip"}});
    if (open) {
        // The list's answer is saved across the closing of the table, so that the caller still
        // finds it in RET_VAL.
        const int ret = rt().RET_VAL;
        rt().areas.select("GRUPOS");
        rt().areas.close();
        rt().RET_VAL = ret;
    }
}

void registerOlderRoutines() {
    auto& r = rt().routines;
    auto arg = [](const std::vector<std::string>& a, size_t i, const std::string& d) {
        return i < a.size() ? a[i] : d;
    };
    // Without a first argument the lists use layout 5.
    auto layout = [arg](const std::vector<std::string>& a) { return int(val(arg(a, 0, "5"))); };
    // Run by name without an argument it acts as the menu screen. The returned choice is dropped
    // here, so a caller that needs it must call the function directly.
    r.add("DXO120", [arg](const std::vector<std::string>& a) { DXO120(arg(a, 0, " ")); });
    r.add("DXO130", [arg](const std::vector<std::string>& a) { DXO130(arg(a, 0, " ")); });
    r.add("VAQ001", [layout](const std::vector<std::string>& a) { VAQ001(layout(a)); });
    r.add("VAQ002", [layout](const std::vector<std::string>& a) { VAQ002(layout(a)); });
    r.add("VAQ002A", [layout](const std::vector<std::string>& a) { VAQ002A(layout(a)); });
    r.add("VAQ002B", [layout, arg](const std::vector<std::string>& a) { VAQ002B(layout(a), arg(a, 1, "")); });
    // A missing second argument or a single blank means keepOpen; any other text, even an empty
    // one, lets the routine open the table itself.
    r.add("VAQ002N", [layout, arg](const std::vector<std::string>& a) { VAQ002N(layout(a), arg(a, 1, " ") == " "); });
}

}  // namespace rv
