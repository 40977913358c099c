// The error handler: classification, the report, the analysis dialog, the
// event-log row and its pruning, and the end of the program.
#include "shell/errorsys.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "framework/areas.h"
#include "framework/callstack.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/ui/boundary.h"
#include "shell/seglog.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using test::touch;

namespace {

// Closing text shared by the handler's messages. Each break is a lone \r, and _cp turns the
// literal into the code page the handler uses, so whole messages can be compared byte for byte.
std::string tail() { return "Esta ocorrência esta sendo encaminhada\rp/ ZIRirurarozev (via FTP).\r"_cp; }

// One event-log record as plain values: DAT is the date as ten characters, dd/mm/yyyy, and DES the
// memo text.
struct Row {
    std::string DAT, DES;
    bool deleted = false;
};

// Builds a log table with the two fields the pruning tests need, replacing one already there. The
// failed ASSERT_TRUE leaves just this helper, not the calling test, so callers check the resulting
// rows themselves.
void writeLog(const fs::path& file, const std::vector<Row>& rows) {
    auto path = dbf::Table::create(file.string(), {{"DAT", 'C', 10, 0}, {"DES", 'M', 10, 0}});
    auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    for (const Row& r : rows) {
        ASSERT_TRUE(t->appendBlank());
        t->setText("DAT", r.DAT);
        t->setMemo("DES", r.DES);
        // The record stays in the file with a deletion mark, so it still counts towards
        // recCount().
        if (r.deleted) t->deleteRecord();
    }
    // Closed here so that the exclusive hold is gone before the code under test opens the same
    // file.
    t->close();
}

// Returns every record in file order, those marked as deleted included. A missing table gives an
// empty list, so a test fails on its row count and not on an open error.
std::vector<Row> readLog(const fs::path& file) {
    std::vector<Row> rows;
    if (!fs::exists(file)) return rows;
    auto t = dbf::Table::open(file.string(), dbf::OpenMode::ReadOnly);
    // Record numbers start at 1, hence the bound includes recCount().
    for (std::uint32_t i = 1; i <= t->recCount(); ++i) {
        t->goTo(i);
        rows.push_back({t->getText("DAT"), t->getMemo("DES"), t->deleted()});
    }
    return rows;
}

// Gives each test its own runtime, data folder and private folder. The folders are members, so
// they are destroyed after TearDown has closed the tables inside them.
struct Handler : ::testing::Test {
    test::ScriptedRuntime s;
    test::TempDir data{"dados"}, priv{"priv"};
    std::string oldRoot;
    std::vector<std::vector<std::string>> uploads;

    void SetUp() override {
        oldRoot = pathMapping().privateRoot;
        // The mapping is process-wide. Pointing it into the temporary folder keeps files named by
        // a C: path, such as the QVSEMLOG marker, out of the real private folder.
        pathMapping().privateRoot = priv.str() + "/C";
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.MUSU = "ANA     ";
        s.rt.MTELA = "Padaria && Cia. Ltda";
        // Expected texts derive from this moment: 17/12/2026, 10:20:30 in the report and
        // E261217102030 at the start of the uploaded name.
        s.rt.clock.fix({{2026, 12, 17}, 10, 20, 30});
        // Stands in for the transfer: it keeps the arguments for the test and answers through
        // RET_VAL, since a routine run by name returns nothing. The value 1 is set on each call.
        s.rt.routines.add("QVFTPUP", [this](const std::vector<std::string>& a) {
            uploads.push_back(a);
            s.rt.RET_VAL = 1;
        });
    }
    // Undoes the process-wide state: open areas, both error hooks and the path mapping. ERRORSYS()
    // and some tests set the hooks, and without this they would still be in force in the next
    // test.
    void TearDown() override {
        areas::closeAll();
        setErrorHandler({});
        setErrorDialog({});
        pathMapping().privateRoot = oldRoot;
    }
    // In a death test's child: a script failure ends it with code 3.
    void strictScript() {
        // Code 3 differs from the 1 that the death tests expect, so a wrong dialog cannot pass for
        // the normal end. _Exit need not flush streams, hence the explicit fflush; it also runs no
        // destructors, which leaves the folders shared with the parent in place.
        s.ui.onFailure = [](const std::string& why) {
            std::fprintf(stderr, "script: %s\n", why.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        };
    }
    std::string errorLog() { return test::readFile(data / "ERROR.LOG"); }
};

// A classified error in its simplest form. Sub-system, code, description and file become "(0)
// DBFNTX/1034  Data width error: CONTAS.DBF", while operation goes to the report's Detalhe line.
// canDefault is left alone; a test that wants the default button sets it.
ErrorInfo widthError() {
    ErrorInfo e;
    e.genCode = eg::kDataWidth;
    e.subSystem = "DBFNTX";
    e.subCode = 1034;
    e.description = "Data width error";
    e.fileName = "CONTAS.DBF";
    e.operation = "Valor grande demais para o campo VAL";
    return e;
}

// Innermost of two nested routines. The frame names let the tests check that the throwing routine
// comes first and its callers follow.
void level3() {
    RV_FRAME("NIVEL3");
    throw dbf::TableError(dbf::TableError::Kind::Overflow, "CONTAS.DBF", "Valor grande demais para o campo VAL");
}
void level2() {
    RV_FRAME("NIVEL2");
    level3();
}

}  // namespace

// Runs each text through both functions, because the answers are independent: a text may have a
// class, be ignored, or neither, like the lower-case "open error". Texts have the form made from
// an ErrorInfo, with code, sub-system, description and detail.
TEST(ErrorClassification, TextToMessageAndIgnored) {
    struct Case {
        const char* text;
        const char* cls;  // "" for none
        bool ignored;
    } cases[] = {
        {"(0) DBFNTX/1035  Workarea not in use: A.DBF", "Falha na conexão com o servidor", false},
        {"(0) BASE/1014  Variable does not exist: XCOD", "Falha na conexão com o servidor", false},
        {"(2) DBFNTX/1021  Open error: /dados/A.DBF", "Não foi possível criar temporário", false},
        {"(0) BASE/1020  Create error: Sem espaço", "Não foi possível criar temporário", false},
        {"(0) BASE/1001  Argument error: valor", "Windows não identificou comando", false},
        {"(0) DBFNTX/1034  Data width error: CONTAS.DBF", "Informação inválida", false},
        {"(0) DBFNTX/1032  Index corruption detected: A.NTX", "Arquivos ou Indices Corrompidos", false},
        {"(0) DBFNTX/1036  workarea not indexed", "Arquivos ou Indices Corrompidos", false},
        // Case counts; the first group that matches wins.
        {"(2) DBFNTX/1021  open error: A.DBF", "", false},
        {"(0) X/1  Data width error after Open error", "Não foi possível criar temporário", false},
        {"(0) C++/10999  Internal error: vector", "", false},
        // Without ": " the argument error is not the third group's.
        {"(0) BASE/1001  Argument error", "", false},
        {"(0) BASE/1001  argument error in PICTURE", "", true},
        {"(0) BASE/1  TCLIPGET:DELETE( x", "", true},
        {"(0) BASE/1  BUILDPDF falhou", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = classifyError(c.text);
        const std::string want = rv::utf8ToCp1252(c.cls);
        // No class is compared as an empty name, so the ignored texts are also checked to be
        // unclassified.
        EXPECT_EQ(got ? got->name : "", want);
        EXPECT_EQ(isIgnoredError(c.text), c.ignored);
    }
    EXPECT_EQ(classifyError("Data width error")->message,
              "Por algum motivo, a informação em uso não\resta compativel com o permitido.\r"_cp + tail());
}

// The name is E, the time as yymmddhhmmss and the cleaned company, cut to 20 characters after
// cleaning. Spaces and dots become _, a doubled & becomes one, and slashes, semicolons and
// accented letters are dropped: "../../etc/passwd" gives "____etcpasswd". With an empty user or a
// blank company the name has the time alone.
TEST(ErrorUpload, RemoteNameKeepsOnlySafeCharacters) {
    const DateTime t{{2026, 12, 7}, 9, 5, 3};
    struct Case {
        const char* user;
        const char* company;
        const char* name;
    } cases[] = {
        {"ANA", "Padaria && Cia. Ltda", "E261207090503Padaria_&_Cia__Ltda.LOG"},
        {"ANA", "../../etc/passwd", "E261207090503____etcpasswd.LOG"},
        {"ANA", "Mercado Açaí do Zé Comércio Ltda", "E261207090503Mercado_Aa_do_Z_Comr.LOG"},
        {"ANA", "A-B_C;rm -rf", "E261207090503A-B_Crm_-rf.LOG"},
        {"", "Padaria", "E261207090503.LOG"},
        {"ANA", "   ", "E261207090503.LOG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        EXPECT_EQ(errorUploadName(t, c.user, rv::utf8ToCp1252(c.company)), c.name);
    }
}

// Two codes share each folder, as UXE and ZIB do. The result carries its own trailing slash, and
// an unknown or blank code gives an empty string, so it can be joined to a path without leaving a
// stray slash.
TEST(ErrorUpload, ProductFolderOfTheInstallation) {
    EXPECT_EQ(productFolder("UXE"), "UXE/");
    EXPECT_EQ(productFolder("ZIB"), "UXE/");
    EXPECT_EQ(productFolder("VAQ"), "VAQ/");
    EXPECT_EQ(productFolder("ZIW"), "VAQ/");
    EXPECT_EQ(productFolder("KEV"), "KEV/");
    EXPECT_EQ(productFolder("HUV"), "KEV/");
    EXPECT_EQ(productFolder("ABC"), "");
    EXPECT_EQ(productFolder("   "), "");
    EXPECT_EQ(productFolder(""), "");
}

// By the time the handler runs, unwinding has already left NIVEL3 and NIVEL2, yet their frames
// must still be reported, followed by TELA, which is still active around guardAction.
TEST(CallFrames, ErrorKeepsTheRoutinesItLeft) {
    std::vector<CallLine> seen;
    setErrorHandler([&](std::exception_ptr) { seen = takeErrorFrames(); });
    {
        RV_FRAME("TELA");
        guardAction([] { level2(); });
    }
    // Removed before the assertions: the handler refers to the local vector, and a failing
    // ASSERT_EQ would leave the test with that reference still installed.
    setErrorHandler({});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].routine, "NIVEL3");
    EXPECT_EQ(seen[1].routine, "NIVEL2");
    EXPECT_EQ(seen[2].routine, "TELA");
    EXPECT_EQ(seen[0].file, "errorsys_test.cpp");
    // Any positive number will do, so that edits to this file do not break the test.
    EXPECT_GT(seen[0].line, 0);
    // An error handled on the way is forgotten by the next one.
    try {
        level2();
    } catch (const dbf::TableError&) {
    }
    RV_FRAME("OUTRA");
    // With the earlier error caught and finished, the list must hold the routine active now and no
    // NIVEL3 or NIVEL2 left over.
    auto now = takeErrorFrames();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].routine, "OUTRA");
}

// Secrets reach the report by two ways, a value noted by hand and a password kept in the settings.
// Both are put into the operation text, which the report would otherwise print as it is.
TEST_F(Handler, ReportHoldsErrorFramesAndSystemWithoutSecrets) {
    noteSecret("segredo-ftp-123");
    s.rt.settings.set("backup.password", "zipsenha99");
    ErrorInfo e = widthError();
    e.operation = "Valor segredo-ftp-123 zipsenha99";
    e.args = {{'C', "abc"}, {'N', "12.50"}};
    std::vector<CallLine> frames;
    for (int i = 0; i < 80; ++i) frames.push_back({"contas.cpp", "ROTINA" + std::to_string(i), 100 + i});
    const std::string r = errorReport(e, frames);
    // rfind with position 0 succeeds only at the very start, so this is a "begins with" check.
    EXPECT_EQ(r.rfind("Aplicacao  \r\n=========  \r\n  Caminho: ", 0), 0u);
    for (const char* line : {"  Erro ocorrido em : 17/12/2026, 10:20:30\r\n", "  Usuario/Cliente: ANA/Padaria && Cia. Ltda\r\n",
                             "  Descricao do erro: (0) DBFNTX/1034  Data width error: CONTAS.DBF\r\n",
                             "   Argumentos:\r\n     [   1] = C   abc\r\n     [   2] = N   12.50\r\n",
                             "\r\nStack Calls\r\n===========\r\n   Called from: contas.cpp => ROTINA0(100)\r\n",
                             "   Called from: contas.cpp => ROTINA71(171)\r\n\r\nSistema\r\n=======\r\n   Tipo CPU: ",
                             "\r\nVariaveis em uso\r\n================\r\n"})
        EXPECT_NE(r.find(line), std::string::npos) << line;
    EXPECT_EQ(r.find("ROTINA72"), std::string::npos);
    EXPECT_EQ(r.find("segredo-ftp-123"), std::string::npos);
    EXPECT_EQ(r.find("zipsenha99"), std::string::npos);
    // Proves that the values were masked in place; the two checks above would also pass if the
    // whole line were missing.
    EXPECT_NE(r.find("  Detalhe: Valor ******** ********\r\n"), std::string::npos);
    // These values depend on the machine, so the labels alone are looked for.
    for (const char* part : {"  Tamanho: ", " bytes\r\n", "    Memoria: ", "   Recurso disponivel: ", "   Compilador: ",
                             "   Sistema: Linux ", "   Total da aplicacao de Windows em uso: "})
        EXPECT_NE(r.find(part), std::string::npos) << part;
}

// Two conditions are answered without dialog, log, upload or row: a division by zero yields Zero,
// and a table in use with canDefault set yields Default and raises the network error flag.
TEST_F(Handler, PassingConditionsMakeNoReport) {
    ErrorInfo zero;
    zero.genCode = eg::kZeroDivision;
    EXPECT_EQ(ERRORDIALOG(zero), ErrorOutcome::Zero);
    ErrorInfo held = errorInfoOf(std::make_exception_ptr(
        dbf::TableError(dbf::TableError::Kind::InUse, "A.DBF", "Tabela em uso por outro usuário: A.DBF"_cp)));
    held.canDefault = true;
    // The flag is shared by the process. It is cleared first so that the call itself must raise
    // it, and again afterwards for the tests that follow.
    networkErrorFlag() = false;
    EXPECT_EQ(ERRORDIALOG(held), ErrorOutcome::Default);
    EXPECT_TRUE(networkErrorFlag());
    networkErrorFlag() = false;
    EXPECT_FALSE(fs::exists(data / "ERROR.LOG"));
    EXPECT_FALSE(fs::exists(data / "SEGLOG.DBF"));
    EXPECT_TRUE(uploads.empty());
}

// With the QVSEMLOG marker even a classified error goes to the analysis dialog, and its heading
// has no class name: ((34)) instead of (Informação inválida(34)). ERROR.LOG is still written.
TEST_F(Handler, WithoutLogMarkerTheAnalysisDialogAndNoUploadNorRow) {
    // The mapped folder does not exist yet in the temporary tree, and the marker can't be created
    // without it.
    ASSERT_TRUE(makeFolder("C:\\"));
    touch(hostPath("C:\\QVSEMLOG"));
    ErrorInfo e = widthError();
    e.canDefault = true;
    {
        RV_FRAME("QVCONTAS");
        s.ui.expectDialog("ANALISE", [&](DialogDriver& d) {
            EXPECT_EQ(d.label("DESCRICAO"), "  Descrição do erro: (0) DBFNTX/1034  Data width error: CONTAS.DBF"_cp);
            EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Sair", "&Padrão"_cp, "Veja Error.log"}));
            // Opens the second scripted dialog on top of this one. Once that is closed, control
            // returns here and the default button ends the analysis.
            d.press("Veja Error.log");
            d.press("&Padrão"_cp);
        });
        s.ui.expectDialog("ERRORLOG", [](DialogDriver& d) {
            EXPECT_EQ(d.text("TEXTO").rfind("Aplicacao", 0), 0u);
            d.press("&Sair");
        });
        EXPECT_EQ(ERRORDIALOG(e), ErrorOutcome::Default);
    }
    const std::string log = errorLog();
    EXPECT_EQ(log.rfind("    ((34))\r\nAplicacao  \r\n", 0), 0u);
    EXPECT_NE(log.find("   Called from: errorsys_test.cpp => QVCONTAS("), std::string::npos);
    EXPECT_TRUE(uploads.empty());
    EXPECT_FALSE(fs::exists(data / "SEGLOG.DBF"));
}

// Follows the full path of an error without a class: dialog, ERROR.LOG, upload, then the row. The
// heading shows 9999 in place of a class.
TEST_F(Handler, UnclassifiedErrorLoggedUploadedAndDefaultGoesOn) {
    ErrorInfo e;
    e.genCode = eg::kInternal;
    e.subSystem = "C++";
    e.subCode = 10999;
    e.description = "Internal error";
    e.operation = "vector::at";
    e.canDefault = true;
    s.ui.expectDialog("ANALISE", [](DialogDriver& d) { d.press("&Padrão"_cp); });
    EXPECT_EQ(ERRORDIALOG(e), ErrorOutcome::Default);
    // An ASSERT, because the lines below index the first upload. Positions 3, 4 and 5 are the
    // remote folder, the local file and the remote name.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].at(3), "recebe/");
    EXPECT_EQ(uploads[0].at(4), s.rt.DIRE_REDE + "ERROR.LOG");
    EXPECT_EQ(uploads[0].at(5), "E261217102030Padaria_&_Cia__Ltda.LOG");
    EXPECT_EQ(uploads[0].at(8), "F");  // silent
    auto rows = readLog(data / "SEGLOG.DBF");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DAT, "17/12/2026");
    // The row holds the log text plus the line about the transfer, which ERROR.LOG itself lacks.
    EXPECT_EQ(rows[0].DES, errorLog() + "Envio por FTP: recebe/E261217102030Padaria_&_Cia__Ltda.LOG\r\n");
    EXPECT_EQ(rows[0].DES.rfind("    ((9999))\r\n", 0), 0u);
}

// Counting back from 17/12/2026, errors are kept up to 10 days and backups up to 359. The 290 old
// rows are 350 days old, within the backup limit, but go because their text is not a backup's.
// Deleted and undated rows go too.
TEST_F(Handler, LogOf301RowsIsPruned) {
    std::vector<Row> rows;
    for (int i = 0; i < 290; ++i) rows.push_back({"01/01/2026", "(0) BASE/1 erro antigo " + std::to_string(i)});
    rows.push_back({"20/12/2025", "BACKUP feito por ANA (18:00) PC"});   // a backup older than 359 days
    rows.push_back({"23/12/2025", "BACKUP feito por ANA (18:01) PC"});   // 359 days
    rows.push_back({"01/02/2026", "BACKUP feito por ANA (18:02) PC"});
    rows.push_back({"06/12/2026", "erro de 11 dias"});
    rows.push_back({"07/12/2026", "erro de 10 dias"});
    rows.push_back({"10/12/2026", "erro recente", true});                // deleted
    rows.push_back({"  /  /    ", "sem data"});
    rows.push_back({"17/12/2026", "erro de hoje"});
    rows.push_back({"15/12/2026", "BACKUP feito por ANA (17:00) PC"});
    rows.push_back({"16/12/2026", "erro de ontem 1"});
    rows.push_back({"16/12/2026", "erro de ontem 2"});
    ASSERT_EQ(rows.size(), 301u);
    writeLog(data / "SEGLOG.DBF", rows);
    EXPECT_TRUE(pruneLog({2026, 12, 17}));
    std::vector<std::string> kept;
    for (const Row& r : readLog(data / "SEGLOG.DBF")) kept.push_back(r.DAT + " " + r.DES);
    // The seven survivors keep their file order, which is not date order: 17/12 still comes before
    // 15/12.
    EXPECT_EQ(kept, (std::vector<std::string>{
                        "23/12/2025 BACKUP feito por ANA (18:01) PC", "01/02/2026 BACKUP feito por ANA (18:02) PC",
                        "07/12/2026 erro de 10 dias", "17/12/2026 erro de hoje",
                        "15/12/2026 BACKUP feito por ANA (17:00) PC", "16/12/2026 erro de ontem 1",
                        "16/12/2026 erro de ontem 2"}));
    // Nothing else was left in the data folder.
    std::vector<std::string> files;
    for (auto& f : fs::directory_iterator(data.path())) files.push_back(f.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"SEGLOG.DBF", "SEGLOG.DBT"}));
}

// All rows are years old, so age alone would remove them. At 300 rows the log is left as it is;
// one more passes the limit, and then the second handle is what stops the pruning.
TEST_F(Handler, LogOf300RowsOrHeldElsewhereIsLeftAlone) {
    std::vector<Row> rows(300, Row{"01/01/2020", "velho"});
    writeLog(data / "SEGLOG.DBF", rows);
    EXPECT_FALSE(pruneLog({2026, 12, 17}));
    EXPECT_EQ(readLog(data / "SEGLOG.DBF").size(), 300u);
    rows.push_back({"01/01/2020", "velho"});
    writeLog(data / "SEGLOG.DBF", rows);
    auto other = dbf::Table::open((data / "SEGLOG.DBF").string(), dbf::OpenMode::Shared);
    EXPECT_FALSE(pruneLog({2026, 12, 17}));
    other->close();
    EXPECT_EQ(readLog(data / "SEGLOG.DBF").size(), 301u);
}

using HandlerDeathTest = Handler;

// The suite name ends in DeathTest, which makes GoogleTest run it before the others.
TEST_F(HandlerDeathTest, UnhandledErrorReportsLogsAndEnds) {
    // The fast style forks without starting the test again, so the child inherits this fixture and
    // writes to the same folders. That is how the parent can read the log and the row afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    ERRORSYS();
    EXPECT_EXIT(
        {
            strictScript();
            s.ui.expectInfo("Por algum motivo, a informação em uso não\resta compativel com o permitido.\r"_cp + tail() +
                            "\r");
            RV_FRAME("QVCONTAS");
            guardAction([] { level2(); });
            std::_Exit(0);  // never reached
        },
        ::testing::ExitedWithCode(1), "Data width error: CONTAS.DBF");
    const std::string log = errorLog();
    EXPECT_EQ(log.rfind("    (Informação inválida(34))\r\nAplicacao  \r\n"_cp, 0), 0u);
    EXPECT_NE(log.find("  Descricao do erro: (0) DBFNTX/1034  Data width error: CONTAS.DBF\r\n"), std::string::npos);
    EXPECT_NE(log.find("  Detalhe: Valor grande demais para o campo VAL\r\n"), std::string::npos);
    const auto n3 = log.find("=> NIVEL3("), n2 = log.find("=> NIVEL2("), top = log.find("=> QVCONTAS(");
    EXPECT_NE(n3, std::string::npos);
    // npos is the largest value, so these two comparisons also fail when NIVEL2 is missing.
    EXPECT_LT(n3, n2);
    EXPECT_LT(n2, top);
    EXPECT_NE(top, std::string::npos);
    auto rows = readLog(data / "SEGLOG.DBF");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DES.rfind(log, 0), 0u);
}

// A plain std::runtime_error has no class, so it leads to the analysis dialog, where &Sair ends
// the program with code 1. Were guardAction to return, the child would end with 0 and the test
// would fail.
TEST_F(HandlerDeathTest, AnalysisDialogQuitEnds) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ERRORSYS();
    EXPECT_EXIT(
        {
            strictScript();
            s.ui.expectDialog("ANALISE", [](DialogDriver& d) { d.press("&Sair"); });
            guardAction([] { throw std::runtime_error("falha interna"); });
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Internal error: falha interna");
    EXPECT_EQ(errorLog().rfind("    ((9999))\r\n", 0), 0u);
}

// Both failures make guardAction return false while the program goes on. The first is logged as a
// row; the table in use brings just a message, so the row count stays at 1.
TEST_F(Handler, BoundaryDefaultGoesOnAndTableHeldElsewhereIsOnlyTold) {
    ERRORSYS();
    s.ui.expectDialog("ANALISE", [](DialogDriver& d) { d.press("&Padrão"_cp); });
    EXPECT_FALSE(guardAction([] { throw std::runtime_error("falha interna"); }));
    EXPECT_EQ(readLog(data / "SEGLOG.DBF").size(), 1u);
    s.ui.expectInfo("A operação não pôde ser concluída.\rTabela em uso por outro usuário: A.DBF"_cp);
    EXPECT_FALSE(guardAction([] {
        throw dbf::TableError(dbf::TableError::Kind::InUse, "A.DBF", "Tabela em uso por outro usuário: A.DBF"_cp);
    }));
    EXPECT_EQ(readLog(data / "SEGLOG.DBF").size(), 1u);
}
