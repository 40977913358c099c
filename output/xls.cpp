/*
 * Builds spreadsheet and CSV exports as byte strings in memory and hands each finished string to
 * replaceHostFile in one call. XLS and GERAXLS both reduce their input to rows of text and pass
 * them to writeXls, which drives the XLSOPEN, XLSWRITE, XLSCLOSE sequence. The XlsFile carries the
 * state between those calls, and its path doubles as the "open" flag. writeCsv takes the same
 * headings and rows but formats them by itself.
 */
#include "output/xls.h"

#include <filesystem>

#include "framework/msgbox.h"
#include "platform/dbf/index_keys.h"
#include "platform/dbf/table.h"
#include "platform/expr/expr.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

// Low byte first, as BIFF stores its integers: 260 (0x0104) becomes the bytes 04 01.
void put16(std::string& s, int v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// An empty path means not opened or already closed, so late records are dropped here.
void write(XlsFile& x, const std::string& bytes) {
    if (!x.path.empty()) x.bytes += bytes;
}

std::string textOf(const expr::Value& v) {
    switch (v.type) {
    case expr::Type::Text: return trim(v.text);
    // A value without a width is formatted 20 wide; alltrim then removes the padding. Negative
    // decimals count as 0.
    case expr::Type::Number: return alltrim(expr::strOf(v, v.width > 0 ? v.width : 20, std::max(0, v.decimals)));
    case expr::Type::Logical: return v.logical ? "T" : "F";
    case expr::Type::Date: return keyToDate(v.text);
    }
    return {};
}

}  // namespace

XlsFile XLSOPEN(const std::string& hostPath) {
    XlsFile x;
    x.path = hostPath;
    // BOF: BIFF2, a worksheet (type 0x0010: every reader opens it).
    std::string bof("\x09\x00\x04\x00\x02\x00\x10\x00", 8);
    write(x, bof);
    return x;
}

std::string xlsLabelRecord(int row, int col, const std::string& text) {
    std::string t = text.substr(0, size_t(kXlsMaxText));
    std::string r;
    put16(r, 0x0004);
    // The length counts what follows this field: row 2, column 2, attributes 3, text length 1,
    // then the text. "AB" at row 2, column 3 gives length 10, row 1 and column 2, since the file
    // counts both from 0.
    put16(r, 8 + int(t.size()));
    put16(r, row - 1);
    put16(r, col - 1);
    r.append(3, '\0');
    // Fits one byte because the text was cut to kXlsMaxText above.
    r += char(t.size());
    r += t;
    return r;
}

void XLSWRITE(XlsFile& x, int row, int col, const std::string& text) {
    if (row < 1 || row > 65536 || col < 1 || col > 256) return;
    write(x, xlsLabelRecord(row, col, text));
}

bool XLSCLOSE(XlsFile& x) {
    if (x.path.empty()) return false;
    // The explicit length 4 is needed because the record contains zero bytes, which would end a
    // plain C string.
    write(x, std::string("\x0A\x00\x00\x00", 4));
    bool ok = true;
    try {
        replaceHostFile(x.path, x.bytes);
    } catch (const FileError&) {
        ok = false;
    }
    // Clearing the path, even after a failed write, closes the sheet for good: a second XLSCLOSE
    // returns false.
    x.path.clear();
    x.bytes.clear();
    return ok;
}

bool writeXls(const std::string& hostPath, const std::vector<std::string>& headings,
              const std::vector<std::vector<std::string>>& rows) {
    XlsFile x = XLSOPEN(hostPath);
    for (size_t i = 0; i < headings.size(); ++i) XLSWRITE(x, 1, int(i + 1), headings[i]);
    // Row 1 belongs to the headings, so rows[0] lands on sheet row 2.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) XLSWRITE(x, int(r + 2), int(c + 1), rows[r][c]);
    bool ok = XLSCLOSE(x);
    if (!ok) discardFile(hostPath);
    return ok;
}

bool XLS(const std::string& table, const std::string& xlsFile, const std::vector<std::string>& headings,
         const std::vector<std::string>& fields) {
    QV_AGUARDE("Gerando " + xlsFile);
    bool ok = false;
    try {
        auto t = dbf::Table::open(hostPath(table).string(), dbf::OpenMode::Shared);
        std::vector<expr::Expression> exprs;
        // Each expression is compiled once, ahead of the record loop; one that throws here ends
        // the export before any file is written.
        for (const auto& f : fields) exprs.push_back(expr::Expression::compile(f));
        dbf::TableFields source(*t, "clixls");
        std::vector<std::vector<std::string>> rows;
        for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
            t->goTo(n);
            if (t->deleted()) continue;
            std::vector<std::string> row;
            for (const auto& e : exprs) row.push_back(textOf(e.eval(source)));
            rows.push_back(std::move(row));
        }
        // With no headings given, the field expressions themselves become row 1.
        ok = writeXls(hostPath(xlsFile).string(), headings.empty() ? fields : headings, rows);
    } catch (const std::exception&) {
        ok = false;
    }
    // Reached on success and on failure alike, because the exceptions caught above only set ok.
    QV_AGUARDE("", 0);
    return ok;
}

// Each line becomes a one-cell row. The path goes to writeXls as given, without the hostPath
// conversion that XLS applies.
bool GERAXLS(const std::string& xlsFile, const std::string& heading, const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(lines.size());
    for (const auto& l : lines) rows.push_back({trim(l)});
    return writeXls(xlsFile, {heading}, rows);
}

bool writeCsv(const std::string& hostPath, const std::vector<std::string>& headings,
              const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ';';
            const std::string& c = cells[i];
            // Quotes are added just for cells holding a separator, a quote or a line break, and
            // inner quotes are doubled: a;"b" is written as "a;""b""".
            if (c.find_first_of(";\"\r\n") != std::string::npos) {
                out += '"';
                for (char ch : c) {
                    if (ch == '"') out += '"';
                    out += ch;
                }
                out += '"';
            } else {
                out += c;
            }
        }
        out += "\r\n";
    };
    line(headings);
    for (const auto& r : rows) line(r);
    try {
        replaceHostFile(hostPath, out);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace rv
