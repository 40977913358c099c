#pragma once
// The revision of a bank's stored daily balances (DXOSAL) from its
// entries, as the daily cash-flow statement offers it when one bank is
// chosen with "R&eal" and no other filter.
//
// The rows are recomputed on the basis the posting service keeps: from the
// bank's last row before the from date (none: 0), every day of the period
// with a row or a movement gets the balance of the day before plus that
// day's movements (the received receivables' VAL in, the paid payables' VAL
// out, of that bank on their DAT; deleted entries too, as their money stays
// in the balances); a day without a row gets one; every row after the
// period moves by what the balance at the period's end changed. On a folder
// whose balances came only through postings nothing differs and nothing is
// asked or written. Otherwise the user is asked, with the bank, the rows to
// change and the largest difference, and warned that balances typed by hand
// and entries removed by a monthly closing are not explained by the
// entries; the rows are written through reviseBankRows (ledger/core), all
// or nothing.
#include <functional>
#include <string>

#include "ledger/core/posting.h"

namespace rv::dbf {
class Table;
}

namespace rv::ledger {

// The revision of `bank` over the period `from` .. `to` ("dd/mm/yyyy"), read
// from the entry tables (`rec`, `dxo`) and the balances (`sal`, whose order
// is set to DXOSAL). Rows whose value stays are part of it (the plan is
// checked against them before writing).
BankRowRevision planBankRevision(dbf::Table& rec, dbf::Table& dxo, dbf::Table& sal, const std::string& bank,
                                 const std::string& from, const std::string& to);

// The rows a plan changes or appends, and the largest change of a balance
// (an appended row against the balance it replaces: the day before's).
struct RevisionSummary {
    int changed = 0, appended = 0, later = 0;  // later: rows after the period that move
    Money largest;
    Money shift;  // what every row after the period moves by
};
RevisionSummary summarize(const BankRowRevision& plan, const std::string& to);

// The question that asks for the revision.
std::string revisionQuestion(const BankRowRevision& plan, const std::string& bankName, const std::string& from,
                             const std::string& to);

enum class RevisionOutcome { Unchanged, Declined, Revised, Failed };

// Plans the revision of `bank` on the tables open as REC, DXO and SALDOS,
// asks through `confirm` (the question above; by default the Ui's "&Sim" /
// "&Não") when a row differs, writes on "&Sim" and tells the user how it
// ended (a refusal with its reason).
RevisionOutcome reviseBankBalances(const std::string& bank, const std::string& bankName, const std::string& from,
                                   const std::string& to,
                                   const std::function<bool(const std::string&)>& confirm = {});

// The message shown when the statement was filtered beyond the bank.
std::string revisionNotDoneText();

}  // namespace rv::ledger
