// The monthly closing: its cut-off, what it purges, the closing of the
// tables as one crash-safe swap, and the screen DXO350.
#include "shell/closing.h"

#include <memory>

#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/dbf/error.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/reindex.h"
#include "shell/upgrade.h"
#include "shell/upgrade_internal.h"

namespace rv {

using dbf::OpenMode;
using dbf::Table;
using dbf::TableError;
namespace os = dbf::os;

// Steps back by days first and drops to day 1 afterwards: 15/03/2024 less 60 days is 15/01/2024,
// giving 01/01/2024, while 01/03/2023 crosses the year and gives 01/12/2022. A `today` that does
// not parse gives the blank date.
std::string closingCutoff(const std::string& today) {
    const auto d = parseDate(today);
    if (!d) return kBlankDate;
    const Ymd back = addDays(*d, -60);
    return formatDate(Ymd{back.year, back.month, 1});
}

// The two dates are compared as yyyymmdd keys, since dd/mm/yyyy text does not sort by time. With
// today 15/03/2024, a typed 10/02/2024 (20240210) lies after 20240101 and comes back as
// 01/01/2024; a typed 01/12/2023 comes back as it is.
std::optional<std::string> closingDate(const std::string& typed, const std::string& today) {
    if (!isValidDate(typed)) return std::nullopt;
    const std::string latest = closingCutoff(today);
    return dateToKey(typed) > dateToKey(latest) ? latest : typed;
}

// The static object lives to the end of the program, which the closing relies on: each `Closing`
// keeps a plain pointer to its book.
const ClosingBook& receivablesBook() {
    static const ClosingBook b{"COMREC", "R", "(REC)"};
    return b;
}

const ClosingBook& payablesBook() {
    static const ClosingBook b{"COMDXO", "P", "(DXO)"};
    return b;
}

// The status is tested first, so an open entry with a bad date is a plain Keep and is not counted
// as unreadable.
PurgeVerdict purgeVerdict(const ClosingBook& book, const std::string& sit, const std::string& dat,
                          const std::string& cutoffKey) {
    if (sit != book.settled) return PurgeVerdict::Keep;
    // A blank or impossible date is no date before the cut-off: such an
    // entry is kept, whatever its age, and told.
    if (!isValidDate(dat)) return PurgeVerdict::KeepUnreadable;
    // The comparison is strict: with the key 20240101 an entry of 31/12/2023 goes and one of
    // 01/01/2024 stays.
    return dateToKey(dat) < cutoffKey ? PurgeVerdict::Purge : PurgeVerdict::Keep;
}

namespace {

constexpr const char* kClients = "DXOCLI";
constexpr const char* kClientsKept = "DXOCLIV";

// One table the closing changes: the old one held exclusively from before
// the first write to the end, and the new one written beside it.
struct Closing {
    std::string file;
    const ClosingBook* book = nullptr;  // null: the client table
    std::unique_ptr<Table> old;
    std::unique_ptr<Table> made;
    // Filled while the new table is written, but copied into the result only after the swap has
    // been committed.
    ClosedTable done;
};

// `file` must be a table the schema knows, as the lookup is dereferenced directly. The index files
// are built under the swap's work names, so the ones in use are not touched before the commit.
void buildOrders(Table& t, const std::string& file, const FileSwap& swap) {
    for (const schema::IndexDef& ix : schema::findTable(file)->indexes) {
        // A returned problem means the key could not be built. Throwing here ends the closing
        // before the swap, so a table never goes into place with an index missing.
        if (auto p = schema::buildIndexFile(t, swap.work(ix.tag + ".NTX"), ix.key))
            throw TableError(TableError::Kind::BadKey, t.path(),
                             "Chave " + ix.key + " de " + ix.tag + ": " + (p->field.empty() ? p->message : p->field));
    }
    t.commit();
}

// The kept entries of a book, with their memos, in record order; deleted
// records and purged entries left out.
void closeBook(Closing& c, const FileSwap& swap, const std::string& cutoffKey, ClosingProgress* progress) {
    const ClosingBook& book = *c.book;
    if (progress) progress->begin("Efetuando o Fechamento Mensal " + book.tag);
    Table& src = *c.old;
    // Both fields are looked up once and checked before a new file is created; the indexes then
    // serve every record of the pass.
    const int sit = src.fieldIndex("SIT"), dat = src.fieldIndex("DAT");
    if (sit < 0 || dat < 0)
        throw TableError(TableError::Kind::Corrupt, src.path(), "Tabela sem os campos SIT e DAT: " + book.file);
    c.made = Table::open(Table::create(swap.work(book.file + ".DBF"), src.fields()), OpenMode::Exclusive);
    ClosedTable& d = c.done;
    // The filter also does the counting: it is called for each source record, and its true or
    // false decides whether that record is copied. Deleted is tested before the verdict, so a
    // deleted settled entry counts as deleted and not as purged.
    c.made->appendFrom(src, {}, [&](const Table& s) {
        if (progress) progress->step();
        if (s.deleted()) {
            ++d.deleted;
            return false;
        }
        switch (purgeVerdict(book, s.getText(sit), s.getText(dat), cutoffKey)) {
            case PurgeVerdict::Purge:
                ++d.purged;
                // Reported while the record is still current in `s`, because the listener reads
                // the entry's fields from there.
                if (progress) progress->purged(book, s);
                return false;
            case PurgeVerdict::KeepUnreadable: ++d.unreadable; return true;
            default: return true;
        }
    });
    // The new table started empty and took just the accepted records, so its record count is the
    // number kept, unreadable dates included.
    d.kept = c.made->recCount();
    buildOrders(*c.made, book.file, swap);
}

// The live clients in name order, with their memos; the previous table
// kept whole as DXOCLIV.
void reorganiseClients(Closing& c, const std::string& folder, const FileSwap& swap, ClosingProgress* progress) {
    if (progress) progress->begin("Reorganizando Clientes");
    Table& src = *c.old;
    // Taken before the copy and with deleted records included; the number dropped is worked out
    // from it below.
    const std::uint32_t all = src.recCount();
    // The order is built in memory from the table itself, so the copy does not depend on the state
    // of an index file on disk. `copyTo` then follows this order, which puts the new records in
    // name order.
    src.addOrder(dbf::MemoryOrder::build(src, "RAZ"));
    src.setOrder(1);
    // This filter accepts every record. It is there to move the progress counter once per record,
    // as `copyTo` has no callback of its own here.
    src.setFilter([progress](const Table&) {
        if (progress) progress->step();
        return true;
    });
    src.copyTo(swap.work(std::string(kClients) + ".DBF"));  // deleted records never
    src.setFilter(nullptr);
    // Copied as a whole file rather than record by record, so DXOCLIV keeps the old record order
    // and the deleted records too.
    os::copyFile(src.path(), swap.work(std::string(kClientsKept) + ".DBF"));
    if (src.hasMemo())
        if (auto dbt = os::findFile(upgrade::in(folder, std::string(kClients) + ".DBT")))
            os::copyFile(*dbt, swap.work(std::string(kClientsKept) + ".DBT"));
    if (progress) progress->begin("Classificando Clientes");
    c.made = Table::open(swap.work(std::string(kClients) + ".DBF"), OpenMode::Exclusive);
    c.done.kept = c.made->recCount();
    // With 500 records before and 480 after, 20 deleted ones were dropped. No client is purged, so
    // deletion is the one cause of a difference.
    c.done.deleted = all - c.done.kept;
    buildOrders(*c.made, kClients, swap);
}

// The files a table's closing replaces: memo and index files first, the
// table last, so a table found in place has its memo and orders with it.
void addTargets(const Closing& c, std::vector<std::string>& targets, std::vector<std::string>& gone) {
    const bool memo = c.old->hasMemo();
    // DXOCLIV changes along with DXOCLI. When the client table has no memo, the DXOCLIV.DBT name
    // goes into `gone` instead, so a memo file from an earlier closing is not left beside a table
    // it does not belong to.
    if (!c.book) {
        targets.push_back(std::string(kClientsKept) + ".DBF");
        (memo ? targets : gone).push_back(std::string(kClientsKept) + ".DBT");
    }
    if (memo) targets.push_back(c.file + ".DBT");
    for (const schema::IndexDef& ix : schema::findTable(c.file)->indexes) targets.push_back(ix.tag + ".NTX");
    targets.push_back(c.file + ".DBF");
}

// "/dados/comrec.ntx" gives "COMREC". A path without a slash works too, since npos + 1 is 0, and a
// name without a dot is taken whole.
std::string stemOfPath(const std::string& path) {
    std::string n = path.substr(path.find_last_of('/') + 1);
    return asciiUpper(n.substr(0, n.find('.')));
}

}  // namespace

// Runs in fixed phases: finish an earlier swap, open every table, write all new files, commit,
// release. Failures in opening, writing or committing come back as a status and message instead of
// an exception.
ClosingResult closeMonth(const std::string& folderArg, const std::string& cutoff, bool reorganise,
                         ClosingProgress* progress) {
    ClosingResult res;
    const std::string folder = upgrade::hostFolder(folderArg);
    const std::string cutoffKey = dateToKey(cutoff);
    // A swap a stopped program left here is completed (or undone) first.
    try {
        recoverTableSwaps(folder);
    } catch (const TableError&) {
    }
    // This order is also the order of the passes, of the wait texts and of the lines in the
    // summary.
    std::vector<Closing> tables;
    if (reorganise) tables.push_back({kClients, nullptr, {}, {}, {}});
    tables.push_back({receivablesBook().file, &receivablesBook(), {}, {}, {}});
    tables.push_back({payablesBook().file, &payablesBook(), {}, {}, {}});

    // Exclusive use of every table first: a refusal changes nothing.
    for (Closing& c : tables) {
        try {
            const auto path = upgrade::tableFile(folder, c.file);
            if (!path) throw TableError(TableError::Kind::NotFound, upgrade::in(folder, c.file + ".DBF"), "");
            c.old = Table::open(*path, OpenMode::Exclusive);
        } catch (const TableError& e) {
            // InUse and Locked both mean that someone else has the table; every other kind, a
            // missing file included, is reported as Failed. Returning destroys `tables`, which
            // releases those already opened.
            const bool busy = e.kind() == TableError::Kind::InUse || e.kind() == TableError::Kind::Locked;
            res.status = busy ? ClosingStatus::InUse : ClosingStatus::Failed;
            res.busyTable = c.file;
            res.message = openFailureText(e, tableFullName(folderArg, c.file));
            return res;
        }
        c.done.file = c.file;
    }

    // Declared outside the try so the handler can tell a failure before the swap from one during
    // it; the two need different messages.
    bool committing = false;
    try {
        std::vector<std::string> targets, gone;
        for (const Closing& c : tables) addTargets(c, targets, gone);
        // The swap is told every target before the first file is written, and both builders get
        // their work names from it.
        FileSwap swap(folder, targets, gone);
        try {
            for (Closing& c : tables) {
                if (c.book) closeBook(c, swap, cutoffKey, progress);
                else reorganiseClients(c, folder, swap, progress);
            }
            // Set before the call and not after it, because `commit` itself may throw with the
            // exchange partly done.
            committing = true;
            // The new tables stay open (exclusively) through the swap, so
            // nobody opens one before the closing ends.
            swap.commit();
        } catch (...) {
            // The new tables are closed while `swap` still exists, so its destructor does not meet
            // files that are still open here.
            for (Closing& c : tables) c.made.reset();
            throw;
        }
        // Reached only when the commit has returned. The old tables were held up to this point,
        // and the counts now become part of the result.
        for (Closing& c : tables) {
            c.made->close();
            c.made.reset();
            c.old.reset();
            res.tables.push_back(c.done);
        }
        res.status = ClosingStatus::Done;
    } catch (const std::exception& e) {
        for (Closing& c : tables) {
            c.made.reset();
            c.old.reset();
        }
        res.status = ClosingStatus::Failed;
        std::string cause = e.what();
        // A `TableError` names its file, which is turned back into the table's full name for the
        // user; other exceptions show their own text.
        if (auto* te = dynamic_cast<const TableError*>(&e))
            cause = openFailureText(*te, tableFullName(folderArg, stemOfPath(te->file())));
        // Before the commit the old tables are untouched and the message says so. From the commit
        // on, the outcome is settled by the recovery at the next start.
        res.message = "Não foi possível efetuar o Fechamento Mensal:"_cp + "\r" + cause +
                      (committing ? "\rAo ser iniciado de novo, o sistema completa a troca das tabelas ou as mantém como estavam."_cp
                                  : "\rNenhuma tabela foi alterada."_cp);
    }
    return res;
}

namespace {

// The wait window of the closing: a counter of the records gone through.
class WaitProgress : public ClosingProgress {
public:
    ~WaitProgress() override { QV_AGUARDE("", 0); }
    void begin(const std::string& text) override { QV_AGUARDE(text, 9, "otelao", " ", 0); }
    void step() override { QV_AGUARDE("", 91, "otelao", " ", 500); }
};

// Only the answer 1 counts as yes, so a box closed in another way is a refusal.
bool ask(const std::string& text) { return QV_ENTER(3, text) == 1; }

// The dialog "Fechamento Mensal": the cut-off to use, nullopt when given up.
std::optional<std::string> askCutoff() {
    Runtime& r = rt();
    // Read once, so the proposed date and the limit applied on Ok come from the same day even if
    // midnight passes while the dialog is open.
    const std::string today = r.today();
    std::string date = closingCutoff(today);
    std::optional<std::string> chosen;
    {
        HouseDialog dlg("Fechamento Mensal", 0, 0, 7, 46, r.OTELAO);
        dlg.setObjectName("DXO350");
        dlg.setCentred(true);
        houseSay(&dlg, 1, 2, "Eliminar lançtos anteriores a"_cp);
        // The field is bound to `date` itself, so `date` is declared outside the block and
        // outlives the dialog.
        TVGetOptions o = fieldAt("DATA", GetBinding::of(date), 1, 30, 45, "99/99/9999");
        // Only a calendar date stays in the field.
        o.valid = [&date](TVGet& g) {
            std::string typed = g.cText();
            if (!QV_DATA(typed, [&] { g.cText(typed); }, " ", "  ", "  ", 0, "S")) return false;
            date = typed;
            return true;
        };
        new TVGet(&dlg, o);
        houseButton(&dlg, 3.5, 9, "&Ok", [&] {
            // A date later than the limit is quietly replaced by the latest cut-off; a text that
            // is no date leaves the dialog open. `chosen` stays empty unless this succeeds, so
            // giving up returns nullopt.
            chosen = closingDate(date, today);
            if (chosen) dlg.accept();
        }, 55, 12);
        houseButton(&dlg, 3.5, 24, "&Desistir", [&] { dlg.reject(); }, 55, 12);
        r.ui->runDialog(dlg);
    }
    return chosen;
}

std::string summary(const ClosingResult& res, const std::string& cutoff) {
    std::string text = "Fechamento Mensal efetuado: lançtos anteriores a "_cp + cutoff;
    bool unreadable = false;
    for (const ClosedTable& t : res.tables) {
        const schema::TableDef* def = schema::findTable(t.file);
        const std::string name = t.file + " (" + (def ? def->description : t.file) + "): ";
        // Clients are reordered and not purged, so their line gives the number kept and skips the
        // purge counts.
        if (t.file == "DXOCLI") {
            text += "\r" + name + std::to_string(t.kept) + " clientes em ordem de nome";
            continue;
        }
        text += "\r" + name + std::to_string(t.purged) + " eliminados, " + std::to_string(t.unreadable) +
                " mantidos por data inválida"_cp;
        // Remembered across both books, so the advice to correct the dates appears once at the
        // end.
        unreadable = unreadable || t.unreadable > 0;
    }
    if (unreadable) text += "\rCorrija a data desses lançamentos: saem no próximo fechamento."_cp;
    return text;
}

}  // namespace

void DXO350() {
    ScreenScope screen("28", {});
    if (!screen) return;
    QVFECHAR();
    // Every question first: a refusal anywhere changes nothing.
    if (!ask("Deseja mesmo efetuar o Fechamento Mensal?")) return;
    // The answer is only noted: a no leaves the client table out and the closing goes on, unlike
    // the other two questions.
    const bool clients = ask("Reorganiza Clientes?");
    if (!ask("Ja tirou o Backup Mensal?")) {
        QV_ENTER(2, "Efetue o Backup Mensal\re reative este processo.");
        return;
    }
    const auto cutoff = askCutoff();
    if (!cutoff) return;
    ClosingResult res;
    {
        WaitProgress progress;
        // The inner block destroys `progress` before the result is shown, so the wait window is
        // finished by then.
        res = closeMonth("", *cutoff, clients, &progress);
    }
    QVFECHAR();
    if (res.status != ClosingStatus::Done) {
        QV_ENTER(2, res.message);
        return;
    }
    QV_ENTER(2, summary(res, *cutoff));
    // Runs only after Done; a refused or failed closing returns above without the index rebuild.
    DXO320(" ");
}

void registerClosing() {
    rt().routines.add("DXO350", [](const std::vector<std::string>&) { DXO350(); });
}

}  // namespace rv
