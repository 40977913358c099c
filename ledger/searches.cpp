// The searches of the payables and receivables screens.
#include "ledger/searches.h"

#include <QPainter>
#include <QPixmap>

#include <filesystem>
#include <optional>

#include "framework/browse.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/entries.h"
#include "ledger/payables.h"
#include "ledger/payables_entry.h"
#include "platform/files/fileops.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "schema/build.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

namespace {

constexpr const char* kSearchOrder = "PESQUISA";  // the all-locations form's order in memory

std::string aliasOf(bool payables) { return payables ? "DXO" : "REC"; }

// The engine's show-deleted switch for the life of a search by value, put
// back however it ends.
class DeletedShown {
public:
    // The old setting is saved in the initializer, before the body changes the switch.
    DeletedShown() : was_(dbf::deletedHidden()) { dbf::setDeletedHidden(false); }
    ~DeletedShown() { dbf::setDeletedHidden(was_); }
    // A copy would put the switch back a second time, possibly after someone else had changed it.
    DeletedShown(const DeletedShown&) = delete;
    DeletedShown& operator=(const DeletedShown&) = delete;

private:
    bool was_;
};

// The order in memory of the all-locations form on `expression`, made the
// current order (one such order at a time; the table's own stay).
void searchOrder(dbf::Table& t, const std::string& expression) {
    // The previous search's order goes first, so that repeated searches do not pile up orders
    // under the same name.
    t.removeOrder(kSearchOrder);
    dbf::MemoryOrder::Options o;
    o.name = kSearchOrder;
    t.addOrder(dbf::MemoryOrder::build(t, expression, o));
    t.setOrder(kSearchOrder);
}

// Builds the index expression that turns a "dd/mm/yyyy" text field into a sortable yyyymmdd;
// positions count from 1. "05/03/2024" gives "2024" + "03" + "05", that is "20240305".
std::string ymdOf(const std::string& field) {
    return "subs(" + field + ",7,4)+subs(" + field + ",4,2)+subs(" + field + ",1,2)";
}

// The "Filtro" dialog around one field; false when left.
bool filterDialog(const std::string& name, const std::string& label, GetBinding value, const std::string& picture,
                  double width, bool wide) {
    // Stays false unless "&Ok" is pressed, so closing the window counts as leaving. The field is
    // bound to the caller's variable, which may have changed even then.
    bool ok = false;
    HouseDialog dlg("Filtro", 3, 30, 9.2, wide ? 75 : 62, rt().OTELAO);
    dlg.setObjectName(name);
    houseSay(&dlg, 0.60, 2, label);
    new TVGet(&dlg, fieldAt("MFIL", std::move(value), 0.60, 8, width, picture));
    houseButton(&dlg, 2.18, 2, "&Ok", [&] {
        ok = true;
        dlg.done(1);
    });
    houseButton(&dlg, 2.18, 15, "&Desistir", [&] { dlg.done(0); });
    rt().ui->runDialog(dlg);
    return ok;
}

bool textSearch(const SearchTarget& t, const std::string& routine, const std::string& label, int width,
                bool wide = false) {
    // The blanks give the field its length. The box grows with it: 20 characters make 3.5 * 20 + 8
    // = 78, and 8 make 36.
    std::string v = space(width);
    if (!filterDialog(routine, label, GetBinding::of(v), "@!", 3.5 * width + 8, wide)) return false;
    searchEntries(t, routine, v);
    return true;
}

bool dateSearch(const SearchTarget& t, const std::string& routine, const std::string& label) {
    // The field opens with today's date, so "&Ok" alone seeks from today.
    std::string v = rt().QVDATE();
    if (!filterDialog(routine, label, GetBinding::of(v), "99/99/9999", 44, false)) return false;
    searchEntries(t, routine, v);
    return true;
}

}  // namespace

// Picks the order and builds a key of exactly that order's shape, then seeks. The order is set
// before the seek because a key means nothing in another order. The last argument of seek chooses
// between the nearest key (true) and an exact match (false). A routine name not listed here only
// selects the table.
void searchEntries(const SearchTarget& target, const std::string& routine, const std::string& value) {
    dbf::Table& t = use(aliasOf(target.payables));
    const bool one = !isBlank(target.mloc);
    const std::string loc = left(target.mloc, 1);
    if (routine == "DXO040DC") {
        if (one) {
            t.setOrder(10);
            // The location letter leads the key and the trimmed text follows as a prefix: location
            // "A" and "LUZ" seek "ALUZ", reaching the first such description or the next key after
            // it.
            t.seek(loc + trim(value), true);
        } else {
            // The stock orders used for one location start with the location, so the all-locations
            // form builds its own. Equal descriptions then follow by due date.
            searchOrder(t, "DES+" + ymdOf("DAT"));
            t.seek(trim(value), true);
        }
    } else if (routine == "DXO040PG") {
        if (one) {
            t.setOrder(9);
            t.seek(loc + dateToKey(value), true);
        } else {
            // The key must match dateToKey's yyyymmdd, which is why the text date is turned round
            // in the expression. Entries paid on the same day follow by description.
            searchOrder(t, ymdOf("DTP") + "+DES");
            t.seek(dateToKey(value), true);
        }
    } else if (routine == "DXO040DA") {
        // Order 3 is the location followed by the due date, and order 1 the due date alone; the
        // key gains or loses the location letter to match.
        t.setOrder(one ? 3 : 1);
        t.seek((one ? loc : std::string()) + dateToKey(value), true);
    } else if (routine == "DXO010OC") {
        t.setOrder(8);
        // The location is not part of this key, nor of the document and event keys below, so these
        // searches can reach an entry of another location.
        t.seek(trim(value), true);
    } else if (routine == "DXO040DO") {
        t.setOrder(8);
        // An exact seek needs the full key, so the text is padded to the 10 characters of DOC.
        t.seek(padr(value, 10), false);
    } else if (routine == "DXO040EV") {
        t.setOrder(6);
        // The key is the number right-aligned in 8 places: 123 is sought as five blanks and "123".
        t.seek(str(std::int64_t(val(value)), 8), false);
    }
}

bool DXO040DC(const SearchTarget& t) { return textSearch(t, "DXO040DC", "Descricao ", 20, true); }
bool DXO040PG(const SearchTarget& t) { return dateSearch(t, "DXO040PG", "Pagto "); }
bool DXO040DA(const SearchTarget& t) { return dateSearch(t, "DXO040DA", "Vcto "); }
bool DXO010OC(const SearchTarget& t) { return textSearch(t, "DXO010OC", "OC ", 8); }
bool DXO040DO(const SearchTarget& t) { return textSearch(t, "DXO040DO", "Doc.", 10); }
bool DXO040EV(const SearchTarget& t) {
    std::int64_t n = 0;
    if (!filterDialog("DXO040EV", "Evento", GetBinding::of(n), "99999999", 36, false)) return false;
    // searchEntries takes its value as text, so the number goes over as digits and is turned back
    // into a number there.
    searchEntries(t, "DXO040EV", std::to_string(n));
    return true;
}

// --- search by value ---------------------------------------------------------------------

std::string valueWorkName(char letter, const std::string& user) {
    // The result has exactly 8 characters: the letter, at most 7 from the user code, then the
    // padding. A blank user with the letter F gives "FFFFFFFF".
    std::string name(1, letter);
    name += left(alltrim(user), 7);
    while (name.size() < 8) name += 'F';
    return name;
}

std::unique_ptr<dbf::Table> buildValueCopy(dbf::Table& entries, const std::string& loc, bool payables,
                                           const std::string& path) {
    // POS is the entry's record number in the source table and the only link back to it. DEL keeps
    // the deletion mark as ordinary data, because the copied row itself is not deleted.
    dbf::FieldList f = {{"SIT", 'C', 1, 0},  {"CCC", 'C', 20, 0}, {"DES", 'C', 40, 0},
                        {"DAT", 'C', 10, 0}, {"DOC", 'C', 10, 0}, {"LOC", 'C', 15, 0},
                        {"VAL", 'N', payables ? 10 : 12, 2}, {"SIG", 'L', 1, 0}, {"DTV", 'C', 10, 0},
                        {"DTP", 'C', 10, 0}, {"POS", 'N', 10, 0}, {"DEL", 'L', 1, 0}};
    // A work file left from an earlier search is removed first; the table starts empty each time.
    removeHostFile(path);
    dbf::Table::create(path, f);
    auto w = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    const std::string code = left(loc, 1);
    // Field positions are looked up once for both tables, so the loop does no search by name for
    // each record.
    const int sit = entries.fieldIndex("SIT"), lc = entries.fieldIndex("LOC"), ccc = entries.fieldIndex("CCC"),
              dat = entries.fieldIndex("DAT"), dtp = entries.fieldIndex("DTP"), doc = entries.fieldIndex("DOC"),
              des = entries.fieldIndex("DES"), vl = entries.fieldIndex("VAL");
    const int wsit = w->fieldIndex("SIT"), wloc = w->fieldIndex("LOC"), wccc = w->fieldIndex("CCC"),
              wdat = w->fieldIndex("DAT"), wdtp = w->fieldIndex("DTP"), wdoc = w->fieldIndex("DOC"),
              wdes = w->fieldIndex("DES"), wval = w->fieldIndex("VAL"), wpos = w->fieldIndex("POS"),
              wdel = w->fieldIndex("DEL");
    const std::uint32_t n = entries.recCount();
    // The caller's position is remembered because the loop below moves `entries`.
    const std::uint32_t at = entries.recNo();
    // Goes by record number and not by the current order, so no index condition decides which
    // entries are seen.
    for (std::uint32_t i = 1; i <= n; ++i) {
        entries.goTo(i);
        if (entries.getText(lc) != code) continue;
        w->appendBlank();
        w->setText(wsit, entries.getText(sit));
        w->setText(wloc, entries.getText(lc));
        // The copy's CCC is 20 wide, so longer text is cut here, as it is when settleRow writes
        // the row back.
        w->setText(wccc, left(entries.getText(ccc), 20));
        w->setText(wdat, entries.getText(dat));
        w->setText(wdtp, entries.getText(dtp));
        w->setText(wdoc, entries.getText(doc));
        w->setText(wdes, entries.getText(des));
        w->setMoney(wval, entries.getMoney(vl));
        // Skipped locations make the two numberings differ: source record 7 can be row 3 of the
        // copy, with POS 7.
        w->setInt(wpos, i);
        w->setLogical(wdel, entries.deleted());
    }
    // At the end of the table recNo lies past the last record, so only a real record is returned
    // to.
    if (at >= 1 && at <= n) entries.goTo(at);
    w->commit();
    dbf::MemoryOrder::Options o;
    o.name = "VALOR";
    // STR pads on the left, so amounts compare correctly as text: "     50.00" sorts before "
    // 1200.00". Receivables of equal value follow by due date.
    w->addOrder(dbf::MemoryOrder::build(*w, payables ? "str(val,10,2)" : "str(val,10,2)+" + ymdOf("dat"), o));
    w->setOrder(1);
    w->goTop();
    return w;
}

void seekValue(dbf::Table& copy, Money value) {
    // Zero or less means that no value was asked for.
    if (value.cents() <= 0) {
        copy.goTop();
        return;
    }
    // The value must be formatted exactly like the order's key. For receivables it is only the
    // front of the key, so the seek stops at the earliest due date of that value. A value above
    // them all ends at EOF.
    copy.seek(str(value, 10, 2), true);
}

int DXO010V9(const dbf::Table& row, const std::string& mloc, bool payables) {
    // Tested before the status, so an entry of another location shows 5 even when settled. A blank
    // `mloc` skips the test.
    if (!isBlank(mloc) && row.getText("LOC").compare(0, 1, mloc, 0, 1) != 0) return 5;
    const std::string sit = row.getText("SIT");
    // Each side has its own letter for settled; a "P" on a receivable falls through to 1, as any
    // unknown status does.
    if (sit == (payables ? "P" : "R")) return 2;
    if (sit == "B") return 4;
    if (sit == "C") return 3;
    if (sit == "*") return 6;
    return 1;
}

std::string reactivateRow(dbf::Table& copy, bool payables) {
    if (copy.eof() || !copy.getLogical("DEL")) return {};
    // Bringing back what was deleted is the manager's alone.
    if (!isManager()) return "Este Lançamento só pode ser\rREATIVADO pelo MANAGER."_cp;
    const std::uint32_t pos = std::uint32_t(copy.getInt("POS"));
    // The real entry is recalled first and the copy's DEL cleared only after that succeeded. The
    // other way round, a refused write would leave the list showing an entry as active while it is
    // still deleted.
    if (!writeRecord(aliasOf(payables), pos, [](dbf::Table& e) { e.recall(); }))
        return "Informações em uso por outro usuário ("_cp + aliasOf(payables) + ").";
    copy.setLogical("DEL", false);
    copy.commit();
    return {};
}

namespace {

// The pictures of the rows: 1 open, 2 settled, 3 cancelled, 4 blocked,
// 5 of another location, 6 deleted ("*").
std::map<std::string, QIcon> valuePictures() {
    std::map<std::string, QIcon> icons;
    const QColor colours[] = {QColor(220, 0, 0), QColor(0, 160, 0), QColor(230, 180, 0), QColor(0, 0, 200),
                              QColor(120, 120, 120), QColor(60, 60, 60)};
    // The keys "1" to "6" must equal the text returned by the list's first column, which is
    // DXO010V9 as a string. Number 6 is a square and the others are circles.
    for (int i = 1; i <= 6; ++i) {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setBrush(colours[i - 1]);
        g.setPen(colours[i - 1].darker());
        if (i == 6) g.drawRect(3, 3, 8, 8);
        else g.drawEllipse(2, 2, 10, 10);
        icons[std::to_string(i)] = QIcon(p);
    }
    return icons;
}

TableSet valueTables(bool payables) {
    TableSet tables{TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}),
                    payables ? "COMDXO" : "COMREC",
                    TableUse("DXOPAR").as("PARAMF"),
                    "DXOCTA",
                    "DXOBAN",
                    "DXOSAL",
                    "SEGOPC",
                    "DXOSCT",
                    "DXOSET"};
    if (payables) tables.push_back("DXOCAR");
    const std::string uxe = rt().DIR_UXE;
    // With DIR_UXE set, suppliers or clients come from the tables in that folder; otherwise from
    // DXOFOR or DXOCLI.
    if (payables) {
        if (!uxe.empty()) tables.push_back(TableUse("KVRFOR").orders({"KVRFORG", "KVRFOR", "KVRFORR"}).in(uxe));
        else tables.push_back("DXOFOR");
    } else {
        if (!uxe.empty())
            tables.push_back(TableUse("KVRCLI")
                                 .as("CLIENTES")
                                 .orders({"KVRCLIR", "KVRCLIG", "KVRCLI", "KVRCLIC", "KVRCLIF"})
                                 .in(uxe));
        else tables.push_back("DXOCLI");
    }
    return tables;
}

// Settles the row's entry through the entry dialog in mode "B", then copies
// the entry back into the row.
void settleRow(dbf::Table& copy, bool payables) {
    if (copy.eof()) return;
    // The deletion mark is tested on the copy, before the entry's own table is touched.
    if (copy.getLogical("DEL")) {
        inform("Este Lançamento foi excluído.\rReative-o antes de baixar."_cp);
        return;
    }
    const std::uint32_t pos = std::uint32_t(copy.getInt("POS"));
    dbf::Table& e = use(aliasOf(payables));
    e.goTo(pos);
    const std::string loc = e.getText("LOC");
    std::string locName;
    // The name is looked up by code in order DXOLOC, and then order 2 is put back, the one
    // valueSearch chose. A code that is not found leaves the name blank.
    if (dbf::Table* l = rt().areas.byAlias("LOCAIS"); l && l->setOrder("DXOLOC")) {
        if (l->seek(loc, false)) locName = l->getText("DES");
        l->setOrder(2);
    }
    EntryScreen s;
    s.side = payables ? EntrySide::Payable : EntrySide::Receivable;
    s.DIRETO = " ";
    s.MLOC = loc;
    s.MLOD = padr(locName, 20);
    use(aliasOf(payables));
    // entryAction gets no record number and works on the current one, so the table is selected and
    // positioned again after the location lookup.
    e.goTo(pos);
    entryAction("B", s);
    // The dialog may have moved the table. The fields are copied whether or not it was saved;
    // after leaving, they simply bring the entry's present values.
    e.goTo(pos);
    copy.setText("SIT", e.getText("SIT"));
    copy.setLogical("SIG", e.getLogical("SIG"));
    copy.setText("LOC", e.getText("LOC"));
    copy.setText("CCC", left(e.getText("CCC"), 20));
    copy.setText("DAT", e.getText("DAT"));
    copy.setText("DTP", e.getText("DTP"));
    copy.setText("DOC", e.getText("DOC"));
    copy.setText("DES", e.getText("DES"));
    copy.setMoney("VAL", e.getMoney("VAL"));
    if (!payables) copy.setText("DTV", e.getText("DTV"));
    copy.commit();
}

void valueSearch(bool payables) {
    // Declared first so that it is destroyed last, after the tables are closed. It stays empty
    // until the copy is about to be made, so earlier returns leave the switch alone.
    std::optional<DeletedShown> deleted;
    const std::string folder = rt().DIR_TEMP;
    const std::string fPath = schema::fileIn(folder, valueWorkName('F', rt().MUSU), ".DBF");
    // Declared before the copy, so its destructor runs after the copy's and the file is no longer
    // open when it is discarded. This also covers the early returns and exceptions.
    struct Cleanup {
        std::string path;
        ~Cleanup() { discardFile(path); }
    } cleanup{fPath};
    ScreenScope screen("", valueTables(payables));
    if (!screen) return;
    dbf::Table& l = use("LOCAIS");
    l.setOrder(2);
    l.goTop();
    DXO001L(5);
    // Without a chosen location there is nothing to copy, and the search ends.
    if (rt().RET_VAL == 0 || l.eof()) return;
    const std::string mloc = l.getText("LOC");
    Money value;
    if (!filterDialog(payables ? "DXO010VA" : "DXO040VA", "Valor R$ ", GetBinding::of(value), "9999999.99", 44, false))
        value = Money();  // "&Desistir": from the top
    // Deleted entries are copied and stay visible until the search ends.
    deleted.emplace();
    QV_AGUARDE("Preparando...");
    std::unique_ptr<dbf::Table> copy;
    // The waiting message must disappear on failure too, so it is cleared before the exception
    // goes on.
    try {
        copy = buildValueCopy(use(aliasOf(payables)), mloc, payables, fPath);
    } catch (...) {
        QV_AGUARDE("", 0);
        throw;
    }
    QV_AGUARDE("", 0);
    seekValue(*copy, value);
    const bool atEnd = copy->eof();
    // Key and record number are kept together because several rows can share a value. They are
    // read now, before the list is built on the table and can move it.
    const dbf::OrderEntry found{atEnd ? std::string() : copy->currentKey(), atEnd ? 0u : copy->recNo()};
    // Serves only the caption; the list is not cut at this date.
    const std::string until = addDays(rt().QVDATE(), 14);
    // Declared after `copy`, so the dialog and its list are destroyed before the table they show.
    HouseDialog dlg((payables ? "Contas a Pagar até "_cp : "Contas a Receber até "_cp) + until, 5, 5, 24.3, 83,
                    rt().OTELAO);
    dlg.setObjectName(payables ? "DXO010VA" : "DXO040VA");
    auto* browse = new QvBrowse(&dlg, *copy, copy->controllingOrder());
    browse->setObjectName("WOR1");
    browse->setColumns(
        {QvColumn([mloc, payables](const dbf::Table& r) { return std::to_string(DXO010V9(r, mloc, payables)); }, ""),
         {"DAT", "Data"},
         QvColumn([](const dbf::Table& r) { return r.getLogical("SIG") ? padr("Diversos", 40) : r.getText("DES"); },
                  "Descrição"_cp),
         QvColumn([](const dbf::Table& r) { return str(r.getMoney("VAL"), 8, 2); }, "Valor", 0, 1),
         {"DOC", "Doc."}});
    browse->setColumnPictures(0, valuePictures());
    browse->setRowColour([](const dbf::Table& r) -> std::optional<Rgb> {
        return r.getLogical("DEL") ? rt().C_VERMELHA : rt().C_AMARELA;
    });
    placeBrowse(browse, 0.1, 0.2, 256, 138);
    // When the value asked for is above every row, the list opens on the last row, the one closest
    // to it.
    if (atEnd || !browse->goToEntry(found)) browse->goBottom();
    browse->onChoose = [&] {
        // The table is brought to the list's row first, because settleRow works on the copy's
        // current record.
        browse->syncTable();
        settleRow(*copy, payables);
        browse->refreshRows();
    };
    houseButton(&dlg, 0.40, 50.10, "&Reativar", [&] {
        browse->syncTable();
        // A row that is not deleted ends here without a question.
        if (copy->eof() || !copy->getLogical("DEL")) return;
        if (!ask("Deseja mesmo REATIVAR este lancamento?")) return;
        const std::string refused = reactivateRow(*copy, payables);
        if (!refused.empty()) inform(refused);
        browse->refreshRows();
    });
    houseButton(&dlg, 8.00, 50.10, "&Encerrar", [&] { dlg.done(0); });
    const char* legend[] = {"A Receber ", "Recebido ", "A Compensar ", "Bloqueado ", "Cancelado "};
    for (int i = 0; i < 5; ++i) houseSay(&dlg, 9.20, 1 + 8 * i, legend[i]);
    rt().ui->runDialog(dlg);
    // The file must be closed before Cleanup discards it.
    copy->close();
}

}  // namespace

void DXO010VA() { valueSearch(true); }
void DXO040VA() { valueSearch(false); }

void registerSearchRoutines() {
    auto& r = rt().routines;
    // The screens' buttons: (location, side) with "*" for payables.
    auto button = [&r](const char* name, bool (*run)(const SearchTarget&)) {
        // `run` is captured by value because the stored routine outlives this helper's arguments.
        r.add(name, [run](const std::vector<std::string>& a) {
            SearchTarget t;
            t.mloc = a.empty() ? std::string() : a[0];
            // A call without the second argument means payables; given one, anything but "*" means
            // receivables.
            t.payables = a.size() < 2 || a[1] == "*";
            run(t);
        });
    };
    button("DXO040DC", DXO040DC);
    button("DXO040PG", DXO040PG);
    button("DXO040DA", DXO040DA);
    button("DXO010OC", DXO010OC);
    button("DXO040DO", DXO040DO);
    button("DXO040EV", DXO040EV);
    r.add("DXO010VA", [](const std::vector<std::string>&) { DXO010VA(); });
    r.add("DXO040VA", [](const std::vector<std::string>&) { DXO040VA(); });
}

}  // namespace rv
