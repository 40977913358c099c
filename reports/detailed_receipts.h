#pragma once
// The detailed receipts (DXO633): receivables of one location in a period,
// by receipt date (mode " "), by invoice (mode "N"), by invoice issue date
// (mode "*"), or the service tax withheld by the provider (mode "I"), with
// the event date of their order, the 5 % service tax and five totals.
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv::dbf {
class Table;
}

namespace rv::reports {

class RegisterNames;

struct ReceiptsQuery {
    char mode = ' ';
    std::string from, to;  // "dd/mm/yyyy"
    std::string location;  // the chosen location's code
    bool withTax = false;  // the marker QVTARV
};

struct ReceiptRow {
    std::string ped, eventDate, client, doc, issued, due, receivedOn, bank;
    Money bv, amount, tax, net, received;
    bool isReceived = false;
};

struct ReceiptTotals {
    Money invoices, tax, bv, net, receivedNet;
};

struct ReceiptList {
    std::vector<ReceiptRow> rows;
    ReceiptTotals totals;
};

// The 5 % service tax of a receivable: on VAL when the tax applies and the
// order number reads as a number above 0, else 0.
Money receiptTax(const dbf::Table& rec, bool withTax);

// The rows of the receivables open as `rec` (with the clients as CLIENTES,
// the orders as PED and the banks as BANCOS open in the work areas).
ReceiptList selectReceipts(dbf::Table& rec, const ReceiptsQuery& q, RegisterNames& names);

void DXO633(const std::string& mode);

}  // namespace rv::reports
