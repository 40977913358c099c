#pragma once
// The screens of the result and cash-flow statements, run from the menu
// "Relatorios": each checks right "35", asks year (and month, location, bank)
// in its dialog, computes the rows (statements/dre.h), shows them in the
// print preview, writes the spreadsheet into the temporary folder and
// offers it by e-mail. The rows are kept in memory: no work table is made
// in any folder.
#include <string>

namespace rv {

class RoutineRegistry;

void DXO510DRE();  // result statement, full ("DRE Resumido")
void DXO511DRE();  // result statement, detailed ("DRE Detalhado")
void DXO510DRR();  // result statement, simplified (one month by bank)
void DXO510FLU();  // cash flow, full ("Fluxo de Caixa")
void DXO511FLU();  // cash flow, detailed ("Fluxo Detalhado")

// The spreadsheet files: DIR_TEMP + "DRE" + year [+ "DET"] + ".XLS", and
// "FLUXO" likewise.
std::string dreXlsPath(bool flow, bool detailed, const std::string& year);

// Registers the five screens by name, and those of the income and expense
// reports (statements/income_expense_screens.h).
void registerStatementRoutines();

}  // namespace rv
