#pragma once
// A data folder with a small chart of accounts for the statements' tests:
// cost centres 001 "VENDAS" (code 01) and 002 "ADMINISTRACAO" (code 02),
// 003 without a classification code; accounts SERVICOS (001, 00001),
// ALUGUEL (002, 00002), ENERGIA (002, 00003). add() appends any record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "statements/dre.h"
#include "tests/support/installation.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"

namespace rv::statements {

using test::Fields;

struct DreFolder {
    test::ScriptedRuntime s;
    test::Installation inst{"dre"};

    DreFolder() {
        // Cost centres "01" revenue and "02" expense with their accounts.
        add("DXOCCC", {{"COD", "001"}, {"DES", "VENDAS"}, {"COC", "01"}});
        add("DXOCCC", {{"COD", "002"}, {"DES", "ADMINISTRACAO"}, {"COC", "02"}});
        add("DXOCCC", {{"COD", "003"}, {"DES", "SEM CODIGO"}});
        add("DXOCTA", {{"DES", "SERVICOS"}, {"CC1", "001"}, {"COC", "00001"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CC1", "002"}, {"COC", "00002"}});
        add("DXOCTA", {{"DES", "ENERGIA"}, {"CC1", "002"}, {"COC", "00003"}});
    }
    void add(const std::string& file, const Fields& fields, bool deleted = false) {
        test::addRecord(inst.data, file, fields, deleted);
    }
    // A receivable or a payable, of code 2026030112000 and location "1"
    // unless given.
    void rec(Fields f, bool deleted = false) { entry("COMREC", std::move(f), deleted); }
    void pay(Fields f, bool deleted = false) { entry("COMDXO", std::move(f), deleted); }
    void entry(const std::string& file, Fields f, bool deleted) {
        f.try_emplace("COD", "2026030112000");
        f.try_emplace("LOC", "1");
        add(file, f, deleted);
    }
    std::vector<DreRow> run(const DreQuery& q) {
        std::vector<std::string> set;
        for (const char* f : {"COMREC", "COMDXO", "DXOCCC", "DXOCTA", "DXOSCT"})
            set.push_back(schema::descriptor(*schema::findTable(f)));
        EXPECT_TRUE(QVABRIR(set));
        auto& a = rt().areas;
        std::vector<DreRow> rows =
            computeDre({*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("CCC"), *a.byAlias("CONTA"), a.byAlias("SUB")}, q);
        QVFECHAR();
        return rows;
    }
};

}  // namespace rv::statements
