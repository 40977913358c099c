// The receivables screen (DXO040) and its row routines.
#include "ledger/receivables.h"

#include <QDialog>
#include <QTimer>
#include <cctype>
#include <map>

#include "framework/browse.h"
#include "framework/numbers.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "ledger/entries.h"
#include "ledger/entry_form.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv {

using namespace reg;

namespace {

// KVRPEDO has to stay among the orders of KVRPED: DXO040DE selects it by name on PED and treats a
// failure as an event not found.
TableSet receivablesTables() {
    const std::string uxe = rt().DIR_UXE;
    return {
        TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}),
        "COMREC",
        TableUse("KVRCLI").orders({"KVRCLIR", "KVRCLIG", "KVRCLI", "KVRCLIC", "KVRCLIF"}).in(uxe),
        TableUse("DXOCTA").orders({"DXOCTA", "DXOCTAC", "DXOCTAX", "DXOCTAT", "DXOCTAN"}),
        "DXOBAN",
        "DXOSAL",
        TableUse("DXOPAR").as("PARAMF"),
        "SEGOPC",
        "DXOTIP",
        "DXOSET",
        TableUse("KVRDPT").orders({"KVRDPT", "KVRDPTC"}).in(uxe),
        TableUse("KVRGRU").orders({"KVRGRUD", "KVRGRU"}).in(uxe),
        TableUse("CEP").in(uxe),
        TableUse("KVRPAR").in(uxe),
        TableUse("KVRGRU1").orders({"KVRGRU1", "KVRGRU1C"}).in(uxe),
        TableUse("KVRGRU2").orders({"KVRGRU2"}).in(uxe),
        TableUse("KVRMMHP").orders({"KVRMMHP"}).in(uxe),
        TableUse("KVRMID").orders({"KVRMID", "KVRMIDC"}).in(uxe),
        TableUse("KVRPED")
            .orders({"KVRPED", "KVRPEDD", "KVRPEDC", "KVRPEDN", "KVRPEDS", "KVRPEDE", "KVRPEDX", "KVRPEDO"})
            .in(uxe),
        TableUse("KVRZUN").orders({"KVRZUN", "KVRZUNC"}).in(uxe),
        TableUse("KVRPFF").orders({"KVRPFF", "KVRPFFC"}).in(uxe),
        "DXOSCT",
        TableUse("DXOCCC").orders({"DXOCCC", "DXOCCCC"}),
    };
}

// The rows the description column left to write, by record.
std::map<std::uint32_t, EventDescription>& pendingWrites() {
    // The description column gets a constant row while the list is painting and cannot write, so
    // it leaves its result here for writeEventDescriptions. Keyed by record, a row painted twice
    // is written once. The map outlives the screen, which is why DXO040 empties it at the end.
    static std::map<std::uint32_t, EventDescription> pending;
    return pending;
}

// An empty text passes, so callers check the length themselves. The unsigned char matters:
// accented characters could be negative as plain char, which isdigit does not accept.
bool digits(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

}  // namespace

// The later test wins: a row with SIT "R" gives 1, but 3 when its LOC differs from the first
// character of `mloc`. An empty or blank `mloc` skips the location test. The number serves both as
// the row's status and, as text, as its picture column.
int DXO0409(const dbf::Table& row, const std::string& mloc) {
    int flag = 2;
    if (row.getText("SIT") == "R") flag = 1;
    if (!mloc.empty() && mloc[0] != ' ' && row.getText("LOC") != mloc.substr(0, 1)) flag = 3;
    return flag;
}

// "2024031514073" is ordinary: 13 digits opening with the valid date 20240315. A shorter code, an
// impossible date or any other character, a slash included, makes it not ordinary, and DXO040DE
// then tries it as an event.
bool ordinaryEntryCode(const std::string& cod) {
    const std::string c = trim(cod);
    if (c.size() < 13 || !digits(c)) return false;
    return isValidDate(keyToDate(c.substr(0, 8)));
}

// Works out what the description column shows and whether DES and PED should be stored, without
// writing anything. Each early return leaves `text` as the row's DES; `des` and `ped` are filled
// only once the event was found.
EventDescription DXO040DE(const dbf::Table& row, bool clientName) {
    EventDescription d;
    d.text = row.getText("DES");
    const std::string cod = row.getText("COD");
    // FES makes the row an event even when its code looks ordinary.
    const bool event = row.getLogical("FES") || !ordinaryEntryCode(cod);
    dbf::Table* ped = rt().areas.byAlias("PED");
    if (!event || !ped || isBlank(left(cod, 10))) return d;
    // Once per event on a page of the list: "" when the event is not
    // there, else "F", its number in 8 and its name.
    const std::string looked = pageLookup("DXO040DE", left(cod, 10), [ped, &cod] {
        // PED is shared with the rest of the screen, so the order it had is put back after the
        // seek.
        const int restore = ped->order();
        if (!ped->setOrder("KVRPEDO")) return std::string();
        pageHoldsRead(ped->controllingOrder());
        const bool found = ped->seek(left(cod, 10), false);
        // The leading "F" tells an event with a blank name from none at all. Padding the number to
        // 8 fixes the positions read below: number at 1 to 8, name from 9.
        std::string got = found ? "F" + padr(ped->getText("NUM"), 8) + ped->getText("NOM") : std::string();
        ped->setOrder(restore);
        return got;
    });
    if (looked.empty()) return d;
    const std::string num = looked.substr(1, 8);
    const std::string nom = looked.substr(9);
    d.des = row.getText("DES");
    d.ped = num;
    // A description with something in its first four characters is kept, and then only PED can
    // change. Otherwise, or with `clientName`, the event's name takes over: whole on the screen,
    // fitted to the field in `des`.
    if (!isBlank(left(row.getText("DES"), 4)) && !clientName) {
        d.text = row.getText("DES");
    } else {
        d.text = nom;
        d.des = fit(row, "DES", nom);
    }
    // Rows that already hold both values are not flagged, so the repaint after a write does not
    // queue them again.
    d.write = d.des != row.getText("DES") || d.ped != row.getText("PED");
    return d;
}

// Returns how many rows were written, which the caller uses to decide on a repaint. Without REC
// the queue is dropped, as its record numbers have no table to go to.
int writeEventDescriptions() {
    auto& pending = pendingWrites();
    dbf::Table* t = rt().areas.byAlias("REC");
    if (!t) {
        pending.clear();
        return 0;
    }
    // While this table already holds a lock the queue is kept for a later call, because the unlock
    // in the loop below could release a lock that other work still needs.
    if (pending.empty() || t->lockedRecord() || t->isFileLocked()) return 0;
    const std::uint32_t at = t->eof() ? 0 : t->recNo();
    int written = 0;
    // The queue is emptied before the loop, so rows queued from here on start a fresh one. The
    // explicit clear is needed because a moved-from map has no guaranteed content.
    auto rows = std::move(pending);
    pending.clear();
    for (const auto& [recno, d] : rows) {
        if (!t->lockRecord(recno)) continue;  // held elsewhere: shown, not written
        t->goTo(recno);
        // Checked under the lock, since the row may have been deleted after it was painted.
        if (!t->deleted()) {
            t->setText("DES", d.des);
            t->setText("PED", d.ped);
            ++written;
        }
        t->commit();
        t->unlock();
    }
    // Puts the table back where the list had it. Past the end there is no record to return to, so
    // that state is rebuilt by stepping beyond the last one.
    if (at) t->goTo(at);
    else t->goBottom(), t->skip();
    return written;
}

void DXO0401AA(EntryScreen& s) { positionOnToday(s); }

// Goes from the narrowest key to the widest. For location "B" on 15/03/2024 the keys are
// "B20240315", "B202403", "B2024" and "B". If the last row is dated 10/03/2024, the first seek
// runs off the end and the second lands on the first row of March. The current order must
// therefore begin with location and date.
void repositionNearToday(EntryScreen& s) {
    dbf::Table& t = use("REC");
    const std::string loc = s.MLOC.substr(0, 1);
    const std::string today = dateToKey(rt().QVDATE());
    for (const std::string& key : {loc + today, loc + today.substr(0, 6), loc + today.substr(0, 4), loc}) {
        t.seek(key, true);
        if (!t.eof()) return;
    }
    t.goTop();
}

std::string DXO0401A(const std::string& action, EntryScreen& s) { return entryAction(action, s); }

void DXO040(const std::string& mode) {
    const std::string data = rt().DIRE_REDE;
    if (tarvinoCompany() && !markerExists(data, "QVTARV")) {
        try {
            atomicReplace(data + "QVTARV", "");
        } catch (const std::exception&) {
            // Without the marker the list only lacks the ISS columns.
        }
    }
    // Read again after the attempt above, so a marker that could not be written simply gives the
    // shorter column list. Both markers are read once per opening and copied into the column
    // functions.
    const bool tarv = markerExists(data, "QVTARV");
    const bool clientName = markerExists(data, "QVRNOM.QVI");
    EntryScreenLook look;
    look.name = "DXO040";
    look.right = "61";
    look.caption = "Contas a Receber - ";
    look.tables = receivablesTables();
    look.aprovSeesAll = false;
    look.leaveColumn = 80;
    look.columns = [tarv, clientName](const EntryScreen& s) {
        const std::string mloc = s.MLOC;
        QvColumn picture([mloc](const dbf::Table& r) { return std::to_string(DXO0409(r, mloc)); }, "");
        QvColumn description(
            [clientName](const dbf::Table& r) {
                EventDescription d = DXO040DE(r, clientName);
                // Painting only queues; a later paint of the same record replaces its entry.
                if (d.write) pendingWrites()[r.recNo()] = d;
                return d.text;
            },
            "Descrição"_cp);
        std::vector<QvColumn> c{picture, {"DAT", "Data Vcto"}, {"DTP", "Data Pagto"}, description};
        if (tarv) {
            c.push_back(QvColumn([](const dbf::Table& r) { return QVE(r.getMoney("VAL"), 10, 2); }, "Valor Tot.", 0, 1));
            c.push_back(QvColumn([](const dbf::Table& r) { return QVE(r.getMoney("ISS"), 8, 2); }, "R$ Iss", 0, 1));
            c.push_back(QvColumn([](const dbf::Table& r) { return QVE(r.getMoney("VAA"), 10, 2); }, "Valor Rec.", 0, 1));
        } else {
            c.push_back(QvColumn([](const dbf::Table& r) { return QVE(r.getMoney("VAL"), 10, 2); }, "Valor", 0, 1));
        }
        c.push_back(QvColumn("DOC", "Doc."));
        c.push_back(QvColumn("PED", "Evento", 0, 1));
        c.push_back(QvColumn("CCC", "C.Custo"));
        return c;
    };
    look.status = [](const dbf::Table& r, const EntryScreen& s) { return DXO0409(r, s.MLOC); };
    look.searches = {{62, "&Buscar p/Descr.", "DXO040DC"},
                     {47, "&Buscar p/Recto", "DXO040PG"},
                     {32, "&Buscar p/Vcto", "DXO040DA"},
                     {17, "&Buscar p/Doc", "DXO040DO"},
                     {2, "&Buscar p/Evento", "DXO040EV"}};
    // Writing DES or PED while rows are being drawn could move keys under the list, so the queue
    // is written only after a pass.
    look.afterPass = [](EntryScreen& s) {
        // The rows just painted: their writes, then (when any) the rows again.
        QvBrowse* b = s.browse;
        // The current entry is noted before the writes. When nothing was written there is no
        // repaint, which ends the round of repaint, model reset and flush.
        auto flush = [b] {
            const auto at = b ? b->currentEntry() : std::nullopt;
            if (writeEventDescriptions() == 0 || !b) return;
            // The rows written have new keys: the list finds its row again.
            dbf::Table& t = b->table();
            // The record number still holds after the write but its key may not, so the table goes
            // to the record first and takes the key from there.
            if (at) {
                t.goTo(at->recno);
                if (b->goToEntry({t.currentKey(), at->recno})) return;
            }
            b->refreshRows();
        };
        flush();
        // What the last rows shown left is written as the list closes.
        if (s.dialog) QObject::connect(s.dialog, &QDialog::finished, s.dialog, [] { writeEventDescriptions(); });
        // The zero timer lets the reset finish before the table is written. With `b` as its
        // context, a pending flush is dropped if the list is destroyed first.
        if (b) QObject::connect(b->model(), &QAbstractItemModel::modelReset, b, [b, flush] {
            if (!pendingWrites().empty()) QTimer::singleShot(0, b, flush);
        });
    };
    runEntryScreen(EntrySide::Receivable, mode, look);
    // Rows still waiting, such as those held back by a lock, are dropped here; they are queued
    // again when next painted.
    pendingWrites().clear();
}

void registerReceivablesRoutines() {
    auto& r = rt().routines;
    // Called without arguments, the screen gets a blank mode.
    r.add("DXO040", [](const std::vector<std::string>& a) { DXO040(a.empty() ? " " : a[0]); });
}

}  // namespace rv
