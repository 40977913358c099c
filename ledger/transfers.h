#pragma once
// Transfers: DXO004 between two banks, DXO004X between two accounts (or
// cost centres) of one location. A transfer is a pair of entries of the same
// value and date: a paid payable on the origin and a received receivable on
// the destination, both with the code "dd/mm/yyyy" + "hh:mm" of the moment,
// by which the statements know them.
//
// All or nothing: one posting takes every lock first (both banks, the
// balances, the append locks of both entry tables), then appends the pair
// already paid and received and moves the two banks (the origin down, the
// destination up; no account). A refused lock or an unknown bank leaves the
// tables as they were; the pair is never seen open or unlocked. An account
// transfer moves no balance at all.
#include <cstdint>
#include <string>

#include "framework/pickers.h"
#include "platform/text/money.h"

class QWidget;

namespace rv {

struct TransferForm {
    bool accounts = false;  // DXO004X
    std::string MLOC;       // location code
    std::string MLOD;       // location name
    std::string MDAT;       // transfer date
    std::string MDES;       // reason, 39 characters
    Money MVAL;
    std::string MDOC;       // document, 10 characters
    // Origin and destination: bank name and code (DXO004), or account name
    // and its cost-centre code (DXO004X).
    FilterPair origin;       // XBAN / MBAN
    FilterPair destination;  // XBA1 / MBA1
};

// The defaults of a new transfer on the location: date today, the reason
// of its kind, value 0, document and both sides blank.
TransferForm newTransfer(bool accounts, const std::string& loc, const std::string& locName);
// Reason, value, sides and document back to their defaults (the date and
// the location stay).
void resetTransfer(TransferForm& f);

// The checks of "&Ok" (DXO0043, DXO004X3): "" when the transfer may go on.
std::string checkTransfer(const TransferForm& f);
// The question asked before a transfer is written.
std::string transferQuestion(const TransferForm& f);
// The text kept with both entries.
std::string transferText(const TransferForm& f, const std::string& user);

struct TransferOutcome {
    bool ok = false;
    std::string message;              // why nothing was written
    std::uint32_t payable = 0, receivable = 0;  // the records written
};
// Writes the transfer (DXO and REC open with their orders; for banks
// BANCOS and SALDOS too). Checks first; nothing written when they fail.
TransferOutcome writeTransfer(const TransferForm& f);

// Pickers: the bank picker is DXO0041 (framework/pickers.h). The account
// picker DXO001C(5): on a choice the account's name and
// cost-centre code go to `account`, otherwise both are blanked (15 and 3);
// the field is redrawn and the focus moves on.
std::string DXO004X1(FilterPair& account, QWidget* field = nullptr);
std::string DXO004X2(FilterPair& account, QWidget* field = nullptr);

void DXO004();
void DXO004X();

void registerTransferRoutines();

}  // namespace rv
