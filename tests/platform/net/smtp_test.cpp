// The SMTP client against a loopback peer (tests/support/mailpeer.py):
// messages as Python's email package reads them, logins, TLS with a CA made
// for the test, the kept connection, refused recipients, dropped
// connections, and the checks made before connecting.
#include "platform/net/smtp.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "platform/text/cp1252.h"
#include "tests/support/mailpeer.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::net;
using rv::test::MailPeer;

namespace {

std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

SmtpServer at(const MailPeer& p, TlsMode tls = TlsMode::None, std::string ca = {}) {
    SmtpServer s;
    s.host = "127.0.0.1";
    s.port = p.smtpPort();
    s.tls = tls;
    s.caFile = std::move(ca);
    s.timeoutSeconds = 60;
    return s;
}

MailMessage simple(std::string subject = "Relat\xf3rio de contas") {
    MailMessage m;
    m.fromName = "Jo\xe3o Caixa";
    m.from = "joao@exemplo.com.br";
    m.to = {"ana@exemplo.com.br"};
    m.subject = std::move(subject);
    m.body = "Segue o relat\xf3rio.\rAten\xe7\xe3o ao vencimento.";
    m.date = "Thu, 17 Dec 2026 10:00:00 -0300";
    return m;
}

int count(const std::vector<std::string>& events, const std::string& what) {
    return int(std::count(events.begin(), events.end(), what));
}

}  // namespace

TEST(Smtp, PlainMessageWithAttachmentsAsTheParserReadsIt) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    test::TempDir d("att");
    std::string pdf = "%PDF-1.4 bytes \x01\x02\xff";
    test::touch(d / "RELAT.PDF", pdf);
    test::touch(d / "planilha.csv", "a;b\r\n1;2\r\n");
    MailMessage m = simple();
    m.attachments = {{(d / "RELAT.PDF").string(), "RELAT.PDF", ""},
                     {(d / "planilha.csv").string(), "Previs\xe3o.csv", ""}};
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer))) << c.lastError();
    ASSERT_TRUE(c.send(m)) << c.lastError();
    c.close();
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 1u);
    auto& j = msgs[0];
    EXPECT_EQ(str(j["subject"]), "Relatório de contas");
    EXPECT_EQ(str(j["from"]), "João Caixa <joao@exemplo.com.br>");
    EXPECT_EQ(str(j["mail_from"]), "joao@exemplo.com.br");
    EXPECT_EQ(j["rcpt_tos"].toArray().size(), 1);
    EXPECT_EQ(str(j["rcpt_tos"].toArray()[0]), "ana@exemplo.com.br");
    EXPECT_EQ(str(j["body_type"]), "text/plain");
    EXPECT_EQ(str(j["body"]), "Segue o relatório.\r\nAtenção ao vencimento.");
    EXPECT_EQ(j["defects"].toArray().size(), 0);
    std::vector<std::pair<std::string, std::string>> files;
    for (auto p : j["parts"].toArray()) {
        auto o = p.toObject();
        if (o["disposition"].toString() == "attachment") files.emplace_back(str(o["filename"]), str(o["sha256"]));
    }
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], std::make_pair(std::string("RELAT.PDF"), test::sha256Hex(pdf)));
    EXPECT_EQ(files[1], std::make_pair(std::string("Previsão.csv"), test::sha256Hex("a;b\r\n1;2\r\n")));
}

TEST(Smtp, HtmlBodyWithInlinePictureIsRelated) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    test::TempDir d("pic");
    test::touch(d / "KEVBD.JPG", "\xff\xd8\xff\xe0 jpeg");
    MailMessage m = simple();
    m.html = true;
    m.body = "<p>Ol\xe1</p><p><img src='cid:id_imagen10'></p>";
    m.attachments = {{(d / "KEVBD.JPG").string(), "KEVBD.JPG", "id_imagen10"}};
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer)));
    ASSERT_TRUE(c.send(m)) << c.lastError();
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(str(msgs[0]["body_type"]), "text/html");
    EXPECT_NE(str(msgs[0]["body"]).find("Olá"), std::string::npos);
    bool related = false, picture = false;
    for (auto p : msgs[0]["parts"].toArray()) {
        auto o = p.toObject();
        if (str(o["multipart"]) == "multipart/related") related = true;
        if (str(o["content_id"]) == "<id_imagen10>" && str(o["disposition"]) == "inline" &&
            str(o["content_type"]) == "image/jpeg")
            picture = true;
    }
    EXPECT_TRUE(related);
    EXPECT_TRUE(picture);
}

TEST(Smtp, LoginsAndTls) {
    struct Case {
        const char* tls;
        const char* auth;
        TlsMode mode;
        AuthMech mech;
        const char* logged;
    };
    const Case cases[] = {
        {"none", "login", TlsMode::None, AuthMech::Login, "LOGIN"},
        {"none", "cram", TlsMode::None, AuthMech::CramMd5, "CRAM-MD5"},
        {"starttls", "login", TlsMode::StartTls, AuthMech::Login, "LOGIN"},
        {"implicit", "cram", TlsMode::Implicit, AuthMech::CramMd5, "CRAM-MD5"},
        {"starttls", "any", TlsMode::StartTls, AuthMech::Any, "CRAM-MD5"},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(std::string(k.tls) + "/" + k.auth);
        MailPeer peer({"--tls", k.tls, "--auth", k.auth, "--user", "ana", "--password", "s\xc3\xa9gredo"});
        ASSERT_TRUE(peer.ready());
        SmtpClient c;
        ASSERT_TRUE(c.connect(at(peer, k.mode, peer.caFile()))) << c.lastError();
        ASSERT_TRUE(c.login("ana", "s\xe9gredo", k.mech)) << c.lastError();
        ASSERT_TRUE(c.send(simple())) << c.lastError();
        auto msgs = peer.messages();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(str(msgs[0]["login"]), "ana");
        auto ev = peer.events();
        EXPECT_NE(std::find_if(ev.begin(), ev.end(),
                               [&](auto& e) { return e.ends_with(std::string(" auth ") + k.logged + " ana"); }),
                  ev.end());
    }
}

TEST(Smtp, WrongPasswordAndWrongMechanismFailWithoutShowingThePassword) {
    MailPeer peer({"--auth", "cram", "--user", "ana", "--password", "certa"});
    ASSERT_TRUE(peer.ready());
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer)));
    EXPECT_FALSE(c.login("ana", "errada123", AuthMech::CramMd5));
    EXPECT_FALSE(c.lastError().empty());
    EXPECT_EQ(c.lastError().find("errada123"), std::string::npos);
    EXPECT_FALSE(c.login("ana", "certa", AuthMech::Login));  // the server offers CRAM-MD5 only
    EXPECT_TRUE(c.login("ana", "certa", AuthMech::CramMd5)) << c.lastError();
    EXPECT_TRUE(peer.messages().empty());
}

TEST(Smtp, KeptConnectionSendsThreeMessagesOnOneLogin) {
    MailPeer peer({"--auth", "login", "--user", "ana", "--password", "pw"});
    ASSERT_TRUE(peer.ready());
    {
        SmtpClient c;
        ASSERT_TRUE(c.connect(at(peer)));
        ASSERT_TRUE(c.login("ana", "pw", AuthMech::Login));
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(c.send(simple("Aviso " + std::to_string(i)))) << c.lastError();
        EXPECT_TRUE(c.close());
    }
    ASSERT_TRUE(peer.waitEvents(8));  // probe: connect, quit; login: connect, auth, 3 messages, quit
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 3u);
    int session = msgs[0]["session"].toInt();
    for (auto& m : msgs) EXPECT_EQ(m["session"].toInt(), session);
    auto ev = peer.events();
    std::string s = std::to_string(session);
    EXPECT_EQ(count(ev, s + " auth LOGIN ana"), 1);
    EXPECT_EQ(count(ev, s + " quit"), 1);
    EXPECT_EQ(std::count_if(ev.begin(), ev.end(), [](auto& e) { return e.find(" auth ") != std::string::npos; }), 1);
}

TEST(Smtp, CertificateOfAnUnknownCaIsRefused) {
    for (const char* tls : {"starttls", "implicit"}) {
        SCOPED_TRACE(tls);
        MailPeer peer({"--tls", tls});
        ASSERT_TRUE(peer.ready());
        SmtpClient c;
        auto mode = std::string(tls) == "starttls" ? TlsMode::StartTls : TlsMode::Implicit;
        EXPECT_FALSE(c.connect(at(peer, mode, peer.otherCaFile())));
        EXPECT_FALSE(c.lastError().empty());
        EXPECT_FALSE(c.send(simple()));
        EXPECT_TRUE(peer.messages().empty());
    }
}

TEST(Smtp, RefusedRecipient) {
    MailPeer peer({"--refuse", "nao@exemplo.com.br"});
    ASSERT_TRUE(peer.ready());
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer)));
    MailMessage m = simple();
    m.to = {"nao@exemplo.com.br", "ana@exemplo.com.br"};
    ASSERT_TRUE(c.send(m, true)) << c.lastError();
    EXPECT_EQ(c.refused(), std::vector<std::string>{"nao@exemplo.com.br"});
    EXPECT_FALSE(c.send(m, false));
    m.to = {"nao@exemplo.com.br"};
    EXPECT_FALSE(c.send(m, true));
    EXPECT_NE(c.lastError().find("550"), std::string::npos) << c.lastError();
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0]["rcpt_tos"].toArray().size(), 1);
    EXPECT_EQ(str(msgs[0]["to"]), "nao@exemplo.com.br, ana@exemplo.com.br");
}

TEST(Smtp, DroppedConnectionIsAFailure) {
    MailPeer peer({"--drop"});
    ASSERT_TRUE(peer.ready());
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer)));
    EXPECT_FALSE(c.send(simple()));
    EXPECT_FALSE(c.lastError().empty());
    EXPECT_TRUE(peer.messages().empty());
}

TEST(Smtp, HeloWhenEhloIsRefused) {
    MailPeer peer({"--no-ehlo"});
    ASSERT_TRUE(peer.ready());
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer))) << c.lastError();
    ASSERT_TRUE(c.send(simple())) << c.lastError();
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST(Smtp, BadInputIsRefusedBeforeConnecting) {
    struct Case {
        const char* what;
        void (*spoil)(MailMessage&);
    };
    const Case cases[] = {
        {"CR in subject", [](MailMessage& m) { m.subject = "Oi\r\nBcc: x@y.com"; }},
        {"LF in subject", [](MailMessage& m) { m.subject = "Oi\nX"; }},
        {"LF in sender", [](MailMessage& m) { m.from = "a@b.com\nRCPT TO:<x@y.com>"; }},
        {"CR in name", [](MailMessage& m) { m.fromName = "A\rB"; }},
        {"CR in recipient", [](MailMessage& m) { m.to = {"a@b.com\r\nDATA"}; }},
        {"no at", [](MailMessage& m) { m.to = {"ana.exemplo.com"}; }},
        {"two ats", [](MailMessage& m) { m.to = {"a@b@c.com"}; }},
        {"blank", [](MailMessage& m) { m.to = {"ana @b.com"}; }},
        {"bracket", [](MailMessage& m) { m.to = {"<a@b.com>"}; }},
        {"empty label", [](MailMessage& m) { m.to = {"a@b..com"}; }},
        {"no recipient", [](MailMessage& m) { m.to.clear(); }},
        {"bad sender", [](MailMessage& m) { m.from = "joao"; }},
    };
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer)));
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        MailMessage m = simple();
        k.spoil(m);
        EXPECT_FALSE(checkMessage(m).empty());
        EXPECT_FALSE(c.send(m));
    }
    EXPECT_TRUE(peer.messages().empty());
    EXPECT_TRUE(checkMessage(simple()).empty());
    SmtpClient other;
    SmtpServer evil;
    evil.host = "host/evil";
    EXPECT_FALSE(other.connect(evil));
    evil.host = "a b";
    EXPECT_FALSE(other.connect(evil));
}

TEST(Smtp, LongAccentedSubjectIsFoldedAndReadBack) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    std::string subject;
    for (int i = 0; i < 12; ++i) subject += "Previs\xe3o de caixa n\xba " + std::to_string(i) + " ";
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer)));
    ASSERT_TRUE(c.send(simple(subject)));
    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(str(msgs[0]["subject"]), cp1252ToUtf8(subject));
    for (auto& line : {encodeHeaderText(cp1252ToUtf8(subject))}) EXPECT_NE(line.find("\r\n "), std::string::npos);
}

TEST(Smtp, PumpCancelsAndAttachmentMustExist) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    test::TempDir d("big");
    test::touch(d / "BIG.BIN", std::string(4 << 20, 'x'));
    SmtpClient c;
    ASSERT_TRUE(c.connect(at(peer)));
    MailMessage m = simple();
    m.attachments = {{(d / "NADA.PDF").string(), "NADA.PDF", ""}};
    EXPECT_FALSE(c.send(m));
    EXPECT_EQ(c.lastError(), "Anexo n\xe3o encontrado: NADA.PDF");
    m.attachments = {{(d / "BIG.BIN").string(), "BIG.BIN", ""}};
    int calls = 0;
    c.setPump([&](std::int64_t, std::int64_t) { return ++calls > 1000000; });
    EXPECT_FALSE(c.send(m));
    EXPECT_TRUE(c.cancelled());
    EXPECT_EQ(calls, 1);
    c.setPump({});
    EXPECT_TRUE(peer.messages().empty());
    // The connection is made again for the next message.
    EXPECT_TRUE(c.send(simple())) << c.lastError();
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST(Smtp, PopLogin) {
    MailPeer peer({"--pop3", "--user", "ana", "--password", "pw"});
    ASSERT_TRUE(peer.ready());
    SmtpServer pop;
    pop.host = "127.0.0.1";
    pop.port = peer.pop3Port();
    std::string err;
    EXPECT_TRUE(popLogin(pop, "ana", "pw", &err)) << err;
    EXPECT_FALSE(popLogin(pop, "ana", "outra99", &err));
    EXPECT_EQ(err.find("outra99"), std::string::npos);
    auto ev = peer.events();
    EXPECT_EQ(count(ev, "p1 pop3-login ana"), 1);
}

TEST(Mime, HeaderWordsAndNames) {
    EXPECT_EQ(encodeHeaderText("Contas"), "Contas");
    EXPECT_EQ(encodeHeaderText("A\xc3\xa7\xc3\xa3o"), "=?UTF-8?B?QcOnw6Nv?=");
    EXPECT_EQ(formatMailbox("", "a@b.com"), "a@b.com");
    EXPECT_EQ(formatMailbox("Ana \"A\"", "a@b.com"), "\"Ana \\\"A\\\"\" <a@b.com>");
    EXPECT_EQ(dispositionHeader(false, "R.PDF"), "Content-Disposition: attachment; filename=\"R.PDF\"");
    EXPECT_EQ(dispositionHeader(true, "\xc3\xa7.jpg"), "Content-Disposition: inline; filename*=UTF-8''%C3%A7.jpg");
    EXPECT_EQ(contentTypeFor("X.PDF"), "application/pdf");
    EXPECT_EQ(contentTypeFor("semextensao"), "application/octet-stream");
}
