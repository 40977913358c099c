#pragma once
// The listings of payables by payment date and of receivables by receipt
// date (DXO620 "P" / "R"): the filter dialog, the rows of the period in
// date and description order grouped by day, printed with preview, written
// to a CSV file and offered by e-mail.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/screen.h"
#include "platform/print/page.h"
#include "reports/entry_listing.h"

class QWidget;

namespace rv {
struct FilterPair;
}

namespace rv::reports {

class ReportPage;
struct ListingFilters;

// What the listing selects; codes blank: no filter.
struct ByDateQuery {
    char side = 'P';       // 'P' payables, 'R' receivables
    std::string from, to;  // "dd/mm/yyyy"
    char status = 'L';     // 'L' open, the side letter settled, 'A' all
    std::string account, costCentre, sector, bank, location;
    std::optional<std::int64_t> partner;
    std::string company;   // the company name (MTELA)
};

// The query of the dialog's values.
ByDateQuery byDateQuery(char side, const ListingFilters& f);

// The amount a row lists: a settled row its paid (received) amount, or the
// amount due when that is 0 (rows kept from before the paid amount was
// recorded); an open payable its amount due; an open receivable its net
// amount (5 % less for the company "Tarvino..." on an order whose taker
// withholds the service tax).
Money byDateAmount(const dbf::Table& t, char side, const std::string& company);
// Whether a row fails the query's partner, status, location, sector, bank,
// cost-centre or account filter.
bool failsFilters(const dbf::Table& t, const ByDateQuery& q);
// The window of `dateField` ("dd/mm/yyyy") from q.from to q.to read in the
// order `order` (a key expression, or an index order number when blank),
// grouped by day, with the amounts of byDateAmount.
EntryListingDef dateWindowDef(const ByDateQuery& q, const std::string& dateField, const std::string& orderKey,
                                int order = 0);
// The descriptor of the rows: payment date (DTP) and description order,
// the skip rules, day groups.
EntryListingDef byDateDef(const ByDateQuery& q);

// The layout of the printed lines and of the CSV; names are looked up in
// the registers open as FORNEC, BANCOS, CONTA and SUB.
EntryLayout byDateLayout(char side, RegisterNames& names);

// The title of the page header, the CSV file's name.
std::string byDateTitle(char side, char status);
std::string byDateCsvName(char side, char status);

// The page header: the next page with the title, the period, the filter
// text and the column titles; returns the first body row (also left in
// ANDAR).
double DXO620A(ReportPage& page, char side, char status, const std::string& filterText,
               const std::string& from, const std::string& to);

// The page header of the listings by a date: the next page (CABEC2) with
// `title`, the period, the filter text and the column titles in bold;
// returns the first body row (also left in ANDAR).
// The column titles are bold unless `columnsFont` names another font.
double dateHeader(ReportPage& page, const std::string& title, const std::string& columns,
                  const std::string& filterText, const std::string& from, const std::string& to,
                  const print::Font* columnsFont = nullptr);
// The same with any subtitle.
double listingHeader(ReportPage& page, const std::string& title, const std::string& subtitle,
                     const std::string& columns, const std::string& filterText,
                     const print::Font* columnsFont = nullptr);

// The table set of the listings (side 'P' or 'R'), and its descriptors.
TableSet byDateSet(char side);
std::vector<std::string> byDateTables(char side);

// One listing of the family driven by a date: what tells it from the
// others. The screen: rights, tables, the filter dialog until the window
// has rows, the pages with preview, the CSV and the e-mail offer.
struct DateListingDef {
    std::string routine;         // the dialog's name
    char side = 'P';
    std::string right = "36";    // blank: no rights check
    bool sectorRow = true;
    bool accountRows = true;     // " Conta" and " Centro de Custo"
    int radioStart = 1;
    // The bank filter starts on the single bank (UM_BANCO) when there is one.
    bool singleBank = false;
    // An empty window says "Não tem lançtos p/este período!" and asks again.
    bool emptyWindowAsks = true;
    // The table set (byDateSet when empty) and the partner picker
    // (DXO620XL when empty).
    std::function<TableSet(char side)> tables;
    std::function<void(char side, FilterPair&, QWidget*)> pickPartner;
    std::function<EntryListingDef(const ByDateQuery&)> desc;
    std::function<EntryLayout(char side, RegisterNames&)> layout;
    std::function<double(ReportPage&, const ByDateQuery&, const std::string& filterText)> header;
    std::function<std::string(char side, char status)> csvName;  // empty: no CSV file
};
void runDateListing(const DateListingDef& def);
// The bank filter on the single bank (UM_BANCO) of the installation, with
// its name from the banks open as BANCOS; unchanged when there are several.
void startOnSingleBank(FilterPair& bank);

// The listings by due date (DXO620S "P" / "R").
EntryListingDef byDueDateDef(const ByDateQuery& q);
EntryLayout byDueDateLayout(char side, RegisterNames& names);
std::string byDueDateTitle(char side, char status);
std::string byDueDateCsvName(char side, char status);
// Their page header (also the header of the listings by partner).
double DXO620SA(ReportPage& page, const ByDateQuery& q, const std::string& filterText);
void DXO620S(const std::string& side);

// The partner picker of the filter dialog: the trade-name list of the
// register open as FORNEC; on a choice the trade name and code go into
// `partner`, `field` is refreshed and a Tab moves on.
void DXO620XL(char side, FilterPair& partner, QWidget* field = nullptr);

// The screen; side "P" or "R".
void DXO620(const std::string& side);

}  // namespace rv::reports
