#pragma once
// Reading the statements' outputs back in the tests: spreadsheets through
// python3-xlrd, PDF text compared with runs of blanks squeezed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempdir.h"

namespace rv::statements {

// The cells as xlrd reads them, one row a line, cells joined by "|" (UTF-8).
inline std::string readXls(const std::string& file) {
    std::string out;
    int rc = test::runProgram({"/usr/bin/python3", "-c",
                               "import sys, xlrd\n"
                               "s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0)\n"
                               "for r in range(s.nrows):\n"
                               "    print('|'.join(str(s.cell_value(r, c)) for c in range(s.ncols)))\n",
                               file},
                              &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

// Runs of blanks as one blank (pdftotext lays the columns out by its own
// measure).
inline std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}
// Whether `what` is in `text`, runs of blanks counting as one.
inline bool has(const std::string& text, const std::string& what) {
    return squeeze(text).find(squeeze(what)) != std::string::npos;
}

}  // namespace rv::statements
