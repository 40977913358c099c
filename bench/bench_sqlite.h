// The SQLite side of the benchmarks: a failed call ends the run with SQLite's message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dbf/table.h"
#include "platform/text/xbase.h"

namespace rv::bench {

inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// The database at `path`, opened (made when new).
inline sqlite3* openDb(const std::string& path) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    return db;
}

// The text of column `i` of the row ("" for NULL).
inline std::string column(sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

inline void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT);
}

// Prepared inserts one after another: prepare() finalizes the one before
// (prepare(nullptr) only that).
struct Inserter {
    explicit Inserter(sqlite3* on) : db(on) {}
    ~Inserter() { sqlite3_finalize(ins); }
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;
    void prepare(const char* sql) {
        sqlite3_finalize(ins);
        ins = nullptr;
        if (sql) check(sqlite3_prepare_v2(db, sql, -1, &ins, nullptr), db, "prepare");
    }
    void step() {
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3* db;
    sqlite3_stmt* ins = nullptr;
};

// The banks 01 to 09 ("BANCO NUMERO 01" ...) appended to the open table `t`
// and inserted into SQLite's b(cod, des) with the description as a listing
// shows it, its first `shown` characters.
inline void fillBanks(dbf::Table& t, Inserter& in, int shown) {
    in.prepare("INSERT INTO b VALUES(?,?)");
    t.lockFile();
    for (int i = 1; i <= 9; ++i) {
        const std::string code = strzero(std::int64_t(i), 2), des = "BANCO NUMERO " + code;
        t.appendBlank();
        t.setText("COD", code);
        t.setText("DES", des);
        bindText(in.ins, 1, code);
        bindText(in.ins, 2, padr(left(des, shown), shown));
        in.step();
    }
    t.commit();
    t.unlock();
}

// The suppliers 1 to `count` ("FORNECEDOR 1" ...) appended to the open table
// `t` and inserted into SQLite's f(cod, gue), the code as six characters.
inline void fillSuppliers(dbf::Table& t, Inserter& in, int count) {
    in.prepare("INSERT INTO f VALUES(?,?)");
    t.lockFile();
    for (int i = 1; i <= count; ++i) {
        const std::string gue = padr("FORNECEDOR " + std::to_string(i), 20);
        t.appendBlank();
        t.setInt("COD", i);
        t.setText("GUE", gue);
        bindText(in.ins, 1, str(std::int64_t(i), 6));
        bindText(in.ins, 2, gue);
        in.step();
    }
    t.commit();
    t.unlock();
}

// Steps a window query: its first `cells` columns read as the row's texts,
// the last row's key (column `keyColumn`) and rowid (column `rowidColumn`)
// left in `key`, `rowid`. Returns the rows.
inline int stepWindow(sqlite3_stmt* q, int cells, int keyColumn, int rowidColumn, std::string& key,
                      std::int64_t& rowid) {
    int rows = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        ++rows;
        std::string text;
        for (int c = 0; c < cells; ++c)
            if (auto* t = sqlite3_column_text(q, c)) text += reinterpret_cast<const char*>(t);
        key = reinterpret_cast<const char*>(sqlite3_column_text(q, keyColumn));
        rowid = sqlite3_column_int64(q, rowidColumn);
    }
    sqlite3_reset(q);
    return rows;
}

// The ten orders of the payables (table comdxo) or of the receivables
// (comrec) as SQLite indexes; the dates are columns of yyyymmdd keys (datk,
// dtpk, dtek), the supplier or client number is `partner`.
inline void createEntryIndexes(sqlite3* db, bool payables) {
    static const char* const pay[] = {
        "CREATE INDEX comdxo_1 ON comdxo (datk, des)",           "CREATE INDEX comdxo_c ON comdxo (cod, des)",
        "CREATE INDEX comdxo_l ON comdxo (loc, datk, des, doc)", "CREATE INDEX comdxo_p ON comdxo (partner, datk, des, doc)",
        "CREATE INDEX comdxo_x ON comdxo (ccc, datk, des)",      "CREATE INDEX comdxo_j ON comdxo (ped, des)",
        "CREATE INDEX comdxo_t ON comdxo (dtek, des)",           "CREATE INDEX comdxo_o ON comdxo (noc, datk, des)",
        "CREATE INDEX comdxo_9 ON comdxo (loc, dtpk, des)",      "CREATE INDEX comdxo_2 ON comdxo (loc, des, datk)"};
    static const char* const rec[] = {
        "CREATE INDEX comrec_1 ON comrec (datk, des)",           "CREATE INDEX comrec_c ON comrec (cod, datk)",
        "CREATE INDEX comrec_l ON comrec (loc, datk, des, doc)", "CREATE INDEX comrec_p ON comrec (partner, datk, des, doc)",
        "CREATE INDEX comrec_x ON comrec (ccc, datk, des)",      "CREATE INDEX comrec_j ON comrec (ped, datk, des)",
        "CREATE INDEX comrec_t ON comrec (dtek, doc, des)",      "CREATE INDEX comrec_d ON comrec (doc)",
        "CREATE INDEX comrec_9 ON comrec (loc, dtpk, des)",      "CREATE INDEX comrec_2 ON comrec (loc, des, datk)"};
    for (const char* sql : payables ? pay : rec) exec(db, sql);
}

}  // namespace rv::bench
