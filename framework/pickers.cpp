/*
 * Lets the user choose a record from a register and, for report filters, hands its name and code
 * back to the dialog. A register picker describes its list and runs it through one shared routine,
 * which selects the work area and leaves the result in RET_VAL and in the table's current record.
 * The filter pickers read both straight after the list closes, before they select DXO again. Work
 * areas, table orders and RET_VAL are shared with the rest of the program, so the order of these
 * steps matters.
 */
#include "framework/pickers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

// The pickers below fill this by position, and members left out at the end keep these defaults.
// Changing the order of the members changes every picker.
struct ListDef {
    std::string alias;       // "" : the current area
    int order = 0;           // 0: keep the order
    bool fromTop = false;
    std::string title;       // "" : keep NOME
    std::vector<QvColumn> columns;
    int rightCol = 0;
    bool tall = false;
};

// Selects the register's area and runs the list; false when the register is
// not open (RET_VAL 0, nothing shown).
bool runList(dbf::WorkAreas& areas, const ListDef& s, int layout, QvEditArgs a = {}) {
    // RET_VAL is cleared on failure because callers test it and would otherwise take a 1 left by
    // an earlier list for a choice.
    if (!s.alias.empty() && !areas.select(s.alias)) {
        rt().RET_VAL = 0;
        return false;
    }
    dbf::Table* t = areas.table();
    if (!t) {
        rt().RET_VAL = 0;
        return false;
    }
    // An order the table doesn't have is ignored, and the list runs in the one already set.
    if (s.order > 0 && s.order <= t->orderCount()) t->setOrder(s.order);
    // Comes after setOrder because the first record depends on the order. Without fromTop the list
    // starts at the record where the table stands.
    if (s.fromTop) t->goTop();
    if (!s.title.empty()) rt().NOME = s.title;
    a.layout = layout;
    a.columns = s.columns;
    a.rightCol = s.rightCol;
    a.tall = s.tall;
    a.alias = areas.alias(areas.current());
    a.others = [&areas](std::string_view alias) -> const dbf::Table* { return areas.byAlias(alias); };
    QVEDIT(*t, a);
    // True says only that the list ran; whether something was chosen is in RET_VAL.
    return true;
}


// Shows the caller's field again from its variable.
void redraw(QWidget* field) {
    if (auto* g = qobject_cast<TVGet*>(field)) g->Refresh();
    else if (field) field->update();
}

// The widget that had the focus when the picker started (the "&?" button
// or the filter field): the Tab goes to it once the list has closed.
class FocusAtStart {
public:
    // Must be constructed before the list opens, while the focus is still on the dialog's widget.
    FocusAtStart() : w_(QApplication::focusWidget()) {}
    // A Tab in the keyboard buffer: the dialog moves the focus on when it reads it.
    void tabOn() const {
        // The QPointer turns null if the widget was destroyed meanwhile; the Tab then goes to
        // whatever has the focus. Qt deletes the posted event after delivery.
        QWidget* w = w_ ? w_.data() : QApplication::focusWidget();
        if (w) QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    }

private:
    QPointer<QWidget> w_;
};

// Call it last: it changes the current area, so fields of the chosen record have to be read
// before. A null `focus` leaves the focus where it is.
void endFilter(dbf::WorkAreas& areas, const FocusAtStart* focus) {
    areas.select("DXO");
    if (focus) focus->tabOn();
}

// Reads from the current area, so the register must be selected first. A missing field or a table
// at its end gives an empty text.
std::string text(dbf::WorkAreas& areas, const std::string& field) {
    dbf::Table* t = areas.table();
    if (!t || !t->hasField(field) || t->eof()) return {};
    return t->getText(field);
}

}  // namespace

// --- register pickers -------------------------------------------------------------

void DXO001(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"", 0, false, "", {{"GUE", "Nome Fantasia"}}}, layout);
}

void DXO001A(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"CCC", 0, false, "Centros de Custo", {{"DES", "Nome"}}, 80, true}, layout);
}

void DXO001B(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"BANCOS", 2, true, "Bancos", {{"DES", "Banco"}}}, layout);
}

void DXO001ST(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"SETOR", 0, true, "Setores", {{"DES", "Setor"}}}, layout);
}

void DXO001CT(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"CARTAO", 0, false, "Cartoes p/Pagto", {{"DES", "Cartao"}}}, layout);
}

void DXO001C(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"CONTA", 0, true, "Plano de Contas", {{"DES", "Conta"}, {"CCC", "C.Custo"}}, 100, true},
            layout);
}

void DXO001F(dbf::WorkAreas& areas) {
    runList(areas, {"FORNEC", 4, true, "Fornecedores", {{"GUE", "Nome Fantasia"}}}, 5);
}

void DXO001L(int layout, dbf::WorkAreas& areas) {
    if (!areas.select("LOCAIS")) {
        rt().RET_VAL = 0;
        return;
    }
    dbf::Table& t = areas.cur();
    // Fewer than two locations: no window.
    t.goTop();
    int count = 0;
    std::uint32_t only = 0;
    // Stops at the second record, since it only matters whether there is a choice to make.
    for (; !t.eof() && count < 2; t.skip()) {
        if (count == 0) only = t.recNo();
        ++count;
    }
    if (count < 2) {
        // The loop has run to the end of the table, so the single record is made current again.
        // RET_VAL 1 then looks to callers like a choice in the list.
        if (count == 1) t.goTo(only);
        rt().RET_VAL = count;
        return;
    }
    // Order 0 keeps the order set by the caller, which the location filter relies on; starting
    // from the top undoes the counting above.
    runList(areas, {"LOCAIS", 0, true, "Locais", {{"DES", "Descrição"_cp}}}, layout);
}

void DXO001T(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"", 0, false, "", {{"DES", "Descrição"_cp}}}, layout);
}

void DXO001X(dbf::WorkAreas& areas) {
    runList(areas, {"CLIENTES", 4, true, "Clientes", {{"GUE", "Nome Fantasia"}}}, 5);
}

void DXO001R(dbf::WorkAreas& areas) {
    runList(areas, {"TIPO", 0, true, "Tipos de Reajuste", {{"DES", "Tipo"}}}, 5);
}

void DXO001S(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"SUB", 3, true, "Sub-Contas", {{"NOM", "Sub-Conta"}, {"COD", "Codigo"}}, 100, true}, layout);
}

void DXO005(int layout, dbf::WorkAreas& areas) {
    runList(areas, {"LOCAIS", 0, false, "Locais", {{"DES", "Descrição"_cp}}}, layout);
}

void DXO007(const std::string& mloc, const std::string& mdat, dbf::WorkAreas& areas) {
    // runList fills in the layout, columns and areas but leaves these scope members as they are
    // set here.
    QvEditArgs a;
    a.scope = mloc;
    a.scopeExpr = "LOC";
    a.scope2 = mdat;
    a.scope2Expr = "DAT";
    runList(areas,
            {"", 0, false, "Lançamentos"_cp,
             {{"DAT", "  Data"}, {"DES", "Descrição"_cp}, {"VAL", "       Valor", 0, 1}}},
            8, a);
}

// --- report-filter pickers -------------------------------------------------------------

std::string DXO495XC(const std::string& flag, FilterPair& account, FilterPair& costCentre, QWidget* accountField, QWidget* costCentreField, dbf::WorkAreas& areas) {
    const FocusAtStart focus;
    DXO001C(5, areas);
    if (rt().RET_VAL == 1) {
        account.name = account.code = text(areas, "DES");
        costCentre.code = text(areas, "CC1");
        costCentre.name = text(areas, "CCC");
    } else {
        // Blanks of fixed width replace the old values, so leaving the list without a choice
        // clears the filter.
        costCentre.name = account.name = account.code = space(15);
        costCentre.code = space(3);
    }
    redraw(accountField);
    // The cost centre's values have changed in either case; the flag decides only about the
    // redraw.
    if (flag != " ") redraw(costCentreField);
    endFilter(areas, &focus);
    return account.code;
}

namespace {

// One register behind a report filter: the picker that lists it, the order
// it is listed in (0: as it stands; put back to order 1 afterwards), and the
// fields handed back with the widths of the blanks when nothing is chosen.
struct FilterDef {
    const char* alias;
    int orderWhileChoosing;
    void (*pick)(int layout, dbf::WorkAreas& areas);
    const char* nameField;
    int nameWidth;
    const char* codeField;
    int codeWidth;
};

const FilterDef kSectorFilter{"SETOR", 0, DXO001ST, "DES", 20, "COD", 2};
const FilterDef kBankFilter{"BANCOS", 2, DXO001B, "DES", 15, "COD", 2};
const FilterDef kLocationFilter{"LOCAIS", 2, DXO001L, "DES", 15, "LOC", 1};
const FilterDef kCostCentreFilter{"CCC", 0, DXO001A, "DES", 15, "COD", 3};

std::string pickFilter(const FilterDef& d, FilterPair& pair, QWidget* field, dbf::WorkAreas& areas) {
    const FocusAtStart focus;
    // Set before the picker runs because DXO001L names no order of its own and lists in the one it
    // finds.
    if (d.orderWhileChoosing > 0 && areas.select(d.alias)) {
        if (areas.cur().orderCount() >= d.orderWhileChoosing) areas.cur().setOrder(d.orderWhileChoosing);
        areas.cur().goTop();
    }
    d.pick(5, areas);
    // A single location counts as chosen here although no window opened. If the register isn't
    // open, the pair is blanked.
    if (rt().RET_VAL == 1 && areas.select(d.alias)) {
        pair.name = text(areas, d.nameField);
        pair.code = text(areas, d.codeField);
    } else {
        pair.name = space(d.nameWidth);
        pair.code = space(d.codeWidth);
    }
    // Done after the fields are read, and whether or not something was chosen, so that the
    // register returns to order 1.
    if (d.orderWhileChoosing > 0)
        if (dbf::Table* t = areas.byAlias(d.alias); t && t->orderCount() >= 1) t->setOrder(1);
    redraw(field);
    endFilter(areas, &focus);
    return pair.code;
}

}  // namespace

std::string DXO495ST(FilterPair& sector, QWidget* field, dbf::WorkAreas& areas) {
    return pickFilter(kSectorFilter, sector, field, areas);
}

std::string DXO495XB(FilterPair& bank, QWidget* field, dbf::WorkAreas& areas) {
    return pickFilter(kBankFilter, bank, field, areas);
}

std::string DXO495XL(FilterPair& location, QWidget* field, const std::string& /*flag*/, dbf::WorkAreas& areas) {
    return pickFilter(kLocationFilter, location, field, areas);
}

std::string DXO495XT(FilterPair& costCentre, QWidget* field, dbf::WorkAreas& areas) {
    return pickFilter(kCostCentreFilter, costCentre, field, areas);
}

// Unlike the filters above, leaving the list without a choice keeps the card that was set before.
std::string DXO495CT(FilterPair& card, QWidget* field, dbf::WorkAreas& areas) {
    DXO001CT(10, areas);
    if (areas.byAlias("CARTAO") && rt().RET_VAL == 1) {
        card.name = text(areas, "DES");
        card.code = text(areas, "COD");
        redraw(field);
    }
    endFilter(areas, nullptr);
    return card.code;
}

std::string DXO0041(FilterPair& bank, QWidget* field, dbf::WorkAreas& areas) {
    dbf::Table* b = areas.byAlias("BANCOS");
    if (b && b->orderCount() >= 2) {
        b->setOrder(2);
        b->goTop();
    }
    DXO001B(5, areas);
    // Reads through `b`, not the current area. BANCOS stays in order 2 afterwards, which differs
    // from the bank filter DXO495XB.
    if (rt().RET_VAL == 1 && b && !b->eof()) {
        bank.name = b->getText("DES");
        bank.code = b->getText("COD");
        redraw(field);
    }
    if (areas.byAlias("DXO")) areas.select("DXO");
    return bank.code;
}

std::string DXO0042(FilterPair& bank, QWidget* field, QWidget* next, dbf::WorkAreas& areas) {
    DXO0041(bank, field, areas);
    // The focus moves on even when no bank was chosen.
    if (next) next->setFocus();
    return bank.code;
}

std::string pickTradeNameFilter(FilterPair& partner, const std::string& title, int order, QWidget* field,
                                dbf::WorkAreas& areas) {
    const FocusAtStart focus;
    dbf::Table* t = areas.byAlias("FORNEC");
    // With the register closed nothing is touched, not even the current work area.
    if (!t) return partner.code;
    if (order > 0 && order <= t->orderCount()) t->setOrder(order);
    // The list gets order 0 so that it keeps the one set just above. RET_VAL is read only if the
    // list ran.
    const bool chosen = runList(areas, {"FORNEC", 0, true, title, {{"GUE", "Nome Fantasia"}}}, 10) &&
                        rt().RET_VAL == 1 && !t->eof();
    if (!chosen) {
        endFilter(areas, nullptr);
        return partner.code;
    }
    // The fields are read after this change of order, which relies on setOrder keeping the chosen
    // record current.
    if (t->orderCount() >= 1) t->setOrder(1);
    partner.name = t->getText("GUE");
    partner.code = t->getText("COD");
    redraw(field);
    endFilter(areas, &focus);
    return partner.code;
}

}  // namespace rv
