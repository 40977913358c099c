// The mail sender end to end: the account file, the channels chosen by the
// markers, the compose dialog, against a loopback peer (tests/support/mailpeer.py).
#include "comms/sendmail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "comms/mailaccount.h"
#include "framework/settings.h"
#include "framework/areas.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/ui/uiport.h"
#include "shell/login_password.h"
#include "tests/support/mailpeer.h"
#include "tests/comms/box_recorder.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
using rv::test::MailPeer;
namespace fs = std::filesystem;

namespace {

// A missing key or a value that is not a string gives "", so a wrong field shows up as a failed
// comparison, not as a crash.
std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

using test::BoxRecorder;

// Listing and contents of every file of a folder (recursively).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Keyed by relative path with the content's hash as value: two snapshots are equal only if no
    // file was added, removed, renamed or changed. Empty folders do not show.
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = test::sha256Hex(test::readFile(e.path()));
    return out;
}

// Account lines have a fixed width; text longer than n is not cut.
std::string line(const std::string& s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

// Runs the sender against a recorder that keeps the text of the boxes, with its own data and
// temporary folders. A test starts its peer first, since account() needs the port the peer listens
// on.
struct MailFixture : ::testing::Test {
    test::ScriptedRuntime s;
    BoxRecorder ui;
    test::TempDir data{"dados"};
    test::TempDir temp{"temp"};

    void SetUp() override {
        ui.onFailure = [](const std::string& why) { ADD_FAILURE() << why; };
        // The runtime holds a bare pointer to this recorder. The recorder is destroyed before `s`,
        // so TearDown has to point the runtime back at the scripted port.
        s.rt.ui = &ui;
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.DIR_TEMP = temp.str() + "/";
        // The user code is padded with blanks, but the account file and the calls below use the
        // trimmed "ANA".
        s.rt.MUSU = "ANA     ";
        // The loopback peer offers no TLS: this user allows a plain login to it.
        setPrivateSetting("mail.plainAuth.127.0.0.1", "S");
    }
    void TearDown() override {
        // The recorded boxes are printed only for a failed test, converted from code page 1252 so
        // that accents are readable on a UTF-8 terminal.
        if (HasFailure())
            for (auto& b : ui.boxes) std::printf("box: %s\n", cp1252ToUtf8(b).c_str());
        // Mode "I" can leave a connection open beyond the call that made it; it is closed here
        // while the recorder is still the active port.
        closeMailConnection();
        // A scripted dialog that never opened is a failure too, otherwise its expectations would
        // be skipped unnoticed.
        for (auto& p : ui.pending()) ADD_FAILURE() << "script step not used: " << p;
        s.rt.ui = &s.ui;
    }
    // ANA.MAI with its six lines; `passwordLine` as stored on line 4.
    void account(int port, const std::string& login = "", const std::string& passwordLine = "",
                 const std::string& ssl = "F", const std::string& sender = "ana@exemplo.com.br") {
        // The width 3 is a minimum: 25 becomes " 25", while a five-digit port such as 40000 is
        // written whole and still fits in the 8 bytes with its terminator.
        char p[8];
        std::snprintf(p, sizeof p, "%3d", port);
        // The order of the lines is the format: sender, server, login, password, port, SSL flag.
        // Swapping two of them gives a different account, not an error.
        test::touch(data / "ANA.MAI", line(sender, 50) + "\r\n" + line("127.0.0.1", 50) + "\r\n" + line(login, 50) +
                                          "\r\n" + line(passwordLine, 30) + "\r\n" + p + "\r\n" + ssl + "\r\n");
    }
    // Subject and text hold code page 1252 bytes (\xe3 is ã), as the program's own strings do, so
    // the tests can check the conversion on the way out.
    MailRequest request(const std::string& to, const std::string& mode = " ") {
        MailRequest r;
        r.to = to;
        r.subject = "Previs\xe3o de caixa";
        r.text = "Segue a previs\xe3o.";
        r.mode = mode;
        return r;
    }
};

}  // namespace

TEST_F(MailFixture, ConnectionChannelSendsFromTheOriginalFileAndLeavesTheDataFolderAlone) {
    MailPeer peer({"--auth", "login", "--user", "ana", "--password", "segredo"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort(), "ana");
    // account() left the password line blank; writing the account back with a password stores it
    // the way the program does. The optional may be dereferenced because the file was written just
    // above.
    MailAccount a = *readMailAccount("ANA");
    a.password = "segredo";
    writeMailAccount("ANA", a);
    test::touch(data / "RELAT.PDF", "%PDF-1.4 relatorio");
    test::touch(data / "DXOBAN.DBF", "tabela viva");
    // Taken after all the setup, so a difference later can only come from the send itself.
    auto before = snapshot(data.path());
    MailRequest r = request("cliente@exemplo.com.br; outro@exemplo.com.br");
    // One real file, one empty entry and one name that does not exist: the last two are skipped
    // without failing the send, and one attachment arrives.
    r.files = {data.str() + "/RELAT.PDF", "", data.str() + "/NAOEXISTE.PDF"};
    EXPECT_TRUE(QVSENDMAIL(r));
    // The blank after the semicolon in the request is gone here: the list is split, trimmed and
    // joined again. Comparing the whole vector also proves that no other box appeared.
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"EMail enviado para\rcliente@exemplo.com.br;outro@exemplo.com.br"});
    EXPECT_EQ(snapshot(data.path()), before);
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 1u);
    // The byte \xe3 from the request has become UTF-8 by the time the peer decodes the header.
    EXPECT_EQ(str(msgs[0]["subject"]), "Previsão de caixa");
    EXPECT_EQ(str(msgs[0]["login"]), "ana");
    EXPECT_EQ(str(msgs[0]["mail_from"]), "ana@exemplo.com.br");
    // Both recipients travel in the envelope of a single message, not as two messages.
    EXPECT_EQ(msgs[0]["rcpt_tos"].toArray().size(), 2);
    EXPECT_NE(str(msgs[0]["body"]).find("Segue a previsão."), std::string::npos);
    int files = 0;
    for (auto p : msgs[0]["parts"].toArray())
        if (p.toObject()["disposition"].toString() == "attachment") {
            ++files;
            EXPECT_EQ(str(p.toObject()["filename"]), "RELAT.PDF");
            // The hash is compared with the original content, so a file damaged by the encoding
            // would be noticed.
            EXPECT_EQ(str(p.toObject()["sha256"]), test::sha256Hex("%PDF-1.4 relatorio"));
        }
    EXPECT_EQ(files, 1);
}

TEST_F(MailFixture, LegacyPasswordMovesOnceToThePrivateFile) {
    // The stored line comes in two forms: the padded password scrambled as a whole, or the plain
    // password after four blanks. Both have to end in the same private file.
    struct Case {
        const char* what;
        std::string stored;
    };
    const Case cases[] = {
        {"scrambled", scrambleText(line("segredo", 30), "VJ")},
        {"as typed", "    segredo"},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        ui.boxes.clear();
        MailPeer peer({"--auth", "login", "--user", "ana", "--password", "segredo"});
        ASSERT_TRUE(peer.ready());
        account(peer.smtpPort(), "ana", k.stored);
        // Without this the second case would find the password left by the first and pass without
        // moving anything.
        fs::remove(mailPasswordPath("ANA"));
        EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "1")));
        // The shared line is blank now; the password lives in the private file.
        std::string shared = test::readFile(data / "ANA.MAI");
        EXPECT_EQ(shared.find("segredo"), std::string::npos);
        EXPECT_NE(shared.find("\r\n" + std::string(30, ' ') + "\r\n"), std::string::npos);
        // Looks for a piece of the stored form itself. For "    segredo" the four blanks are
        // skipped and "segred" is searched; for the scrambled form it is six of its bytes, which
        // the search for the plain word would miss.
        EXPECT_EQ(shared.find(k.stored.substr(4, 6)), std::string::npos);
        struct stat st;
        ASSERT_EQ(::stat(mailPasswordPath("ANA").c_str(), &st), 0);
        // The mask drops the file type bits; 0600 means that only the owner can read or write it.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The private file must not lie below the data folder, which other users share.
        EXPECT_EQ(mailPasswordPath("ANA").find(data.str()), std::string::npos);
        // Exact content: neither the padding of the old line nor a line break is carried over.
        EXPECT_EQ(test::readFile(mailPasswordPath("ANA")), "segredo");
        // A second send uses the private copy.
        EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "1")));
        EXPECT_EQ(peer.messages().size(), 2u);
        EXPECT_TRUE(ui.boxes.empty());
    }
}

TEST_F(MailFixture, APasswordNeverCrossesWithoutTlsUnlessThisUserAllowsItForThatHost) {
    // Whoever edits ANA.MAI in the shared folder chose a server without TLS
    // and the SSL flag "F"; the server would take the login in the clear.
    setPrivateSetting("mail.plainAuth.127.0.0.1", "");
    // The peer would accept exactly this login, so a missing login event means that the sender
    // held it back, not that the server refused it.
    MailPeer peer({"--auth", "login", "--user", "ana", "--password", "segredo"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort(), "ana", "", "F");
    MailAccount a = *readMailAccount("ANA");
    a.password = "segredo";
    writeMailAccount("ANA", a);
    // The allowance of another host, or another word than "S", allows nothing.
    setPrivateSetting("mail.plainAuth.smtp.exemplo.com.br", "S");
    // A neighbouring address: the allowance is matched on the whole host, not on a network or a
    // prefix.
    setPrivateSetting("mail.plainAuth.127.0.0.2", "S");
    // Each mode must refuse by itself, including "I", which only opens the connection.
    for (const char* mode : {" ", "1", "I", "*"}) {
        SCOPED_TRACE(mode);
        ui.boxes.clear();
        EXPECT_FALSE(QVSENDMAIL(request("cliente@exemplo.com.br", mode)));
        ASSERT_FALSE(ui.boxes.empty());
        // The last box is the one checked, because other messages may come before it. It must name
        // the exact setting for this host, so that the user can decide to allow it.
        EXPECT_NE(ui.boxes.back().find("a senha n\xe3o foi enviada"), std::string::npos) << ui.boxes.back();
        EXPECT_NE(ui.boxes.back().find("mail.plainAuth.127.0.0.1=S"), std::string::npos) << ui.boxes.back();
        for (auto& b : ui.boxes) EXPECT_EQ(b.find("segredo"), std::string::npos) << b;
    }
    // No login reached the server (with the right password it would have
    // been taken), and nothing was sent.
    for (auto& e : peer.events()) EXPECT_EQ(e.find(" auth "), std::string::npos) << e;
    EXPECT_TRUE(peer.messages().empty());

    // This user's private allowance for that host lets the login go.
    ui.boxes.clear();
    // Only this setting changes between the refusals and the successful send, so it alone decides.
    setPrivateSetting("mail.plainAuth.127.0.0.1", "S");
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "1")));
    ASSERT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(str(peer.messages()[0]["login"]), "ana");
}

TEST_F(MailFixture, WithoutSslTheLoginGoesOverStartTlsWhenTheServerOffersIt) {
    // An empty value withdraws the allowance given in SetUp. A login that still succeeds must
    // therefore have gone over TLS.
    setPrivateSetting("mail.plainAuth.127.0.0.1", "");
    MailPeer peer({"--tls", "starttls", "--auth", "login", "--user", "ana", "--password", "segredo"});
    ASSERT_TRUE(peer.ready());
    // The peer's certificate is signed by its own CA; without this file the STARTTLS handshake
    // would be refused.
    s.rt.settings.set("mail.caFile", peer.caFile());
    account(peer.smtpPort(), "ana", "    segredo", "F");
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "1")));
    // The streamed operand is evaluated only when the check fails, and then the vector is not
    // empty, so front() is valid.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
    ASSERT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(str(peer.messages()[0]["login"]), "ana");
}

TEST_F(MailFixture, StoredCallsSendNoFileFromOutsideTheProgramsFolders) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort());
    registerMailRoutines(s.rt.routines);
    // A folder beside the data and temporary folders, hence outside what a stored call may send
    // from.
    test::TempDir home{"casa"};
    test::touch(home / "id_chave", "chave-privada");
    test::touch(data / "RELAT.PDF", "%PDF-1.4");
    const std::string secret = (home / "id_chave").string();
    // The outside file is passed in three ways: alone, after a permitted file in the same list,
    // and as the tenth argument with the list empty. A check on the fourth argument alone would
    // miss the last one.
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{"x@exemplo.com.br", "A", "T", secret, "", "1", "1"},
          std::vector<std::string>{"x@exemplo.com.br", "A", "T", data.str() + "/RELAT.PDF;" + secret, "", "1", "1"},
          std::vector<std::string>{"x@exemplo.com.br", "A", "T", "", "", "1", "1", " ", ".T.", secret}}) {
        ui.boxes.clear();
        // A value the routine does not return, so the 0 below proves that this call wrote it.
        s.rt.RET_VAL = -1;
        // run() is true because the routine was found and called; whether the mail went out is
        // told by RET_VAL.
        EXPECT_TRUE(s.rt.routines.run("QVSENDMAIL", call));
        EXPECT_EQ(s.rt.RET_VAL, 0);
        EXPECT_EQ(ui.boxes, std::vector<std::string>{"Arquivo fora da pasta de dados n\xe3o \xe9 enviado: " + secret});
    }
    // The second call also named a permitted file: one outside path stops the whole message, not
    // just that attachment.
    EXPECT_TRUE(peer.messages().empty());
    ui.boxes.clear();
    // The same arguments with only the data folder's file go through, so the refusals came from
    // the path.
    EXPECT_TRUE(s.rt.routines.run("QVSENDMAIL", {"x@exemplo.com.br", "A", "T", data.str() + "/RELAT.PDF", "", "1", "1"}));
    EXPECT_EQ(s.rt.RET_VAL, 1);
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST_F(MailFixture, KeptConnectionSendsThreeMessagesOnOneLogin) {
    MailPeer peer({"--auth", "login", "--user", "ana", "--password", "pw"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort(), "ana", "    pw");
    // Mode "I" opens and logs in, "S" sends on the open connection and "F" closes it. The order
    // matters, and the first and last calls need no recipient.
    EXPECT_TRUE(QVSENDMAIL(request("", "I")));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "S")));
    // On this channel closing returns false even though nothing went wrong; the empty box list
    // tells it from a failure. On the QVMAIADO.QVI channel further down, "F" returns true.
    EXPECT_FALSE(QVSENDMAIL(request("", "F")));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
    // The peer runs on its own, so its record may lag behind the calls; wait for it before
    // counting.
    ASSERT_TRUE(peer.waitEvents(8));
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 3u);
    // The same session number on all messages means that no send opened a connection of its own.
    for (auto& m : msgs) EXPECT_EQ(m["session"], msgs[0]["session"]);
    int logins = 0;
    for (auto& e : peer.events()) logins += e.find(" auth ") != std::string::npos;
    EXPECT_EQ(logins, 1);
}

TEST_F(MailFixture, LoginFallsBackToCramMd5AndNoBoxShowsThePassword) {
    // The peer offers only CRAM-MD5, so the first login attempt has to fail and the second one
    // decides.
    MailPeer peer({"--auth", "cram", "--user", "ana", "--password", "Xy7segredo"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort(), "ana", "    Xy7segredo");
    // With these two empty files in place the steps of the connection are shown as boxes. Without
    // them a send like the first test's shows only its final box.
    test::touch(data / "DEVAZE");
    test::touch(data / "DEVAZESM");
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    EXPECT_EQ(peer.messages().size(), 1u);
    EXPECT_TRUE(ui.saw("Erro ao tentar autentica\xe7\xe3o."));
    EXPECT_TRUE(ui.saw("Autentica\xe7\xe3o MD5 concluida."));
    EXPECT_TRUE(ui.saw("Conex\xe3o fechada."));
    ASSERT_FALSE(ui.boxes.empty());
    for (auto& b : ui.boxes) EXPECT_EQ(b.find("Xy7segredo"), std::string::npos) << b;
    // A wrong password: both logins fail, the send is reported as failed.
    ui.boxes.clear();
    account(peer.smtpPort(), "ana", "    errada99");
    EXPECT_FALSE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    int failures = 0;
    for (auto& b : ui.boxes) {
        // rfind with position 0 is a prefix test: it matches only at the start of the box. One
        // failure is expected for each of the two login methods.
        failures += b.rfind("Erro ao tentar autentica", 0) == 0;
        EXPECT_EQ(b.find("errada99"), std::string::npos) << b;
    }
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST_F(MailFixture, ComposeDialogAsksForTheRecipient) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort());
    // An empty recipient in the normal mode opens the dialog; it is scripted before the call that
    // shows it.
    ui.expectDialog("QVSENDMAIL", [](DialogDriver& d) {
        // Compares the 18 characters of the address only, since the field may be padded with
        // blanks.
        EXPECT_EQ(d.text("DE").substr(0, 18), "ana@exemplo.com.br");
        d.type("PARA", "cliente@exemplo.com.br");
        d.press("&Ok");
    });
    // The same request is sent twice, and the second call has to ask again: the recipient typed in
    // the first dialog must not stay in it.
    MailRequest r = request("");
    EXPECT_TRUE(QVSENDMAIL(r));
    ASSERT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(str(peer.messages()[0]["rcpt_tos"].toArray()[0]), "cliente@exemplo.com.br");
    ui.boxes.clear();
    // Cancelling returns false without any box, as the user already knows that nothing was sent.
    ui.expectDialog("QVSENDMAIL", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_FALSE(QVSENDMAIL(r));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST_F(MailFixture, NoRecipient) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort());
    EXPECT_TRUE(QVSENDMAIL(request("", "I")));
    // In the kept mode nobody can be asked for a recipient, so the message goes back to the
    // account's own sender with a subject that says why, and the call counts as a success.
    EXPECT_TRUE(QVSENDMAIL(request("", "S")));
    closeMailConnection();
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(str(msgs[0]["subject"]), "EMail devolvido (Sem Destinatário)");
    EXPECT_EQ(str(msgs[0]["rcpt_tos"].toArray()[0]), "ana@exemplo.com.br");
}

TEST_F(MailFixture, RefusedBeforeConnecting) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort());
    struct Case {
        const char* what;
        MailRequest r;
        const char* box;
    };
    MailRequest crSubject = request("cliente@exemplo.com.br");
    // Put into the header as it stands, the line break would end the subject and add a Bcc line
    // with a recipient nobody entered.
    crSubject.subject = "Oi\r\nBcc: todos@exemplo.com";
    MailRequest lfFrom = request("cliente@exemplo.com.br");
    // A lone LF is enough to be refused; the check must not look only for the CR LF pair.
    lfFrom.from = "a@b.com\nX";
    MailRequest bad = request("cliente.exemplo.com.br");
    const Case cases[] = {
        {"CR in subject", crSubject, "O assunto ou um endere\xe7o do email cont\xe9m quebra de linha."},
        {"LF in sender", lfFrom, "O assunto ou um endere\xe7o do email cont\xe9m quebra de linha."},
        {"malformed", bad, "Endere\xe7o de email inv\xe1lido: cliente.exemplo.com.br"},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        ui.boxes.clear();
        EXPECT_FALSE(QVSENDMAIL(k.r));
        ASSERT_EQ(ui.boxes.size(), 1u);
        // Only the start of the box is compared, so text may follow the message.
        EXPECT_EQ(ui.boxes[0].rfind(k.box, 0), 0u) << ui.boxes[0];
    }
    // The peer recorded no event, so the refusal came before any contact with the server.
    EXPECT_TRUE(peer.events().empty());
}

TEST_F(MailFixture, NothingIsSentWhileNoUserIsLoggedOn) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    // Another user's account is complete and points at the live peer, so falling back to it would
    // succeed and be noticed. Login and password are empty lines here, without padding.
    test::touch(data / "MANAGER.MAI", line("chefe@exemplo.com.br", 50) + "\r\n" + line("127.0.0.1", 50) +
                                          "\r\n\r\n\r\n" + std::to_string(peer.smtpPort()) + "\r\nF\r\n");
    s.rt.MUSU = " ";
    EXPECT_FALSE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    EXPECT_TRUE(ui.saw("Nenhum usu\xe1rio conectado."));
    // The blank user must stay blank: the send may not log somebody on to find an account.
    EXPECT_EQ(s.rt.MUSU, " ");
    EXPECT_TRUE(peer.events().empty());
}

TEST_F(MailFixture, MissingAccountAndTemplate) {
    EXPECT_FALSE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Preparar Acesso a Internet"});
    // A template in the temporary folder makes the account.
    test::touch(temp / "QVSMAIL", line("modelo@exemplo.com.br", 50) + "\r\n" + line("smtp.exemplo.com.br", 50) +
                                      "\r\n\r\n\r\n  0\r\nT\r\n");
    // Reading is what creates the account: it finds no ANA.MAI and takes the template. The stored
    // port 0 is read as 25.
    auto a = readMailAccount("ANA");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->sender, "modelo@exemplo.com.br");
    EXPECT_EQ(a->server, "smtp.exemplo.com.br");
    EXPECT_EQ(a->port, 25);
    EXPECT_EQ(a->ssl, "T");
    EXPECT_TRUE(fs::exists(data / "ANA.MAI"));
}

TEST_F(MailFixture, DeleteFilesOnlyAfterASuccessfulSend) {
    // The peer rejects this one address, which gives a failure after the connection is made, when
    // the attachment has already been prepared.
    MailPeer peer({"--refuse", "nao@exemplo.com.br"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort());
    test::touch(temp / "EMAIL.PDF", "pdf");
    MailRequest r = request("nao@exemplo.com.br", "1");
    r.files = {temp.str() + "/EMAIL.PDF"};
    r.delFiles = true;
    EXPECT_FALSE(QVSENDMAIL(r));
    // A failed send keeps the file, so the same request can be repeated with only the recipient
    // changed.
    EXPECT_TRUE(fs::exists(temp / "EMAIL.PDF"));
    r.to = "sim@exemplo.com.br";
    EXPECT_TRUE(QVSENDMAIL(r));
    EXPECT_FALSE(fs::exists(temp / "EMAIL.PDF"));
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST_F(MailFixture, AlternativeChannelMarkers) {
    MailPeer peer({"--auth", "any", "--user", "ana", "--password", "pw", "--pop3"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort(), "ana", "    pw");
    // The marker file in the data folder selects the channel; its presence counts, as it is
    // created empty.
    test::touch(data / "QVMAIADO.QVI");
    // On this channel "I" must not contact the server, so the number of events before and after is
    // compared.
    auto before = peer.events().size();
    EXPECT_TRUE(QVSENDMAIL(request("", "I")));  // no connection is made
    EXPECT_EQ(peer.events().size(), before);
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "S")));
    ASSERT_EQ(peer.messages().size(), 1u);
    // A plain text goes as text/plain, its line breaks kept.
    EXPECT_EQ(str(peer.messages()[0]["body_type"]), "text/plain");
    MailRequest page = request("cliente@exemplo.com.br", "S");
    // The markup in the text is enough to change the type to text/html; the html flag of the
    // request is not set here.
    page.text = "<p>Segue a <b>previs\xe3o</b>.</p>";
    EXPECT_TRUE(QVSENDMAIL(page));
    ASSERT_EQ(peer.messages().size(), 2u);
    EXPECT_EQ(str(peer.messages()[1]["body_type"]), "text/html");
    EXPECT_TRUE(QVSENDMAIL(request("", "F")));
    // The marker has to go before the next form is tried, or it would still choose the channel.
    fs::remove(data / "QVMAIADO.QVI");

    // The second form with the picture after the text.
    test::touch(data / "KEVBD.JPG", "\xff\xd8\xff jpeg");
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "*")));
    ASSERT_EQ(peer.messages().size(), 3u);
    auto m = peer.messages()[2];
    // The body names the picture as cid:id_imagen10, and the part carries the same name in angle
    // brackets. Both must agree, or the mail reader cannot join them.
    EXPECT_NE(str(m["body"]).find("<img src='cid:id_imagen10'>"), std::string::npos);
    bool inlinePicture = false;
    for (auto p : m["parts"].toArray())
        inlinePicture |= str(p.toObject()["content_id"]) == "<id_imagen10>";
    EXPECT_TRUE(inlinePicture);
    fs::remove(data / "KEVBD.JPG");

    // POP before SMTP.
    test::touch(data / "QVMAIESP.NEW", "127.0.0.1\r\n");
    // The marker's line names only the host, so the port of the test's POP3 server is given
    // through the settings.
    s.rt.settings.set("mail.pop3Port", std::to_string(peer.pop3Port()));
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br", "1")));
    EXPECT_EQ(peer.messages().size(), 4u);
    bool popped = false;
    // The login is searched in the peer's events because a successful send alone would not show
    // that the mailbox was opened.
    for (auto& e : peer.events()) popped |= e.find("pop3-login ana") != std::string::npos;
    EXPECT_TRUE(popped);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
}

TEST_F(MailFixture, TunnelChannelIsTlsWithTheServerVerified) {
    // The peer knows only the full address, while the account's login is "ana": this channel must
    // log in with the whole address.
    MailPeer peer({"--tls", "starttls", "--auth", "login", "--user", "ana@exemplo.com.br", "--password", "pw"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort(), "ana", "    pw", "T");
    fs::create_directories(data / "SSL");
    // The presence of this file selects the channel. Its content is no runnable program, so the
    // TLS has to be made by the sender itself.
    test::touch(data / "SSL" / "STUNNEL.EXE", "MZ not run");
    s.rt.settings.set("mail.caFile", peer.caFile());
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    ASSERT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(str(peer.messages()[0]["login"]), "ana@exemplo.com.br");
    // A server whose certificate no trusted CA signed is refused.
    s.rt.settings.set("mail.caFile", peer.otherCaFile());
    // Only the CA file changed since the successful send, so the certificate check is what
    // refuses, and the setting is read again for the new send.
    EXPECT_FALSE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    EXPECT_TRUE(ui.saw("SEE Error"));
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST_F(MailFixture, ConnectionChannelRefusesAnUnknownCa) {
    MailPeer peer({"--tls", "starttls"});
    ASSERT_TRUE(peer.ready());
    // SSL is "T" but there is no SSL/STUNNEL.EXE, which leaves the send on the ordinary connection
    // channel.
    account(peer.smtpPort(), "", "", "T");
    s.rt.settings.set("mail.caFile", peer.otherCaFile());
    EXPECT_FALSE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    EXPECT_TRUE(ui.saw("Erro ao tentar estabelecer conex\xe3o"));
    s.rt.settings.set("mail.caFile", peer.caFile());
    ui.boxes.clear();
    // The same request passes with the right CA, which rules out the peer or the account as the
    // cause of the first failure.
    EXPECT_TRUE(QVSENDMAIL(request("cliente@exemplo.com.br")));
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST_F(MailFixture, DesktopMailProgramGetsTheMessageWithoutAShell) {
    // No peer listens here: the message is handed to another program, and the account supplies no
    // connection.
    account(25);
    test::touch(temp / "R.PDF", "pdf");
    fs::path out = temp / "args.txt";
    fs::path script = temp / "fake-xdg-email";
    test::touch(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    s.rt.settings.set("mail.desktopProgram", script.string());
    MailRequest r = request("cliente@exemplo.com.br");
    r.via = 2;
    // If a shell took part, the semicolon and the $( ) would be interpreted; they must arrive
    // unchanged inside one argument.
    r.subject = "Contas; $(rm -rf /)";
    r.files = {temp.str() + "/R.PDF"};
    EXPECT_TRUE(QVSENDMAIL(r));
    // The program runs on its own after the call returns, so the test waits up to 500 × 20 ms = 10
    // seconds for its output.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The redirection creates the file before the loop has written to it, so its existence does
    // not mean that it is complete.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Options come first and the recipient last. The body's \xe3 has become UTF-8, as --utf8
    // announces.
    EXPECT_EQ(test::readFile(out), "--utf8\n--subject\nContas; $(rm -rf /)\n--body\nSegue a previsão.\n--attach\n" +
                                       temp.str() + "/R.PDF\ncliente@exemplo.com.br\n");
}

TEST_F(MailFixture, ByNameThroughTheRegistryAndTheInstalledSender) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort());
    // Called without a registry, it must reach the one of the running program, since the routine
    // is looked up by name there below.
    registerMailRoutines();
    s.rt.RET_VAL = 0;
    test::touch(temp / "X1.PDF", "pdf");
    // As the print preview calls it: recipient, subject, text, attachment,
    // its name, transport, mode.
    EXPECT_TRUE(s.rt.routines.run("QVSENDMAIL", {"cliente@exemplo.com.br", "Assunto", "Texto",
                                                 temp.str() + "/X1.PDF", "N12_34.PDF", "1", "1"}));
    EXPECT_EQ(s.rt.RET_VAL, 1);
    EXPECT_TRUE(sendMail(request("cliente@exemplo.com.br", "1")));
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 2u);
    std::string shown;
    for (auto p : msgs[0]["parts"].toArray())
        if (p.toObject()["disposition"].toString() == "attachment") shown = str(p.toObject()["filename"]);
    // The receiver sees the name from the fifth argument, not X1.PDF, the name on disk.
    EXPECT_EQ(shown, "N12_34.PDF");
    EXPECT_TRUE(ui.boxes.empty());
    // Arguments are taken by position: the sixth is the transport, the seventh the mode, the ninth
    // the html flag and the thirteenth the sender.
    MailRequest r = mailRequestFromArgs(
        {"a@b.com", "S", "T", "X.PDF; ;Y.CSV", "A.PDF", "2", "1", " ", ".T.", " ", "ok", ".F.", "c@d.com"});
    EXPECT_EQ(r.files, (std::vector<std::string>{"X.PDF", "Y.CSV"}));
    // The blank entry between the semicolons is dropped, and the names are filled up to the number
    // of files: Y.CSV has none and gets "".
    EXPECT_EQ(r.names, (std::vector<std::string>{"A.PDF", ""}));
    EXPECT_EQ(r.mode, "1");
    EXPECT_TRUE(r.html);
    EXPECT_EQ(r.via, 2);
    EXPECT_FALSE(r.delFiles);
    EXPECT_EQ(r.from, "c@d.com");
}

TEST(MailSlots, AnexarFillsTheFirstEmptyFieldElseTheFourth) {
    // The result counts from 0, and a field of blanks is as empty as "". With no empty field the
    // fourth is used again, so its old entry is replaced.
    EXPECT_EQ(attachmentSlot({"A", "  ", "", "   "}), 1u);
    EXPECT_EQ(attachmentSlot({"A", "B", "C", "D"}), 3u);
    EXPECT_EQ(attachmentSlot({"", "B", "C", "D"}), 0u);
}

namespace {

void makeRows(const fs::path& path, const dbf::FieldList& fields,
              const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    // create() returns the path to open, which is used from here on instead of the one passed in.
    std::string p = dbf::Table::create(path.string(), fields);
    auto t = dbf::Table::open(p, dbf::OpenMode::Exclusive);
    for (auto& row : rows) {
        t->appendBlank();
        for (auto& [name, value] : row) {
            // SEQ is the one numeric column in these tables; the others are character fields.
            if (name == "SEQ") t->setNumber(name, value);
            else t->setText(name, value);
        }
    }
    // The exclusive hold has to end here, because the index build and the picker open the same
    // files next.
    t->close();
}

}  // namespace

TEST_F(MailFixture, RecipientPickerOverTheAddressSources) {
    // Each row describes one address source: table, index, the expressions for name and address,
    // and the button label. Both rows have SEQ 1, yet the buttons are numbered 1 and 2, so the
    // number follows the position.
    makeRows(data / "QVSEND.DBF",
             {{"SEQ", 'N', 2, 0}, {"NOM", 'C', 40, 0}, {"MAI", 'C', 40, 0}, {"ARQ", 'C', 8, 0}, {"IND", 'C', 80, 0},
              {"DES", 'C', 20, 0}},
             {{{"SEQ", "1"}, {"NOM", "NOM"}, {"MAI", "lower(MAI)"}, {"ARQ", "KVRCLI"}, {"IND", "KVRCLI1"}, {"DES", "Clientes"}},
              {{"SEQ", "1"}, {"NOM", "NOM"}, {"MAI", "SEGUSU->HSH"}, {"ARQ", "KVRCLI"}, {"IND", "KVRCLI1"}, {"DES", "Outros"}}});
    makeRows(data / "KVRCLI.DBF", {{"NOM", 'C', 30, 0}, {"MAI", 'C', 50, 0}},
             {{{"NOM", "Bruno"}, {"MAI", "BRUNO@EXEMPLO.COM.BR"}}, {{"NOM", "Ana"}, {"MAI", "ANA@EXEMPLO.COM.BR"}}});
    // Ordered by name, Ana comes before Bruno although Bruno is the first record. Choosing the
    // first row therefore gives Ana only if the picker follows the index.
    ASSERT_TRUE(areas::buildIndex((data / "KVRCLI.DBF").string(), (data / "KVRCLI1.NTX").string(), "NOM"));
    ui.expectDialog("MENU_BOTAO", [](DialogDriver& d) {
        EXPECT_EQ(d.buttons(), (std::vector<std::string>{"1-Clientes", "2-Outros", "9-Sair"}));
        d.press("1-Clientes");
    });
    ui.expectDialog("QVEDIT", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Destinatário");
        d.press("&Selecionar");
    });
    std::string to = "velho@exemplo.com.br";
    PARAEMAIL(to);
    // The address is stored in capitals; lower(MAI) in the source's row makes it small. The trim
    // removes the padding of the 50-character field.
    EXPECT_EQ(alltrim(to), "ana@exemplo.com.br");
    // 0 means that no open area has this alias: the picker must close what it opened.
    EXPECT_EQ(areas::byAlias("QVSEND"), 0);
    EXPECT_EQ(areas::byAlias("QVARQUI"), 0);
    // A source whose expression reaches another table is refused.
    ui.expectDialog("MENU_BOTAO", [](DialogDriver& d) { d.press("2-Outros"); });
    to = "velho@exemplo.com.br";
    PARAEMAIL(to);
    // Compared without trimming: a refused source leaves the recipient exactly as it was.
    EXPECT_EQ(to, "velho@exemplo.com.br");
    EXPECT_TRUE(ui.saw("Fonte de endere\xe7os inv\xe1lida"));
}
