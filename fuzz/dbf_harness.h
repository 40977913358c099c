#pragma once
// One run of the table reader over untrusted bytes, shared by the libFuzzer
// target (fuzz/dbf_fuzz.cpp) and the test that replays the corpus.
//
// Input layout: 4 bytes little-endian length L, then L bytes of the .DBF file,
// then the rest as the .DBT file (no memo file when the rest is empty).
// The reader must either read everything or raise a TableError; anything else
// (a crash, a sanitizer report, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/work_files.h"
#include "platform/dbf/table.h"

namespace rv::dbf::fuzz {

// `dir` is a folder the run may write its two files into.
inline void runOne(const std::uint8_t* data, std::size_t size, const std::string& dir) {
    if (size < 4) return;
    std::size_t len = std::size_t(data[0]) | std::size_t(data[1]) << 8 | std::size_t(data[2]) << 16 |
                      std::size_t(data[3]) << 24;
    data += 4;
    size -= 4;
    if (len > size) len = size;
    std::string dbf = dir + "/FUZZ.DBF", dbt = dir + "/FUZZ.DBT";
    writeFile(dbf, data, len);
    std::remove(dbt.c_str());
    if (size > len) writeFile(dbt, data + len, size - len);
    try {
        auto t = Table::open(dbf, OpenMode::ReadOnly);
        std::uint32_t n = t->recCount();
        std::size_t seen = 0;
        setDeletedHidden(false);
        for (t->goTop(); !t->eof() && seen < 2000; t->skip(), ++seen) {
            for (int i = 0; i < t->fieldCount(); ++i) {
                try {
                    const FieldDef& f = t->field(i);
                    switch (f.type) {
                        case 'N': t->getNumber(i); t->getMoney(i); break;
                        case 'D': t->getDate(i); break;
                        case 'L': t->getLogical(i); break;
                        case 'M': t->getMemo(i); break;
                        default: t->getText(i); break;
                    }
                } catch (const TableError&) {
                }
            }
        }
        if (n > 0) {
            t->goBottom();
            t->skip(-1);
            t->goTo(n);
        }
        setDeletedHidden(true);
        t->close();
    } catch (const TableError&) {
        setDeletedHidden(true);
        return;
    }
    // The write paths on the same bytes: memo rewrite, append, pack.
    try {
        auto t = Table::open(dbf, OpenMode::Exclusive);
        if (t->recCount() > 0) {
            t->goTo(1);
            for (int i = 0; i < t->fieldCount(); ++i) {
                const FieldDef& f = t->field(i);
                if (f.type == 'M') t->setMemo(i, std::string(std::size_t(data[0]) * 5, 'm'));
                if (f.type == 'C') t->setText(i, "fuzz");
                if (f.type == 'N') t->setInt(i, 1);
            }
            t->deleteRecord();
        }
        if (t->appendBlank() && t->recCount() < 5000) t->pack();
        t->close();
    } catch (const TableError&) {
    }
}

}  // namespace rv::dbf::fuzz
