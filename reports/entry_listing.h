#pragma once
// The entry listing every listing of payables and receivables is made of,
// driven by a descriptor: which order the entries are read in and where the
// walk starts and stops, which rows are left out, how rows are grouped, what
// amount a row lists; then how rows, group totals and the grand total are
// drawn and written to the CSV text.
//
// Two steps, as every report here: selectEntries() goes from the table to
// groups of record numbers and amounts (no drawing), renderEntries() draws
// them on the page context and builds the CSV text.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/money.h"

namespace rv::dbf {
class Table;
}

namespace rv::reports {

class ReportPage;
class CsvText;

struct EntryListingDef {
    // The order the entries are read in: a temporary order over this key
    // expression, built in memory over the whole table (the table's index
    // orders are set aside for the run), or, when blank, the table's order
    // number `order`.
    std::string orderKey;
    int order = 0;
    // Where the walk starts: soft seek of this key ("" from the top).
    std::string startKey;
    // The walk stops at the first row past the window.
    std::function<bool(const dbf::Table&)> pastEnd;
    // Rows left out (the walk goes on).
    std::function<bool(const dbf::Table&)> skip;
    // The group of a row: a new value opens a new group.
    std::function<std::string(const dbf::Table&)> group;
    // The amount a row lists (and adds).
    std::function<Money(const dbf::Table&)> amount;
};

struct ListedRow {
    std::uint32_t recno = 0;
    Money amount;
};

struct ListedGroup {
    std::string value;  // the group's value (a date, a partner code, ...)
    std::vector<ListedRow> rows;
    Money total;
};

struct EntrySelection {
    // No row at all in the window (before the skip rules).
    bool windowEmpty = true;
    std::vector<ListedGroup> groups;
    Money total;
    std::size_t rowCount() const;
};

// Reads the window and groups the rows that pass. The table's position is
// left at the end of the walk.
EntrySelection selectEntries(dbf::Table& entries, const EntryListingDef& desc);

struct EntryLayout {
    // The CSV's first line (column titles).
    std::vector<std::string> csvTitles;
    // Draws one row (the table stands on its record) and adds its CSV line.
    std::function<void(ReportPage&, CsvText&, const dbf::Table&, const ListedGroup&, const ListedRow&, bool first)> row;
    // After a group's rows: its total.
    std::function<void(ReportPage&, CsvText&, const ListedGroup&)> groupEnd;
    // After the last group, only when something was printed.
    std::function<void(ReportPage&, CsvText&, Money total)> grandTotal;
};

// Draws the selection and builds the CSV text; ends with the page context's
// finish() ("Vazio..." when nothing was printed). Returns whether rows were
// printed.
bool renderEntries(ReportPage& page, CsvText& csv, dbf::Table& entries, const EntrySelection& sel,
                   const EntryLayout& layout);

// A total's block: 1.5 lines down, a rule, `printed` in bold, 1.5 lines
// down, a rule, `back` lines back up.
void totalBlock(ReportPage& page, const std::string& printed, double back = 0.7);
// A group's total: the block above; then its CSV line.
void totalLines(ReportPage& page, CsvText& csv, const std::string& printed, std::initializer_list<std::string_view> csvFields);
// The grand total: 0.8 line down, `printed` in bold; then its CSV line.
void grandTotalLines(ReportPage& page, CsvText& csv, const std::string& printed,
                     std::initializer_list<std::string_view> csvFields);

// The day total of the listings by date: "Total do dia <date>: R$ <total>"
// after 22 blanks; CSV "TOTAL DO DIA;<date>;<total>".
void dayTotal(ReportPage& page, CsvText& csv, const std::string& date, Money total);
// Their grand total: "Total Geral: R$ <total>" after 34 blanks; CSV
// "TOTAL GERAL;;<total as a plain number>".
void grandTotal(ReportPage& page, CsvText& csv, Money total);

// Names found in the registers open in the work areas, each looked up once
// per run: the text of `field` of the record whose key in order `order` of
// the register open as `alias` is `key`; "" when there is none.
class RegisterNames {
public:
    std::string find(const std::string& alias, int order, const std::string& key, const std::string& field);
    // The trade name (GUE) of the row's partner in the register open as
    // FORNEC (FOR of a payable, CLI of a receivable), blanks of the field's
    // width when there is none.
    std::string partnerName(const dbf::Table& entry, char side);
    // The bank's name (DES by BAN), first 15 characters, padded to 15.
    std::string bankName(const dbf::Table& entry);

private:
    std::unordered_map<std::string, std::string> cache_;
    int partnerWidth_ = -1;
};

}  // namespace rv::reports
