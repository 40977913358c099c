// A new data folder from `--init`: the manager sets up the mail account from
// the top bar's button (the account screen has no menu entry), and a message
// then goes through with the account saved there, over STARTTLS to a
// loopback server whose certificate the machine's settings trust (the
// server takes no command before STARTTLS, so the login crossed inside TLS).
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QToolButton>

#include "comms/mailaccount.h"
#include "comms/mailaccount_screen.h"
#include "comms/sendmail.h"
#include "framework/house.h"
#include "framework/settings.h"
#include "shell/mainwindow.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "tests/support/first_login.h"
#include "tests/support/mailpeer.h"
#include "tests/support/scriptedui.h"

using rv::DialogDriver;

TEST(NewFolder, TheTopBarSetsUpTheMailAccountAndAMessageGoesThrough) {
    rv::test::ScriptedRuntime s;
    rv::test::FirstLogin first(s);
    ASSERT_TRUE(first.ready);
    rv::registerMailAccountScreen();
    rv::registerMailRoutines();
    ASSERT_TRUE(first.logIn("17/12/2026"));

    rv::test::MailPeer peer({"--tls", "starttls", "--auth", "login", "--user", "chefe", "--password", "Segredo9"});
    ASSERT_TRUE(peer.ready());
    // The machine trusts the server's CA; no plain login is allowed anywhere.
    s.rt.settings.set("mail.caFile", peer.caFile());
    rv::setPrivateSetting("mail.plainAuth.127.0.0.1", "");
    // No account file yet: the sender would send the user to the screen.
    EXPECT_FALSE(rv::readMailAccount("MANAGER"));

    auto* button = rv::mainWindow()->findChild<QToolButton*>("TOP01");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(rv::fromQ(button->toolTip()), "Acesso a Internet");
    s.ui.expectDialog("SEG900SM", [&](DialogDriver& d) {
        d.type("DE", "chefe@empresa.com.br");
        d.type("SERVIDOR", "127.0.0.1");
        d.type("LOGIN", "chefe");
        d.type("SENHA", "Segredo9");
        d.key("PORTA", Qt::Key_A, Qt::ControlModifier).key(Qt::Key_Delete).typeHere(std::to_string(peer.smtpPort()));
        auto* ssl = d.dialog().findChild<rv::RadioGroup*>("SSL");
        ASSERT_NE(ssl, nullptr);
        ssl->item(2)->click();  // "Sem SSL": the server asks for STARTTLS first
        d.press("&Ok");
    });
    button->click();
    QApplication::processEvents();
    ASSERT_TRUE(s.ui.done());
    const auto account = rv::readMailAccount("MANAGER");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->server, "127.0.0.1");
    EXPECT_EQ(account->port, peer.smtpPort());

    rv::MailRequest r;
    r.to = "cliente@exemplo.com.br";
    r.subject = "Previs\xe3o de caixa";
    r.text = "Segue a previs\xe3o.\r\nAtenciosamente";
    r.mode = "1";
    EXPECT_TRUE(rv::QVSENDMAIL(r));
    rv::closeMailConnection();
    const auto messages = peer.messages();
    ASSERT_EQ(messages.size(), 1u);
    const QJsonObject m = messages[0];
    EXPECT_EQ(m["login"].toString().toStdString(), "chefe");
    EXPECT_EQ(m["mail_from"].toString().toStdString(), "chefe@empresa.com.br");
    EXPECT_EQ(m["subject"].toString(), QString::fromUtf8("Previsão de caixa"));
    EXPECT_NE(m["body"].toString().indexOf(QString::fromUtf8("Segue a previsão.")), -1) << m["body"].toString().toStdString();
}
