/*
 * Fills a data folder with March 2026 receivables and payables and runs the income, expense and
 * daily computations on its tables. The IeFolder constructor writes the records through the base
 * folder's add(), rec() and pay(); march() builds a query, and run() passes it to
 * computeIncomeExpense() inside withIeTables(), which keeps the tables open for that call only.
 * runDailySummary() takes the same path for the daily summary. A folder has to be constructed
 * first, because the tables are opened through the shared run-time state.
 */
#pragma once
// A data folder for the income and expense reports: the statements' chart
// (tests/statements/fixture.h) plus two accounts and two cost centres alike
// in their first 20 characters, sub-accounts of ALUGUEL, locations "1" and
// "L", banks, and March 2026 entries along every settlement path.
#include "statements/income_expense.h"
#include "tests/statements/fixture.h"

namespace rv::statements {

// Opens the reports' tables of the folder the run-time state points at, runs
// `body` with them, closes them.
template <class Body>
void withIeTables(Body body) {
    std::vector<std::string> set;
    for (const char* t : {"COMREC", "COMDXO", "DXOCCC", "DXOCTA", "DXOSCT", "DXOLOC", "DXOBAN", "DXOSAL"})
        set.push_back(schema::descriptor(*schema::findTable(t)));
    // ASSERT_TRUE leaves the function when the tables do not open, so the function has to return
    // void. `body` is then not called, and run() and runDailySummary() return a
    // default-constructed result.
    ASSERT_TRUE(QVABRIR(set));
    auto& a = rt().areas;
    // Both sets refer to the same open areas, so REC and DXO are shared between them. SUB is
    // passed on as a pointer; the other aliases are dereferenced here and must be open.
    body(IeTables{*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("CCC"), *a.byAlias("CONTA"), a.byAlias("SUB"),
                  *a.byAlias("LOCAIS")},
         DailyTables{*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("BANCOS"), *a.byAlias("SALDOS")});
    QVFECHAR();
}

inline DailySummary runDailySummary(const DailyQuery& q) {
    DailySummary s;
    withIeTables([&](const IeTables&, const DailyTables& t) { s = computeDailySummary(t, q); });
    return s;
}

// The base constructor runs first, so the chart is already there when these records are added.
// run() hides DreFolder::run(), which takes a DreQuery and opens fewer tables.
struct IeFolder : DreFolder {
    IeFolder() {
        // This name and the next both cut to "CENTRO ADMINISTRATIV", so a report that grouped by
        // the printed name would merge 30.00 and 40.00 into 70.00.
        add("DXOCCC", {{"COD", "004"}, {"DES", "CENTRO ADMINISTRATIVO NORTE"}, {"COC", "04"}});
        add("DXOCCC", {{"COD", "005"}, {"DES", "CENTRO ADMINISTRATIVO SUL"}, {"COC", "05"}});
        add("DXOCTA", {{"DES", "MATERIAL DE ESCRITORIO A"}, {"CC1", "002"}, {"COC", "00004"}});
        add("DXOCTA", {{"DES", "MATERIAL DE ESCRITORIO B"}, {"CC1", "002"}, {"COC", "00005"}});
        add("DXOSCT", {{"CCC", "002"}, {"COD", "00002"}, {"SUB", "0001"}, {"NOM", "SALA 1"}});
        add("DXOSCT", {{"CCC", "002"}, {"COD", "00002"}, {"SUB", "0002"}, {"NOM", "SALA 2"}});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOLOC", {{"LOC", "L"}, {"DES", "LOJA DO CENTRO COMERCIAL"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO CENTRAL"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "BANCO LESTE"}});
        // Receivables.
        rec({{"DAT", "05/03/2026"}, {"DTP", "06/03/2026"}, {"VAL", "1000.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"},
             {"SIT", "R"}, {"BAN", "01"}, {"DES", "VENDA 1"}, {"PED", "PED1"}});                      // paid in the dialog
        rec({{"DAT", "20/03/2026"}, {"DTP", "20/03/2026"}, {"VAL", "200.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"},
             {"SIT", "A"}, {"BAN", "02"}, {"DES", "VENDA 2"}});                                        // open
        rec({{"DAT", "10/03/2026"}, {"DTP", "10/03/2026"}, {"VAL", "50.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"},
             {"SIT", "R"}, {"BAN", "01"}, {"LOC", "L"}, {"DES", "VENDA LOJA"}});                       // location L
        // DAT lies in March but DTP in April: a March report that selects by DTP leaves the 70.00
        // out, one that selects by DAT takes it in.
        rec({{"DAT", "25/03/2026"}, {"DTP", "02/04/2026"}, {"VAL", "70.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"},
             {"SIT", "R"}, {"BAN", "01"}, {"DES", "VENDA 3"}});                                        // paid after the period
        rec({{"DAT", "15/03/2026"}, {"DTP", "15/03/2026"}, {"VAL", "5.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"},
             {"SIT", "A"}, {"DES", "DIFERENCA VENDA 1"}});                                             // difference entry
        rec({{"DAT", "12/03/2026"}, {"DTP", "12/03/2026"}, {"VAL", "999.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"},
             {"SIT", "R"}, {"DES", "APAGADA"}}, true);                                                 // deleted
        // No CCC is given here or in the next record, so both have a cost centre but a blank
        // account.
        rec({{"DAT", "11/03/2026"}, {"DTP", "11/03/2026"}, {"VAL", "30.00"}, {"CC1", "004"}, {"SIT", "R"},
             {"BAN", "01"}, {"DES", "NORTE"}});
        rec({{"DAT", "11/03/2026"}, {"DTP", "11/03/2026"}, {"VAL", "40.00"}, {"CC1", "005"}, {"SIT", "R"},
             {"BAN", "01"}, {"DES", "SUL"}});
        // Payables.
        pay({{"DAT", "08/03/2026"}, {"DTP", "01/03/2026"}, {"VAL", "300.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"},
             {"SUB", "0001"}, {"SIT", "P"}, {"BAN", "01"}, {"DES", "ALUGUEL SALA 1"}, {"NOC", "OC1"}}); // continuous settlement
        pay({{"DAT", "10/03/2026"}, {"DTP", "12/03/2026"}, {"VAL", "100.00"}, {"CC1", "002"}, {"CCC", "ENERGIA"},
             {"SIT", "P"}, {"BAN", "02"}, {"DES", "LUZ"}});                                            // paid in the dialog
        pay({{"DAT", "14/03/2026"}, {"DTP", "14/03/2026"}, {"VAL", "11.00"}, {"CC1", "002"},
             {"CCC", "MATERIAL DE ESCRITORIO A"}, {"SIT", "P"}, {"BAN", "01"}, {"DES", "PAPEL"}});
        pay({{"DAT", "14/03/2026"}, {"DTP", "14/03/2026"}, {"VAL", "22.00"}, {"CC1", "002"},
             {"CCC", "MATERIAL DE ESCRITORIO B"}, {"SIT", "P"}, {"BAN", "01"}, {"DES", "CANETAS"}});
        // SIT is blank, neither "P" nor "A". The 2.50 counts in the cost-centre totals but not in
        // the sub-account report or the forecast.
        pay({{"DAT", "12/03/2026"}, {"DTP", "12/03/2026"}, {"VAL", "2.50"}, {"CC1", "002"}, {"CCC", "ENERGIA"},
             {"SIT", " "}, {"BAN", "02"}, {"DES", "DIFERENCA LUZ"}});                                  // difference entry
        // The COD given here stays, as entry() fills in only absent fields. Without CC1 the 500.00
        // belongs to no cost centre and shows up only in the period total.
        pay({{"COD", "10/03/202612:00"}, {"DAT", "10/03/2026"}, {"DTP", "10/03/2026"}, {"VAL", "500.00"},
             {"SIT", "P"}, {"BAN", "01"}, {"DES", "TRANSFERENCIA"}});                                  // transfer
        pay({{"DAT", "16/03/2026"}, {"DTP", "16/03/2026"}, {"VAL", "7.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"},
             {"SUB", "0099"}, {"SIT", "P"}, {"BAN", "01"}, {"DES", "CONDOMINIO"}});                    // sub-account unknown
        pay({{"DAT", "17/03/2026"}, {"DTP", "17/03/2026"}, {"VAL", "8.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"},
             {"SUB", "0002"}, {"SIT", "A"}, {"BAN", "01"}, {"DES", "ALUGUEL SALA 2"}});                // open
    }

    // Fields not set here keep IeQuery's defaults; a test that needs another filter sets it on the
    // returned query.
    static IeQuery march(IeMember m, int mode = 1) {
        IeQuery q;
        q.member = m;
        q.from = "01/03/2026";
        q.to = "31/03/2026";
        q.mode = mode;
        return q;
    }

    IeReport run(const IeQuery& q) {
        IeReport r;
        withIeTables([&](const IeTables& t, const DailyTables&) { r = computeIncomeExpense(t, q); });
        return r;
    }
};

}  // namespace rv::statements
