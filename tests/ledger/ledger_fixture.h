#pragma once
// The data folder of the ledger's money screens: the register fixture with
// one location (1 MATRIZ), banks 01 BRADESCO and 02 ITAU, the account
// ALUGUEL/001, the working date 15/03/2026 on a fixed clock, the settlement
// and transfer routines registered and the lock waits shortened.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "ledger/settlement.h"
#include "ledger/transfers.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/registers/chart_fixture.h"

namespace rv::test {

struct LedgerFolder : ChartFolder {
    static constexpr const char* kToday = "15/03/2026";

    LedgerFolder() {
        s.rt.workingDate = kToday;
        s.rt.clock.fix({Ymd{2026, 3, 15}, 10, 30, 0});
        registerSettlementRoutines();
        registerTransferRoutines();
        lockTiming().retryWait = std::chrono::milliseconds(1);
        ledger::postingTiming().spinMilliseconds = 5;
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BRADESCO"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "ITAU"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CC1", "001"}, {"CCC", "ADMINISTRACAO"}});
    }
    ~LedgerFolder() {
        lockTiming() = LockTiming{};
        ledger::postingTiming() = ledger::PostingTiming{};
    }
    // Records of `file` with the named fields, numbers without their leading blanks.
    std::vector<Fields> records(const std::string& file, const std::vector<std::string>& names) const {
        auto r = read(file, names);
        for (auto& row : r)
            for (auto& [k, v] : row) v = alltrim(v);
        return r;
    }
};

// The tables the receivables screen's set opens besides the system's own
// (the shared product's, DIR_UXE blank: from the data folder; the
// readjustment types, cost centres and sub-accounts), made in `data` when
// missing.
inline void makeReceivablesScreenTables(const std::string& data) {
    for (const char* file : {"KVRCLI", "KVRDPT", "KVRGRU", "CEP", "KVRPAR", "KVRGRU1", "KVRGRU2", "KVRMMHP", "KVRMID",
                             "KVRPED", "KVRZUN", "KVRPFF", "DXOTIP", "DXOCCC", "DXOSCT"})
        if (!std::filesystem::exists(schema::fileIn(data, file, ".DBF")))
            schema::createTable(*schema::findTable(file), data);
}

// The shared product's purchase orders (KVRORD, alias OC) in `folder`:
// the orders `numbers`, none paid, every index file built over them.
inline void makePurchaseOrders(const std::string& folder, const std::vector<int>& numbers) {
    const schema::TableDef& layout = *schema::findTable("KVRORD");
    schema::createTable(layout, folder);
    const std::string file = schema::fileIn(folder, "KVRORD", ".DBF");
    auto oc = dbf::Table::open(file, dbf::OpenMode::Exclusive);
    for (int n : numbers) {
        ASSERT_TRUE(oc->appendBlank());
        oc->setInt("NUM", n);
        oc->setInt("JPA", 0);
    }
    oc->commit();
    for (const auto& ix : layout.indexes)
        ASSERT_FALSE(schema::buildIndexFile(*oc, schema::fileIn(folder, ix.tag, ".NTX"), ix.key));
}

// JPA of every purchase order in `folder`, in record order.
inline std::vector<std::int64_t> paidOrders(const std::string& folder) {
    auto oc = dbf::Table::open(schema::fileIn(folder, "KVRORD", ".DBF"), dbf::OpenMode::ReadOnly);
    std::vector<std::int64_t> jpa;
    for (oc->goTop(); !oc->eof(); oc->skip()) jpa.push_back(oc->getInt("JPA"));
    return jpa;
}

}  // namespace rv::test
