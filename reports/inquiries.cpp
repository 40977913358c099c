/*
 * Each inquiry opens its tables through a ScreenScope, returns at once when the scope fails, then
 * shows one table in a chosen order. Plain registers share listRegister, while the rates and the
 * balances build their own dialog and try to open on their last rows. For the balances, listStart
 * finds the starting row and says whether the list can be cut to a plain range, and balanceInquiry
 * acts on both answers. The functions become reachable by name once registerInquiryRoutines has
 * run.
 */
#include "reports/inquiries.h"

#include "framework/browse.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/pickers.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/register_kit.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/banks.h"
#include "reports/indices.h"

namespace rv::reports {

namespace {

// A register in a one-button list ("&OK") titled `title`, in the order
// `order`, from its first record; the table is closed afterwards.
void listRegister(const std::string& file, const std::string& alias, const std::string& order,
                  const std::string& title, std::vector<QvColumn> columns) {
    ScreenScope screen("", {file});
    if (!screen) return;
    dbf::Table& t = reg::use(alias, order);
    t.goTop();
    // The title goes through the shared runtime and not through the arguments, so it is set before
    // QVEDIT runs.
    rt().NOME = title;
    QvEditArgs a;
    a.layout = 1;
    a.columns = std::move(columns);
    a.alias = alias;
    QVEDIT(t, a);
}

}  // namespace

// --- DXO490 ----------------------------------------------------------------------------

void DXO490() {
    ScreenScope screen("", {"DXOIND"});
    if (!screen) return;
    dbf::Table& t = reg::use("INDICE", "DXOIND");
    HouseDialog dlg("US$ (Cotação)"_cp, 0, 0, 22, 40, rt().OTELAO);
    dlg.setObjectName("DXO490");
    dlg.setCentred(true);
    auto* browse = new QvBrowse(&dlg, t, t.controllingOrder());
    browse->setObjectName("INDICE");
    browse->holdRows(true);
    browse->setColumns({{"DAT", "Data", 10},
                        QvColumn([](const dbf::Table& r) { return str(r.getMoney("COM"), 9, 2); }, "Compra", 9, 1),
                        QvColumn([](const dbf::Table& r) { return str(r.getMoney("VEN"), 9, 2); }, "Venda", 9, 1)},
                       "INDICE");
    browse->setZebra(rt().QV_LINES);
    placeBrowse(browse, 0.5, 1, 150, 224);
    browse->holdRows(false);
    // The last 15 rates fill the window: the list starts 14 rows before the last.
    t.goBottom();
    // From row 40 of 40 this lands on row 26, and rows 26 to 40 are the fifteen wanted. With nine
    // rows the skip runs off the start, so the next line returns to the first.
    t.skip(-14);
    if (t.bof()) t.goTop();
    // Key and record number together single out one row even where keys repeat. An empty table
    // stands at its end and goes straight to goTop.
    if (t.eof() || !browse->goToEntry({t.currentKey(), t.recNo()})) browse->goTop();
    // Choosing a row only closes the window: the result of runDialog is not read, so this exit and
    // the button have the same effect.
    browse->onChoose = [&dlg] { dlg.done(1); };
    houseButton(&dlg, 19.6, 13, "&Encerrar", [&dlg] { dlg.done(0); }, 50, 14);
    rt().ui->runDialog(dlg);
}

// --- DXO490L, DXO490C, DXO490B ---------------------------------------------------------

void DXO490L() { listRegister("DXOLOC", "LOCAIS", "DXOLOCD", "Locais", {{"DES", "Nome"}, {"LOC", "Código"_cp}}); }

void DXO490C() {
    listRegister("DXOCTA", "CONTA", "DXOCTAN", "Plano de Contas", {{"CCC", "Centro de Custo"}, {"DES", "Conta"}});
}

void DXO490B() {
    listRegister("DXOBAN", "BANCOS", "DXOBAN", "Bancos",
                 {{"DES", "Nome"}, {"BAN+' '+AGE", "Agência"_cp}, {"CCO", "C.Corrente"}});
}

// --- DXO430 ----------------------------------------------------------------------------

std::optional<ListStart> listStart(dbf::Table& t, const std::string& prefix, const std::string& pastEnd, int fromEnd) {
    if (!t.seek(prefix, false)) return std::nullopt;
    // The soft seek stops on the first row after the prefix, or at the end of the table when the
    // prefix comes last.
    t.seek(pastEnd, true);
    // Goes one row further back than needed, to test whether the prefix has more than `fromEnd`
    // rows. With 10 and a bank on rows 5 to 24, the seek stops on 25, this reaches 14, still the
    // bank's, and the step forward gives 15: rows 15 to 24. With the bank on rows 5 to 14 it
    // reaches 4, another bank's, so the list is limited and starts on 5.
    t.skip(-(fromEnd + 1));
    ListStart s;
    if (!t.bof() && !t.eof() && t.currentKey().compare(0, prefix.size(), prefix) == 0) {
        t.skip(1);
    } else {
        t.seek(prefix, false);
        s.limited = true;
    }
    s.recno = t.recNo();
    s.key = t.currentKey();
    return s;
}

std::optional<ListStart> balanceStart(dbf::Table& s, const std::string& bank) {
    // The code is padded to the two characters of the key, so bank "1" becomes "1 " and does not
    // match "10" to "19".
    const std::string code = padr(bank, 2);
    return listStart(s, code, code + "99999999", 10);
}

namespace {

void balanceInquiry(const std::string& code, const std::string& name, const ListStart& start) {
    dbf::Table& s = reg::use("SALDOS", "DXOSAL");
    HouseDialog dlg("Saldo Bancário"_cp, 0, 0, 22, 60, rt().OTELAO);
    dlg.setObjectName("DXO430");
    dlg.setCentred(true);
    auto* browse = new QvBrowse(&dlg, s, s.controllingOrder());
    browse->setObjectName("SALDOS");
    browse->holdRows(true);
    browse->setColumns({QvColumn([name](const dbf::Table&) { return name; }, "Banco", 20), {"DAT", "Data", 10},
                        QvColumn([](const dbf::Table& t) { return str(t.getMoney("VAL"), 10, 2); }, "Saldo Final", 10, 1)},
                       "SALDOS");
    browse->setZebra(rt().QV_LINES);
    placeBrowse(browse, 0.5, 1, 230, 224);
    // Ten rows or fewer: the list is the bank's rows; more: the range keeper
    // brings every move back into them. Either way only the bank shows.
    if (start.limited) browse->setRange(code, code);
    else QV_FILTR1("saldos->ban", code, code, &dlg, browse);
    browse->holdRows(false);
    VER_SAL(code);
    // Positioning waits until the bank's range is in place and the rows are released; the first
    // row is the fallback when the entry is not found.
    if (!browse->goToEntry({start.key, start.recno})) browse->goTop();
    houseButton(&dlg, 19.6, 23, "&Sair", [&dlg] { dlg.done(0); }, 50, 14);
    rt().ui->runDialog(dlg);
}

}  // namespace

void DXO430() {
    ScreenScope screen("01", {"DXOSAL", "DXOBAN"});
    if (!screen) return;
    // With UM_BANCO filled no picker is shown, and the first record of BANCOS in DXOBAND order is
    // the bank used.
    const bool oneBank = !trim(rt().UM_BANCO).empty();
    for (;;) {
        dbf::Table& banks = reg::use("BANCOS", "DXOBAND");
        banks.goTop();
        if (!oneBank) {
            // The picker answers in RET_VAL and leaves BANCOS on the chosen record, which is read
            // below; anything but 1 ends the inquiry.
            DXO001B(5);
            if (rt().RET_VAL != 1) break;
        }
        if (banks.eof()) break;
        const std::string code = banks.getText("COD");
        const std::string name = banks.getText("DES");
        const std::optional<ListStart> start = balanceStart(reg::use("SALDOS", "DXOSAL"), code);
        if (!start) {
            QV_ENTER(2, "Banco " + trim(name) + " - Sem Saldos");
            // Without a picker another pass would meet the same bank and repeat the message for
            // ever; with one, the user may choose again.
            if (oneBank) break;
            continue;
        }
        balanceInquiry(code, name, *start);
        break;
    }
}

// --- registry --------------------------------------------------------------------------

void registerInquiryRoutines() {
    // The registry hands every routine a list of arguments; these take none, so the wrappers drop
    // it.
    RoutineRegistry& r = rt().routines;
    r.add("DXO490", [](const std::vector<std::string>&) { DXO490(); });
    r.add("DXO490L", [](const std::vector<std::string>&) { DXO490L(); });
    r.add("DXO490C", [](const std::vector<std::string>&) { DXO490C(); });
    r.add("DXO490B", [](const std::vector<std::string>&) { DXO490B(); });
    r.add("DXO430", [](const std::vector<std::string>&) { DXO430(); });
    r.add("DXO500", [](const std::vector<std::string>&) { DXO500(); });
    r.add("DXO500A", [](const std::vector<std::string>&) { DXO500A(); });
    r.add("DXO500R", [](const std::vector<std::string>&) { DXO500R(); });
}

}  // namespace rv::reports
