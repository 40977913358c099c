// The SQLite side of the benchmarks: a failed call ends the run with SQLite's message.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace rv::bench {

inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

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
