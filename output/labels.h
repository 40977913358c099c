#pragma once
// Address labels of the suppliers and clients (DXO200, reached from a
// top-bar action): three across on label sheets of the graphics printer,
// through the preview, or one below the other on the text printer; in the
// selection mode the user first marks the records to print (ETI "*"), and
// printing clears each mark under its own lock.
//
// The choice of the records and the texts of the sheet with their places
// are plain functions over the tables (labelRecords, layoutLabels,
// labelBytes); the screen asks, calls them and prints.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/print/page.h"

namespace rv {

class TPrinter;
namespace dbf {
class Table;
}

// One record to print.
struct LabelRecord {
    bool client = false;
    std::uint32_t recno = 0;
    bool marked = false;  // ETI "*": cleared once printed
    std::string name, contact, address, district, city, state, cep;  // trimmed, no control bytes
};
// In company-name order: kind 'F' the suppliers, 'C' the clients, each with
// a postal code; 'S' the marked clients, then the marked suppliers. A table
// may be missing (nullptr).
std::vector<LabelRecord> labelRecords(dbf::Table* suppliers, dbf::Table* clients, char kind);

// The four fonts of the sheet: 1 Courier New 12, 2 8 bold, 3 8, 4 6 bold.
const print::Font& labelFont(int n);

// The sheet's geometry in dots of the 300 dpi page: FC = FL = 1 (no 0.96
// factor), column unit 30, line unit 50, page end at 3100; the width of one
// character of each font (the fonts are monospaced) and of the page.
struct LabelGeometry {
    double CC = 30, LL = 50, pageEnd = 3100;
    double pageWidth = 2480;
    double charWidth[5] = {0, 30, 20, 20, 15};
    // From the contact's line down: half a line, or the 8-point font's
    // height where that is taller, so that the lines never touch.
    double lineStep = 25;
};

struct LabelText {
    int page = 1;
    double x = 0, y = 0;
    std::string text;
    int font = 3;
};
struct LabelSheet {
    int pages = 1;
    std::vector<LabelText> texts;
};
// The labels from the row `startRow` (1 to 9) of the first sheet, the first
// row `offset` lines down: rows of three at 1, 30 and 57 column units, six
// lines apart; a row past the page end starts a new page at the offset.
// A label: the name (6 points bold past 35 characters, else 8 bold), a line
// lower "A/C " and the contact (never for the suppliers), then a step lower
// each the address, district city state, and the postal code (8 points).
// Each line is cut to its label's width.
LabelSheet layoutLabels(const std::vector<LabelRecord>& records, char kind, int startRow, double offset,
                        const LabelGeometry& g = {});
// The sheet's pages through the printer object (one page each).
void drawLabelSheet(TPrinter& o, const LabelSheet& sheet);
// One row of up to three labels from `row`; returns the next row.
double DXO200A(LabelSheet& sheet, const LabelRecord* const* records, int count, char kind, double row,
               const LabelGeometry& g);

// The text printer's labels: ESC 2 (six lines per inch), ESC C 66, three
// blank lines, then each label six lines: the name bold at column 2, two
// lines lower the address (condensed from column 3 past 40 characters),
// one lower district, city and state (condensed past 35), one lower the
// postal code bold; a blank line at the end.
std::string labelBytes(const std::vector<LabelRecord>& records);

// The screen: kind "F" suppliers, "C" clients, "S" selection; flag "D" the
// text printer, anything else the graphics printer.
void DXO200(const std::string& kind, const std::string& flag);
// The selection list of the current work area's table in trade-name order:
// each pick toggles the record's mark under its lock, until the user leaves.
void DXO200C(int layout, const std::string& title);
// The labels of `records` on the text printer; false when the user gave up
// (printer off).
bool DXO200D(const std::vector<LabelRecord>& records);

}  // namespace rv
