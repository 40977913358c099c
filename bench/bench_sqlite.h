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

}  // namespace rv::bench
