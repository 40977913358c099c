#pragma once
// Spreadsheet files: the first spreadsheet file format (BIFF2 .xls), every
// cell a text cell in Windows-1252, written byte by byte without any
// spreadsheet program; and the exports built on it.
#include <string>
#include <vector>

namespace rv {

// An .xls being written (XLSOPEN ... XLSCLOSE): its records are gathered
// and the file is written whole at the close, in one atomic replace.
struct XlsFile {
    std::string path;   // host path; empty when not opened
    std::string bytes;  // the records so far
};

// Longest text a cell holds (the cell's one-byte text length).
inline constexpr int kXlsMaxText = 255;

// Begins the file with its start record (nothing is written yet).
XlsFile XLSOPEN(const std::string& hostPath);
// One text cell at row, column (from 1); a longer text is cut to
// kXlsMaxText; rows above 65536 and columns above 256 are not written.
void XLSWRITE(XlsFile& x, int row, int col, const std::string& text);
// Adds the end record and writes the file; false when it cannot be written.
bool XLSCLOSE(XlsFile& x);

// The bytes of one text cell record (tests compare them).
std::string xlsLabelRecord(int row, int col, const std::string& text);

// A whole sheet: the headings in row 1, then one row per line. False when
// the file cannot be written.
bool writeXls(const std::string& hostPath, const std::vector<std::string>& headings,
              const std::vector<std::vector<std::string>>& rows);

// A table to a spreadsheet: the headings in row 1, then for each record in
// the table's natural order the value of each field expression (a field
// name or an expression) as text. False (and nothing left behind) when the
// table cannot be read or the file written.
bool XLS(const std::string& table, const std::string& xlsFile, const std::vector<std::string>& headings,
         const std::vector<std::string>& fields);

// The spreadsheet of the preview's text-report buffer: the lines (one
// column headed by `heading`).
bool GERAXLS(const std::string& xlsFile, const std::string& heading, const std::vector<std::string>& lines);

// The same rows as a CSV file (";" separated, quoted where needed, 1252).
bool writeCsv(const std::string& hostPath, const std::vector<std::string>& headings,
              const std::vector<std::vector<std::string>>& rows);

}  // namespace rv
