#pragma once
// A small folder for the monthly closing: settled, open and difference
// entries on both sides around the cut-off 01/01/2025, entries whose due
// date is blank or impossible, deleted records, memos, and clients out of
// name order (one deleted).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "schema/build.h"
#include "tests/support/records.h"

namespace rv::test::closing {

struct Entry {
    std::string cod, sit, dat;
    bool deleted = false;
    std::string memo = {};
};

inline const std::vector<Entry>& receivables() {
    static const std::vector<Entry> e = {
        {"R1", "R", "31/12/2024", false, "recebido no ano anterior"},  // purged
        {"R2", "R", "01/01/2025"},                                    // on the cut-off
        {"R3", "A", "15/06/2024", false, "aberto antigo"},
        {"R4", "R", "          "},                                    // no date: kept, told
        {"R5", "R", "31/02/2024"},                                    // impossible date: kept, told
        {"R6", "R", "10/10/2024", true},                              // deleted: dropped
        {"R7", "A", "10/10/2024", true, "apagado"},                   // deleted: dropped
        {"R8", "P", "10/10/2024"},                                    // the other side's status
        {"R9", "R", "05/05/2020", false, std::string(700, 'm')},       // purged
        {"R10", "A", "05/05/2020", false, "aberto " + std::string(600, 'a')},
    };
    return e;
}

inline const std::vector<Entry>& payables() {
    static const std::vector<Entry> e = {
        {"P1", "P", "31/12/2024", false, "pago"},  // purged
        {"P2", " ", "01/01/2020"},                 // a difference entry
        {"P3", "R", "01/01/2020"},
        {"P4", "P", "02/01/2025", false, "pago depois do corte"},
        {"P5", "P", "15/11/2024", true},           // deleted: dropped
        {"P6", "P", "  /  /    "},                 // no date: kept, told
        {"P7", "A", "01/02/2024", false, "aberto"},
    };
    return e;
}

struct Client {
    int cod;
    std::string raz;
    bool deleted = false;
    std::string memo = {};
};

inline const std::vector<Client>& clients() {
    static const std::vector<Client> c = {
        {1, "ZETA COMERCIO", false, "cliente antigo"},
        {2, "ALFA SERVICOS", false, std::string(900, 'c')},
        {3, "MU INDUSTRIA"},
        {4, "BETA LTDA", true, "apagado"},
        {5, "ALFA ATACADO", false, "segundo alfa"},
    };
    return c;
}

// Codes kept by the closing with the cut-off 01/01/2025, in record order.
inline std::vector<std::string> keptReceivables() { return {"R2", "R3", "R4", "R5", "R8", "R10"}; }
inline std::vector<std::string> keptPayables() { return {"P2", "P3", "P4", "P6", "P7"}; }
// Live clients in name order.
inline std::vector<int> clientsByName() { return {5, 2, 3, 1}; }

inline void fill(const std::string& data) {
    for (const auto& [file, list] : {std::pair{"COMREC", &receivables()}, std::pair{"COMDXO", &payables()}}) {
        auto t = openWithIndexes(data, file);
        int n = 0;
        for (const Entry& e : *list) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("COD", e.cod);
            t->setText("DES", "LANCTO " + e.cod);
            t->setText("DAT", e.dat);
            t->setText("DTP", e.dat);
            t->setText("DOC", "D" + std::to_string(++n));
            t->setText("SIT", e.sit);
            t->setText("LOC", "1");
            t->setText("BAN", "01");
            t->setNumber("VAL", std::to_string(100 * n) + ".25");
            t->setNumber(file == std::string("COMREC") ? "CLI" : "FOR", std::to_string(n));
            if (!e.memo.empty()) t->setMemo("TEXTO", e.memo);
            if (e.deleted) t->deleteRecord();
        }
        t->close();
    }
    auto t = openWithIndexes(data, "DXOCLI");
    for (const Client& c : clients()) {
        ASSERT_TRUE(t->appendBlank());
        t->setNumber("COD", std::to_string(c.cod));
        t->setText("RAZ", c.raz);
        t->setText("GUE", c.raz.substr(0, 4));
        t->setText("CGC", std::to_string(90000 - c.cod));
        if (!c.memo.empty()) t->setMemo("TEXTO", c.memo);
        if (c.deleted) t->deleteRecord();
    }
    t->close();
}

// The records of a table: its code field (trimmed) and memo, in record order.
struct Row {
    std::string cod, memo;
    bool deleted;
    bool operator==(const Row&) const = default;
};
inline std::vector<Row> rows(const std::string& data, const std::string& file) {
    auto t = dbf::Table::open(schema::fileIn(data, file, ".DBF"), dbf::OpenMode::ReadOnly);
    std::vector<Row> out;
    for (std::uint32_t i = 1; i <= t->recCount(); ++i) {
        t->goTo(i);
        std::string cod = t->getText("COD");
        cod.erase(0, cod.find_first_not_of(' '));
        cod.erase(cod.find_last_not_of(' ') + 1);
        out.push_back({cod, t->getMemo("TEXTO"), t->deleted()});
    }
    return out;
}

// What the closing must leave: the fixture's rows with these codes.
inline std::vector<Row> expectedEntries(const std::vector<Entry>& all, const std::vector<std::string>& kept) {
    std::vector<Row> out;
    for (const std::string& k : kept)
        for (const Entry& e : all)
            if (e.cod == k) out.push_back({e.cod, e.memo, false});
    return out;
}
inline std::vector<Row> expectedClients() {
    std::vector<Row> out;
    for (int k : clientsByName())
        for (const Client& c : clients())
            if (c.cod == k) out.push_back({std::to_string(c.cod), c.memo, false});
    return out;
}

}  // namespace rv::test::closing
