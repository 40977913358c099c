#pragma once
// The readjustment indices on screen: the rates of one index (DXO500, menu
// "Pesquisa"), their printed list (DXO500A, right "27") and the maintenance
// of index types and rates (DXO500R, right "15"); the last two have no menu
// entry and are reached by name from the top bar. The rules they call are in
// reports/index_rules.h.
#include <string>
#include <vector>

class QDialog;

namespace rv {
class QvBrowse;
class TPrinter;
}

namespace rv::reports {

void DXO500();
void DXO500A();
void DXO500R();

// Draws the printed list of a type (the lines of rateLines) on `o`: a page
// header "Índices de Reajuste: " + the name with the column titles, then
// the lines in Courier New 12 until the page is full. Returns the pages.
int drawRateList(TPrinter& o, const std::string& type, const std::vector<std::string>& lines);

// The list of index types ("Índices") with the button layout `layout`, from
// the first type; returns RET_VAL (1: a type chosen, TIPO on it).
int DXO500R2(int layout);

// The rates window of DXO500R over one type.
struct RatesWindow {
    std::string type;  // the type's name at full width
    QDialog* dlg = nullptr;
    QvBrowse* browse = nullptr;
};
// The window's actions, the letter left in ANDAR: "D" closes the window,
// "I" a new rate (or the month's rate replaced), "A" the current rate
// altered, "E" the current rate deleted, "1" the window positioned.
void DXO500R1(RatesWindow& w, const std::string& action);

}  // namespace rv::reports
