#pragma once
// A transaction over the table engine's files: every write between its
// start and commit() reaches the files all together or not at all, across
// tables, their index and memo files, also when the process dies half way
// (the rollback journal, see osfile.h).
//
//   dbf::Transaction t(folder);   // hot journals of the folder rolled back first
//   ... lock, read, write tables (reads see the writes made so far) ...
//   t.commit();                   // raises the first error; the files are then as before
//
// Leaving the scope without commit() forgets every write (never raises).
// Transactions nest: an inner one joins the outermost, which alone writes.
#include <string>

#include "platform/dbf/osfile.h"

namespace rv::dbf {

class Transaction {
public:
    explicit Transaction(const std::string& folder) { os::beginTransaction(folder); }
    ~Transaction() { rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        if (done_) return;
        done_ = true;
        os::commitTransaction();
    }
    void rollback() noexcept {
        if (done_) return;
        done_ = true;
        os::rollbackTransaction();
    }

private:
    bool done_ = false;
};

}  // namespace rv::dbf
