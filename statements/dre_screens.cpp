/*
 * Takes each statement from its dialog to the print preview, and the four DreForm statements on to
 * a spreadsheet and an optional e-mail. The dialog values become a DreQuery and the query becomes
 * rows in memory; preview and spreadsheet use those same rows, so they show the same figures.
 * Tables stay open only while a ScreenScope lives, so everything that reads them must finish
 * inside it, while the spreadsheet and the mail come afterwards. A figure too wide for its column
 * arrives as std::overflow_error and ends as a message to the user.
 */
#include "statements/dre_screens.h"

#include <stdexcept>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/mailer.h"
#include "framework/msgbox.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/outfiles.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "statements/cashflow_screen.h"
#include "statements/dre.h"
#include "statements/dre_output.h"
#include "statements/income_expense_screens.h"

namespace rv {

using statements::DreForm;

namespace {

// The tables every statement opens, shared and only read.
TableSet statementTables() { return {"COMREC", "COMDXO", "DXOCCC", "DXOSAL", "DXOBAN", "DXOLOC", "DXOCTA", "DXOSCT"}; }

// The blanks set the edit width of each field and the width of each code: two for the month, one
// for the location, two for the bank. A value the dialog does not ask for reaches query() as these
// blanks.
struct DialogValues {
    std::string year, month = "  ";
    FilterPair location{std::string(15, ' '), " "};
    FilterPair bank{std::string(15, ' '), "  "};
};

// The statement's dialog; false after "&Desistir" or closing the window.
bool askValues(const std::string& name, const std::string& caption, bool withMonth, bool withBank, DialogValues& v) {
    HouseDialog dlg(caption, 5, 30, 13, 62, rt().OTELAO);
    dlg.setObjectName(QString::fromStdString(name));
    dlg.setCentred(true);
    // The row advances only for the lines shown, so the buttons follow the last one. With either
    // the month or the bank shown, the lines stand at 0.6, 1.8 and 3.0 and the buttons at 4.6.
    double row = 0.6;
    houseSay(&dlg, row, 1, "Ano");
    reg::pictureField(&dlg, "ANO", GetBinding::of(v.year), row, 8, "9999");
    if (withMonth) {
        row += 1.2;
        houseSay(&dlg, row, 1, "Mes");
        reg::pictureField(&dlg, "MES", GetBinding::of(v.month), row, 8, "99");
    }
    row += 1.2;
    houseSay(&dlg, row, 1, "Local ");
    TVGet* locField = reg::field(&dlg, "XLOC", v.location.name, row, 8, "@!", true);
    housePictureButton(&dlg, row, 26, "seta", [&] { DXO495XL(v.location, locField, "*"); }, 16, 16, "&?")
        ->setObjectName("XLOC?");
    if (withBank) {
        row += 1.2;
        houseSay(&dlg, row, 1, "Banco ");
        // This pointer belongs to the inner block, which ends before runDialog() starts, so the
        // picker's lambda copies it. The location picker may capture by reference because locField
        // lives until the function returns.
        TVGet* bankField = reg::field(&dlg, "XBAN", v.bank.name, row, 8, "@!", true);
        // The bank picker of the transfers: sets the bank, redraws the field.
        housePictureButton(&dlg, row, 26, "seta", [&, bankField] { DXO0041(v.bank, bankField); }, 16, 16, "&?")->setObjectName("XBAN?");
    }
    row += 1.6;
    // Starts as the refusal, so closing the window in any way other than "&Ok" returns false.
    std::string closedWith = "D";
    houseButton(&dlg, row, 6, "&Ok", [&] { closedWith = "O"; dlg.done(1); }, 40, 12);
    houseButton(&dlg, row, 18, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    rt().ui->runDialog(dlg);
    return closedWith == "O";
}

// Pads the codes to their table widths and splits today's date by one-based positions:
// "25/03/2024" gives currentYear 2024, currentMonth 3 and today "20240325", which sorts as text.
statements::DreQuery query(const DialogValues& v, DreForm form) {
    statements::DreQuery q;
    q.form = form;
    q.year = v.year;
    q.month = padr(v.month, 2);
    q.loc = padr(v.location.code, 1);
    q.bank = padr(v.bank.code, 2);
    const std::string today = rt().today();  // "dd/mm/yyyy"
    q.currentYear = int(val(substr(today, 7, 4)));
    q.currentMonth = int(val(substr(today, 4, 2)));
    q.today = substr(today, 7, 4) + substr(today, 4, 2) + substr(today, 1, 2);
    return q;
}

// Looks the tables up by alias, so it must run while the caller's ScreenScope keeps them open.
std::vector<statements::DreRow> compute(const statements::DreQuery& q) {
    statements::DreTables t{reg::table("REC"), reg::table("DXO"), reg::table("CCC"), reg::table("CONTA"),
                            &reg::table("SUB")};
    return statements::computeDre(t, q);
}

// The spreadsheet and the e-mail offer.
void spreadsheetAndMail(const std::vector<statements::DreRow>& rows, const std::string& path,
                        const std::string& subject) {
    // The path depends only on the statement and the year, so an earlier run may have left a file
    // there. Removing it first keeps old figures from passing for new ones when the write fails or
    // raises.
    removeFile(path);
    if (!statements::writeDreXls(path, rows)) {
        rt().ui->inform("Não foi possível gravar o arquivo "_cp + path, "Planilha");
        return;
    }
    QV_ENTER(2, "Gerado arquivo " + path);
    if (QV_ENTER(3, "Deseja enviar o Arquivo por Email?") != 1) return;
    // Forty blanks give the field its width; an address left blank ends the routine without
    // sending.
    std::string to(40, ' ');
    DEF_FONTE();
    HouseDialog dlg("Email para Envio", 5, 20, 11, 75, rt().OTELAO);
    dlg.setObjectName("EMAIL_ENVIO");
    dlg.setCentred(true);
    houseSay(&dlg, 1, 1, "Para ");
    reg::field(&dlg, "PARA", to, 1, 8, "@!");
    houseButton(&dlg, 3, 20, "&Ok", [&] { dlg.done(1); }, 40, 12);
    rt().ui->runDialog(dlg);
    // Placed before the blank test so that both outcomes pass through the second font call.
    DEF_FONTE("F");
    if (isBlank(to)) return;
    MailRequest m;
    m.to = trim(to);
    m.subject = subject;
    m.text = subject;
    m.files = {path};
    if (!sendMail(m)) rt().ui->inform("O arquivo não foi enviado."_cp, "Email");
}

// Draws the rows in the preview; false (the user told) when a figure does
// not fit its column.
bool preview(const std::string& job, const std::vector<statements::DreRow>& rows, DreForm form,
             const std::string& title) {
    // PRINTEND() is reached once on every path out of here that drawDre's overflow or an empty
    // result can cause, with o.End() before it in those two cases. Landscape is set before
    // drawing, since drawDre opens the pages.
    TPrinter& o = PRINTBEGIN(job, false, true);
    o.SetLandscape();
    try {
        statements::drawDre(o, rows, form, title);
    } catch (const std::overflow_error& e) {
        o.End();
        PRINTEND();
        rt().ui->inform(e.what(), job);
        return false;
    }
    // No page opened means no row was drawn. The result is still true, so the caller goes on to
    // the spreadsheet; only an overflow stops it.
    if (o.nPage == 0) {
        o.End();
        PRINTEND();
        rt().ui->inform("Nada a imprimir no período escolhido."_cp, job);
        return true;
    }
    PRINTEND();
    return true;
}

void runStatement(DreForm form) {
    const bool flow = form == DreForm::FlowFull || form == DreForm::FlowDetailed;
    const bool det = form == DreForm::Detailed || form == DreForm::FlowDetailed;
    // Declared outside the block below because the spreadsheet needs both after the tables are
    // closed.
    statements::DreQuery q;
    std::vector<statements::DreRow> rows;
    {
        ScreenScope screen("35", statementTables());
        if (!screen) return;
        reg::use("LOCAIS", "DXOLOCD");
        DialogValues v;
        v.year = substr(rt().today(), 7, 4);
        const std::string name = form == DreForm::Full ? "DXO510DRE" : form == DreForm::Detailed ? "DXO511DRE"
                                 : form == DreForm::FlowFull ? "DXO510FLU" : "DXO511FLU";
        const std::string caption = form == DreForm::Full ? "DRE Resumido" : form == DreForm::Detailed ? "DRE Detalhado"
                                    : form == DreForm::FlowFull ? "Fluxo de Caixa" : "Fluxo Detalhado";
        if (!askValues(name, caption, !flow, flow, v)) return;
        q = query(v, form);
        QV_AGUARDE(flow ? "Preparando Fluxo" : "Preparando DRE");
        // The waiting message is taken down on failure too, before the exception travels on;
        // otherwise it would stay on the screen.
        try {
            rows = compute(q);
        } catch (...) {
            QV_AGUARDE("", 0);
            throw;
        }
        QV_AGUARDE("", 0);
        const std::string job = flow ? (det ? "Fluxo Caixa Detalhado" : "Fluxo Caixa") : (det ? "DRE Detalhado" : "DRE");
        const std::string title = flow ? statements::flowTitle(v.bank.name, v.location.name, q.year)
                                       : statements::dreTitle(v.location.name, q.year);
        if (!preview(job, rows, form, title)) return;
    }
    // The spreadsheet and the e-mail once the statement's tables are closed.
    try {
        // writeDreXls formats the figures again and can raise by itself, even after a preview that
        // succeeded.
        spreadsheetAndMail(rows, dreXlsPath(flow, det, q.year), (flow ? "Relatorio FLUXO" : "Relatorio DRE") + q.year);
    } catch (const std::overflow_error& e) {
        rt().ui->inform(e.what(), "Planilha");
    }
}

}  // namespace

// For a detailed result statement of "2024" the name is DRE2024DET.XLS; a blank year trims away
// and leaves DREDET.XLS.
std::string dreXlsPath(bool flow, bool detailed, const std::string& year) {
    return hostPath(outfiles::withSlash(rt().DIR_TEMP) + (flow ? "FLUXO" : "DRE") + trim(year) + (detailed ? "DET" : "") + ".XLS")
        .string();
}

void DXO510DRE() { runStatement(DreForm::Full); }
void DXO511DRE() { runStatement(DreForm::Detailed); }
void DXO510FLU() { runStatement(DreForm::FlowFull); }
void DXO511FLU() { runStatement(DreForm::FlowDetailed); }

void DXO510DRR() {
    ScreenScope screen("35", statementTables());
    if (!screen) return;
    reg::use("LOCAIS", "DXOLOCD");
    DialogValues v;
    // Repeats until both year and month are filled. Each turn starts from fresh values, so a
    // location picked before the warning is cleared as well.
    for (;;) {
        v = DialogValues{};
        v.year = substr(rt().today(), 7, 4);
        if (!askValues("DXO510DRR", "DRE Resumido", true, false, v)) return;
        if (!isBlank(v.year) && !isBlank(v.month)) break;
        QV_ENTER(2, "Tem que colocar Ano/Mes!");
    }
    const statements::DreQuery q = query(v, DreForm::Full);
    QV_AGUARDE("Preparando DRE Resumido");
    std::vector<statements::SimpleRow> rows;
    try {
        rows = statements::computeDreSimplified(reg::table("REC"), reg::table("DXO"), reg::table("BANCOS"), q);
    } catch (...) {
        QV_AGUARDE("", 0);
        throw;
    }
    QV_AGUARDE("", 0);
    TPrinter& o = PRINTBEGIN("DRE RESUMIDO", false, true);
    try {
        statements::drawDreSimplified(o, rows, statements::simplifiedTitle(v.location.name, q.year));
    } catch (const std::overflow_error& e) {
        o.End();
        PRINTEND();
        rt().ui->inform(e.what(), "DRE RESUMIDO");
        return;
    }
    // Kept in a variable because the message comes after PRINTEND(), when the printer object is no
    // longer consulted.
    const bool empty = o.nPage == 0;
    if (empty) o.End();
    PRINTEND();
    if (empty) rt().ui->inform("Nada a imprimir no período escolhido."_cp, "DRE RESUMIDO");
}

// The screens take no arguments, so each lambda ignores the list it receives.
void registerStatementRoutines() {
    RoutineRegistry& r = rt().routines;
    r.add("DXO510DRE", [](const std::vector<std::string>&) { DXO510DRE(); });
    r.add("DXO511DRE", [](const std::vector<std::string>&) { DXO511DRE(); });
    r.add("DXO510DRR", [](const std::vector<std::string>&) { DXO510DRR(); });
    r.add("DXO510FLU", [](const std::vector<std::string>&) { DXO510FLU(); });
    r.add("DXO511FLU", [](const std::vector<std::string>&) { DXO511FLU(); });
    registerIncomeExpenseRoutines();
    registerCashflowRoutines();
}

}  // namespace rv
