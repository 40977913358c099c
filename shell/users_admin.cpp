/*
 * Keeps the system's users, their temporary passwords, their store and their access rights, and
 * gives the manager the screens to change them. Rules come first and screens after: the dialogs
 * collect a choice, and the rule functions write it to USUARIOS and OPCOES. SEG900 opens the
 * tables and loops over the list of users; the letter chosen there goes to SEG9001, which works on
 * the current USUARIOS record, while SEG9003 and SEG9004 work on the current DESCRI record. The
 * functions share these work areas, so a seek or a scan in one moves the record the next one sees.
 */
#include "shell/users_admin.h"

#include <QComboBox>

#include <algorithm>

#include "framework/areas.h"
#include "framework/browse.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "schema/registry.h"
#include "shell/login.h"
#include "shell/login_password.h"
#include "shell/look.h"

namespace rv {

namespace {

// The callers test the result for null, which stands for an alias that is not open.
dbf::Table* area(const char* alias) { return areas::table(areas::byAlias(alias)); }

using reg::ask;
using reg::inform;
using reg::use;

// Lookups and writes of USU both go through here, so a padded value read from a record and a
// trimmed one typed in a dialog lead to the same key.
std::string key8(const std::string& usu) { return userField(alltrim(usu)); }

// A one-letter code gets a trailing blank, so "A" becomes "A " and compares equal to the
// two-character form in the key.
std::string code2(const std::string& cod) { return padr(cod, 2); }

// The rights record of (usu, cod) made current; false when there is none.
bool seekRight(dbf::Table& opc, const std::string& usu, const std::string& cod) {
    // The key is the user followed by the option, so the order in use on OPCOES must be built on
    // USU and then COD. Both fields are compared again after the seek, so landing on a
    // neighbouring record does not count as holding the right.
    const std::string k = key8(usu) + code2(cod);
    return opc.seek(k, false) && opc.getText("USU") == key8(usu) && opc.getText("COD") == code2(cod);
}

bool seekUser(dbf::Table& usu, const std::string& name) {
    const std::string k = key8(name);
    return usu.seek(k, false) && usu.getText("USU") == k;
}


}  // namespace

// --- rules --------------------------------------------------------------------------

bool storeOption() {
    // The store option is on when KVRPAR.DBF lies in the network folder and has a LOJA field. The
    // file itself is examined, not a work area, because userTables needs the answer before the
    // tables are opened.
    const HostPath par = findInFolder(rt().DIRE_REDE, "KVRPAR.DBF");
    if (par.empty()) return false;
    try {
        return dbf::Table::open(par.str(), dbf::OpenMode::ReadOnly)->hasField("LOJA");
    } catch (const dbf::TableError&) {
        // A parameter table that cannot be opened counts as no store option.
        return false;
    }
}

// Pairs of store code and text to show, in table order. The code is padded to three characters,
// which is the form newUserNameDialog compares with and hands back. The list is empty when PARAM
// is not open or has no LOJA, and the dialogs then leave the store out.
std::vector<std::pair<std::string, std::string>> storeList() {
    std::vector<std::pair<std::string, std::string>> out;
    dbf::Table* t = area("PARAM");
    if (!t || !t->hasField("LOJA")) return out;
    const bool named = t->hasField("DESLOJ");
    for (t->goTop(); !t->eof(); t->skip()) {
        const std::string code = padr(t->getText("LOJA"), 3);
        out.emplace_back(code, code + (named ? " - " + alltrim(t->getText("DESLOJ")) : std::string()));
    }
    return out;
}

namespace {

// The tables of the administration; with the store option, the users' table
// is given its store field first.
TableSet userTables() {
    // Both callers finish this call before they open the tables, so a LOJA field that has to be
    // added is in place by the time SEGUSU is opened for work.
    TableSet set = {"SEGDES", "SEGOPC", "SEGUSU"};
    if (storeOption()) {
        const HostPath usu = findInFolder(rt().DIRE_REDE, "SEGUSU.DBF");
        // Starts as true so that a users' table that is missing or cannot be read is left as it
        // is; the field is added when the table was opened and found without it.
        bool has = true;
        try {
            if (!usu.empty()) has = dbf::Table::open(usu.str(), dbf::OpenMode::ReadOnly)->hasField("LOJA");
        } catch (const dbf::TableError&) {
        }
        if (!has) {
            // "(Controla Lojas)": every user there so far belongs to store 001.
            QVFECHAR("", 0);
            addUsersFields(usu.str(), {{"LOJA", 'C', 3, 0}}, [](dbf::Table& t) { t.setText("LOJA", "001"); });
        }
        set.push_back("KVRPAR");
    }
    return set;
}

}  // namespace

// Opens the same set of tables as SEG900 but without its screen, and passes on the result of
// QVABRIR.
bool openUserTables() { return QVABRIR(descriptors(userTables())); }

// The test is made on the login name derived from the user code, not on the code itself, so more
// than one user record can count as the administrator. deleteRefusal builds on this.
bool isAdministrator(const std::string& usu) { return isManager(loginUserName(key8(usu))); }

// Returns the message for the first rule the name breaks, or an empty string when it can be used.
// The search in USUARIOS comes last and moves that table's current record.
std::string newUserProblem(const std::string& typed) {
    const std::string u = alltrim(typed);
    if (!isSafeUserCode(u)) return "Usuário deve ter somente letras e números"_cp;
    // A user code names private work tables and marker files: never one of
    // the system's tables.
    if (schema::findTable(u)) return "Este nome é reservado pelo sistema; escolha outro"_cp;
    // Names that merely begin with an administrator's name are refused, while the exact names pass
    // on to the next test: MANAGER1 is reserved, but MANAGER is turned down only if it already
    // exists.
    for (const char* admin : {"MANAGER", "DIRETOR"}) {
        const std::string a(admin);
        if (u != a && u.compare(0, a.size(), a) == 0) return "Este nome é reservado pelo sistema; escolha outro"_cp;
    }
    if (userExists(u)) return "Usuário ja cadastrado"_cp;
    return {};
}

// Answers false when USUARIOS is not open; when the user is found, its record stays current.
bool userExists(const std::string& usu) {
    dbf::Table* t = area("USUARIOS");
    return t && seekUser(*t, usu);
}

// Appends the user with a password to be changed at first access. It does not look for an existing
// record of that name, so the caller has to run newUserProblem first, as newUser does. The
// optional fields are tested one by one because the table may lack them.
bool addUser(const std::string& usu, const std::string& temporaryPassword, const std::string& store) {
    if (isBlank(temporaryPassword)) return false;
    dbf::Table& t = use("USUARIOS");
    // The password is brought to its field form before it is encoded, the same form
    // setTemporaryPassword uses, so both ways of setting it agree.
    const StoredPassword st = storedPasswordFields(passwordField(temporaryPassword), passwordScheme());
    if (!APPE_REG()) return false;
    t.setText("USU", key8(usu));
    t.setText("SEN", st.SEN);
    if (t.hasField("CTR_USU")) t.setInt("CTR_USU", st.CTR_USU);
    // With an HSH field the hash goes there and SEN keeps the value written above. Without one,
    // SEN is written a second time with the value derived from the user's key and the password, so
    // the order of these lines matters.
    if (t.hasField("HSH")) t.setText("HSH", st.HSH);
    else t.setText("SEN", schemeStoredValue(key8(usu), passwordField(temporaryPassword), passwordScheme().currentKey));
    if (t.hasField("TROCA")) t.setText("TROCA", "S");
    // An empty store leaves the field blank, as happens when the current user has none and there
    // is no list to choose from.
    if (t.hasField("LOJA") && !store.empty()) t.setText("LOJA", store);
    return LIB_REG("C");
}

// False when the table has no store field, the user is not found or the record cannot be locked;
// nothing is written in those cases. The lock is taken after the seek because it applies to the
// current record.
bool setUserStore(const std::string& usu, const std::string& store) {
    dbf::Table& t = use("USUARIOS");
    if (!t.hasField("LOJA") || !seekUser(t, usu)) return false;
    if (!LOCK_REG()) return false;
    t.setText("LOJA", store);
    return LIB_REG("C");
}

// Works through UserRecords and storeNewPassword instead of setting the fields here as addUser
// does. The find must come before the read, since the read takes the record that was found.
bool setTemporaryPassword(const std::string& usu, const std::string& temporaryPassword) {
    const int n = areas::byAlias("USUARIOS");
    if (!n) return false;
    std::unique_ptr<UserRecords> users = userRecordsIn(n);
    if (!users->find(key8(usu))) return false;
    return storeNewPassword(*users, users->read(), passwordField(temporaryPassword), passwordScheme(), true);
}

// A right is the mere existence of a record for the user and option in OPCOES; there is no yes/no
// field. With OPCOES closed the answer is no.
bool holdsRight(const std::string& usu, const std::string& cod) {
    dbf::Table* t = area("OPCOES");
    return t && seekRight(*t, usu, cod);
}

// A right already held counts as success and adds nothing, which keeps one record for each user
// and option.
bool grantRight(const std::string& usu, const std::string& cod) {
    dbf::Table& t = use("OPCOES");
    if (seekRight(t, usu, cod)) return true;
    if (!APPE_REG()) return false;
    t.setText("USU", key8(usu));
    t.setText("COD", code2(cod));
    return LIB_REG("C");
}

// The counterpart of grantRight: a right that is not there counts as withdrawn. The delete relies
// on seekRight having left the wanted record current.
bool withdrawRight(const std::string& usu, const std::string& cod) {
    dbf::Table& t = use("OPCOES");
    if (!seekRight(t, usu, cod)) return true;
    if (!LOCK_REG()) return false;
    t.deleteRecord();
    return LIB_REG("C");
}

// Seeks by the user alone, shorter than the key of seekRight, and reads on while USU stays the
// same, which needs the records of a user to lie together in the order in use. The codes are
// gathered first, so deleteUser can delete the records while going through the result.
std::vector<std::string> rightsOf(const std::string& usu) {
    std::vector<std::string> codes;
    dbf::Table* t = area("OPCOES");
    if (!t) return codes;
    const std::string k = key8(usu);
    t->seek(k, true);
    for (; !t->eof() && t->getText("USU") == k; t->skip()) codes.push_back(t->getText("COD"));
    return codes;
}

// Adds the rights of one user to another and takes none away. The result counts new records: if
// the source holds 01, 02 and 03 and the target already holds 02, it is 2. The test before the
// grant is needed because grantRight also answers true for a right already held.
int copyRights(const std::string& from, const std::string& to) {
    int granted = 0;
    for (const std::string& cod : rightsOf(from)) {
        if (holdsRight(to, cod)) continue;
        if (grantRight(to, cod)) ++granted;
    }
    return granted;
}

// An empty result means the user may be deleted, which is so for anyone who is not an
// administrator. Of two records that count as administrator either may go, but the last one left
// is refused. The scan moves the current record of USUARIOS, so deleteUser seeks the user again
// afterwards.
std::string deleteRefusal(const std::string& usu) {
    if (!isAdministrator(usu)) return {};
    // Another user who logs on as the administrator must remain.
    dbf::Table& t = use("USUARIOS");
    const std::string self = key8(usu);
    for (t.goTop(); !t.eof(); t.skip()) {
        const std::string other = t.getText("USU");
        if (other != self && isAdministrator(other)) return {};
    }
    // The refusal is already settled here; the name just decides which message is given.
    if (alltrim(usu) == "DIRETOR") return "DIRETOR pode ser ELIMINADO se existir MANAGER";
    return "MANAGER não pode ser ELIMINADO"_cp;
}

// Tests the refusal itself, so the rule holds whoever calls. The rights go before the user: if one
// of them cannot be withdrawn, the user stays in the list and the deletion can be repeated. A user
// already gone counts as deleted.
bool deleteUser(const std::string& usu) {
    if (!deleteRefusal(usu).empty()) return false;
    for (const std::string& cod : rightsOf(usu))
        if (!withdrawRight(usu, cod)) return false;
    dbf::Table& t = use("USUARIOS");
    if (!seekUser(t, usu)) return true;
    if (!LOCK_REG()) return false;
    t.deleteRecord();
    return LIB_REG("C");
}

// The limit applies to the scan, before the sort: with more holders than the limit, the result is
// the first ones in table order, sorted among themselves, and not the first of the alphabet.
// holdsRight moves OPCOES, so the walk through USUARIOS keeps its place.
std::vector<std::string> usersHolding(const std::string& cod, std::size_t limit) {
    std::vector<std::string> users;
    dbf::Table* u = area("USUARIOS");
    if (!u) return users;
    for (u->goTop(); !u->eof() && users.size() < limit; u->skip()) {
        const std::string name = u->getText("USU");
        if (holdsRight(name, cod)) users.push_back(alltrim(name));
    }
    std::sort(users.begin(), users.end());
    return users;
}

// --- screens -------------------------------------------------------------------------

namespace {

// The field is bound to the caller's string, which must therefore live as long as the dialog; what
// is typed is read from it afterwards. The picture "@!" turns letters into capitals.
TVGet* upperGet(QWidget* owner, const char* name, std::string& value, double row, double col, bool hidden,
                bool readOnly = false) {
    TVGetOptions o;
    o.name = name;
    o.value = GetBinding::of(value);
    o.picture = "@!";
    o.row = row;
    o.col = col;
    o.width = 3.5 * 8 + 10;
    o.password = hidden;
    o.readOnly = readOnly;
    return new TVGet(owner, o);
}

// "Novo Usuário": the name of the new user ("" when given up or blank) and,
// with the store option, its store (starting at `store`). With `fixed` the
// name is shown, not asked (the store of a user).
std::string newUserNameDialog(std::string& store, const std::string& fixed = {}) {
    // Padded to eight characters to give the field its length, also when there is no fixed name.
    std::string name = padr(fixed, 8);
    bool ok = false;
    const auto stores = storeList();
    HouseDialog dlg("Novo Usuário"_cp, 0, 0, stores.empty() ? 6 : 8, 40, rt().OTELAO);
    dlg.setObjectName("SEG9001N");
    dlg.setCentred(true);
    houseSay(&dlg, 0.8, 1, "Nome ");
    TVGet* field = upperGet(&dlg, "NOME", name, 0.8, 8, false, !fixed.empty());
    QComboBox* box = nullptr;
    if (!stores.empty()) {
        houseSay(&dlg, 2.2, 1, "Loja ");
        box = new QComboBox(&dlg);
        box->setObjectName("LOJA");
        for (const auto& [code, text] : stores) {
            box->addItem(toQ(text));
            // Both sides are padded to three characters. When no store matches, the box stays on
            // its first entry, and Ok then returns that store.
            if (code == padr(store, 3)) box->setCurrentIndex(box->count() - 1);
        }
        const layout::PxRect r = layout::toPixels(layout::browseBox(2.2, 8, 120, 14));
        box->setGeometry(r.x, r.y, r.w, r.h);
    }
    const double buttons = stores.empty() ? 2.6 : 4.2;
    houseButton(&dlg, buttons, 3, "&Ok", [&] {
        ok = true;
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, buttons, 14, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    if (fixed.empty()) field->setFocus();
    rt().ui->runDialog(dlg);
    if (!ok) return {};
    // The entries were added in the order of the list, so the index of the box is also the index
    // in `stores`. The caller's store is left untouched when the dialog is given up.
    if (box && box->currentIndex() >= 0) store = stores[std::size_t(box->currentIndex())].first;
    // With a fixed name the result is not empty after Ok, and storeAction takes that as the
    // confirmation.
    return alltrim(name);
}

// "Acessos de <user>": one option after the other, granted or withdrawn.
void walkOptions(const std::string& usu) {
    dbf::Table& des = use("DESCRI");
    for (des.goTop(); !des.eof(); des.skip()) {
        const std::string cod = des.getText("COD");
        // The dialog and the change of a right run before the next skip, so the record number is
        // kept and restored to make the walk go on from this option.
        const std::uint32_t at = des.recNo();
        // Closing the window without a button ends the walk, just as "Encerrar" does. Each answer
        // is written at once, so those already given remain.
        std::string choice = "E";
        HouseDialog dlg("Acessos de " + alltrim(usu), 0, 0, 6, 56, rt().OTELAO);
        dlg.setObjectName("SEG9001O");
        dlg.setCentred(true);
        houseSay(&dlg, 0.6, 1, "Tipo de Acesso:");
        houseSay(&dlg, 1.6, 1, alltrim(des.getText("DES")));
        houseButton(&dlg, 3.2, 3, "&Sim", [&] { choice = "S", dlg.done(1); }, 40, 12);
        houseButton(&dlg, 3.2, 14, "&Não"_cp, [&] { choice = "N", dlg.done(1); }, 40, 12);
        houseButton(&dlg, 3.2, 25, "&Encerrar", [&] { choice = "E", dlg.done(0); }, 40, 12);
        rt().ui->runDialog(dlg);
        if (choice == "E") break;
        if (choice == "S") grantRight(usu, cod);
        else withdrawRight(usu, cod);
        use("DESCRI").goTo(at);
    }
}

// Empty when the table has no store field or the user is not found. Finding the user makes its
// record current in USUARIOS.
std::string storeOf(const std::string& usu) {
    dbf::Table* t = area("USUARIOS");
    if (!t || !t->hasField("LOJA") || !seekUser(*t, usu)) return {};
    return t->getText("LOJA");
}

// Nothing is written until the name, the copy and the password are settled; giving up at any of
// these steps leaves the tables as they were. The user is added before the rights, so a failed
// append leaves no rights without a user. `current` is text, not a record, and stays valid while
// USUARIOS moves.
void newUser(bool copy, const std::string& current) {
    // The new user is offered the store of the user selected in the list.
    std::string store = storeOf(current);
    const std::string name = newUserNameDialog(store);
    if (name.empty()) return;
    const std::string problem = newUserProblem(name);
    if (!problem.empty()) {
        inform(problem);
        return;
    }
    if (copy && !ask("Deseja mesmo copiar as seguranças\rde "_cp + alltrim(current) + " para " + name + "?"))
        return;
    const std::string pwd = temporaryPasswordDialog(name);
    if (pwd.empty()) return;
    if (!addUser(name, pwd, store)) return;
    if (!copy) {
        walkOptions(name);
        return;
    }
    QV_AGUARDE("Criando segurança para "_cp + name);
    copyRights(current, name);
    QV_AGUARDE("", 0);
    inform("Criado " + name + " com as mesmas\rpermissões de "_cp + alltrim(current) +
           "\rA senha provisória será trocada no primeiro acesso"_cp);
}

// "L": the store of the user.
void storeAction(const std::string& usu) {
    // Uses the dialog for a new user with the name fixed, so just the store can be changed; an
    // empty result means it was given up.
    std::string store = storeOf(usu);
    if (newUserNameDialog(store, alltrim(usu)).empty()) return;
    setUserStore(usu, store);
}

// Asks for confirmation first and reports success only after the password has been stored.
void newPassword(const std::string& usu) {
    if (!ask("Deseja mesmo trocar a SENHA de " + alltrim(usu) + "?")) return;
    const std::string pwd = temporaryPasswordDialog(usu);
    if (pwd.empty()) return;
    if (setTemporaryPassword(usu, pwd)) inform("Senha de " + alltrim(usu) + " trocada");
}

// "Altera Usuário <user>": the options with a tick on those the user holds.
void rightsDialog(const std::string& usu) {
    dbf::Table& des = use("DESCRI");
    HouseDialog dlg("Altera Usuário "_cp + alltrim(usu), 0, 0, 17, 64, rt().OTELAO);
    dlg.setObjectName("SEG9001A");
    dlg.setCentred(true);
    auto* browse = new QvBrowse(&dlg, des, des.controllingOrder());
    browse->setObjectName("DESCRI");
    // The first column is worked out by SEG9004, which reads the current DESCRI record and not the
    // table passed in, so the browse must have the row's record current while drawing it. Its 1 or
    // 2 picks the ticked or the empty picture set below.
    browse->setColumns({QvColumn([usu](const dbf::Table&) { return std::to_string(SEG9004(usu)); }, " ", 2),
                        QvColumn("DES", "Tipo de Acesso")},
                       "DESCRI");
    browse->setColumnPictures(0, {{"1", houseIcon("TICADO")}, {"2", houseIcon("VAZIO")}});
    browse->setZebra(rt().QV_LINES);
    const layout::PxRect r = layout::toPixels(layout::browseBox(0.5, 1, 190, 180));
    browse->setGeometry(r.x, r.y, r.w, r.h);
    browse->goTop();
    // The table is first brought to the row selected in the browse, since SEG9003 takes the option
    // from the current record. "?" is a toggle in two steps: for a right that is held, the first
    // call answers "N" and the second one withdraws it. The refresh then redraws the tick.
    auto act = [&, browse](const std::string& what) {
        browse->syncTable();
        if (des.eof()) return;
        std::string a = what == "?" ? SEG9003("?", usu) : what;
        SEG9003(a, usu);
        browse->refreshRows();
        browse->setFocus();
    };
    browse->onChoose = [act] { act("?"); };
    houseButton(&dlg, 1.0, 50, "&Sim", [act] { act("S"); }, 40, 12);
    houseButton(&dlg, 2.4, 50, "&Não"_cp, [act] { act("N"); }, 40, 12);
    // Goes straight to SEG9003 without `act`, because the password depends on the user and not on
    // the selected option.
    houseButton(&dlg, 3.8, 50, "&Senha", [&] { SEG9003("*", usu); }, 40, 12);
    houseButton(&dlg, 5.2, 50, "&Encerrar", [&] { dlg.done(0); }, 40, 12);
    browse->setFocus();
    rt().ui->runDialog(dlg);
}

void deleteUserAction(const std::string& usu) {
    // Asked before the confirmation, so nobody confirms a deletion that would be refused;
    // deleteUser tests it again.
    const std::string refusal = deleteRefusal(usu);
    if (!refusal.empty()) {
        inform(refusal);
        return;
    }
    if (!ask("Deseja mesmo ELIMINAR este Usuário?"_cp)) return;
    QV_AGUARDE("Eliminando acesso para " + alltrim(usu));
    deleteUser(usu);
    QV_AGUARDE("", 0);
}

// "Usuários do Sistema": the list of users and the buttons; returns the
// action chosen, the chosen user being the current record of USUARIOS.
std::string usersDialog() {
    dbf::Table& t = use("USUARIOS");
    // "D" is the letter that leaves the administration, so closing the window has the same effect
    // as "Sair".
    std::string letter = "D";
    HouseDialog dlg("Usuários do Sistema"_cp, 0, 0, 17, 44, rt().OTELAO);
    dlg.setObjectName("SEG900");
    dlg.setCentred(true);
    auto* browse = new QvBrowse(&dlg, t, t.controllingOrder());
    browse->setObjectName("USUARIOS");
    browse->setColumns({QvColumn("USU", "Usuários"_cp, 12)}, "USUARIOS");
    browse->setZebra(rt().QV_LINES, Rgb{255, 255, 192});
    const layout::PxRect r = layout::toPixels(layout::browseBox(0.5, 1, 110, 180));
    browse->setGeometry(r.x, r.y, r.w, r.h);
    browse->goTop();
    auto choose = [&](const char* l) {
        letter = l;
        dlg.done(1);
    };
    browse->onChoose = [choose] { choose("A"); };
    // The eight buttons start at 0.8 and go down by 1.4 each, the last one at 10.6, which leaves
    // the row at 12.0 for the two small buttons below.
    double row = 0.8;
    const std::vector<std::pair<std::string, const char*>> buttons = {
        {"&Novo", "I"},        {"&Alterar", "A"}, {"&Excluir", "E"}, {"&Copiar", "*"},
        {"&Acessos", "?"},     {"&Botões"_cp, "B"}, {"&Internet", "M"}, {"&Sair", "D"}};
    for (const auto& [caption, l] : buttons) {
        houseButton(&dlg, row, 30, caption, [choose, l = l] { choose(l); }, 40, 12);
        row += 1.4;
    }
    houseButton(&dlg, row, 30, "&s", [choose] { choose("S"); }, 12, 10);
    // Offered when the PARAM table is open, the same condition SEG9001 tests before it acts on
    // "L".
    if (area("PARAM")) houseButton(&dlg, row, 34, "&L", [choose] { choose("L"); }, 12, 10);
    browse->setFocus();
    rt().ui->runDialog(dlg);
    // Brings USUARIOS to the selected row, because currentUser reads the user from the record and
    // not from the browse.
    browse->syncTable();
    return letter;
}

// Empty at the end of the table, which SEG9001 takes as no user selected.
std::string currentUser() {
    dbf::Table* t = area("USUARIOS");
    return t && !t->eof() ? t->getText("USU") : std::string();
}

}  // namespace

// Returns the password in its field form, or an empty string when the dialog is given up. The
// result is set after both tests have passed, so a caller needs no further check for a blank or
// mistyped password.
std::string temporaryPasswordDialog(const std::string& usu) {
    std::string first(5, ' '), second(5, ' '), result;
    HouseDialog dlg("Nova Senha p/ " + alltrim(usu), 0, 0, 9, 40, rt().OTELAO);
    dlg.setObjectName("SEG9001S");
    dlg.setCentred(true);
    houseSay(&dlg, 0.5, 1, "Senha provisória (o usuário a troca no primeiro acesso)"_cp);
    houseSay(&dlg, 1.8, 1, " Nova Senha");
    TVGet* a = upperGet(&dlg, "NOVA", first, 1.8, 14, true);
    houseSay(&dlg, 3.1, 1, " Confirma");
    TVGet* b = upperGet(&dlg, "CONFIRMA", second, 3.1, 14, true);
    houseButton(&dlg, 4.8, 4, "&Ok", [&] {
        // Both entries are read from the fields themselves and brought to the stored form before
        // they are compared, so the test is made on what will be kept.
        const std::string x = passwordField(a->textValue()), y = passwordField(b->textValue());
        if (isBlank(x)) {
            inform("A senha não pode ficar em branco"_cp);
            a->setFocus();
            a->SelectAll();
            return;
        }
        if (x != y) {
            inform("As senhas digitadas não conferem"_cp);
            // The confirmation is emptied through its bound string and redrawn, while the first
            // entry stays, selected, ready to be typed over.
            second = std::string(5, ' ');
            b->Refresh();
            a->setFocus();
            a->SelectAll();
            return;
        }
        result = x;
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 4.8, 15, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    a->setFocus();
    rt().ui->runDialog(dlg);
    return result;
}

void SEG900() {
    if (alltrim(rt().MUSU) != "MANAGER") {
        QV_ENTER(2, "Somente o MANAGER pode\racessar esta opção !!!"_cp);
        return;
    }
    // The scope lasts as long as the loop, so the tables stay open from one dialog to the next; if
    // they cannot be opened, no list is shown.
    ScreenScope screen("", userTables());
    if (!screen) return;
    for (;;) {
        const std::string letter = usersDialog();
        if (letter == "?") {
            SEG9005();
            continue;
        }
        if (letter == "M") {
            // The mail account ("Acesso a Internet"), which the mail
            // sender's messages point to.
            if (rt().routines.has("SEG900SM")) rt().routines.run("SEG900SM");
            continue;
        }
        // "D" matches no action in SEG9001 and comes back unchanged. "B" comes back as "D" too, so
        // the loop also ends after the look dialog.
        if (SEG9001(letter, " ") == "D") break;
    }
}

// Carries out one action of the list and returns ANDAR, which tells SEG900 whether to go on. The
// user is read as text at the start, since the actions move USUARIOS; all of them but "I" and "B"
// need a user to be selected, and do nothing without one.
std::string SEG9001(const std::string& action, const std::string& mode) {
    Runtime& r = rt();
    r.ANDAR = action;
    const std::string usu = currentUser();
    const bool onUser = !isBlank(usu);
    if (action == "I") newUser(false, usu);
    else if (action == "*" && onUser) newUser(true, usu);
    else if (action == "S" && onUser) newPassword(usu);
    else if (action == "L" && onUser && area("PARAM")) storeAction(usu);
    else if (action == "A" && onUser) rightsDialog(usu);
    else if (action == "E" && onUser) deleteUserAction(usu);
    else if (action == "B") {
        lookDialog(mode);
        r.ANDAR = "D";
    }
    // The actions may leave the table on another record, on a deleted one or at its end, so it is
    // put back to the first user.
    if (dbf::Table* t = area("USUARIOS")) t->goTop();
    return r.ANDAR;
}

// "S" grants and "N" withdraws the current option. "?" changes nothing: it answers with the letter
// that would reverse the present state, for the caller to pass in again. "*" comes before the test
// of DESCRI because changing a password needs no option.
std::string SEG9003(const std::string& action, const std::string& usu) {
    if (action == "*") {
        newPassword(usu);
        return action;
    }
    dbf::Table* des = area("DESCRI");
    if (!des || des->eof()) return action;
    const std::string cod = des->getText("COD");
    if (action == "?") return holdsRight(usu, cod) ? "N" : "S";
    if (action == "S") grantRight(usu, cod);
    if (action == "N") withdrawRight(usu, cod);
    return action;
}

// Answers 1 for held and 2 for not held, the keys of the pictures in rightsDialog; with no current
// option it answers 2.
int SEG9004(const std::string& usu) {
    dbf::Table* des = area("DESCRI");
    if (!des || des->eof()) return 2;
    return holdsRight(usu, des->getText("COD")) ? 1 : 2;
}

// Shows who holds an option chosen from the list, at most 40 users. The option is read from the
// record the list leaves current, so a result other than 1 or the end of the table stops here.
void SEG9005() {
    dbf::Table& des = use("DESCRI");
    QvEditArgs a;
    a.layout = 2;
    a.columns = {QvColumn("DES", "Descrição"_cp)};
    a.alias = "DESCRI";
    rt().NOME = "Acessos";
    if (QVEDIT(des, a) != 1 || des.eof()) return;
    const std::string cod = des.getText("COD");
    const std::string what = alltrim(des.getText("DES"));
    const std::vector<std::string> users = usersHolding(cod, 40);
    if (users.empty()) {
        inform(what + "\r==> Sem acesso permitido <==");
        return;
    }
    MENU_MOUSE(users, int(users.size()), what, "Acesso permitido p/");
}

// Makes the functions available by name, with defaults for arguments left out. SEG9001 falls back
// to "D", which carries out no action; SEG9003 falls back to "?", which just queries, and to the
// user logged on.
void registerUserAdministration() {
    RoutineRegistry& reg = rt().routines;
    reg.add("SEG900", [](const std::vector<std::string>&) { SEG900(); });
    reg.add("SEG9001", [](const std::vector<std::string>& a) {
        SEG9001(a.empty() ? std::string("D") : a[0], a.size() > 1 ? a[1] : std::string(" "));
    });
    reg.add("SEG9003", [](const std::vector<std::string>& a) {
        // A routine returns nothing to its caller, so the answer is left in ANDAR; SEG9004 below
        // leaves its number in RET_VAL.
        rt().ANDAR = SEG9003(a.empty() ? std::string("?") : a[0], a.size() > 1 ? a[1] : rt().MUSU);
    });
    reg.add("SEG9004", [](const std::vector<std::string>& a) {
        rt().RET_VAL = SEG9004(a.empty() ? rt().MUSU : a[0]);
    });
    reg.add("SEG9005", [](const std::vector<std::string>&) { SEG9005(); });
    registerLookRoutines();
}

}  // namespace rv
