#pragma once
// The data folder of the ledger's money screens: the register fixture with
// one location (1 MATRIZ), banks 01 BRADESCO and 02 ITAU, the account
// ALUGUEL/001, the working date 15/03/2026 on a fixed clock, the settlement
// and transfer routines registered and the lock waits shortened.
#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "ledger/settlement.h"
#include "ledger/transfers.h"
#include "platform/text/xbase.h"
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

}  // namespace rv::test
