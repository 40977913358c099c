// The supplier register end to end: the chooser, the lists, the card and its
// sub-dialogs over the shared product's tables in their own folder, the
// picker of the payables entry, and two workstations drawing codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDialog>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include "framework/browse.h"
#include "framework/locks.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"
#include "registers/partners.h"
#include "registers/suppliers.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/registers/chart_fixture.h"
#include "tests/registers/partner_fixture.h"
#include "tests/support/indexes.h"
#include "tests/support/workers.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// The tables the folder starts with, and also the ones whose registered indexes sound() checks.
const std::vector<std::string> kShared{"KVRFOR", "KVRPAR", "KVRTIS", "KVRSEF", "KVRCLI"};

// The shared product's folder beside the data folder, with its tables, the
// parameter record, an index file of its own on KVRFOR that the registry
// does not name, and a longer-named table whose index must stay untouched.
struct SupplierFolder : rv::test::PartnerFolder {
    SupplierFolder() : PartnerFolder(kShared) {
        // CEP is created apart from kShared, so sound() does not check its indexes.
        rv::schema::createTable(*rv::schema::findTable("CEP"), uxe);
        {
            // The inner block closes the table as soon as the index is built, because an exclusive
            // opening would shut out the ones that follow.
            auto t = rv::dbf::Table::open(uxe + "KVRFOR.DBF", rv::dbf::OpenMode::Exclusive);
            rv::schema::buildIndexFile(*t, uxe + "KVRFORC.NTX", "CGC");
        }
        // Attaches the extra index whenever the fixture opens KVRFOR through this hook, so rows
        // added by a test also get their key in KVRFORC and sound() can expect it there. The
        // lambda keeps this, so the folder must not be copied or moved.
        extraOrders = [this](const std::string& file, rv::dbf::Table& t) {
            if (file == "KVRFOR") t.addOrder(rv::dbf::NtxOrder::open(uxe + "KVRFORC.NTX", t));
        };
        // KVRFOR2 has the same fields and a name that begins with KVRFOR, so a search for index
        // files by name prefix alone would wrongly pick up its index.
        rv::dbf::Table::create(uxe + "KVRFOR2", rv::schema::findTable("KVRFOR")->fields);
        {
            auto t = rv::dbf::Table::open(uxe + "KVRFOR2.DBF", rv::dbf::OpenMode::Exclusive);
            rv::schema::buildIndexFile(*t, uxe + "KVRFOR2.NTX", "GUE");
        }
    }

    // Every index file of the folder holds exactly its table's keys.
    bool sound() {
        // Closes the areas so that the files are checked as they stand on disk. Whatever a test
        // wants to see in an open area must therefore be read before calling sound().
        rv::rt().areas.closeAll();
        bool ok = true;
        // &= evaluates its right side even when ok is already false, so one bad file does not hide
        // the others.
        for (const auto& file : kShared) ok &= rv::test::indexesSound(uxe, file);
        // Rebuilds the keys in memory from the table's records and compares them with the index
        // file. This covers the two indexes that the loop above does not reach.
        auto check = [&](const std::string& table, const std::string& ntx, const std::string& key) {
            auto t = rv::dbf::Table::open(uxe + table + ".DBF", rv::dbf::OpenMode::ReadOnly);
            auto mem = rv::dbf::MemoryOrder::build(*t, key);
            std::vector<rv::dbf::OrderEntry> expected;
            for (auto e = mem->first(); e; e = mem->next(*e)) expected.push_back(*e);
            auto chk = rv::dbf::checkNtx(uxe + ntx + ".NTX", &expected);
            if (!chk.ok()) ADD_FAILURE() << ntx << ": " << chk.problems[0];
            ok &= chk.ok();
        };
        check("KVRFOR", "KVRFORC", "CGC");
        check("KVRFOR2", "KVRFOR2", "GUE");  // another table's: never attached to KVRFOR
        return ok;
    }
    // Hides the base class's two-argument version, hence the qualified call. It only queues the
    // answer; the chooser appears when menu() or VAQ030 runs.
    void chooser(const std::string& button) { PartnerFolder::chooser("VAQ030", button); }
    // Runs the register as the menu does. The alternative is openAsPicker() followed by
    // VAQ030("*"), where the caller's tables are already open.
    void menu() { EXPECT_TRUE(rv::rt().routines.run("VAQ030", {" ", uxe})); }
    // The payables entry's set: the tables under their aliases, but not KVRCLI.
    void openAsPicker() {
        // A failed ASSERT leaves just this helper, not the test that called it. Leaving out KVRCLI
        // matters to ClientFromSupplier, which checks that the client table is not left open.
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors(rv::inFolder({"KVRFOR", "KVRPAR", "CEP", "KVRTIS", "KVRSEF"}, uxe))));
    }
};

const std::string kByName = "VIA &RAZÃO"_cp;

}  // namespace

// One menu run creates three suppliers: the first with a typed tax number, the other two with a
// number made from the clock.
TEST(Suppliers, NewSuppliersWithAndWithoutTaxNumber) {
    SupplierFolder s;
    // With a number: the card starts from the search text and the defaults;
    // the contacts and bank accounts are written with the card.
    s.chooser(kByName);
    pick(s.f.s.ui, "ACME", "&Novo");
    s.f.s.ui.expectDialog("VAQ0301", [](DialogDriver& d) {
        // The text searched for by name lands in the nickname GUE of the new card.
        EXPECT_EQ(rv::trim(d.text("GUE")), "ACME");
        EXPECT_EQ(d.text("EST"), "SP");
        EXPECT_EQ(rv::trim(d.text("CID")), "JUNDIAI");
        EXPECT_EQ(rv::trim(d.text("DDD")), "011");
        EXPECT_EQ(d.text("COD"), "000001");
        d.type("RAZ", "ACME COMERCIO LTDA");
        d.type("CGC", "11222333000181");
        // Each of these two presses opens a sub-dialog, answered by the expectations queued below,
        // and returns when it closes. &OK then saves card, contacts and accounts together.
        d.press("&Contatos");
        d.press("Contas &Banc.");
        d.press("&OK");
    });
    s.f.s.ui.expectDialog("VAQ030CO", [](DialogDriver& d) {
        d.type("CCO1", "MARIA");
        d.press("&OK");
    });
    s.f.s.ui.expectDialog("VAQ030CT", [](DialogDriver& d) {
        d.type("CON1", "12345-6");
        d.press("&OK");
    });
    // Without a number, twice, one second apart.
    for (int i = 0; i < 2; ++i) {
        s.chooser("VIA &APELIDO");
        pick(s.f.s.ui, "BETA" + std::to_string(i), "&Novo");
        s.f.s.ui.expectDialog("VAQ0301", [&s](DialogDriver& d) {
            d.press("&OK");
            // The clock moves after the save, so the next card is saved one second later and gets
            // a different number.
            s.f.s.rt.clock.advanceSeconds(1);
        });
    }
    s.chooser("&SAIR");
    s.menu();

    auto rows = s.read("KVRFOR", {"COD", "GUE", "RAZ", "CGC", "CCO1", "CON1", "CON", "EST"});
    ASSERT_EQ(rows.size(), 3u);
    // Just CON1 was typed, yet CON holds the same account. The code is shown as 000001 on the card
    // and stored as 1.
    EXPECT_EQ(rows[0], (Fields{{"COD", "1"}, {"GUE", "ACME"}, {"RAZ", "ACME COMERCIO LTDA"}, {"CGC", "11222333000181"},
                               {"CCO1", "MARIA"}, {"CON1", "12345-6"}, {"CON", "12345-6"}, {"EST", "SP"}}));
    // On 17/12/2026, at minute 30 and second 15, the parts are 261217, 15 and 30, which give
    // 2612171530. One second later the 15 becomes 16.
    EXPECT_EQ(rows[1]["CGC"], "2612171530");  // yymmdd, seconds, minutes
    EXPECT_EQ(rows[2]["CGC"], "2612171630");
    EXPECT_EQ(s.peer("KVRFOR", "COD,GUE,CGC"), "1|ACME|11222333000181\n2|BETA0|2612171530\n3|BETA1|2612171630\n");
    EXPECT_TRUE(s.sound());
}

// Makes one mistake after another on a single card and corrects each, so the messages must come in
// the order in which they are queued below.
TEST(Suppliers, CardRefusesWhatItCannotSave) {
    SupplierFolder s;
    s.add("KVRFOR", {{"COD", "1"}, {"GUE", "VELHO"}, {"CGC", "11222333000182"}});  // stored with a wrong digit
    s.add("KVRFOR", {{"COD", "2"}, {"GUE", "OUTRO"}, {"CGC", "11444777000161"}});
    s.chooser(kByName);
    pick(s.f.s.ui, "", "&Novo");
    s.f.s.ui.expectDialog("VAQ0301", [](DialogDriver& d) {
        d.press("&OK");  // no nickname
        EXPECT_TRUE(d.dialog().isVisible());
        d.type("GUE", "NOVO");
        // A full field moves on as Enter does: each value is checked once.
        for (const char* uf : {"S,", "XX", "TO", "AP", "RR", "  ", "MG"}) {
            d.type("EST", uf);
            // Focus stays on EST only for the two refused values, S, and XX; blank is accepted.
            // The std::string wrappers make this compare text, where two char pointers would
            // compare addresses.
            EXPECT_EQ(d.dialog().focusWidget() == d.field("EST"), uf == std::string("S,") || uf == std::string("XX"))
                << uf;
        }
        // The digits are tested before the duplicates: the stored number
        // with a wrong digit is refused for its digit.
        d.type("CGC", "11222333000182");
        // This number has correct check digits but belongs to OUTRO, so it gets past the digit
        // test and is refused as a duplicate.
        d.type("CGC", "11444777000161");
        EXPECT_EQ(d.dialog().focusWidget(), d.field("CGC"));
        // Ends in 81 where VELHO's stored number ends in 82, so it is both valid and unused.
        d.type("CGC", "11222333000181");
        d.press("&OK");
    });
    s.f.s.ui.expectInfo("Completar os dados do Fornecedor!");
    const std::string badState =
        "Estado inválido: informe a sigla de um dos 27 estados (SP, RJ, TO ...) ou deixe em branco."_cp;
    s.f.s.ui.expectInfo(badState);
    // Queued twice because two values, S, and XX, are refused.
    s.f.s.ui.expectInfo(badState);
    s.f.s.ui.expectInfo("CNPJ/CPF errado (Digito verificador calculado = 81)");
    s.f.s.ui.expectInfo("CGC ja cadastrado p/OUTRO.");
    s.chooser("&SAIR");
    s.menu();
    auto rows = s.read("KVRFOR", {"COD", "GUE", "EST", "CGC"});
    ASSERT_EQ(rows.size(), 3u);
    // The stored codes are 1 and 2, so the new supplier gets 3. EST keeps MG, the last state
    // typed.
    EXPECT_EQ(rows[2], (Fields{{"COD", "3"}, {"GUE", "NOVO"}, {"EST", "MG"}, {"CGC", "11222333000181"}}));
    EXPECT_TRUE(s.sound());
}

// Opens a supplier whose stored number is a clock-made one and saves it with another field
// changed, then abandons a new card in the same menu run.
TEST(Suppliers, StoredNumberIsNotTestedAgainAndDesistirSavesNothing) {
    SupplierFolder s;
    s.add("KVRFOR", {{"COD", "1"}, {"GUE", "SEMDOC"}, {"CGC", "2612171530"}});
    s.chooser("VIA &APELIDO");
    pick(s.f.s.ui, "SEMDOC", "&Selecionar");
    s.f.s.ui.expectDialog("VAQ0301", [](DialogDriver& d) {
        EXPECT_EQ(d.text("COD"), "000001");
        d.type("RAZ", "SEM DOCUMENTO");
        // Entering and leaving CGC triggers its check without changing the value. No message is
        // queued, so the number has to pass.
        d.focus("CGC");
        d.key(Qt::Key_Tab);  // the placeholder passes while unchanged
        d.press("&OK");
    });
    s.chooser(kByName);
    pick(s.f.s.ui, "", "&Novo");
    s.f.s.ui.expectDialog("VAQ0301", [](DialogDriver& d) {
        d.type("GUE", "ABANDONADO");
        d.press("&Desistir");
    });
    s.chooser("&SAIR");
    s.menu();
    auto rows = s.read("KVRFOR", {"GUE", "RAZ", "CGC"});
    // One row means that the abandoned card left nothing behind.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Fields{{"GUE", "SEMDOC"}, {"RAZ", "SEM DOCUMENTO"}, {"CGC", "2612171530"}}));
}

// The payables entry calls the register to choose a supplier. The result comes back in three
// places, which must agree: the returned code, RET_VAL and PRO_DIRETO.
TEST(Suppliers, PickerReturnsTheChoiceWithoutTheCard) {
    // script queues the user's answers, and suppliers is the number of rows expected afterwards,
    // which rises from 2 to 3 only where a new card is saved.
    struct Case {
        std::string name;
        std::function<void(SupplierFolder&)> script;
        int retVal;
        std::string code;
        std::size_t suppliers;
    };
    const std::vector<Case> cases{
        {"chosen in the list",
         [](SupplierFolder& s) {
             s.chooser("VIA &APELIDO");
             // ZETA has code 2, which comes back padded to six digits as 000002. The list closes
             // the picker directly, without opening the card.
             pick(s.f.s.ui, "ZETA", "&Selecionar");
         },
         1, "000002", 2},
        {"new, saved",
         [](SupplierFolder& s) {
             s.chooser(kByName);
             pick(s.f.s.ui, "NOVO", "&Novo");
             s.f.s.ui.expectDialog("VAQ0301", [](DialogDriver& d) {
                 // In the picker a card offers no deletion.
                 EXPECT_FALSE(d.hasButton("&Excluir"));
                 d.press("&OK");
             });
         },
         1, "000003", 3},
        {"new, given up",
         [](SupplierFolder& s) {
             s.chooser(kByName);
             pick(s.f.s.ui, "NOVO", "&Novo");
             s.f.s.ui.expectDialog("VAQ0301", [](DialogDriver& d) { d.press("&Desistir"); });
         },
         2, "", 2},
        {"list left", [](SupplierFolder& s) {
             s.chooser(kByName);
             pick(s.f.s.ui, "", "&Encerrar");
         },
         2, "", 2},
        {"chooser left", [](SupplierFolder& s) { s.chooser("&SAIR"); }, 2, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupplierFolder s;
        s.add("KVRFOR", {{"COD", "1"}, {"GUE", "ALFA"}, {"CGC", "11444777000161"}});
        s.add("KVRFOR", {{"COD", "2"}, {"GUE", "ZETA"}, {"CGC", "11222333000181"}});
        s.openAsPicker();
        c.script(s);
        // Everything the script queued is consumed during this call, so it has to run after
        // c.script.
        const std::string code = rv::VAQ030("*");
        EXPECT_EQ(rv::rt().RET_VAL, c.retVal);
        EXPECT_EQ(code, c.code);
        // RET_VAL 1 means that a supplier was chosen, 2 that the user left without one. After a
        // choice the FORNEC area stands on the chosen record, which the caller can go on reading.
        if (c.retVal < 2) {
            rv::dbf::Table* f = rv::rt().areas.byAlias("FORNEC");
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(rv::strzero(f->getInt("COD"), 6), c.code);
            EXPECT_EQ(rv::rt().PRO_DIRETO, f->getText("CGC"));
        } else {
            // With no choice PRO_DIRETO is 14 blanks, the width of a full tax number, and not an
            // empty string.
            EXPECT_EQ(rv::rt().PRO_DIRETO, std::string(14, ' '));
        }
        EXPECT_EQ(s.read("KVRFOR", {"COD"}).size(), c.suppliers);
        EXPECT_TRUE(s.sound());
    }
}

// KVRTIS holds the kinds of activity and KVRSEF links them to suppliers: COD is the supplier and
// SER the kind. The test adds an existing kind and a new one, then removes the first link.
TEST(Suppliers, AreasOfActivity) {
    SupplierFolder s;
    s.add("KVRFOR", {{"COD", "7"}, {"GUE", "ACME"}});
    s.add("KVRTIS", {{"COD", "4"}, {"NOM", "PINTURA"}});
    // Belongs to supplier 8 but uses the same kind 4, so a list that filtered by kind and not by
    // supplier would show it.
    s.add("KVRSEF", {{"COD", "8"}, {"DES", "DE OUTRO"}, {"SER", "4"}});
    s.chooser("VIA &APELIDO");
    pick(s.f.s.ui, "ACME", "&Selecionar");
    s.f.s.ui.expectDialog("VAQ0301", [](DialogDriver& d) {
        d.press("&Area Atuacao");
        d.press("&Desistir");
    });
    s.f.s.ui.expectDialog("VAQ030SE", [&s](DialogDriver& d) {
        auto* list = d.dialog().findChild<rv::QvBrowse*>("AREAS");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->empty());  // another supplier's row is not shown
        d.press("&Novo");            // an existing kind
        d.press("&Novo");            // a new kind
        // The rows appear in the order they were added; by name ELETRICA would come first.
        std::vector<std::string> shown;
        for (const auto& r : list->shownRows()) shown.push_back(rv::trim(r));
        EXPECT_EQ(shown, (std::vector<std::string>{"PINTURA", "ELETRICA"}));
        d.press("&Excluir");  // the first row
        d.press("&Sair");
    });
    // Answers the first &Novo of the dialog above. The next pick and VAQ030SE1 answer the second,
    // where a new kind is created on the way.
    pick(s.f.s.ui, "PINTURA", "&Selecionar");
    pick(s.f.s.ui, "", "&Novo");
    s.f.s.ui.expectDialog("VAQ030SE1", [](DialogDriver& d) {
        d.type("NOM", "ELETRICA");
        d.press("&OK");
    });
    s.f.s.ui.expectQuestion("Deseja mesmo EXCLUIR?", true);
    s.chooser("&SAIR");
    s.menu();
    // Deleting an area removes the link and not the kind, so PINTURA stays. The new kind gets the
    // next code, 4 + 1 = 5.
    EXPECT_EQ(s.read("KVRTIS", {"COD", "NOM"}),
              (std::vector<Fields>{{{"COD", "4"}, {"NOM", "PINTURA"}}, {{"COD", "5"}, {"NOM", "ELETRICA"}}}));
    // Supplier 8's row is untouched, and supplier 7 is left with ELETRICA, whose SER 5 points to
    // the new kind.
    EXPECT_EQ(s.read("KVRSEF", {"COD", "DES", "SER"}),
              (std::vector<Fields>{{{"COD", "8"}, {"DES", "DE OUTRO"}, {"SER", "4"}},
                                   {{"COD", "7"}, {"DES", "ELETRICA"}, {"SER", "5"}}}));
    EXPECT_TRUE(s.sound());
}

// Creates a client from a stored supplier through the menu, and from a card not yet saved through
// the picker. In both, the supplier card itself is then given up.
TEST(Suppliers, ClientFromSupplier) {
    for (bool picker : {false, true}) {
        SCOPED_TRACE(picker);
        SupplierFolder s;
        // The highest client code is 41, so the generated client must get 42.
        s.add("KVRCLI", {{"COD", "41"}, {"GUE", "JA CLIENTE"}});
        s.add("KVRFOR", {{"COD", "5"}, {"GUE", "ACME"}, {"RAZ", "ACME LTDA"}, {"INS", "123456"},
                         {"CGC", "11222333000181"}, {"CID", "ITU"}, {"EST", "SP"}});
        // The tables have to be open before VAQ030 is called as a picker; menu() needs no such
        // step.
        if (picker) s.openAsPicker();
        s.chooser(kByName);
        pick(s.f.s.ui, picker ? "" : "ACME", picker ? "&Novo" : "&Selecionar");
        s.f.s.ui.expectDialog("VAQ0301", [picker](DialogDriver& d) {
            if (picker) {
                d.type("GUE", "BETA");
                d.type("RAZ", "BETA SA");
                d.type("INS", "999");
            }
            d.press("&Gerar Cliente");
            d.press("&Desistir");
        });
        s.f.s.ui.expectQuestion("Deseja mesmo gerar um cliente com os dados deste fornecedor?", true);
        // Giving up the card ends the picker, so the chooser does not come back there. From the
        // menu it does, and needs an answer.
        if (!picker) s.chooser("&SAIR");
        if (picker) rv::VAQ030("*");
        else s.menu();
        if (picker) {
            // The picker's caller did not open KVRCLI, so the action must close it again.
            EXPECT_EQ(rv::rt().areas.byAlias("CLIEN"), nullptr);  // opened only for the action
        }
        auto clients = s.read("KVRCLI", {"COD", "GUE", "RAZ", "RG", "CGC", "CID", "DTC"});
        ASSERT_EQ(clients.size(), 2u);
        // INS becomes the client's RG. For the unsaved card CGC stays empty, as the number made
        // from the clock is not passed on, and CID holds the card's default, JUNDIAI.
        if (picker)
            EXPECT_EQ(clients[1], (Fields{{"COD", "42"}, {"GUE", "BETA"}, {"RAZ", "BETA SA"}, {"RG", "999"},
                                          {"CGC", ""}, {"CID", "JUNDIAI"}, {"DTC", "17/12/2026"}}));
        else
            EXPECT_EQ(clients[1], (Fields{{"COD", "42"}, {"GUE", "ACME"}, {"RAZ", "ACME LTDA"}, {"RG", "123456"},
                                          {"CGC", "11222333000181"}, {"CID", "ITU"}, {"DTC", "17/12/2026"}}));
        EXPECT_EQ(s.read("KVRFOR", {"COD"}).size(), 1u);  // the new supplier was given up
        EXPECT_EQ(s.read("KVRFOR", {"COD"})[0]["COD"], "5");
        EXPECT_TRUE(s.sound());
    }
}

// Finds index files beyond those named in the call. KVRFORC and KVRFORR are reported because the
// list holds just KVRFORG and KVRFOR, while KVRFOR2 is left out although its name has the same
// prefix.
TEST(Suppliers, FurtherIndexFilesAreTheTablesOwn) {
    SupplierFolder s;
    auto t = rv::dbf::Table::open(s.uxe + "KVRFOR.DBF", rv::dbf::OpenMode::ReadOnly);
    std::vector<std::string> names;
    for (const auto& p : rv::furtherIndexFiles(*t, {"KVRFORG", "KVRFOR"}))
        names.push_back(std::filesystem::path(p).filename().string());
    // KVRFOR2.NTX belongs to the table KVRFOR2.
    EXPECT_EQ(names, (std::vector<std::string>{"KVRFORC.NTX", "KVRFORR.NTX"}));
}

namespace {

// Two workers save 20 suppliers each, so the test below expects 40 different codes.
constexpr int kPerWorker = 20;
// Environment variable that carries the folder to the worker processes; its presence also tells
// the worker test to run.
const char* const kFolderVar = "RV_SUPPLIER_WORKER_FOLDER";

}  // namespace

// Run only as a worker of the test below.
TEST(SuppliersWorker, SaveNewSuppliers) {
    // In an ordinary run of the test program the variable is not set, and the test skips itself.
    const char* folder = std::getenv(kFolderVar);
    if (!folder) GTEST_SKIP();
    rv::test::ScriptedRuntime s;
    rv::test::PatientUser user;
    s.rt.ui = &user;
    s.rt.DIRE_REDE = folder;
    s.rt.DIR_TEMP = std::string(folder) + "TEMP/";
    s.rt.MUSU = "MANAGER ";
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    ASSERT_TRUE(rv::QVABRIR(rv::descriptors(rv::inFolder({"KVRFOR", "KVRPAR", "KVRCLI"}, ""))));
    // The workers meet after opening their tables, so their save loops start close together and
    // compete for codes.
    rv::test::meetWorkers(folder);
    for (int i = 0; i < kPerWorker; ++i) {
        rv::SupplierCard c;
        auto& t = *s.rt.areas.byAlias("FORNEC");
        // Gives each character field blanks in its full width, so the fields not set below are
        // complete blank values and not missing entries.
        for (int k = 0; k < t.fieldCount(); ++k)
            if (t.field(k).type == 'C') c.v[t.field(k).name] = std::string(t.field(k).length, ' ');
        // The process id separates the two workers and i separates the cards of one worker, for
        // example W4321-7.
        c.v["GUE"] = rv::padr("W" + std::to_string(getpid()) + "-" + std::to_string(i), 14);
        // At most 1 + 5 + 2 = 8 characters, so padding to 14 cuts nothing off.
        c.v["CGC"] = rv::padr("P" + std::to_string(getpid() % 100000) + std::to_string(i), 14);
        EXPECT_TRUE(rv::VAQ030CH(c));
    }
    rv::QVFECHAR();
    // Competing for a code must be settled without a message to the user.
    EXPECT_EQ(user.informs, 0);
}

// Starts two processes that save at the same time in this folder, then counts the codes they drew.
TEST(Suppliers, TwoWorkstationsNeverShareACode) {
    SupplierFolder s;
    // This process lets go of its own tables first, so the workers compete only with each other.
    rv::rt().areas.closeAll();
    auto [ra, rb] = rv::test::runTwoWorkers("SuppliersWorker.SaveNewSuppliers", kFolderVar, s.uxe);
    // first is the worker's exit status and second its output, printed only on failure.
    EXPECT_EQ(ra.first, 0) << ra.second;
    EXPECT_EQ(rb.first, 0) << rb.second;
    std::set<std::string> codes;
    for (const auto& r : s.read("KVRFOR", {"COD"})) codes.insert(r.at("COD"));
    // The set drops duplicates, so 40 entries mean that 40 suppliers were stored and no two share
    // a code.
    EXPECT_EQ(codes.size(), 2u * kPerWorker);
    EXPECT_TRUE(s.sound());
}
