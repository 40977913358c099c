// INICIO on a data folder of the oldest layout: the current layout of a
// new folder, every record, memo and deleted flag kept, the corrections
// made once, and a second start that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "framework/runtime.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/setup.h"
#include "shell/upgrade.h"
#include "tests/support/child.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using dbf::FieldList;
using dbf::OpenMode;
using dbf::Table;

namespace {

// The fields the start-up upgrade adds, by table: a folder of the oldest
// layout has the registry's fields without these.
const std::map<std::string, std::set<std::string>> kAdded = {
    {"COMREC", {"DIF", "FES", "SET", "CRT", "SUB", "DTE", "TIS", "BV", "ISS", "DT1", "PED", "TEXTO", "PCO",
                "FORM", "NOC", "RES", "VNF", "JUR", "TTT"}},
    {"COMDXO", {"DIF", "NOM", "SET", "CRT", "SUB", "DTE", "VAI", "DFI", "APR", "EFE", "DT1", "TEXTO", "PCO",
                "FORM", "NOC", "PED", "RES", "LOC", "BAN", "JUR"}},
    {"DXOLOC", {"TNFE", "DIRNFE", "FRETE", "EMAIL", "LOG", "DDD", "GRU", "CEP", "TPE1", "TPE2", "TFE1", "TFE2",
                "ORC", "LOJA", "CID", "ARQUIVO", "EST"}},
    {"DXOCCC", {"COC", "FES"}},
    {"DXOCTA", {"COC"}},
    {"DXOPAR", {"COC", "SUB", "AUT", "TIP", "LOC_ENT", "BAN_ENT", "CCC_ENT"}},
    {"DXOCLI", {"CEI", "MUN"}},
};
// Fields the upgrade widens, with their old widths.
const std::map<std::pair<std::string, std::string>, int> kNarrow = {
    {{"COMREC", "CCC"}, 20}, {{"COMDXO", "CCC"}, 20}, {{"DXOCTA", "CCC"}, 20},
    {{"DXOCTA", "DES"}, 30}, {{"DXOCCC", "DES"}, 30}, {{"DXOBAN", "CCO"}, 10},
};
const std::set<std::string> kNewTables = {"DXOSCT", "DXOSET", "DXOCAR"};

FieldList oldestFields(const schema::TableDef& t) {
    FieldList out;
    auto added = kAdded.find(t.file);
    for (auto f : t.fields) {
        if (added != kAdded.end() && added->second.count(f.name)) continue;
        if (auto n = kNarrow.find({t.file, f.name}); n != kNarrow.end()) f.length = n->second;
        out.push_back(f);
    }
    return out;
}

void makeOldestFolder(const std::string& folder) {
    for (const auto* t : schema::setupTables()) {
        if (t->place != schema::Place::Data || kNewTables.count(t->file)) continue;
        schema::TableDef old = *t;
        old.fields = oldestFields(*t);
        old.indexes.clear();
        schema::createTable(old, folder);
    }
    auto open = [&](const char* name) { return Table::open(folder + "/" + name + ".DBF", OpenMode::Exclusive); };
    {
        auto t = open("COMREC");
        struct Row { const char* dat; const char* dtp; const char* sit; const char* val; bool del; };
        for (const Row& r : {Row{"10/01/2020", "", " ", "100.00", false}, Row{"05/02/2020", "", " ", "7.00", true},
                             Row{"01/03/2020", "15/03/2020", "R", "50.00", false}}) {
            t->appendBlank();
            t->setText("DAT", r.dat);
            t->setText("DTP", r.dtp);
            t->setText("SIT", r.sit);
            t->setNumber("VAL", r.val);
            t->setText("DES", std::string("Receita ") + r.dat);
            if (r.del) t->deleteRecord();
        }
        t->close();
    }
    {
        auto t = open("COMDXO");
        t->appendBlank();
        t->setText("DAT", "20/04/2021");
        t->setText("DTP", "20/04/2021");
        t->setText("SIT", "P");
        t->setNumber("VAL", "12.34");
        t->setNumber("VAA", "12.34");
        t->close();
    }
    {
        auto t = open("DXOCLI");
        for (int i = 1; i <= 2; ++i) {
            t->appendBlank();
            t->setInt("COD", i);
            t->setText("RAZ", "Cliente " + std::to_string(i));
            t->setMemo("TEXTO", "Obs " + std::to_string(i) + std::string(900, 'o'));
            if (i == 2) t->deleteRecord();
        }
        t->close();
    }
    {
        auto t = open("DXOCCC");
        t->appendBlank();
        t->setText("COD", "001");
        t->setText("DES", "Administrativo");
        t->close();
    }
    {
        auto t = open("DXOBAN");
        t->appendBlank();
        t->setText("COD", "01");
        t->setText("DES", "Banco Um");
        t->close();
    }
    for (const char* ntx : {"DXOBAN"}) {  // the banks' index file (step 50 looks for it)
        auto t = open(ntx);
        schema::buildIndexFile(*t, folder + "/DXOBAN.NTX", "COD");
        t->close();
    }
    {
        auto t = open("SEGUSU");
        for (const char* u : {"MANAGER", "ANA"}) {
            t->appendBlank();
            t->setText("USU", u);
        }
        t->close();
    }
    {
        auto t = open("DXOPAR");
        t->appendBlank();
        t->close();
    }
}

// Every file of the folder and its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out[e.path().filename().string()] = test::readFile(e.path());
    return out;
}

std::map<std::string, dbf::FieldDef> byName(const FieldList& f) {
    std::map<std::string, dbf::FieldDef> m;
    for (const auto& d : f) m[d.name] = d;
    return m;
}

// COMREC and COMDXO of an old folder, `rows` entries each with the dates
// `dat(i)` and `dtp(i)`.
void makeDatedTables(const fs::path& dir, int rows, const std::function<std::string(int)>& dat,
                     const std::function<std::string(int)>& dtp) {
    for (const char* name : {"COMREC", "COMDXO"}) {
        const std::string p = Table::create((dir / name).string(), {{"DAT", 'C', 10, 0}, {"DTP", 'C', 10, 0}});
        auto t = Table::open(p, OpenMode::Exclusive);
        for (int i = 1; i <= rows; ++i) {
            t->appendBlank();
            t->setText("DAT", dat(i));
            t->setText("DTP", dtp(i));
        }
        t->close();
    }
}

// The correction that exchanges DAT and DTP in COMREC and COMDXO.
std::vector<TableFix> dateSwapFixes() {
    const auto swap = [](const Table&, Table& d) {
        const std::string dat = d.getText("DAT");
        d.setText("DAT", d.getText("DTP"));
        d.setText("DTP", dat);
        return true;
    };
    return {{"COMREC", swap}, {"COMDXO", swap}};
}

}  // namespace

TEST(Inicio, OldestFolderReachesTheCurrentLayoutOnce) {
    test::TempDir dir{"ini"}, fresh{"ininew"};
    test::ScriptedRuntime s;
    s.rt.DIRE_REDE = dir.str() + "/";
    s.rt.clock.fix(DateTime{Ymd{2026, 12, 17}, 9, 0, 0});
    makeOldestFolder(dir.str());

    s.ui.expectInfo("Criada Seguranca p/TELA CONTAS A PAGAR E RECEBER(VERIFIQUE)!");
    INICIO();
    EXPECT_TRUE(s.ui.done());
    EXPECT_FALSE(s.rt.MCLASSIF);

    // The layout of a new folder, field for field.
    std::string error;
    ASSERT_TRUE(setupDataFolder(fresh.str() + "/DADOS", "SEGRE", &error)) << error;
    for (const auto* t : schema::setupTables()) {
        if (t->place != schema::Place::Data) continue;
        SCOPED_TRACE(t->file);
        auto a = Table::open(dir.str() + "/" + t->file + ".DBF", OpenMode::ReadOnly);
        auto b = Table::open(fresh.str() + "/DADOS/" + t->file + ".DBF", OpenMode::ReadOnly);
        EXPECT_EQ(byName(a->fields()), byName(b->fields()));
    }
    for (const auto& m : oneShotMarkers()) EXPECT_TRUE(fs::exists(dir / m)) << m;

    // Records, deleted flags and memos kept; the corrections made once.
    {
        auto t = Table::open((dir / "COMREC.DBF").string(), OpenMode::ReadOnly);
        ASSERT_EQ(t->recCount(), 3u);
        t->goTo(1);
        EXPECT_EQ(t->getText("DAT"), "10/01/2020");
        EXPECT_EQ(t->getText("DTP"), "10/01/2020");  // blank payment date filled
        EXPECT_EQ(t->getMoney("VAA"), Money::fromCents(10000));  // VAA from VAL
        t->goTo(2);
        EXPECT_TRUE(t->deleted());
        EXPECT_EQ(t->getText("DTP"), std::string(10, ' '));  // deleted entries untouched
        t->goTo(3);
        EXPECT_EQ(t->getText("DAT"), "15/03/2020");  // the dates exchanged once
        EXPECT_EQ(t->getText("DTP"), "01/03/2020");
        EXPECT_EQ(t->field(t->fieldIndex("CCC")).length, 50);
    }
    {
        auto t = Table::open((dir / "DXOCLI.DBF").string(), OpenMode::ReadOnly);
        ASSERT_EQ(t->recCount(), 2u);
        for (std::uint32_t i = 1; i <= 2; ++i) {
            t->goTo(i);
            EXPECT_EQ(t->deleted(), i == 2);
            EXPECT_EQ(t->getMemo("TEXTO"), "Obs " + std::to_string(i) + std::string(900, 'o'));
        }
    }
    {
        // Location "L", bank "00" and the screen rights of every user, once.
        auto loc = Table::open((dir / "DXOLOC.DBF").string(), OpenMode::ReadOnly);
        ASSERT_EQ(loc->recCount(), 1u);
        loc->goTo(1);
        EXPECT_EQ(loc->getText("LOC"), "L");
        auto ban = Table::open((dir / "DXOBAN.DBF").string(), OpenMode::ReadOnly);
        ASSERT_EQ(ban->recCount(), 2u);
        ban->goTo(2);
        EXPECT_EQ(ban->getText("COD"), "00");
        auto opc = Table::open((dir / "SEGOPC.DBF").string(), OpenMode::ReadOnly);
        EXPECT_EQ(opc->recCount(), 4u);
        auto par = Table::open((dir / "DXOPAR.DBF").string(), OpenMode::ReadOnly);
        par->goTo(1);
        EXPECT_EQ(par->getText("AUT"), "17/12/2026");
    }
    // The index files were rebuilt: a seek in the new order finds the row.
    {
        auto t = Table::open((dir / "DXOBAN.DBF").string(), OpenMode::ReadOnly);
        t->addOrder(dbf::NtxOrder::open((dir / "DXOBAN.NTX").string(), *t, true));
        t->setOrder(1);
        EXPECT_TRUE(t->seek("00"));
        EXPECT_EQ(t->recNo(), 2u);
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string ext = e.path().extension().string();
        EXPECT_TRUE(ext != ".TRO" && ext != ".IXP") << e.path();
    }

    // A second start changes nothing, byte for byte.
    const auto before = snapshot(dir.path());
    s.rt.clock.fix(DateTime{Ymd{2026, 12, 18}, 9, 0, 0});
    INICIO();
    EXPECT_EQ(snapshot(dir.path()), before);

    // Nor does the first start of a new folder.
    s.rt.DIRE_REDE = fresh.str() + "/DADOS/";
    const auto made = snapshot(fresh / "DADOS");
    INICIO();
    EXPECT_EQ(snapshot(fresh / "DADOS"), made);
}

// Perl XBase reads the upgraded entries back, memo and deleted flag included.
TEST(Inicio, PeersReadTheUpgradedTables) {
    test::TempDir dir{"inip"};
    test::ScriptedRuntime s;
    s.rt.DIRE_REDE = dir.str() + "/";
    s.rt.clock.fix(DateTime{Ymd{2026, 12, 17}, 9, 0, 0});
    makeOldestFolder(dir.str());
    s.ui.expectInfo("Criada Seguranca p/TELA CONTAS A PAGAR E RECEBER(VERIFIQUE)!");
    INICIO();
    std::string out;
    ASSERT_EQ(test::runProgram({"perl", "-e",
                                "use XBase; my $t = XBase->new($ARGV[0]) or die XBase->errstr;"
                                "for my $i (0 .. $t->last_record) { my $r = $t->get_record_as_hash($i);"
                                " print $r->{_DELETED}, '|', $r->{RAZ}, '|', length($r->{TEXTO}), \"\\n\"; }",
                                (dir / "DXOCLI.DBF").string()},
                               &out),
              0)
        << out;
    EXPECT_EQ(out, "0|Cliente 1|905\n1|Cliente 2|905\n");
    ASSERT_EQ(test::runProgram({"/usr/bin/python3", "-c",
                                "import sys, dbf\n"
                                "t = dbf.Table(sys.argv[1]); t.open()\n"
                                "print(len(t), [r.dat.strip() for r in t], 'texto' in t.field_names)\n",
                                (dir / "COMREC.DBF").string()},
                               &out),
              0)
        << out;
    EXPECT_EQ(out, "3 ['10/01/2020', '05/02/2020', '15/03/2020'] True\n");
}

// Another workstation holds a table: the rest waits, the user is told which
// table is pending, and the next start with the folder free completes.
TEST(Inicio, TableInUseIsToldAndDoneAtTheNextStart) {
    test::TempDir dir{"iniu"};
    test::ScriptedRuntime s;
    s.rt.DIRE_REDE = dir.str() + "/";
    s.rt.clock.fix(DateTime{Ymd{2026, 12, 17}, 9, 0, 0});
    makeOldestFolder(dir.str());
    {
        auto other = Table::open((dir / "COMREC.DBF").string(), OpenMode::Shared);
        s.ui.expectInfo("Estas tabelas estão em uso em outra estação e não foram atualizadas:\r   COMREC\r\r"
                        "A atualização será feita quando o sistema for aberto com as outras estações fechadas."_cp);
        INICIO();
        EXPECT_TRUE(s.ui.done());
        EXPECT_FALSE(fs::exists(dir / "QVACSU"));
        EXPECT_FALSE(other->hasField("DIF"));
    }
    s.ui.expectInfo("Criada Seguranca p/TELA CONTAS A PAGAR E RECEBER(VERIFIQUE)!");
    INICIO();
    EXPECT_TRUE(fs::exists(dir / "QVACSU"));
    auto t = Table::open((dir / "COMREC.DBF").string(), OpenMode::ReadOnly);
    EXPECT_TRUE(t->hasField("DIF") && t->hasField("TTT"));
}

// A correction stopped at any write is made exactly once: the dates of
// every entry exchanged once, whatever the write the program stopped at.
TEST(Inicio, CorrectionStoppedAtAnyWriteIsMadeOnce) {
    bool finished = false;
    for (int k = 0; k < 200 && !finished; ++k) {
        SCOPED_TRACE(k);
        test::TempDir dir{"inic"};
        test::ScriptedRuntime s;
        s.rt.DIRE_REDE = dir.str() + "/";
        makeDatedTables(
            dir.path(), 3, [](int i) { return "0" + std::to_string(i) + "/01/2020"; },
            [](int i) { return "0" + std::to_string(i) + "/02/2020"; });
        const std::vector<TableFix> fixes = dateSwapFixes();
        dbf::os::failWritesAfter(k);
        finished = rewriteTables(dir.str(), fixes, "QVACII") == FixResult::Done;
        dbf::os::failWritesAfter(-1);
        // The next start: the swap completed or undone, then the correction
        // runs when its marker is missing.
        recoverTableSwaps(dir.str());
        if (!fs::exists(dir / "QVACII")) {
            ASSERT_EQ(rewriteTables(dir.str(), fixes, "QVACII"), FixResult::Done);
        }
        for (const char* name : {"COMREC", "COMDXO"}) {
            auto t = Table::open((dir / (std::string(name) + ".DBF")).string(), OpenMode::ReadOnly);
            ASSERT_EQ(t->recCount(), 3u);
            for (std::uint32_t i = 1; i <= 3; ++i) {
                t->goTo(i);
                EXPECT_EQ(t->getText("DAT"), "0" + std::to_string(i) + "/02/2020") << name;
                EXPECT_EQ(t->getText("DTP"), "0" + std::to_string(i) + "/01/2020") << name;
            }
        }
    }
    EXPECT_TRUE(finished);
}

// Two stations starting together on an old folder: each looks at the
// marker, finds it missing and waits for the tables; the one that gets them
// second finds the correction made. The dates are exchanged exactly once.
TEST(Inicio, CorrectionOfTwoStationsStartingTogetherIsMadeOnce) {
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        test::TempDir dir{"inid"};
        makeDatedTables(
            dir.path(), 40, [](int) { return std::string("01/01/2020"); },
            [](int) { return std::string("02/02/2020"); });
        const std::vector<TableFix> fixes = dateSwapFixes();
        const fs::path go = dir / "go";
        auto station = [&]() -> int {
            while (!fs::exists(go)) std::this_thread::sleep_for(std::chrono::microseconds(200));
            try {
                recoverTableSwaps(dir.str());
            } catch (const dbf::TableError&) {
            }
            if (fs::exists(dir / "QVACII")) return 0;
            for (int i = 0; i < 2000; ++i) {
                const FixResult r = rewriteTables(dir.str(), fixes, "QVACII");
                if (r == FixResult::Done || r == FixResult::NothingToDo) return 0;
                if (r == FixResult::Failed) return 2;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return 3;
        };
        pid_t a = test::forkChild(station, "A"), b = test::forkChild(station, "B");
        test::touch(go);
        EXPECT_EQ(test::waitChild(a), 0);
        EXPECT_EQ(test::waitChild(b), 0);
        recoverTableSwaps(dir.str());
        EXPECT_TRUE(fs::exists(dir / "QVACII"));
        for (const char* name : {"COMREC", "COMDXO"}) {
            auto t = Table::open((dir / (std::string(name) + ".DBF")).string(), OpenMode::ReadOnly);
            ASSERT_EQ(t->recCount(), 40u);
            for (std::uint32_t i = 1; i <= 40; ++i) {
                t->goTo(i);
                ASSERT_EQ(t->getText("DAT"), "02/02/2020") << name << " #" << i;
                ASSERT_EQ(t->getText("DTP"), "01/01/2020") << name << " #" << i;
            }
        }
    }
}
