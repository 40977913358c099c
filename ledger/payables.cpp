// The payables screen (DXO010) and its row routines.
#include "ledger/payables.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "framework/browse.h"
#include "framework/house.h"
#include "framework/numbers.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/company_data.h"
#include "ledger/entries.h"
#include "ledger/entry_form.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

namespace {

// Describes the payables list to the shared entry screen. DXO010 gathers the tables, columns, row
// status and searches into a look and passes it to runEntryScreen, which does the running. One
// status function feeds both the first column and the row status, so the two follow the same
// rules. The supplier column is looked up while rows are drawn, so it depends on the supplier
// table opened here. The registration at the end makes the screen callable by name.
TableSet payablesTables() {
    const std::string uxe = rt().DIR_UXE;
    TableSet set{TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}), "COMDXO"};
    // Both branches list the supplier tags in matching positions, because DXO010FO picks order 2
    // by number and not by tag name. Moving a tag in either list would send the search by code to
    // another key.
    if (!uxe.empty()) set.push_back(TableUse("KVRFOR").orders({"KVRFORG", "KVRFOR", "KVRFORR"}).in(uxe));
    else set.push_back(TableUse("DXOFOR").orders({"DXOFORG", "DXOFOR", "DXOFORR"}));
    set.push_back(TableUse("DXOCTA").orders({"DXOCTA", "DXOCTAC", "DXOCTAX", "DXOCTAT", "DXOCTAN"}));
    set.push_back("DXOBAN");
    set.push_back("DXOSAL");
    set.push_back(TableUse("DXOPAR").as("PARAMF"));
    set.push_back("SEGOPC");
    if (!uxe.empty()) {
        set.push_back(TableUse("KVRPAR").in(uxe));
        set.push_back(TableUse("CEP").in(uxe));
        set.push_back(TableUse("KVRTIS").orders({"KVRTIS", "KVRTISC"}).in(uxe));
        set.push_back(TableUse("KVRSEF").orders({"KVRSEF", "KVRSEFC"}).in(uxe));
        set.push_back(TableUse("KVRORD").orders({"KVRORDN", "KVRORDP"}).in(uxe));
    } else {
        // The same table is already in the set under the alias PARAMF; this entry adds it again
        // without that alias.
        set.push_back("DXOPAR");
        set.push_back("CEP");
    }
    set.push_back("DXOSCT");
    set.push_back("DXOSET");
    set.push_back("DXOCAR");
    return set;
}

}  // namespace

// --- row routines -------------------------------------------------------------------------

int DXO0109(const dbf::Table& row, const std::string& mloc, const std::string& today) {
    // The tests override one another, so their order matters. With today at 20240510, an unpaid
    // entry due 09/05/2024 gives 3, while one due on the 10th stays 2 because the comparison is
    // strict.
    int flag = 2;
    if (row.getText("SIT") == "P") flag = 1;
    else if (dateToKey(row.getText("DAT")) < today) flag = 3;
    // Coming last, this wins even over a paid row. Only the first character of `mloc` counts, and
    // a blank there switches the test off.
    if (!mloc.empty() && mloc[0] != ' ' && row.getText("LOC") != mloc.substr(0, 1)) flag = 3;
    return flag;
}

std::string DXO010FO(const dbf::Table& row) {
    const std::int64_t code = row.getInt("FOR");
    // Once per supplier on a page of the list.
    std::string name = pageLookup("DXO010FO", std::to_string(code), [code] {
        std::string found = space(15);
        if (dbf::Table* f = rt().areas.byAlias("FORNEC"); f && f->orderCount() >= 2) {
            f->setOrder(2);
            pageHoldsRead(f->controllingOrder());
            // The key is the code right-aligned in six characters, so 123 is sought as three
            // blanks and "123". Code 0 means no supplier and is not sought.
            if (code != 0 && f->seek(str(code, 6), false)) {
                found = f->getText("GUE");
                if (isBlank(left(found, 3))) found = f->getText("RAZ");
            }
            // Order 1 is selected again whether or not the code was found, but the record position
            // has moved if a seek ran.
            f->setOrder(1);
        }
        return found;
    });
    // This stays outside the cached lookup: the cache goes by supplier code, while NOM belongs to
    // the row. Two rows with code 0 can therefore show different names.
    if (isBlank(left(name, 3)) && !isBlank(left(row.getText("NOM"), 3))) name = row.getText("NOM");
    return name;
}

void DXO010P() {}

void DXO0101AA(EntryScreen& s) { positionOnToday(s); }

void DXO010(const std::string& mode) {
    EntryScreenLook look;
    look.name = "DXO010";
    look.right = "60";
    look.caption = "Contas a Pagar - ";
    look.tables = payablesTables();
    look.columns = [](const EntryScreen& s) {
        // The first column captures copies of date and location, so it stays valid after this
        // function returns. The status callback below receives the screen on each call instead.
        const std::string today = s.PPDAT;
        const std::string mloc = s.MLOC;
        return std::vector<QvColumn>{
            QvColumn([mloc, today](const dbf::Table& r) { return std::to_string(DXO0109(r, mloc, today)); }, ""),
            {"DAT", "Data Vcto"},
            {"DTP", "Data Pagto"},
            {"EFE", "Data Efet."},
            QvColumn([](const dbf::Table& r) { return DXO010FO(r); }, "Fornecedor"),
            QvColumn([](const dbf::Table& r) { return QVE(r.getMoney("VAL"), 10, 2); }, "Valor", 0, 1),
            QvColumn("PED", "Pedido", 0, 1),
            QvColumn("NOC", "N OC", 0, 1),
            {"DFI", "Doc.Fiscal"},
            {"CCC", "Conta"},
            QvColumn([](const dbf::Table& r) { return DXO4959(r); }, "Local")};
    };
    look.status = [](const dbf::Table& r, const EntryScreen& s) { return DXO0109(r, s.MLOC, s.PPDAT); };
    look.searches = {{2, "&Buscar p/Descr.", "DXO040DC"},
                     {22, "&Buscar p/Pagto", "DXO040PG"},
                     {42, "&Buscar p/Vcto", "DXO040DA"},
                     {62, "&Buscar p/OC", "DXO010OC"}};
    runEntryScreen(EntrySide::Payable, mode, look);
}

void registerPayablesRoutines() {
    auto& r = rt().routines;
    r.add("DXO010", [](const std::vector<std::string>& a) { DXO010(a.empty() ? " " : a[0]); });
    r.add("DXO010P", [](const std::vector<std::string>&) { DXO010P(); });
    // By name: (key expression, low, high) on the list of the dialog in
    // front that shows the current work area.
    r.add("QV_FILTR1P", [](const std::vector<std::string>& a) {
        // A missing argument becomes one blank, so a short argument list never indexes past its
        // end.
        auto arg = [&a](size_t i) { return i < a.size() ? a[i] : std::string(" "); };
        QV_FILTR1P(arg(0), arg(1), arg(2), currentAreaBrowse());
    });
    registerCompanyDataRoutines();
}

}  // namespace rv
