#pragma once
// One run of the key-expression compiler and evaluator over untrusted text,
// shared by the libFuzzer target (fuzz/key_fuzz.cpp) and the test that
// replays the corpus (fuzz/key_corpus).
//
// Input: the text of a key expression (a condition may follow after a
// line break). It is compiled, sized on a small table and evaluated on each
// record; a key built straight from the record bytes must equal the
// evaluated one. Errors of the language or the table are answers; anything
// else is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dbf/error.h"
#include "platform/dbf/index_keys.h"
#include "platform/dbf/table.h"
#include "platform/expr/expr.h"

namespace rv::dbf::fuzz {

// A small table of every field type, made once in `dir`.
inline Table& keyTable(const std::string& dir) {
    static std::unique_ptr<Table> t;
    static std::string at;
    if (!t || at != dir) {
        std::string p = Table::create(dir + "/CHAVE",
                                      {{"COD", 'C', 6, 0}, {"DES", 'C', 20, 0}, {"VAL", 'N', 10, 2},
                                       {"QTD", 'N', 4, 0}, {"DAT", 'D', 8, 0}, {"ATV", 'L', 1, 0},
                                       {"OBS", 'M', 10, 0}});
        t = Table::open(p, OpenMode::Exclusive);
        const char* rows[][4] = {{"A1", "Caf\xe9 com leite", "-12.5", "25/12/2024"},
                                 {"", "", "0", ""},
                                 {"ZZZZZZ", "  espa\xe7os  ", "9999999.99", "29/02/2000"}};
        for (auto& r : rows) {
            t->appendBlank();
            t->setText("COD", r[0]);
            t->setText("DES", r[1]);
            t->setNumber("VAL", r[2]);
            t->setInt("QTD", 7);
            t->setDate("DAT", r[3]);
            t->setLogical("ATV", r[0][0] == 'A');
            t->setMemo("OBS", r[1]);
        }
        t->commit();
        at = dir;
    }
    return *t;
}

// "" when the run went well; otherwise what went wrong.
inline std::string runKey(const std::uint8_t* data, std::size_t size, const std::string& dir) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string cond;
    if (auto nl = text.find('\n'); nl != std::string::npos) {
        cond = text.substr(nl + 1);
        text.resize(nl);
    }
    Table& t = keyTable(dir);
    try {
        KeyExpr k(text, cond);
        k.measure(t);
        KeyExpr planned(text);
        bool flat = cond.empty() && planned.plan(t.fields());
        if (flat) planned.setSize(k.size(), k.decimals());
        for (std::uint32_t r = 1; r <= t.recCount(); ++r) {
            t.goTo(r);
            bool inc = true;
            std::string key = k.key(t, &inc);
            if (key.size() != std::size_t(k.size())) return "key of " + std::to_string(key.size()) + " bytes";
            if (flat) {
                std::string rec(1, t.deleted() ? '*' : ' ');
                for (int i = 0; i < t.fieldCount(); ++i) rec += t.raw(i);
                if (planned.keyOfRecord(rec) != key) return "record-byte key \"" + planned.keyOfRecord(rec) + "\" differs from \"" + key + "\"";
            }
        }
    } catch (const expr::ExprError&) {
    } catch (const TableError&) {
    }
    return {};
}

}  // namespace rv::dbf::fuzz
