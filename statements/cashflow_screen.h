#pragma once
// The daily cash-flow statement's screen DXO610 (no menu entry; a top-bar
// action runs it by name): right "36", the dialog "Fluxo de Caixa", the
// statement (statements/cashflow.h) in the print preview; with a bank and
// "R&eal" the bank's stored balances revised from its entries
// (ledger/balance_revision.h; refused, with a word, under any other
// filter); FLUXO.CSV with the e-mail offer. Orders and work rows live in memory: nothing is made or
// erased in the data folder but DXOSALW.DBF, created once when missing.
namespace rv {

void DXO610();

// Registers DXO610 by name.
void registerCashflowRoutines();

}  // namespace rv
