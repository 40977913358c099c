#include "shell/after_login.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/numbers.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/order.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "schema/registry.h"

namespace rv {

namespace {

std::string slash(std::string f) {
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

constexpr int kMaxEntries = 29;  // payables and receivables together
constexpr int kRows = 40;        // rows shown (the heading included)

QPointer<QDialog>& panel() {
    static QPointer<QDialog> p;
    return p;
}

// The record of `key` in `t`'s order `order` (restored afterwards).
bool seekIn(dbf::Table& t, int order, const std::string& key) {
    dbf::Order* o = t.orderAt(order);
    if (!o) return false;
    o->beginRead();
    auto e = o->seek(key);
    o->endRead();
    if (!e || e->key.compare(0, key.size(), key) != 0) return false;
    t.goTo(e->recno);
    return !t.deleted();
}

// One side of the panel: the entries of `t` due on `date` that are not
// settled (`settled` in SIT), each with the nickname of its partner.
void addSide(std::vector<DueRow>& rows, int& n, dbf::Table& t, const std::string& settled, dbf::Table& partners,
             int partnerOrder, const char* partnerField, const std::string& date, const std::string& sign) {
    dbf::Order* o = t.orderAt(1);
    if (!o) return;
    const std::string key = dateToKey(date);
    Money total;
    bool stop = false;
    o->beginRead();
    for (auto e = o->seek(key); e && !stop && e->key.compare(0, key.size(), key) == 0; e = o->next(*e)) {
        t.goTo(e->recno);
        if (t.deleted() && dbf::deletedHidden()) continue;
        if (t.getText("DAT") != date) break;
        if (t.getText("SIT") == settled) continue;
        if (++n > kMaxEntries) {
            stop = true;
            break;
        }
        const Money value = t.getMoney("VAL");
        const std::string code = str(t.getInt(partnerField), 6);
        std::string name = seekIn(partners, partnerOrder, code) ? partners.getText("GUE") : t.getText("DES");
        rows.push_back({sign + " " + date + " " + QVE(value, 10, 2) + "  " + name, sign == "(-)"});
        total += value;
    }
    o->endRead();
    if (total.cents() > 0) {
        ++n;
        rows.push_back({sign + " Total      " + QVE(total, 10, 2), sign == "(-)"});
        if (sign == "(-)") {
            ++n;
            rows.push_back({std::string(50, ' '), false});
        }
    }
}

}  // namespace

std::string sharedRegisterFolder(const std::string& dataFolder, const std::string& driveRoot) {
    const std::string data = slash(dataFolder);
    if (!markerExists(data, "QVZELVO")) return data;
    std::string root = driveRoot;
    while (!root.empty() && root.back() == '/') root.pop_back();
    for (const char* sub : {"/sistemas/ZELVO/", "/sistema/ZELVO/", "/ZELVO/"}) {
        const std::string folder = root + sub;
        if (auto found = findExisting(folder + "KVRCLI.DBF")) return slash(found->parent_path().string());
    }
    // Not found in any of them: the data folder, never an empty folder.
    return data;
}

std::vector<DueRow> dueRows(dbf::Table& payables, dbf::Table& receivables, dbf::Table& suppliers,
                            dbf::Table& clients, const std::string& date) {
    std::vector<DueRow> rows{{"    Data            Valor  Forn./Cliente", false}};
    int n = 0;
    addSide(rows, n, payables, "P", suppliers, 2, "FOR", date, "(-)");
    addSide(rows, n, receivables, "R", clients, 3, "CLI", date, "(+)");
    while (n < 41 && rows.size() < size_t(kRows)) {
        ++n;
        rows.push_back({std::string(10, ' '), false});
    }
    rows.resize(kRows, {std::string(10, ' '), false});
    return rows;
}

QDialog* duePanel() { return panel(); }

void BOTINI() {
    Runtime& r = rt();
    r.DIR_UXE = sharedRegisterFolder(r.DIRE_REDE, r.QVDRIVE);
    // A panel of an earlier login goes first.
    if (panel()) {
        panel()->close();
        panel() = nullptr;
    }
    QVB100AG();
}

void QVB100AG() {
    Runtime& r = rt();
    const TableSet set{"COMREC", "COMDXO", TableUse("KVRFOR").orders({"KVRFORG", "KVRFOR", "KVRFORR"}).in(r.DIR_UXE),
                       TableUse("KVRCLI").orders({"KVRCLIR", "KVRCLIG", "KVRCLI", "KVRCLIC", "KVRCLIF"}).in(r.DIR_UXE)};
    // A table that is not there (a folder without the shared product's
    // registers) means no panel, without a word; a damaged one is told by
    // the table layer.
    const std::pair<std::string, const char*> files[] = {
        {r.DIRE_REDE, "COMREC.DBF"}, {r.DIRE_REDE, "COMDXO.DBF"}, {r.DIR_UXE, "KVRFOR.DBF"}, {r.DIR_UXE, "KVRCLI.DBF"}};
    for (const auto& [folder, file] : files)
        if (!fileExists(slash(folder) + file)) return;
    const std::string date = r.QVDATE();
    std::vector<DueRow> rows;
    {
        // The tables only while the rows are read: the panel stays open
        // beside the screens the user goes on to.
        ScreenScope tables("", set);
        if (!tables) return;
        rows = dueRows(*r.areas.byAlias("DXO"), *r.areas.byAlias("REC"), *r.areas.byAlias("FORNEC"),
                       *r.areas.byAlias("CLIEN"), date);
    }

    auto* dlg = new HouseDialog(r.MTELA + " - " + date, 16, 2, 41, 80, r.OTELAO);
    dlg->setObjectName("OAGENDA1");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const QFont font = QVGET();
    for (int k = 1; k <= int(rows.size()); ++k) {
        const DueRow& row = rows[size_t(k - 1)];
        const double at = k == 1 ? 0.20 : 1.00 + (k - 2) * 0.50;
        SayOptions o;
        o.font = &font;
        // The house's text colour; payables in a red as readable on the
        // window's grey.
        const Rgb red{160, 0, 0};
        if (row.payable) o.colour = &red;
        houseSay(dlg, at, 1, row.text, o)->setObjectName(QString("LINHA%1").arg(k));
    }
    panel() = dlg;
    dlg->show();
    if (r.OTELAO) r.OTELAO->activateWindow();
}

void registerAfterLogin() {
    RoutineRegistry& reg = rt().routines;
    reg.add("BOTINI", [](const std::vector<std::string>&) { BOTINI(); });
    reg.add("QVB100AG", [](const std::vector<std::string>&) { QVB100AG(); });
    for (const char* hook : {"DXO000", "QVB100", "ENVMAIL", "QVTEXTO"})
        if (!reg.has(hook)) reg.add(hook, [](const std::vector<std::string>&) {});
}

}  // namespace rv
