#pragma once
// The payables entry as a form model: the working values of the entry
// dialog, its enable rules, its checks and its saves, apart from the
// widgets, so the money rules run without a window.
//
// Saves that move money go through the posting service (ledger/core), all
// or nothing: an alteration or settlement locks the entry, the accounts and
// the banks first and writes the entry's fields under the same locks; a
// refused lock leaves everything as it was. A new paid entry is appended
// open and then settled by one posting (left open, and the user told, when
// the posting is refused).
//
// A partial payment (amount paid minus difference below the opening value)
// can leave its shortfall as an open difference entry: the settled entry's
// VAL then becomes what was paid (amount paid minus difference) in the same
// posting, so the shortfall reaches the bank only when the difference entry
// is settled.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/locks.h"
#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

struct PayableForm {
    std::string mode;  // "I" new, "A" alter, "B" settle
    std::string MDAT, MDES, MDTP, MDTE, MEFE, MAPR, MDOC, MDFI, MNOC, MMM;
    std::string MFORM;  // " ", "Cheque", "Dinheiro", "Deposito", "Boleto", "Cartao"
    Money MVAL, MVAA, MDIF;
    std::int64_t MPED = 0;
    bool MSIT = false, MLAN = false, MVAI = false, MREC = false;
    int MQTD = 1;
    std::string MCCC, MCC1, MCUSTO;  // account, its cost-centre code and name
    std::string XSUB, MSUB;          // sub-account code and name
    std::string MBAN, XBAN;          // bank code and name
    std::int64_t YFOR = 0;           // supplier code
    std::string XFOR;                // supplier name
    std::string XSET, MSTO;          // sector code and name
    std::string XCRT, MCRT;          // card code and name
    std::string TTLOC;               // location name (20) + code (1)
    // As the dialog opened.
    std::string openDes, openDat, openCcc, openCc1;
    Money openVal;
    bool openPaid = false;
    bool openAprov = false;  // opened on a location whose name begins with "APROV"
    LoadedRecord loaded;     // the entry (recno 0: new)
};

// Payment form text <-> code: "Cheque" C, "Dinheiro" D, "Deposito" P,
// "Boleto" B, anything else T; and back (anything else "Deposito").
std::string paymentFormCode(const std::string& text);
std::string paymentFormText(const std::string& code);

// The working values of a new entry on location `ttloc`; the bank when the
// installation has exactly one (BANCOS open).
PayableForm newPayableForm(const std::string& ttloc);
// The working values of the current record of `dxo` (mode "A" or "B"),
// names looked up in the open registers (CONTA, SUB, BANCOS, SETOR,
// CARTAO, FORNEC, LOCAIS).
PayableForm loadPayableForm(const dbf::Table& dxo, const std::string& mode);

// Enable rules.
// Due date and value: read-only for anyone but the manager when altering a
// paid entry or settling.
bool amountsLocked(const PayableForm& f);
// Description, value, pickers (but the location's), check boxes: new and
// alter only; the bank picker also while settling.
bool editableInMode(const PayableForm& f);
bool bankPickerEnabled(const PayableForm& f);

// The check of "&Ok": a message that keeps the dialog open ("" when the
// data pass); `askRetro` set when the dates are more than 40 days back and
// the user must confirm.
std::string checkPayable(const PayableForm& f, const std::string& today, bool& askRetro);

// The shortfall a paid entry may leave as a difference entry: opening value
// minus (amount paid minus difference); 0 when none is offered.
Money payableShortfall(const PayableForm& f);

// The due date of instalment k (1-based) of a series from `first`: the
// same day each month, clamped to the month's last day.
std::string instalmentDate(const std::string& first, int k);
// The entry code of a new entry or instalment: yyyymmdd + hhmm + the tens
// digit of the seconds, from the run-time clock.
std::string newEntryCode();

struct SaveOutcome {
    bool ok = false;
    std::string message;  // why nothing (or not everything) was written
    int written = 0;      // instalments written
    std::uint32_t last = 0;  // record of the last instalment, or of the saved entry
};

// A new entry or series (DXO open and its orders attached). The first
// instalment is paid when MSIT; the others are open.
SaveOutcome saveNewPayables(PayableForm& f);
// An alteration or settlement of f.loaded.recno with the postings of the
// Balance rule; with `withDifference` the shortfall becomes an open
// difference entry and the entry's VAL the amount paid.
SaveOutcome saveChangedPayable(PayableForm& f, bool withDifference);

}  // namespace rv
