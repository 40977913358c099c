#pragma once
// The amount rules of the ledger, in one place: pure functions of Money
// (and of dates as texts), no tables, no dialogs. Every screen, document,
// listing and statement that needs one of these figures calls the rule
// here instead of computing it again.
//
// One rounding: a share of an amount (a percentage, a rate) is
// Money::mulDiv, half a cent away from zero. The income tax (IR) is the one
// figure cut to the cent instead (toward zero), as the tax tables have it.
#include <cstdint>
#include <string>

#include "platform/text/money.h"

namespace rv::ledger {

// The two kinds of entries.
enum class EntrySide { Payable, Receivable };

// --- withholdings of a receivable -------------------------------------------------------

// ISS at `rateHundredths` hundredths of a percent (5,00 % unless told).
Money issOf(Money value, std::int64_t rateHundredths = 500);

// The IR of a receivable asking for an invoice (document 1): 1,5 % of the
// gross value cut to the cent, nothing below 10,01; 0 for any other
// document (2 receipt, 3 none).
Money irOf(Money value, int document);

// The IR a receivable's save stores. Until a document has numbered the
// entry the value is the gross value of the service and IR is computed on
// it for an invoice (document 1), 0 for any other document. Once numbered
// (NUM above 0) the IR stays as stored, whatever document the entry now
// asks for: the invoice fixed it on the invoice's value and may have taken
// it off the stored value, so IR taken again on that value would be taken
// on a value already reduced by IR, and IR dropped by a later switch to
// "Recibo" or "Nada" would leave the stored value short of the gross by an
// IR the entry no longer shows. A receipt's number keeps the 0 its save
// stored.
Money savedIncomeTax(Money value, int document, std::int64_t number, Money storedIr);

// Who bears the ISS: 1 "Tomador" (the client withholds it; also 0 of old
// records), 2 "Prestador".
// The amount received of an open receivable: value - ISS for "Tomador",
// the value for "Prestador".
Money receivedAmount(Money value, Money iss, int bearer);
// Who bore the ISS of a received entry stored without it (0 on old
// records): "Tomador" when value = amount received + ISS, else "Prestador".
int bearerOf(Money value, Money received, Money iss);

// --- the amount paid (VAA) ----------------------------------------------------------------

// What an open entry holds as the amount to settle for `value`: a
// payable's value with its difference; a receivable's amount received
// (receivedAmount).
Money openPaidAmount(EntrySide side, Money value, Money difference, Money iss, int bearer);
// What a settled entry stores as settled for the `moved` value its
// posting moved: with the difference and, for a "Tomador" receivable,
// less the ISS withheld, so that VAA - DIF (+ ISS) is always what reached
// the bank.
Money settledPaidAmount(EntrySide side, Money moved, Money difference, Money iss, int bearer);

// The company whose event entries bear 5 % ISS (its name begins with
// "Tarvino").
bool eventIssCompany(const std::string& companyName);
// That company's net amount of an open receivable of an event order: the
// value less its 5 % ISS when the client bears it ("Tomador", or 0), else
// the value.
Money eventNetAmount(Money value, int bearer);

// --- the service invoice ----------------------------------------------------------------

struct InvoiceTaxOptions {
    bool highIncomeTaxRate = false;        // 4,8 % instead of 1,5 %
    bool noIncomeTax = true;               // "&Não Cobra IR"
    bool retention = false;                // "&Retenção"
    std::int64_t issRateHundredths = 500;  // the service-tax rate in hundredths of a percent (5,00 %)
};

struct InvoiceTaxes {
    Money incomeTax;                  // IR: the rate's share cut to the cent; 0 below 10,01
    bool contributionsApply = false;  // the retention, or a value above 5.000,00
    Money pis, cofins, csll;          // 0,65 %, 3 %, 1 %
    Money contributions;              // their sum (C)
    Money retention;                  // 4,65 % with "&Retenção" (R), else 0
    Money serviceTax;                 // ISS at the invoice's rate
    Money net;                        // printed net value: V - IR - ISS - C
    Money deductions;                 // taken off the stored values: IR (when charged) and R
};

// The withholdings of the general layout on the invoice value `value`.
InvoiceTaxes invoiceTaxes(Money value, const InvoiceTaxOptions& o);

// The fixed tax lines of the other layout, each on its switch: IR 1,5 %,
// PIS 0,65 %, COFINS 3 %, CSLL 1 % of the value (no cut, no threshold).
struct FixedTaxSwitches {
    bool ir = true, pis = true, cofins = true, csll = true;
};
struct FixedTaxes {
    Money ir, pis, cofins, csll;
};
FixedTaxes fixedTaxes(Money value, const FixedTaxSwitches& on);

// --- settling ---------------------------------------------------------------------------

// What a settlement settles: the amount settled less its difference
// (negative a discount, positive interest), plus the ISS the client
// withheld ("Tomador" receivables: withheld, not left unpaid).
Money settledAmount(Money amount, Money difference, Money issWithheld = Money());
// The shortfall a settlement may leave as a difference entry: the opening
// value less what was settled; 0 when nothing is short.
Money shortfall(Money openingValue, Money settled);

// --- the entry's money ------------------------------------------------------------------

// What a settled entry holds in the balances (the Balance rule): its value
// on its bank at its date, negative for a payable, and the same on its
// account (CCC + CC1). A transfer's entry, or one without an account,
// moves its bank only; the entry of a transfer between accounts (a
// transfer's code, no bank) holds no money at all.
struct EntryMoney {
    std::string bank, date, account, cc1;
    Money amount;  // signed as it enters the balances
    bool withAccount = true;
    bool moves = true;  // false: nothing of it is in the balances
};
// The one builder of an entry's money; `code` is the entry's COD.
EntryMoney entryMoneyOf(EntrySide side, const std::string& code, const std::string& bank, const std::string& date,
                        const std::string& account, const std::string& cc1, Money value);

// Whether `cod` is the code of a transfer's entry: the creation date
// "dd/mm/yyyy" followed by the time "hh:mm", as the statements tell them.
bool isTransferCode(const std::string& cod);

// --- the date windows of the entry dialogs ----------------------------------------------

// How many days `date` lies before `today` (negative after it); 0 when
// either is not a calendar date.
long daysBefore(const std::string& date, const std::string& today);
// A new entry due more than 10 days back is confirmed by users other than
// the manager.
bool needsBackdateQuestion(const std::string& due, const std::string& today);
// An entry due more than 30 days back is altered by the manager only.
bool alteredByManagerOnly(const std::string& due, const std::string& today);
// A due date, or a payment date that is not blank, more than 40 days back
// makes the dialog ask whether the entry really is retroactive.
bool retroactive(const std::string& due, const std::string& paid, const std::string& today);

}  // namespace rv::ledger
