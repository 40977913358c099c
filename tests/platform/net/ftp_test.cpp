#include "platform/net/ftp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ftp_server.h"
#include "tests/support/tempdir.h"

namespace rv::net {
namespace {

using test::LoopbackFtp;
using test::readFile;
using test::TempDir;
using test::touch;

std::string bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) & 0xff);
    return s;
}

bool onlyFile(const TempDir& dir, const std::string& name) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().filename() != name) return false;
        ++n;
    }
    return n <= 1;
}

TEST(Ftp, UrlEncodesPathsAndRefusesControlCharacters) {
    FtpAccount a;
    a.host = "ftp.exemplo.com.br";
    EXPECT_EQ(ftpUrl(a, "recebe/ERRO 1.TXT"), "ftp://ftp.exemplo.com.br:21/recebe/ERRO%201.TXT");
    EXPECT_EQ(ftpUrl(a, "/qvversao/a#b?.exe"), "ftp://ftp.exemplo.com.br:21/%2F/qvversao/a%23b%3F.exe");
    EXPECT_EQ(ftpUrl(a, "/"), "ftp://ftp.exemplo.com.br:21/%2F/");
    EXPECT_THROW(ftpUrl(a, "x\r\nDELE y"), std::invalid_argument);
    a.host = "user:pw@host";
    EXPECT_THROW(ftpUrl(a, "x"), std::invalid_argument);
    a.host = "host/x";
    EXPECT_THROW(ftpUrl(a, "x"), std::invalid_argument);
}

// Upload, list, size, download and delete, in passive and in active mode,
// over plain FTP, and over FTPS (passive) with a CA made for the test.
struct Mode {
    bool tls;
    bool passive;
};
class FtpModes : public ::testing::TestWithParam<Mode> {};

TEST_P(FtpModes, RoundTrip) {
    LoopbackFtp server({.tls = GetParam().tls});
    ASSERT_TRUE(server.running());
    FtpAccount a = server.account();
    a.passive = GetParam().passive;
    TempDir local;
    const std::string data = bytes(70000);
    touch(local / "ENVIO.DBF", data);
    std::filesystem::create_directories(server.file("recebe"));

    FtpSession s(a);
    ASSERT_TRUE(s.open().ok);
    FtpResult up = s.upload((local / "ENVIO.DBF").string(), "recebe/ERRO 1.DBF");
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_EQ(up.bytes, 70000);
    EXPECT_EQ(readFile(server.file("recebe/ERRO 1.DBF")), data);

    std::vector<std::string> lines;
    ASSERT_TRUE(s.list("recebe", lines).ok);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("70000"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ERRO 1.DBF"), std::string::npos);
    ASSERT_TRUE(s.list("/recebe", lines, true).ok);
    EXPECT_EQ(lines, std::vector<std::string>{"ERRO 1.DBF"});

    std::int64_t size = 0;
    ASSERT_TRUE(s.size("recebe/ERRO 1.DBF", size).ok);
    EXPECT_EQ(size, 70000);

    FtpResult down = s.download("/recebe/ERRO 1.DBF", (local / "VOLTA.DBF").string());
    ASSERT_TRUE(down.ok) << down.error;
    EXPECT_EQ(readFile(local / "VOLTA.DBF"), data);

    ASSERT_TRUE(s.remove("recebe/ERRO 1.DBF").ok);
    EXPECT_FALSE(std::filesystem::exists(server.file("recebe/ERRO 1.DBF")));
    EXPECT_FALSE(s.remove("recebe/ERRO 1.DBF").ok) << "deleting a missing file is a failure";
    // One connection served the whole session.
    EXPECT_EQ(server.connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(All, FtpModes,
                         ::testing::Values(Mode{false, true}, Mode{false, false}, Mode{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.tls ? "Ftps" : "Ftp") +
                                    (info.param.passive ? "Passive" : "Active");
                         });

TEST(Ftp, ManyFilesGoOverOneConnectionUntilClosed) {
    LoopbackFtp server;
    TempDir local;
    FtpSession s(server.account());
    for (int i = 0; i < 20; ++i) {
        touch(local / ("F" + std::to_string(i)), bytes(100 + i));
        ASSERT_TRUE(s.upload((local / ("F" + std::to_string(i))).string(), "F" + std::to_string(i)).ok);
    }
    EXPECT_EQ(server.connections(), 1);
    s.close();
    ASSERT_TRUE(s.upload((local / "F0").string(), "G0").ok);
    EXPECT_EQ(server.connections(), 2);
}

TEST(Ftp, TlsIsRequiredUnlessPlainIsAllowed) {
    LoopbackFtp plain;
    FtpAccount a = plain.account();
    a.allowPlain = false;
    FtpSession s(a);
    FtpResult r = s.open();
    EXPECT_FALSE(r.ok) << "a server without TLS is refused before the login is sent";
}

TEST(Ftp, CertificateOfAnUnknownAuthorityIsRefused) {
    LoopbackFtp server({.tls = true});
    FtpAccount a = server.account();
    a.caFile = server.otherCaFile();
    TempDir local;
    touch(local / "A", "x");
    FtpSession s(a);
    EXPECT_FALSE(s.upload((local / "A").string(), "A").ok);
    EXPECT_FALSE(std::filesystem::exists(server.file("A")));
}

TEST(Ftp, WrongPasswordFails) {
    LoopbackFtp server;
    FtpAccount a = server.account();
    a.password = "errada";
    FtpSession s(a);
    FtpResult r = s.open();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST(Ftp, RefusedStoreFailsAndLeavesNothing) {
    LoopbackFtp server;
    TempDir local;
    touch(local / "A.TXT", "conteudo");
    FtpSession s(server.account("leitor"));
    FtpResult r = s.upload((local / "A.TXT").string(), "A.TXT");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reply, 550);
    EXPECT_FALSE(std::filesystem::exists(server.file("A.TXT")));
}

TEST(Ftp, MissingLocalFileIsNotSent) {
    LoopbackFtp server;
    FtpSession s(server.account());
    FtpResult r = s.upload("/nao/existe/X.TXT", "X.TXT");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(server.connections(), 0);
}

TEST(Ftp, TruncatedDownloadIsAFailureAndLeavesNoFile) {
    LoopbackFtp server({.lie = 500});
    TempDir local;
    touch(server.file("VERSAO.EXE"), bytes(4000));
    touch(local / "VERSAO.EXE", "a versao anterior");
    FtpSession s(server.account());
    FtpResult r = s.download("VERSAO.EXE", (local / "VERSAO.EXE").string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(readFile(local / "VERSAO.EXE"), "a versao anterior") << "the old file stays whole";
    EXPECT_TRUE(onlyFile(local, "VERSAO.EXE"));
}

TEST(Ftp, MissingRemoteFileLeavesNoLocalFile) {
    LoopbackFtp server;
    TempDir local;
    FtpSession s(server.account());
    FtpResult r = s.download("NADA.TXT", (local / "NADA.TXT").string());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

TEST(Ftp, TimeOutLeavesNoPartialFile) {
    LoopbackFtp server({.throttle = 20000});
    TempDir local;
    touch(server.file("GRANDE.ZIP"), bytes(2000000));
    FtpAccount a = server.account();
    a.timeoutSeconds = 2;
    FtpSession s(a);
    FtpResult r = s.download("GRANDE.ZIP", (local / "GRANDE.ZIP").string());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

TEST(Ftp, CancelledDownloadAndUploadLeaveNoPartialFile) {
    LoopbackFtp server({.throttle = 20000});
    TempDir local;
    touch(server.file("GRANDE.ZIP"), bytes(2000000));
    FtpSession s(server.account());
    std::int64_t seen = 0, total = 0;
    FtpResult r = s.download("GRANDE.ZIP", (local / "GRANDE.ZIP").string(), [&](std::int64_t done, std::int64_t all) {
        seen = done;
        total = all;
        return done < 1000;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_GE(seen, 1000);
    EXPECT_EQ(total, 2000000);
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));

    touch(local / "ENVIO.ZIP", bytes(2000000));
    r = s.upload((local / "ENVIO.ZIP").string(), "ENVIO.ZIP",
                 [&](std::int64_t done, std::int64_t) { return done < 1000; });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(std::filesystem::exists(server.file("ENVIO.ZIP"))) << "the part sent is taken away";
}

}  // namespace
}  // namespace rv::net
