// The error report sent to the maker's FTP account by the error handler,
// received by a loopback FTP server.
#include <gtest/gtest.h>

#include <filesystem>

#include "comms/ftp_engine.h"
#include "framework/settings.h"
#include "framework/areas.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "shell/errorsys.h"
#include "tests/support/ftp_server.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using test::LoopbackFtp;
using test::readFile;
using test::touch;

// Drives one internal error through the error dialog and follows its report to a loopback FTPS
// server. The scripted runtime supplies the user, the title, a fixed clock and the maker's
// account, and QVSALVA.DBF supplies the product code. ERRORDIALOG then writes ERROR.LOG, uploads a
// copy and adds a SEGLOG.DBF row. The checks compare all three and look for the account's password
// in them. The path mapping and the FTP connection outlive the test, so the end closes one and
// resets the other.
TEST(ErrorReportUpload, ReceivedUnderTheProductFolderWithoutSecrets) {
    test::ScriptedRuntime s;
    test::TempDir data{"dados"}, priv{"priv"};
    // The path mapping is shared by the whole process, so the private root found here is kept and
    // put back at the end for the tests that follow.
    const std::string oldRoot = pathMapping().privateRoot;
    pathMapping() = PathMapping{};
    pathMapping().privateRoot = priv.str();
    pathMapping().currentFolder = data.str() + "/";
    s.rt.DIRE_REDE = data.str() + "/";
    s.rt.MUSU = "ANA";
    s.rt.MTELA = "Padaria && Cia. Ltda";
    // The clock is fixed because the remote name carries it: 2026-12-17 10:20:30 becomes
    // 261217102030 after the leading E.
    s.rt.clock.fix({{2026, 12, 17}, 10, 20, 30});
    registerFtpRoutines(s.rt.routines);

    LoopbackFtp server({.tls = true});
    ASSERT_TRUE(server.running());
    s.rt.settings.set("ftp.cafile", server.caFile());
    s.rt.settings.set("ftp.maker.port", std::to_string(server.port()));
    s.rt.settings.set("ftp.maker.site", "localhost");
    s.rt.settings.set("ftp.maker.login", "ana");
    setPrivateSetting("ftp.maker.password", LoopbackFtp::kPassword);
    fs::create_directories(server.file("recebe/KEV"));
    // The installation's product code, as the backup plan keeps it.
    dbf::Table::create((data / "QVSALVA.DBF").string(), {{"DES", 'C', 100, 0}, {"QVI", 'C', 3, 0}});
    {
        auto t = dbf::Table::open((data / "QVSALVA.DBF").string(), dbf::OpenMode::Exclusive);
        t->appendBlank();
        t->setText("QVI", "HUV");
        t->close();
    }

    ErrorInfo e;
    e.genCode = eg::kInternal;
    e.subSystem = "C++";
    e.subCode = 10999;
    e.description = "Internal error";
    // An error text that happens to hold the account's password.
    e.operation = std::string("login falhou com ") + LoopbackFtp::kPassword;
    e.canDefault = true;
    s.ui.expectDialog("ANALISE", [](DialogDriver& d) { d.press("&Padrão"_cp); });
    EXPECT_EQ(ERRORDIALOG(e), ErrorOutcome::Default);

    // "&" is never part of a remote name: the engine makes it "-".
    const fs::path got = server.file("recebe/KEV/E261217102030Padaria_-_Cia__Ltda.LOG");
    ASSERT_TRUE(fs::exists(got));
    const std::string sent = readFile(got);
    // The sent file must equal the local ERROR.LOG byte for byte, so the masking checks below hold
    // for both copies.
    EXPECT_EQ(sent, readFile(data / "ERROR.LOG"));
    EXPECT_EQ(sent.rfind("    ((9999))\r\nAplicacao  \r\n", 0), 0u);
    EXPECT_NE(sent.find("Internal error: login falhou com ********"), std::string::npos);
    EXPECT_EQ(sent.find(LoopbackFtp::kPassword), std::string::npos);

    auto log = dbf::Table::open((data / "SEGLOG.DBF").string(), dbf::OpenMode::ReadOnly);
    log->goTop();
    ASSERT_FALSE(log->eof());
    const std::string row = log->getMemo("DES");
    EXPECT_EQ(row.find(LoopbackFtp::kPassword), std::string::npos);
    // The log row keeps the name as it was before the engine's own change, with "&" where the
    // server's file has "-".
    EXPECT_NE(row.find("Envio por FTP: recebe/KEV/E261217102030Padaria_&_Cia__Ltda.LOG"), std::string::npos);
    log->close();
    QVFTPUP("", "", "", "", "  ", "", "F");
    pathMapping() = PathMapping{};
    pathMapping().privateRoot = oldRoot;
}
