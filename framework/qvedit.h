#pragma once
// QVEDIT, the generic list window: the records of one table in the order of
// one of its index orders, in columns the caller describes, with the
// incremental search by key, the search anywhere in the key, scopes, and a
// result code per button layout. The chosen record is left current in the
// table.
//
//   QvEditArgs a;
//   a.layout = 5;
//   a.columns = {{"DES", "Banco"}};
//   rt().NOME = "Bancos";
//   if (QVEDIT(bancos, a) == 1) use(bancos.getText("COD"));
//
// The list is a QvBrowse (framework/browse.h): every keystroke of the search
// costs one seek. Column texts come from framework/columns.h.
//
// Result codes by layout (RET_VAL): the buttons as below; Enter or a double
// click chooses (1); Esc leaves 2 in layouts 3, 4, 8 and in the layouts where
// 0 belongs to a button ("&Novo" in 11, 12, 14, 18 and 22, "&OK" in 15), so
// escaping never starts a new record or confirms; 0 in every other layout.
// Closing the window by its frame leaves 2 in layouts 3, 4, 8, 11, 12, 14, 15,
// 18 and 22, else 0.
//   2: "&OK" 1; exit 0               3: "&Selecionar" 1; "&OK" 1; exit 2
//   4: "&Selecionar" 1; "&Novo" 0; exit 2     14: "&Excluir" 1; "&Novo" 0; exit 2
//   5: "&Selecionar" 1; exit 0       6: exit 1        7: "&Consultar" 1; exit 0
//   8: "&Selecionar" 1; "&Novo" 0; "&Alterar" 3; exit 2
//  18: "&Excluir" 1; "&Novo" 0; "&Alterar" 3; exit 2
//   9: "&Baixar" 1; "&Receber Sem Custo+Recibo" 2; exit 0
//  10: "&Selecionar" 1; "&Pesq.Qualquer Posição" 4; exit 2
//  11: "&Selecionar" 1; "&Novo" 0; "&Pesq.Qualquer Posição" 4; exit 2
//  12: "&Selecionar" 1; "&Novo" 0; "&Alterar" 3; "&Pesq.Qualquer Posição" 4; exit 2
//  15: "&Alterar" 1; "&OK" 0; exit 2
//  22: "&Consultar" 1; "&Novo" 0; "&Alterar" 3; "&QQ" 4; button 5 -> 5; button 6 -> 6; exit 2
//  any other: "&OK" 1
// Code 4 in layouts 10, 11, 12 and 22 runs the anywhere search; its "&Voltar"
// (3) opens the list again on the record it was on.
#include <string>
#include <vector>

#include "framework/browse.h"
#include "framework/columns.h"
#include "framework/layout.h"
#include "framework/runtime.h"
#include "platform/dbf/order.h"

namespace rv {

namespace dbf {
class Table;
}

// --- QVEDIT ---------------------------------------------------------------------

struct QvEditArgs {
    int layout = 1;
    std::vector<QvColumn> columns;
    std::string scope = "@", scopeExpr = "@";
    std::string scope2 = "@", scope2Expr = "@";
    int type = 0;  // 0: 10 for layouts 10 and 11, else 5; above 900: from the last record
    std::string exitCaption = "&Encerrar";
    std::string fontName;
    std::string rowColour;   // expression (see rowColourOf)
    RowColourFn rowColourFn;  // used instead when set
    int rightCol = 0;
    bool tall = false;
    int anywhereCol = 1;
    // Code-entry mode (a column count above 5): a code box of that many
    // digits (11: a 10-character text in capitals) looked up in the order
    // `codeOrder` when the user leaves it; found, the window closes with 1
    // and the code typed is put in *typedCode.
    int codeDigits = 0;
    int codeOrder = 1;
    std::string* typedCode = nullptr;
    std::string caption5 = "E&xcluir", caption6 = "Novo(&=)";
    std::string searchCase = " ";  // " ": capitals only
    std::string alias;             // the list table's alias (for "ALIAS->FIELD")
    AliasResolver others;          // other work areas
    // The order listed: by default the table's controlling order.
    dbf::Order* order = nullptr;
};

// Window rows and columns chosen by layout, type, right column and tall.
struct QvEditWindow {
    double top = 7, left = 15, bottom = 16, right = 79;
    int type = 5;
    bool fromLast = false;
};
QvEditWindow qveditWindow(const QvEditArgs& a);

// Where the list window's controls go, in dialog units: the first row (the
// search line, or in code-entry mode the code's label and box, the name's
// label and the search line), the list below it and the buttons' row below
// the list; and the room they need. The labels' widths are given (they
// depend on the font).
struct QvEditPlan {
    layout::Box codeLabel, code, nameLabel, search, list;
    double buttonsTop = 0;
    double height = 0, width = 0;
};
QvEditPlan qveditPlan(const QvEditArgs& a, const QvEditWindow& w, double codeLabelWidth, double nameLabelWidth);

// Codes of Esc and of closing the window by its frame, by layout.
int qveditEscCode(int layout);
int qveditCloseCode(int layout);

// Runs the list on `t` (its controlling order, or a.order). Returns RET_VAL.
// With a scope that no key starts with, no window opens and RET_VAL is 0.
// NOME is the window's title; NOMM receives the search text from the buttons
// that start a new record or a search; MMDES2 holds the search text while the
// window is open and is empty afterwards.
int QVEDIT(dbf::Table& t, const QvEditArgs& a);
// The same on the current work area of the run-time state (RET_VAL 0 when
// it is empty). Without `a.others`, expressions reach the other work areas
// by alias.
int QVEDIT(const QvEditArgs& a);

// The scope key: the scope value followed by the second value (a date
// "dd/mm/yyyy" as yyyymmdd); "" when the scope value is "@".
std::string qveditScopeKey(const QvEditArgs& a);

// The anywhere search over the list's order (PESQQQL): a window titled
// NOME + " c/'" + text + "'" over the records whose key contains `text`.
// Returns its code: 1 "&Selecionar" or a double click, 0 "&Novo" (layout 11),
// 3 "&Voltar", 2 "&Encerrar", Esc or closing.
int PESQQQL(dbf::Table& t, dbf::Order& order, const QvEditArgs& a, const std::string& text);

}  // namespace rv
