#pragma once
// The other listings of payables and receivables on the "Relatorios" menu:
// by partner, by effective purchase date, by issue date, the closing of the
// payment cards and the pending supplier invoices. Each is a member of the
// family of reports/by_date.h, told by what it changes; the detailed
// receipts and the event reports are in their own headers.
#include <optional>
#include <string>
#include <vector>

#include "platform/text/date.h"
#include "reports/by_date.h"

class QWidget;

namespace rv::reports {

// The table set of the listings that read the shared partner register
// (KVRFOR or KVRCLI of DIR_UXE, whatever the marker) under FORNEC: the
// entries with the index files `entryIndexes`, the partners, cost centres,
// locations, banks and accounts; and its descriptors.
TableSet sharedPartnerSet(char side, const std::vector<std::string>& entryIndexes);
std::vector<std::string> sharedPartnerTables(char side, const std::vector<std::string>& entryIndexes);

// By partner (DXO620CL "P" / "R"): the whole table in partner order, rows
// due inside the window, one group per partner code.
EntryListingDef byPartnerDef(const ByDateQuery& q);
EntryLayout byPartnerLayout(char side, RegisterNames& names);
void DXO620CL(const std::string& side);

// By effective purchase date (DXO624, payables): order 7, day groups of EFE.
EntryListingDef byEffectiveDateDef(const ByDateQuery& q);
EntryLayout byEffectiveDateLayout(char side, RegisterNames& names);
std::string effectiveTitle(char side, char status);
void DXO624(const std::string& side);
// The partner picker of DXO624 and DXO627 (the shared register by trade name).
void DXO624XL(char side, FilterPair& partner, QWidget* field = nullptr);

// By issue date (DXO627 "P" / "R"): payables on a temporary order of issue
// date, purchase-order number and description; receivables on order 7.
EntryListingDef byIssueDateDef(const ByDateQuery& q);
EntryLayout byIssueDateLayout(char side, RegisterNames& names);
void DXO627(const std::string& side);

// The period of a card's closing for the month "mm/yyyy": from the day after
// the previous month's closing to the closing day of the month. A closing day
// the month lacks (or a blank or 0 day) is the month's last day.
struct CardPeriod {
    Ymd first, last;
};
std::optional<CardPeriod> cardPeriod(const std::string& closingDay, const std::string& month);

// One card of the closing: its code, name, period and listed rows.
struct CardClosing {
    std::string code, name;
    CardPeriod period;
};
// The cards to close (the table open as CARTAO, by name; only `onlyCard`
// when it is not blank) and the selection of their rows: one group per card,
// in the cards' order, also for a card without rows.
std::vector<CardClosing> cardsToClose(const std::string& month, const std::string& onlyCard);
EntrySelection selectCardRows(dbf::Table& entries, const std::vector<CardClosing>& cards, const ByDateQuery& q);
EntryLayout cardClosingLayout(const std::vector<CardClosing>& cards, RegisterNames& names);
void DXO620CT(const std::string& side);

// Pending supplier invoices (DXO622, payables): rows with VAI set, by due date.
EntryListingDef pendingInvoicesDef();
EntryLayout pendingInvoicesLayout(RegisterNames& names);
void DXO622(const std::string& side);

// A call of a payables-only listing with another side: says so; true when
// the listing may go on.
bool payablesOnly(const std::string& side);

}  // namespace rv::reports
