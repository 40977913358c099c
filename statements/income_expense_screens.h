#pragma once
// The screens of the income and expense reports: the four members of the
// menu "Relatorios" and the daily summary (no menu entry; a top-bar action
// runs it by name). Each checks right "36", asks the period and the filters
// in its dialog "Resumo", computes (statements/income_expense.h), shows the
// pages in the print preview and writes its spreadsheets or CSV. Orders and
// work rows live in memory: nothing is made or erased in the data folder.
namespace rv {

void DXO510Y();  // E: receipts and expenses by cost centre (totals)
void DXO510();   // F: by cost centre and account
void DXO510Z();  // G: by account
void DXO510W();  // H: by account and sub-account, CSV CONTASUB.CSV
void DXO510R();  // daily summary with the bank balances

// Registers the five screens by name.
void registerIncomeExpenseRoutines();

}  // namespace rv
