/*
 * Runs the income and expense reports from the user's side: opens the tables, asks for the period
 * and filters, computes, previews, and then writes or offers a file where the report has one. The
 * four list reports share runMember(), where the member decides which fields are asked and which
 * file is made; the daily summary has its own routine, which asks again while nothing is due. Both
 * use the same dialog and preview(). Computing reads the tables, so it has to happen while the
 * ScreenScope is alive.
 */
#include "statements/income_expense_screens.h"

#include <stdexcept>

#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "reports/csv.h"
#include "statements/income_expense.h"
#include "statements/income_expense_output.h"

namespace rv {

using statements::IeMember;

namespace {

TableSet reportTables(bool balances) {
    TableSet files{"COMREC", "COMDXO", "DXOCCC", "DXOCTA", "DXOSCT", "DXOBAN", "DXOLOC"};
    if (balances) files.push_back("DXOSAL");
    return files;
}

struct ResumoValues {
    std::string from, to;
    FilterPair account{std::string(15, ' '), ""}, centre{std::string(15, ' '), ""};
    FilterPair bank{std::string(15, ' '), ""}, location{std::string(15, ' '), ""};
    int radio = 1;
};

ResumoValues initialValues() {
    ResumoValues v;
    v.from = QVDATE();
    v.to = addDays(v.from, 30);
    return v;
}

// The dialog "Resumo"; false after "&Encerrar" or closing the window.
bool askResumo(const std::string& name, bool withCentre, bool centred, double bottom,
               const std::vector<std::string>& radioItems, ResumoValues& v) {
    HouseDialog dlg("Resumo", 5, 30, bottom, 62, rt().OTELAO);
    dlg.setObjectName(QString::fromStdString(name));
    dlg.setCentred(centred);
    // Labels and fields count rows in different units; this turns a field row into the label row
    // beside it, for example 1.8 * 13 / 12 + 0.15 = 2.1.
    auto labelRow = [](double fieldRow) { return fieldRow * 13 / 12 + 0.15; };
    houseSay(&dlg, labelRow(0.6), 1, "       Receitas/Despesas");
    houseSay(&dlg, labelRow(1.8), 1, "de             at\xe9");
    new TVGet(&dlg, fieldAt("DE", GetBinding::of(v.from), 1.8, 3, 45, "99/99/9999"));
    new TVGet(&dlg, fieldAt("ATE", GetBinding::of(v.to), 1.8, 14, 45, "99/99/9999"));
    double row = 3.4;
    auto filterRow = [&](const std::string& label, FilterPair& pair, const char* field, const char* button,
                         std::function<void(QWidget*)> pick) -> QWidget* {
        houseSay(&dlg, labelRow(row), 1, label);
        TVGetOptions o = fieldAt(field, GetBinding::of(pair.name), row, 12, 110);
        // Typing is barred so that the name shown and the code used as filter change only
        // together, through the picker.
        o.readOnly = true;
        auto* get = new TVGet(&dlg, o);
        // `get` and `pick` are captured by value because both are locals of filterRow() and the
        // click comes after it has returned.
        housePictureButton(&dlg, row, 40, "seta", [get, pick] { pick(get); }, 9, 9, "&?")->setObjectName(button);
        row += 1.5;
        return get;
    };
    // Declared before the account row because that row's picker refers to it. The picker reads it
    // at click time, when it holds the centre's field, or null where the dialog has none.
    QWidget* centreField = nullptr;
    filterRow(" Conta", v.account, "OCCC", "XCCC", [&](QWidget* w) {
        DXO495XC("*", v.account, v.centre, w, centreField);
    });
    if (withCentre)
        centreField = filterRow(" Centro de Custo", v.centre, "OCC1", "XCC1", [&](QWidget* w) { DXO495XT(v.centre, w); });
    filterRow(" Banco", v.bank, "OBAN", "XBAN", [&](QWidget* w) { DXO495XB(v.bank, w); });
    filterRow(" Local", v.location, "OLOC", "XLOC", [&](QWidget* w) { DXO495XL(v.location, w, "*"); });
    RadioGroup* radio = houseRadioGroup(&dlg, row + 0.2, 2, radioItems, 90, 8, v.radio);
    radio->setObjectName("MODO");
    row += 1.1 * double(radioItems.size()) + 0.8;
    // Buttons use yet another row unit. With four filters and three choices the row is 3.4 + 6 +
    // 4.1 = 13.5, which gives about 11.67 here.
    const double buttonRow = row * 13 / 15.04;
    bool ok = false;
    houseButton(&dlg, buttonRow, 10, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 45, 12);
    houseButton(&dlg, buttonRow, 30, "&Encerrar", [&] { dlg.reject(); }, 45, 12);
    rt().ui->runDialog(dlg);
    // No choice counts as the first one, so the query gets at least 1.
    v.radio = radio->value() > 0 ? radio->value() : 1;
    return ok;
}

// Draws in the preview; false (the user told) when a figure does not fit.
bool preview(const std::function<void(TPrinter&)>& draw) {
    TPrinter& o = PRINTBEGIN("Receitas/Despesas", false, true);
    o.SetPortrait();
    try {
        draw(o);
    } catch (const std::overflow_error& e) {
        // The print job and the wait message are ended before the message box opens, and false
        // lets the caller skip its files.
        o.End();
        PRINTEND();
        QV_AGUARDE("", 0);
        rt().ui->inform(e.what(), "Receitas/Despesas");
        return false;
    }
    PRINTEND();
    return true;
}

const char* routineName(IeMember m) {
    switch (m) {
    case IeMember::CostCentre: return "DXO510Y";
    case IeMember::CostCentreAccount: return "DXO510";
    case IeMember::Account: return "DXO510Z";
    case IeMember::AccountSubAccount: return "DXO510W";
    }
    return "";
}

void runMember(IeMember member) {
    statements::IeReport r;
    // Both outlive the block below, since the files are made from them after the block has ended.
    std::string csv;
    {
        ScreenScope screen("36", reportTables(false));
        if (!screen) return;
        reg::use("LOCAIS", "DXOLOCD");
        const bool withCentre = member == IeMember::CostCentre || member == IeMember::CostCentreAccount;
        ResumoValues v = initialValues();
        if (!askResumo(routineName(member), withCentre, true, 24.3, {"&Completo", "&Resumido"}, v)) return;
        statements::IeQuery q;
        q.member = member;
        q.from = v.from;
        q.to = v.to;
        q.bank = v.bank.code;
        q.centre = withCentre ? v.centre.code : std::string();
        q.account = v.account.code;
        q.loc = v.location.code;
        q.mode = v.radio;
        const std::string filter = statements::ieFilterText(
            {v.bank.name, withCentre ? v.centre.name : std::string(), v.account.name, v.location.name});
        QV_AGUARDE("Preparando a Rela\xe7\xe3o de Receitas/Despesas");
        try {
            statements::IeTables t{reg::table("REC"),   reg::table("DXO"),   reg::table("CCC"),
                                   reg::table("CONTA"), &reg::table("SUB"), reg::table("LOCAIS")};
            r = statements::computeIncomeExpense(t, q);
        } catch (...) {
            // Takes the wait message down before the error goes on to the caller.
            QV_AGUARDE("", 0);
            throw;
        }
        if (r.empty()) {
            QV_AGUARDE("", 0);
            return;
        }
        QV_AGUARDE("Gerando a Rela\xe7\xe3o de Receitas/Despesas");
        if (!preview([&](TPrinter& o) {
                statements::drawIncomeExpense(o, r, q, filter);
                // Built inside the callback so that a figure too wide for the CSV is caught by
                // preview() like one too wide for the page.
                if (member == IeMember::AccountSubAccount) csv = statements::accountSubAccountCsv(r, q.mode);
            }))
            return;
    }
    // The files once the report's tables are closed.
    QV_AGUARDE("", 0);
    if (member == IeMember::AccountSubAccount) {
        reports::saveCsvAndOffer("CONTASUB.CSV", csv, "Relatorio Conta/Sub-Conta");
        return;
    }
    // Member G ends here: it has a preview but no file.
    if (member != IeMember::CostCentre && member != IeMember::CostCentreAccount) return;
    const bool e = member == IeMember::CostCentre;
    bool written = false;
    // The sheets format their totals anew, with a width limit of their own.
    try {
        written = statements::writeIeSheets(r, member);
    } catch (const std::overflow_error& err) {
        rt().ui->inform(err.what(), "Planilha");
        return;
    }
    if (!written) {
        QV_ENTER(2, std::string("N\xe3o foi poss\xedvel gravar as planilhas ") + (e ? "RECEITAS.XLS e DESPESAS.XLS" : "RECEITACONTA.XLS e DESPESACONTA.XLS") +
                        " na pasta C:\\TEMP.");
        return;
    }
    QV_ENTER(2, e ? "Gerado arquivos RECEITAS.XLS e DESPESAS.XLS na pasta C:\\TEMP da sua Maquina!"
                  : "Gerado arquivos RECEITACONTA.XLS e DESPESACONTA.XLS na pasta C:\\TEMP da sua Maquina!");
}

}  // namespace

void DXO510Y() { runMember(IeMember::CostCentre); }
void DXO510() { runMember(IeMember::CostCentreAccount); }
void DXO510Z() { runMember(IeMember::Account); }
void DXO510W() { runMember(IeMember::AccountSubAccount); }

void DXO510R() {
    ScreenScope screen("36", reportTables(true));
    if (!screen) return;
    reg::use("LOCAIS", "DXOLOCD");
    ResumoValues v = initialValues();
    // The only bank registered is proposed.
    if (!isBlank(rt().UM_BANCO)) {
        dbf::Table& ban = reg::use("BANCOS", "DXOBAN");
        // A bank code not found in the register leaves the bank filter blank, which means every
        // bank.
        if (ban.seek(rt().UM_BANCO, false)) {
            v.bank.code = ban.getText("COD");
            v.bank.name = ban.getText("DES");
        }
    }
    statements::DailyQuery q;
    statements::DailySummary s;
    // Repeats while neither table has anything due, keeping the values in `v`, so the user can
    // change the period without choosing the filters again. "&Encerrar" or closing the window
    // leaves the routine.
    for (;;) {
        if (!askResumo("DXO510R", true, false, 24, {"&Tudo", "&Real", "&Previsto"}, v)) return;
        q.from = v.from;
        q.to = v.to;
        q.bank = v.bank.code;
        q.centre = v.centre.code;
        q.account = v.account.code;
        q.loc = v.location.code;
        // The radio position is used directly as the kind, so the items must stay in the order
        // everything, not open, open.
        q.kind = v.radio;
        s = statements::computeDailySummary(
            {reg::table("REC"), reg::table("DXO"), reg::table("BANCOS"), reg::table("SALDOS")}, q);
        if (!s.nothingDue) break;
        QV_ENTER(2, "N\xe3o tem Rec/Desp.p/este per\xedodo");
    }
    const std::string filter = statements::ieFilterText({v.location.name, v.account.name, v.centre.name, v.bank.name});
    // The result is not needed: no file follows the preview here.
    preview([&](TPrinter& o) { statements::drawDailySummary(o, s, q, filter); });
}

void registerIncomeExpenseRoutines() {
    RoutineRegistry& r = rt().routines;
    r.add("DXO510Y", [](const std::vector<std::string>&) { DXO510Y(); });
    r.add("DXO510", [](const std::vector<std::string>&) { DXO510(); });
    r.add("DXO510Z", [](const std::vector<std::string>&) { DXO510Z(); });
    r.add("DXO510W", [](const std::vector<std::string>&) { DXO510W(); });
    r.add("DXO510R", [](const std::vector<std::string>&) { DXO510R(); });
}

}  // namespace rv
