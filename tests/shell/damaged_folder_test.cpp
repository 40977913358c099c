// A damaged data folder, case by case: the user is told what is wrong,
// naming the file, and offered the fix that exists; no file of the folder
// changes (the event log's row aside, where the damage is logged).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/boundary.h"
#include "framework/tables.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/reindex.h"
#include "shell/startup.h"
#include "tests/support/child.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// Damages a fresh installation in one way per case, lets the program meet the damage, and compares
// the bytes of the folder before and after. The helpers work on raw bytes, finding header, record
// and field positions from the file and the schema, so that a single value can be spoiled while
// the rest stays readable. The first snapshot is taken after the damage and the second after the
// tables are closed, so a difference between them comes from the meeting itself. The last test
// repeats the idea with permissions instead of damage, in a child process that gives up its
// rights.
const std::string kEntries = "COMDXO";

std::string payables() { return schema::descriptor(*schema::findTable(kEntries)); }

// Overwrites `bytes.size()` bytes of `file` at `at` (the end when `at` is npos).
void patch(const std::string& file, std::size_t at, const std::string& bytes) {
    std::string all = test::readFile(file);
    // Inside the file the length is kept. With `at` equal to the size there is nothing to replace,
    // since the count is cut at the end of the text, and the bytes are appended.
    all.replace(at == std::string::npos ? all.size() : at, bytes.size(), bytes);
    test::touch(file, all);
}

std::size_t headerLength(const std::string& dbf) {
    const std::string b = test::readFile(dbf);
    // A DBF header keeps its own length in bytes 8 and 9, low byte first: 0x61 0x01 gives 97 + 256
    // = 353. The casts matter because a plain char may be signed, and a byte above 127 would turn
    // negative.
    return std::size_t(std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8);
}

std::size_t recordLength() {
    // Starts at 1 because a record opens with its deletion mark, which is not among the fields.
    std::size_t n = 1;
    for (const dbf::FieldDef& f : schema::findTable(kEntries)->fields) n += std::size_t(f.length);
    return n;
}

// Three payables with every order built; `val` the bytes of the second's VAL.
void threePayables(const std::string& data, const std::string& val = "") {
    const std::string dbf = schema::fileIn(data, kEntries, ".DBF");
    {
        auto t = dbf::Table::open(dbf, dbf::OpenMode::Exclusive);
        for (const char* cod : {"A1", "A2", "A3"}) {
            t->appendBlank();
            t->setText("COD", cod);
            t->setText("DES", std::string("CONTA ") + cod);
            t->setText("DAT", "10/03/2026");
            t->setMoney("VAL", Money::fromCents(1000));
        }
        // The orders are built after the rows are in, so they hold the three keys; the index cases
        // need entries that point at real records.
        for (const schema::IndexDef& i : schema::findTable(kEntries)->indexes)
            schema::buildIndexFile(*t, schema::fileIn(data, i.tag, ".NTX"), i.key);
        // Closed before the patch below, which reads and rewrites the whole file behind the
        // table's back.
        t->close();
    }
    if (val.empty()) return;
    const dbf::FieldList& fields = schema::findTable(kEntries)->fields;
    std::size_t offset = 1;  // the deletion mark
    for (const dbf::FieldDef& f : fields) {
        if (f.name == "VAL") break;
        offset += std::size_t(f.length);
    }
    // One record length past the header is the start of record 2; `offset` then skips the deletion
    // mark and the fields before VAL. `val` should be as long as the field, or it runs into the
    // next one.
    patch(dbf, headerLength(dbf) + recordLength() + offset, val);
}

// Walks the payables in their first order; the error boundary's text of
// what stopped the walk ("" when nothing did).
std::string walkPayables() {
    if (!QVABRIR({payables()})) return "not opened";
    try {
        dbf::Table& t = *rt().areas.byAlias("DXO");
        // The value is thrown away: reading it is what makes a damaged number show, while a
        // damaged index stops the walk in goTop or skip. The table stays open for the caller to
        // close.
        for (t.goTop(); !t.eof(); t.skip()) (void)t.getMoney("VAL");
    } catch (...) {
        return errorMessage(std::current_exception());
    }
    return "";
}

// One case of the table. `damage` runs before the first snapshot and `meet` after it, so what
// `damage` does to the files is not counted as a change.
struct Damage {
    const char* what;
    std::function<void(const test::Installation&)> damage;
    // Sets what the user must be told and meets the damage.
    std::function<void(test::ScriptedRuntime&, const test::Installation&)> meet;
    std::set<std::string> written = {};  // files the meeting writes on purpose
};

TEST(DamagedFolder, EveryDamageIsToldByItsFileAndNothingIsWritten) {
    const std::string indexDamaged = "Índice danificado ou ilegível\r"_cp;
    const Damage cases[] = {
        {"table cut short",
         [](const test::Installation& in) {
             const std::string dbf = in.data + kEntries + ".DBF";
             threePayables(in.data);
             std::string b = test::readFile(dbf);
             // The header still tells the old number of records, so the last one is now short of
             // bytes.
             b.resize(b.size() - 10);
             test::touch(dbf, b);
         },
         [](test::ScriptedRuntime& s, const test::Installation& in) {
             s.ui.expectInfo("Tabela danificada ou ilegível\r"_cp + in.data + kEntries);
             EXPECT_FALSE(QVABRIR({payables()}));
         }},
        {"memo file missing",
         [](const test::Installation& in) { fs::remove(in.data + kEntries + ".DBT"); },
         [](test::ScriptedRuntime& s, const test::Installation& in) {
             s.ui.expectInfo("Arquivo de memo não encontrado\r"_cp + in.data + kEntries + ".DBT");
             EXPECT_FALSE(QVABRIR({payables()}));
         }},
        {"memo file empty",
         [](const test::Installation& in) { test::touch(in.data + kEntries + ".DBT"); },
         [](test::ScriptedRuntime& s, const test::Installation& in) {
             s.ui.expectInfo("Arquivo de memo danificado ou ilegível\r"_cp + in.data + kEntries + ".DBT");
             EXPECT_FALSE(QVABRIR({payables()}));
         }},
        {"index header overwritten (MANAGER declines the rebuild)",
         [](const test::Installation& in) { patch(in.data + "COMDXO.NTX", 0, std::string(64, '\x5a')); },
         [=](test::ScriptedRuntime& s, const test::Installation& in) {
             // The answer is no, so the table must stay closed and the overwritten index must keep
             // its bytes.
             s.ui.expectQuestion(indexDamaged + in.data + "COMDXO.NTX\rDeseja classificar COMDXO agora?", false);
             EXPECT_FALSE(QVABRIR({payables()}));
         }},
        {"garbage key expression (a user without the right)",
         [](const test::Installation& in) { patch(in.data + "COMDXOC.NTX", 22, std::string(")(+NOPE") + '\0'); },
         [=](test::ScriptedRuntime& s, const test::Installation& in) {
             // Changed before the table is opened: this user gets a notice that sends him to
             // someone else, where MANAGER was asked whether to rebuild.
             s.rt.MUSU = "ANA";
             s.ui.expectInfo(indexDamaged + in.data + "COMDXOC.NTX" +
                             "\rChame quem tem acesso a \"Classificar Tabelas do Sistema\" para classificar COMDXO.");
             EXPECT_FALSE(QVABRIR({payables()}));
         }},
        {"index entry past the table's end",
         [](const test::Installation& in) {
             threePayables(in.data);
             // The table loses its last record after its orders were written.
             const std::string dbf = in.data + kEntries + ".DBF";
             std::string b = test::readFile(dbf);
             // Bytes 4 to 7 of a DBF header hold the record count, low byte first; with three
             // records it is enough to change byte 4.
             b[4] = 2;
             // The size is cut to match the new count, so the table is sound by itself and the one
             // thing wrong is the index entry for record 3.
             b.resize(headerLength(dbf) + 2 * recordLength());
             test::touch(dbf, b);
         },
         [](test::ScriptedRuntime&, const test::Installation&) {
             // The table opens without complaint here; the error comes up during the walk, when
             // the order leads to the lost record.
             EXPECT_EQ(walkPayables(), "A operação não pôde ser concluída.\r"_cp + "Índice danificado ou ilegível\r"_cp +
                                           "COMDXO.NTX\rSaia da tela e classifique a tabela COMDXO em "
                                           "\"Classificar Tabelas do Sistema\".");
         }},
        {"garbage number",
         [](const test::Installation& in) { threePayables(in.data, "  1O0.OO!!"); },
         [](test::ScriptedRuntime& s, const test::Installation&) {
             installDamagedNumberNotice();
             s.ui.expectInfo("Número inválido na tabela COMDXO, campo VAL, registro 2: \"  1O0.OO!!\" foi lido como 0."
                             "\rCorrija o valor desse registro: totais e saldos não o incluem."_cp);
             // An empty text means the walk reached the end: the bad number is told and read as 0,
             // and the records after it are still visited.
             EXPECT_EQ(walkPayables(), "");
             // The handler outlives this case unless it is taken away, and would answer for
             // damaged numbers read later.
             dbf::setDamagedNumberHandler({});
         },
         {"SEGLOG.DBF", "SEGLOG.DBT"}},
        {"disk full during the rebuild",
         [](const test::Installation& in) { threePayables(in.data); },
         [](test::ScriptedRuntime& s, const test::Installation& in) {
             std::vector<std::string> rows;
             std::string files;
             for (const schema::DictionaryRow& r : schema::indexDictionary()) {
                 if (r.file != kEntries) continue;
                 rows.push_back(r.text());
                 // The message names the orders in dictionary order, separated by commas, so the
                 // expected text is built by the same walk that collects the rows.
                 files += (files.empty() ? "" : ", ") + r.tag + ".NTX";
             }
             s.ui.expectInfo("Não foi possível classificar: "_cp + files + "\rErro de gravação no disco em "_cp +
                             in.data + "\rOs índices anteriores foram mantidos."_cp);
             // With 0 the very first write fails. The failure is lifted right after the rebuild,
             // before closing, the snapshot and the next case write anything.
             dbf::os::failWritesAfter(0);
             const auto result = ORDENA("N", rows);
             dbf::os::failWritesAfter(-1);
             EXPECT_EQ(result, std::optional<bool>(false));
         }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a user name or a scripted answer does not pass on to the
        // next one.
        test::ScriptedRuntime s;
        registerShellRoutines();  // the rebuild offered is ORDENA's
        test::Installation in("damaged");
        c.damage(in);
        auto before = test::folderBytes(in.dir.path());
        c.meet(s, in);
        // Tables are closed first, so that the second snapshot shows what closing leaves on the
        // disk too.
        QVFECHAR();
        auto after = test::folderBytes(in.dir.path());
        for (const std::string& f : c.written) before.erase(f), after.erase(f);
        // Files whose names begin with RVJ_ are left out of the second snapshot, so their
        // appearing is not taken for a change.
        std::erase_if(after, [](const auto& kv) { return kv.first.rfind("RVJ_", 0) == 0; });
        // Comparing the whole maps also catches a file that vanished; the loop after it goes
        // through what is there now, to name the one changed or added.
        EXPECT_TRUE(after == before) << "a file changed";
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(before.count(name) && before.at(name) == bytes) << name;
        EXPECT_TRUE(s.ui.done());
    }
}

// A data folder the user may only read: told as no permission, never as
// damage, and nothing written.
TEST(DamagedFolder, ReadOnlyFolderIsToldAsNoPermission) {
    test::ScriptedRuntime s;
    test::Installation in("readonly");
    const fs::path folder = in.dir.path();
    // The child below runs as another user and must be able to pass through the folders above; the
    // folder itself is dealt with separately.
    for (fs::path p = folder.parent_path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    for (auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) fs::permissions(e.path(), fs::perms(0444));
    // 0444 on the files stops writing into them; 0555 on the folder stops files being created,
    // renamed or deleted in it.
    fs::permissions(folder, fs::perms(0555));
    const auto before = test::folderBytes(folder);
    // Root may write anywhere: the user is played by a child without its rights.
    const pid_t pid = test::forkChild([&]() -> int {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group. The exit code 5 tells a failure to drop the rights from 2, the table
        // opened, and 3, the notice not shown.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 5;
        // The child has its own copy of the scripted screen, so the notice is both expected and
        // checked off inside it; the parent learns the outcome from the exit code.
        s.ui.expectInfo("Sem permissão para gravar em "_cp + in.data + kEntries +
                        "\rPeça acesso de gravação ao responsável pela rede."_cp);
        if (QVABRIR({payables()})) return 2;
        return s.ui.done() ? 0 : 3;
    });
    const int code = test::waitChild(pid);
    // Writing is given back before the checks, so the temporary folder can be removed even when
    // one of them fails.
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(test::folderBytes(folder) == before);
}

}  // namespace
