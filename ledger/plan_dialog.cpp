// The instalment plan dialogs (DXO0101P, DXO0401P), their generators
// (DXO010Q, DXO040P) and the readjustment index pickers (DXO010XX1,
// DXO040XX1).
#include <QCheckBox>

#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/pickers.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/entries.h"
#include "ledger/entry_dialog.h"
#include "ledger/entry_form.h"
#include "ledger/plans.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace reg;

namespace {

const char* const kMonths[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

// The index name as the dialog holds it: upper case, 7 characters.
std::string indexName(const dbf::Table& tipo) { return padr(left(upper(alltrim(tipo.getText("DES"))), 7), 7); }

// After generating: the list on each group's first new record (those the
// screen's list shows), refreshed.
void showGroups(const EntryForm& f, const PlanOutcome& o, EntryScreen* screen) {
    // A group's first record can be hidden by the table's filter. The table moves to it all the
    // same, but the list follows only to the shown ones, so with first records 40, 43 and 47 and
    // 47 hidden, the list ends on 43.
    dbf::Table& t = use(entriesAlias(f.side));
    const auto shown = t.filter();
    for (std::uint32_t rec : o.groupFirsts) {
        t.goTo(rec);
        if (shown && !shown(t)) continue;
        if (screen && screen->browse) screen->browse->followTable();
    }
}

// Any mode but "I" gives the default outcome, not ok and with no message, and leaves the table and
// ANDAR alone. With "I", ANDAR becomes "D" even when the write was refused, so callers must go by
// `ok`.
PlanOutcome generate(const std::string& mode, const EntryForm& f, const InstalmentPlan& plan, EntryScreen* screen) {
    PlanOutcome o;
    if (mode != "I") return o;
    QV_AGUARDE("Gerando parcelas");
    // The clock goes in as a function, not as a moment, because planInstalments decides how often
    // to read it.
    o = savePlan(f, planInstalments(f, plan, [] { return rt().clock.now(); }));
    QV_AGUARDE("", 0);
    if (o.ok) showGroups(f, o, screen);
    rt().ANDAR = "D";
    return o;
}

// The dialog of both sides: five groups, the index and the months; "&Ok"
// runs `generator` with "I".
bool planDialog(const char* name, EntryForm& f, InstalmentPlan& plan, EntryScreen* screen,
                PlanOutcome (*generator)(const std::string&, const EntryForm&, const InstalmentPlan&, EntryScreen*),
                std::string (*pickIndex)()) {
    // The plan belongs to the caller, and a first group that already holds something is kept, so
    // coming back with the same plan does not overwrite it with the entry's defaults.
    startPlan(plan, f);
    bool made = false;
    HouseDialog dlg("Dezudiruvo - " + trim(left(f.TTLOC, 20)), 13, 8, 32.30, 45.50, rt().OTELAO);
    dlg.setObjectName(name);
    dlg.setCentred(true);
    EntryDialogKit k(dlg, f, 22.60);
    k.say(0.79, 1, "Quantidade de Parcelas");
    // One row per group: the count must match plan.groups, which the loop below indexes with the
    // same g.
    const double rows[5] = {1.58, 2.37, 3.16, 3.95, 4.74};
    for (int g = 0; g < 5; ++g) {
        const std::string n = std::to_string(g + 1);
        // "Parcelas de     a     R$", its words between the fields.
        if (g == 0) k.say(rows[g], 1, "Parcelas");
        k.say(rows[g], 8.5, "de");
        k.say(rows[g], 13.4, "a");
        k.say(rows[g], 17.6, "R$");
        k.number(("PDE" + n).c_str(), plan.groups[std::size_t(g)].first, rows[g], 6.80, 12, "99");
        k.number(("PATE" + n).c_str(), plan.groups[std::size_t(g)].last, rows[g], 9.70, 12, "99");
        k.money(("PVAL" + n).c_str(), plan.groups[std::size_t(g)].value, rows[g], 12.90, 44, "999999.99");
    }
    k.say(6.32, 1, "  Indice Reajuste ");
    k.text("PIND", plan.index, 6.32, 9.50, 36, "@!", true);
    // An empty pick, whether cancelled or without a type to choose, leaves the index already in
    // the field.
    k.picker(6.32, "XX1", true, [&plan, pickIndex] {
        if (std::string chosen = pickIndex(); !chosen.empty()) plan.index = chosen;
    }, "PMES1");
    k.say(7.11, 1, "Meses de Reajuste       ");
    std::vector<QCheckBox*> ticks;
    // Two rows of six boxes: for m = 7, "Ago", the row is 6.50, the column 1 + 1 * 4.2 = 5.2 and
    // the object name PMES8.
    for (int m = 0; m < 12; ++m) {
        QCheckBox* box = houseCheckBox(&dlg, m < 6 ? 5.80 : 6.50, 1 + (m % 6) * 4.2, kMonths[m],
                                       plan.months[std::size_t(m)] == "X");
        box->setObjectName(QString::fromStdString("PMES" + std::to_string(m + 1)));
        ticks.push_back(box);
    }
    // The ticks as the dialog stores them, "X" or a blank.
    auto keepTicks = [&] {
        // The boxes are not bound to the plan as the fields above are; their state reaches it only
        // through this call.
        for (int m = 0; m < 12; ++m) plan.months[std::size_t(m)] = ticks[std::size_t(m)]->isChecked() ? "X" : " ";
    };
    houseButton(&dlg, 8.70, 1, "&Ok", [&] {
        keepTicks();
        // A problem or a refused write returns without closing the dialog, so the user can correct
        // the groups or try again. Trying again does not double instalments, as a refused plan
        // leaves none behind.
        if (std::string problem = planProblem(plan); !problem.empty()) {
            inform(problem);
            return;
        }
        const PlanOutcome o = generator("I", f, plan, screen);
        if (!o.ok) {
            inform(o.message);
            return;
        }
        // The function's result rests on this flag, not on the dialog's result code, which is not
        // read after runDialog.
        made = true;
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 8.70, 19.6, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    rt().ui->runDialog(dlg);
    // Taken again because "&Ok" is not the only way out: after "&Desistir" the ticks would
    // otherwise be missing from the caller's plan.
    keepTicks();
    // Every instalment is open: what the entry's tick said is settled
    // instalment by instalment.
    if (made && f.MSIT) inform("Dar Baixa das Parcelas ja Pagas");
    return made;
}

}  // namespace

// The sides differ only in the object name, the generator and the index picker handed over here;
// fields, checks and buttons are shared.
bool DXO0101P(EntryForm& f, InstalmentPlan& plan, EntryScreen* screen) {
    return planDialog("DXO0101P", f, plan, screen, DXO010Q, DXO010XX1);
}

bool DXO0401P(EntryForm& f, InstalmentPlan& plan, EntryScreen* screen) {
    return planDialog("DXO0401P", f, plan, screen, DXO040P, DXO040XX1);
}

PlanOutcome DXO010Q(const std::string& mode, const EntryForm& f, const InstalmentPlan& plan, EntryScreen* screen) {
    return generate(mode, f, plan, screen);
}

// The order changes after generate has already shown the new groups, so the list must follow the
// table once more. A refused plan leaves the order as it was.
PlanOutcome DXO040P(const std::string& mode, const EntryForm& f, const InstalmentPlan& plan, EntryScreen* screen) {
    PlanOutcome o = generate(mode, f, plan, screen);
    if (o.ok) {
        // The receivables end on their first order.
        use("REC").setOrder(1);
        if (screen && screen->browse) screen->browse->followTable();
    }
    return o;
}

// Leaves the work areas as it found them: `opened` holds the area opened here, 0 when TIPO was
// already open, and only that one is closed. The area current on entry is selected again on each
// way out, a failed open included.
std::string DXO010XX1() {
    dbf::WorkAreas& a = rt().areas;
    const int back = a.current();
    int opened = 0;
    if (!a.byAlias("TIPO")) {
        // The payables' screen does not hold the types: opened for the pick.
        a.select(0);
        if (!ABRIR_ARQ("DXOTIP", "TIPO", false, {"DXOTIP"})) {
            a.select(back);
            return "";
        }
        opened = a.current();
    }
    dbf::Table& tipo = *a.byAlias("TIPO");
    a.select("TIPO");
    tipo.goTop();
    rt().NOME = "Tipos de Reajuste";
    QvEditArgs args;
    args.layout = 5;
    args.columns = {{"DES", "Tipo"}};
    args.alias = "TIPO";
    QVEDIT(tipo, args);
    std::string chosen;
    // The end-of-file test covers an empty list, where there is no record to read. The name has to
    // be read before the table is closed below.
    if (rt().RET_VAL == 1 && !tipo.eof()) chosen = indexName(tipo);
    if (opened) a.close(opened);
    a.select(back);
    return chosen;
}

// The list itself is run by DXO001R. TIPO is expected to be open already; without it the result is
// "" whatever was answered in the list.
std::string DXO040XX1() {
    dbf::WorkAreas& a = rt().areas;
    const int back = a.current();
    dbf::Table* tipo = a.byAlias("TIPO");
    DXO001R(a);
    std::string chosen;
    if (tipo && rt().RET_VAL == 1 && !tipo->eof()) chosen = indexName(*tipo);
    a.select(back);
    return chosen;
}

}  // namespace rv
