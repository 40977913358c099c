#pragma once
// The banks (DXOBAN, alias BANCOS) and their daily closing balances (DXOSAL,
// alias SALDOS), menu "Cadastros" items 7 and 8.
//
// DXO170 keeps the register of banks: a browse in name order with the
// buttons beside it and the edit box below; a new bank's code is drawn as the
// highest code plus one while the parameter record is locked (codes "01" to
// "99"; "00" is the cash account; a full range is refused with a message).
//
// DXO020 lets the user type and correct a bank's rows by hand. Every write
// goes through the posting core (ledger/core/posting.h) under the same locks
// as a posting, all or nothing: a typed date must be a calendar date, a
// balance must fit its field, a second row for a bank and day is asked
// about, and an altered balance moves every later row of the bank or none.
//
// Both are lists with their card in one dialog (ListCard, framework/
// register_kit.h). The button routines read and change the screen's state
// (the edit mode XTIPO, `card.mode`: 0 none, 1 new, 2 alter; the exit flag
// XOUT: 0 at entry, 1 after a save or deletion that closes the dialog, 2
// after "&Sair") held in the form structs below. A bank is altered and
// deleted through its lock and the comparison with what "&Altera" or the
// list showed: one another workstation holds, changed or deleted meanwhile
// is never written over.
#include <cstdint>
#include <string>

#include "framework/register_kit.h"
#include "platform/text/money.h"

class QDialog;

namespace rv {

class TVGet;

void DXO170();  // "&7 - Bancos", right "19"
void DXO020();  // "&8 - Saldos Bancários", right "21"

// Positions SALDOS (order DXOSAL) for a browse of `bank`'s rows: on its
// ninth row from the end and 10 when the bank has ten rows or more, else on
// its first row (or where the seek failed, when it has none) and 0.
int VER_SAL(const std::string& bank);

// Registers DXO170 and DXO020 by name in rt().routines.
void registerBankRoutines();

// --- DXO170 ----------------------------------------------------------------------------

struct BankForm {
    int XOUT = 0;
    std::string DES, BAN, AGE, CCO;  // the edit fields (20, 3, 4, 15)
    QDialog* dlg = nullptr;
    ListCard card;
};
void CHK_SAVE(BankForm& f, int mode);
void CHK_GRAVA(BankForm& f, int mode);
void CHK_DELE(BankForm& f);
void CHK_CANCEL(BankForm& f);
void CHK_DATA(BankForm& f);

// --- DXO020 ----------------------------------------------------------------------------

struct BalanceForm {
    int XOUT = 0;
    std::string WBAN;  // the chosen bank's code
    std::string XBAN;  // its name
    std::string XDAT = "  /  /    ";
    Money XVAL;
    QDialog* dlg = nullptr;
    ListCard card;  // its fields: the date and the balance
};
void FUN_SAVE(BalanceForm& f, int mode);
void FUN_GRAVA(BalanceForm& f, int mode);
void FUN_DELE(BalanceForm& f);
void FUN_CANCEL(BalanceForm& f);
void FUN_DATA(BalanceForm& f);

}  // namespace rv
