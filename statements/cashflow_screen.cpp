#include "statements/cashflow_screen.h"

#include <stdexcept>

#include "framework/msgbox.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/balance_revision.h"
#include "output/printer.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "reports/csv.h"
#include "reports/filter_dialog.h"
#include "schema/build.h"
#include "statements/cashflow.h"
#include "statements/cashflow_output.h"

namespace rv {

namespace {

// DXOSALW.DBF, an empty table with the structure of DXOSAL, made once when
// the data folder lacks it; false (the user told) when DXOSAL cannot be
// opened for it.
bool prepareDxosalw() {
    const std::string data = rt().DIRE_REDE;
    if (!findInFolder(data, "DXOSALW.DBF").str().empty()) return true;
    const std::string sal = schema::fileIn(data, "DXOSAL", ".DBF");
    try {
        auto t = dbf::Table::open(sal, dbf::OpenMode::ReadOnly);
        dbf::Table::create(schema::fileIn(data, "DXOSALW", ".DBF"), t->fields());
        t->close();
    } catch (const dbf::TableError& e) {
        rt().ui->inform(openFailureText(e, "DXOSAL.DBF"), "Fluxo de Caixa");
        return false;
    }
    return true;
}

TableSet cashflowTables() {
    return {"COMREC", "COMDXO", partnerTable('P', "FORNEC"), partnerTable('R', "CLIENTES"),
            "DXOCCC", "DXOLOC", "DXOBAN", "DXOCTA", "DXOSAL", "DXOSET"};
}

}  // namespace

void DXO610() {
    ScreenScope allowed("36", {});
    if (!allowed || !prepareDxosalw()) return;
    ScreenScope screen("", cashflowTables());
    if (!screen) return;
    reg::use("LOCAIS", "DXOLOCD");

    reports::ListingFilters f = reports::initialFilters();
    reports::FilterDialogDef def;
    def.name = "DXO610";
    def.title = "Fluxo de Caixa";
    def.heading = "   Imprimir Fluxo de Caixa ";
    def.partner = false;
    def.radio = {"&Completo", "&Resumido"};
    def.radio2 = {"R&eal", "&Previsto", "&Ambos"};
    def.footer = {"Obs: Se tiver BANCO selecionado", "     e clicado em REAL, os", "     saldos ser\xe3o revisados."};
    def.closeEnds = true;
    def.centred = true;
    def.top = 5;
    def.left = 30;
    def.bottom = 32.3;
    def.right = 62;
    if (!reports::runFilterDialog(def, f)) return;
    statements::CashflowQuery q;
    q.from = f.from;
    q.to = f.to;
    q.bank = f.bank.code;
    q.account = f.account.code;
    q.centre = f.costCentre.code;
    q.sector = f.sector.code;
    q.loc = f.location.code;
    q.summary = f.status == 2;
    q.show = static_cast<statements::CashflowShow>(f.second);
    const std::string filter =
        statements::cashflowFilterText({f.bank.name, f.account.name, f.costCentre.name, f.location.name});

    QV_AGUARDE("Preparando o Fluxo de Caixa");
    statements::Cashflow c;
    try {
        c = statements::computeCashflow(
            {reg::table("REC"), reg::table("DXO"), reg::table("BANCOS"), reg::table("SALDOS")}, q);
    } catch (...) {
        QV_AGUARDE("", 0);
        throw;
    }
    QV_AGUARDE("Gerando o Fluxo de Caixa");
    TPrinter& o = PRINTBEGIN("Fluxo de Caixa", false, true);
    try {
        statements::drawCashflow(o, c, q, filter);
    } catch (const std::overflow_error& e) {
        o.End();
        PRINTEND();
        QV_AGUARDE("", 0);
        rt().ui->inform(e.what(), "Fluxo de Caixa");
        return;
    }
    QV_AGUARDE("", 0);
    PRINTEND();
    // The bank's stored balances, revised from its entries when the
    // statement covers every movement of the bank.
    if (!isBlank(q.bank) && q.show == statements::CashflowShow::Real) {
        if (!isBlank(q.account) || !isBlank(q.centre) || !isBlank(q.sector) || !isBlank(q.loc))
            rt().ui->inform(ledger::revisionNotDoneText(), "Fluxo de Caixa");
        else
            ledger::reviseBankBalances(q.bank, f.bank.name, q.from, q.to);
    }
    reports::saveCsvAndOffer("FLUXO.CSV", statements::cashflowCsv(c, q.summary));
}

void registerCashflowRoutines() {
    rt().routines.add("DXO610", [](const std::vector<std::string>&) { DXO610(); });
}

}  // namespace rv
