#pragma once
// Receipts of the receivables (DXO220) with the amount in figures and in
// words (EXTENSO1, output/doc_layout.h), and the payment receipt of a
// payable (DXO010R).
//
// The receivables screens reach DXO220 by name: the registered routine takes
// the mode as its first argument and leaves the mode after the run in
// rt().QV_OPCAO.
#include <string>
#include <vector>

#include "output/doc_layout.h"
#include "platform/text/money.h"

namespace rv {

class TPrinter;
namespace dbf {
class Table;
}

// The receipt number is the parameter record's counter NUM + 1, taken
// under the record's lock (docs::takeNumber in output/document_run.h).

// What one copy of a receivable's receipt shows.
struct ReceiptCopy {
    int number = 0;
    std::string name, text, address, district, city, state, due;
    Money value;
    std::string companyLine1, companyLine2, companyLine3;  // CA5, CA2, CA3 of the letterhead
    std::string signature;                                 // CA5 under the signature line
    std::string town;                                      // the installation's town setting
};
// Draws one copy from `top` on the open page.
void drawReceipt(TPrinter& o, const ReceiptCopy& r, double top);

// The receipt screen: mode " " over a date range of receivables asking for
// a receipt, "*" the caller's current receivable (REC) with its own print
// job and preview (returns "+"), "1" the current one in a job the caller
// ends (returns "2"), "2" the current one into the job already open.
std::string DXO220(const std::string& mode = " ");
// The receipt text templates (1, 2, 3) for the month of `due`; `companyType`
// "IMOBILIARIA" keeps the receivable's description.
std::string DXO220T(int choice, const std::string& due, const std::string& description,
                    const std::string& companyType);

// The payment receipt of the payables entry current in DXO (its supplier
// in FORNEC, the company lines in PARAM): the dialog "Recibo" and, after
// "&Emitir", two copies on one page (one for a company whose name begins
// with WQD) in a print job of its own with its preview.
void DXO010R();
struct PaymentCopy {
    std::string payer;                 // the company paying (CA5)
    std::string name, taxNumber, address, district, city, state;  // the supplier
    std::string description, order, text, due;
    Money value;
    std::string companyLine1, companyLine2, companyLine3, town;
};
void drawPaymentReceipt(TPrinter& o, const PaymentCopy& r, double top);
// Registers DXO220 and DXO010R by name.
void registerReceiptRoutines();

}  // namespace rv
