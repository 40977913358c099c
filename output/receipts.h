#pragma once
// Receipts of the receivables (DXO220) with the amount in figures and in
// words (EXTENSO1), and the numbering they share.
//
// The receivables screens reach DXO220 by name: the registered routine takes
// the mode as its first argument and leaves the mode after the run in
// rt().QV_OPCAO.
#include <string>
#include <vector>

#include "platform/print/page.h"
#include "platform/text/money.h"

namespace rv {

class TPrinter;
namespace dbf {
class Table;
}

// The amount in words laid out in three rows: in parentheses, row 1 up to
// the last blank within 60 characters, row 2 up to the last blank within
// the next 50, row 3 the rest (at most 50). Every amount of 0,00 to
// 999.999.999,99 fits whole. std::out_of_range outside that range.
struct AmountRows {
    std::string row1, row2, row3;
};
AmountRows amountRows(Money amount);

// The amount in words printed from `row`: one line lower row 1 at x =
// column units x CC + zzz, then rows 2 and 3 each 0.7 line lower; returns
// the last row (2.4 lines below `row`).
double EXTENSO1(TPrinter& o, double row, int column, Money amount, const print::Font& font, double CC,
                double LL, double zzz);
// Column 99: the words appended to `MMM`, each row trimmed and followed by
// a blank.
void EXTENSO1(Money amount, std::string& MMM);

// Text cut into lines of at most `width` characters at blanks (a word
// longer than a line is cut), the text's own line ends kept; at most
// `maxLines` lines.
std::vector<std::string> wrapLines(const std::string& text, int width, int maxLines);

// "Janeiro" ... "Dezembro" of a "dd/mm/yyyy" date, "/" and the year.
std::string monthText(const std::string& date);

// The receipt number is the parameter record's counter NUM + 1, taken
// under the record's lock (docs::takeNumber in output/docs_util.h).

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
// A CPF (11 digits) as 999.999.999-99, a CNPJ (14) as 99.999.999/9999-99;
// anything else trimmed as it is.
std::string formatTaxNumber(const std::string& number);
// "CPF: ..." or "CNPJ: ..." by the number's length; "" for a number that
// fails the check digits (a placeholder) or has another length.
std::string taxNumberLine(const std::string& number);

// Registers DXO220, DXO010R and DXO210 by name.
void registerReceiptRoutines();

}  // namespace rv
