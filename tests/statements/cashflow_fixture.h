#pragma once
// A data folder for the daily cash-flow statement: banks 01, 02 and 03 (no
// balance rows), balance rows around 01/03/2026, two clients and a supplier
// in the system's own registers, and March 2026 entries along every
// settlement path.
#include "statements/cashflow.h"
#include "tests/statements/fixture.h"

namespace rv::statements {

struct CashflowFolder : DreFolder {
    CashflowFolder() {
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO DO NORTE SA"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "CAIXA"}});
        add("DXOBAN", {{"COD", "03"}, {"DES", "SEM SALDOS"}});
        add("DXOBAN", {{"COD", "04"}, {"DES", "APAGADO"}}, true);
        // The opening balances: the last row before 01/03/2026.
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "15/01/2026"}, {"VAL", "900.00"}});
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "28/02/2026"}, {"VAL", "1000.00"}});
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "01/03/2026"}, {"VAL", "700.00"}});
        add("DXOSAL", {{"BAN", "02"}, {"DAT", "27/02/2026"}, {"VAL", "200.00"}});
        add("DXOSAL", {{"BAN", "04"}, {"DAT", "27/02/2026"}, {"VAL", "77.00"}});
        add("DXOCLI", {{"COD", "1"}, {"GUE", "MERCADO CENTRAL DO BAIRRO"}});
        add("DXOCLI", {{"COD", "2"}, {"GUE", "PADARIA"}});
        add("DXOFOR", {{"COD", "1"}, {"GUE", "COMPANHIA DE LUZ"}});
        add("DXOSET", {{"COD", "01"}, {"DES", "VENDAS"}});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
        // Receivables.
        rec({{"DAT", "05/03/2026"}, {"DTP", "06/03/2026"}, {"VAL", "1000.00"}, {"VAA", "1000.00"}, {"SIT", "R"},
             {"BAN", "01"}, {"CLI", "1"}, {"DES", "VENDA 1"}, {"DOC", "NF1"}, {"CCC", "SERVICOS"}, {"CC1", "001"},
             {"SET", "01"}});                                                                // received in the dialog
        rec({{"DAT", "20/03/2026"}, {"DTP", "20/03/2026"}, {"VAL", "200.00"}, {"SIT", "A"}, {"BAN", "02"},
             {"CLI", "2"}, {"DES", "VENDA 2"}});                                             // open
        rec({{"DAT", "10/03/2026"}, {"DTP", "10/03/2026"}, {"VAL", "50.00"}, {"SIT", "R"}, {"BAN", "01"},
             {"LOC", "2"}, {"DES", "VENDA ANTIGA"}});                                        // VAA 0: an old record
        rec({{"DAT", "12/03/2026"}, {"DTP", "08/03/2026"}, {"VAL", "80.00"}, {"VAA", "80.00"}, {"SIT", "R"},
             {"BAN", "01"}, {"DES", "RECEBIDA CONTINUA"}});                                  // continuous settlement
        rec({{"DAT", "12/03/2026"}, {"DTP", "12/03/2026"}, {"VAL", "999.00"}, {"VAA", "999.00"}, {"SIT", "R"},
             {"BAN", "01"}, {"DES", "APAGADA"}}, true);                                      // deleted
        rec({{"COD", "10/03/202612:00"}, {"DAT", "10/03/2026"}, {"DTP", "10/03/2026"}, {"VAL", "500.00"},
             {"VAA", "500.00"}, {"SIT", "R"}, {"BAN", "02"}, {"DES", "TRANSFERENCIA"}});    // transfer, in
        rec({{"DAT", "15/03/2026"}, {"DTP", "15/03/2026"}, {"VAL", "5.00"}, {"SIT", "A"}, {"BAN", "01"},
             {"DES", "DIFERENCA VENDA 1"}});                                                 // receivables' difference
        rec({{"DAT", "02/04/2026"}, {"DTP", "02/04/2026"}, {"VAL", "70.00"}, {"VAA", "70.00"}, {"SIT", "R"},
             {"BAN", "01"}, {"DES", "DEPOIS"}});                                             // after the period
        // Payables.
        pay({{"DAT", "10/03/2026"}, {"DTP", "12/03/2026"}, {"VAL", "100.00"}, {"VAA", "110.00"}, {"DIF", "10.00"},
             {"SIT", "P"}, {"BAN", "02"}, {"FOR", "1"}, {"DES", "LUZ"}, {"DOC", "CONTA3"}, {"CCC", "ENERGIA"},
             {"CC1", "002"}});                                                               // paid with interest
        pay({{"DAT", "08/03/2026"}, {"DTP", "01/03/2026"}, {"VAL", "300.00"}, {"VAA", "300.00"}, {"SIT", "P"},
             {"BAN", "01"}, {"DES", "ALUGUEL"}, {"CCC", "ALUGUEL"}, {"CC1", "002"}});       // continuous settlement
        pay({{"DAT", "14/03/2026"}, {"DTP", "14/03/2026"}, {"VAL", "40.00"}, {"VAA", "40.00"}, {"SIT", "P"},
             {"BAN", "01"}, {"CRT", "01"}, {"DES", "CARTAO"}});                             // paid by card
        pay({{"DAT", "12/03/2026"}, {"DTP", "12/03/2026"}, {"VAL", "2.50"}, {"VAA", "2.50"}, {"SIT", " "},
             {"BAN", "02"}, {"DES", "DIFERENCA LUZ"}, {"CCC", "ENERGIA"}, {"CC1", "002"}}); // difference entry
        pay({{"COD", "10/03/202612:00"}, {"DAT", "10/03/2026"}, {"DTP", "10/03/2026"}, {"VAL", "500.00"},
             {"VAA", "500.00"}, {"SIT", "P"}, {"BAN", "01"}, {"DES", "TRANSFERENCIA"}});    // transfer, out
        pay({{"DAT", "17/03/2026"}, {"DTP", "17/03/2026"}, {"VAL", "8.00"}, {"SIT", "A"}, {"BAN", "01"},
             {"DES", "CONDOMINIO"}, {"CC1", "002"}});                                        // open
        pay({{"DAT", "13/03/2026"}, {"DTP", "13/03/2026"}, {"VAL", "66.00"}, {"VAA", "66.00"}, {"SIT", "P"},
             {"BAN", "01"}, {"DES", "APAGADA"}}, true);                                      // deleted
    }

    static CashflowQuery march(CashflowShow show = CashflowShow::Real) {
        CashflowQuery q;
        q.from = "01/03/2026";
        q.to = "31/03/2026";
        q.show = show;
        return q;
    }

    // Opens the statement's tables (the partners in the system's own
    // registers, as with no shared folder), runs the computation, closes.
    Cashflow run(const CashflowQuery& q) {
        std::vector<std::string> set;
        for (const char* f : {"COMREC", "COMDXO", "DXOBAN", "DXOSAL"})
            set.push_back(schema::descriptor(*schema::findTable(f)));
        set.push_back(partnerRegister('P', "FORNEC"));
        set.push_back(partnerRegister('R', "CLIENTES"));
        EXPECT_TRUE(QVABRIR(set));
        auto& a = rt().areas;
        Cashflow c = computeCashflow({*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("BANCOS"), *a.byAlias("SALDOS")}, q);
        QVFECHAR();
        return c;
    }
};

}  // namespace rv::statements
