// The compose dialog with its history, the history viewer and the keys drawn
// by two workstations, end to end against a loopback mail peer; the rows
// read back from SEGMAI and SEGMAIM.
#include "comms/mail_compose.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "comms/mail_history.h"
#include "comms/mailaccount.h"
#include "framework/settings.h"
#include "comms/sendmail.h"
#include "framework/locks.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/support/child.h"
#include "tests/support/mailpeer.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"
#include "tests/support/workers.h"

using namespace rv;
namespace fs = std::filesystem;
using test::MailPeer;

namespace {

using Row = std::map<std::string, std::string>;

// Pads `s` with blanks on the right to `n` characters. A string longer than `n` comes back uncut:
// the size test keeps the unsigned subtraction from wrapping round to a huge count. line("ana",
// 50) gives 3 letters and 47 blanks.
std::string line(const std::string& s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

// Gives each test its own data and temporary folders, empty history tables and a stopped clock.
// history() and memoLines() open the DBF files themselves, so a test checks what reached the disk
// and not what the mail code says it wrote.
struct ComposeFixture : ::testing::Test {
    test::ScriptedRuntime s;
    test::TempDir data{"dados"};
    test::TempDir temp{"temp"};

    void SetUp() override {
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.DIR_TEMP = temp.str() + "/";
        // The user name is kept eight characters wide, padded with blanks; the viewer test pads
        // the names it logs on the same way.
        s.rt.MUSU = "ANA     ";
        // Every 10/03/2026 and 14:05 the tests expect from the program comes from this fixed
        // moment.
        s.rt.clock.fix({{2026, 3, 10}, 14, 5, 0});
        for (const char* name : {"SEGMAI", "SEGMAIM"}) schema::createTable(*schema::findTable(name), data.str());
        // This changes a setting shared by the whole process, so TearDown puts the default back
        // for the tests that follow.
        lockTiming().retryWait = std::chrono::milliseconds(20);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the connection and the work areas
        // are closed while the folder objects still exist.
        closeMailConnection();
        rt().areas.closeAll();
        lockTiming() = LockTiming{};
    }
    // ANA's account on the peer (login "ana", password "segredo").
    void account(int port) {
        // Room for the longest port, five digits, and the closing null. The format below pads a
        // shorter number to three characters.
        char p[8];
        std::snprintf(p, sizeof p, "%3d", port);
        // One value per line, each ended by CR LF, in fixed order: sender address, host, login, a
        // blank line of 30, the port, a flag. The text values are filled to their width with
        // line().
        test::touch(data / "ANA.MAI", line("ana@exemplo.com.br", 50) + "\r\n" + line("127.0.0.1", 50) + "\r\n" +
                                          line("ana", 50) + "\r\n" + line("", 30) + "\r\n" + p + "\r\nF\r\n");
        // The password is left blank in the file above and set through writeMailAccount, so it is
        // stored in the form that function writes and the test need not know it.
        MailAccount a = *readMailAccount("ANA");
        a.password = "segredo";
        writeMailAccount("ANA", a);
        // The peer offers no TLS: ANA allows a plain login to it.
        setPrivateSetting("mail.plainAuth.127.0.0.1", "S");
    }
    // Rows of SEGMAI in record order.
    std::vector<Row> history() {
        auto t = dbf::Table::open(schema::fileIn(data.str(), "SEGMAI", ".DBF"), dbf::OpenMode::Shared);
        std::vector<Row> out;
        // Record numbers start at 1, so the last one is recCount() itself. Deleted records are
        // skipped, which makes the size of the result the number of live rows.
        for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
            t->goTo(n);
            if (t->deleted()) continue;
            Row r;
            for (const char* f : {"CHA", "DAT", "HOR", "USU", "PA", "AS", "DE"}) r[f] = trim(t->getText(f));
            // Replaces the trimmed key just read with the full field. The key is six wide with the
            // number at the right, "     1", and the tests put a letter after it to look up memo
            // lines, so its leading blanks must stay.
            r["CHA"] = t->getText("CHA");
            r["FOI"] = t->getLogical("FOI") ? "T" : "F";
            out.push_back(r);
        }
        return out;
    }
    // The memo lines of `key` in SEGMAIM, in their order.
    std::vector<std::string> memoLines(const std::string& key) {
        auto t = dbf::Table::open(schema::fileIn(data.str(), "SEGMAIM", ".DBF"), dbf::OpenMode::Shared);
        // Keyed by sequence number, so the lines come out in that order wherever their records lie
        // in the file. Two live records with the same number would show as one, the later record
        // winning.
        std::map<std::int64_t, std::string> lines;
        for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
            t->goTo(n);
            // The comparison is exact, so `key` must be the six-wide message key plus its letter:
            // "     1T" for the text of message 1, "     1A" for its attachments.
            if (!t->deleted() && t->getText("CHAVE") == key) lines[t->getInt("SEQUE")] = trim(t->getText("TEXTO"));
        }
        std::vector<std::string> out;
        for (auto& [seq, text] : lines) out.push_back(text);
        return out;
    }
    // A message put straight into the history (the tables open meanwhile).
    std::string seed(const std::string& date, const std::string& user, const std::string& to,
                     const std::string& subject) {
        // Lives until the function returns. The key is computed before this object is destroyed,
        // so the message is written while the tables are open.
        MailHistoryTables tables;
        EXPECT_TRUE(tables.open());
        SentMail m;
        m.date = date;
        m.hour = "09:00";
        m.user = user;
        m.to = to;
        m.subject = subject;
        m.from = "ana@exemplo.com.br";
        m.sent = true;
        // Text and attachment are built from the subject, so the viewer test can tell from the
        // subject alone which text and path must be on show.
        m.text = "Texto de " + subject + "\r\n";
        m.attachments = {"/tmp/" + subject + ".PDF"};
        return recordSentMail(m);
    }
};

QListWidget* attachmentList(DialogDriver& d) { return d.dialog().findChild<QListWidget*>("ANEXOS"); }

// Without the list widget the result is empty. A dialog with no attachment shows one blank entry,
// so the tests compare with {""} and not with an empty vector.
std::vector<std::string> listed(DialogDriver& d) {
    std::vector<std::string> out;
    QListWidget* l = attachmentList(d);
    for (int i = 0; l && i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
}

// Must run while the file picker is the open dialog. An ASSERT here ends this helper only; the
// test that called it goes on with the failure recorded.
void chooseFile(DialogDriver& d, const fs::path& file) {
    auto* fd = qobject_cast<QFileDialog*>(&d.dialog());
    ASSERT_NE(fd, nullptr);
    // The name typed in the dialog's own name box, as a user would.
    auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file.string()));
    // accept is a protected slot of QFileDialog, so it is called by name through the meta-object.
    // The direct connection runs it at once, before this function returns.
    QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
}

// A path may take several memo rows. Joined with nothing in between, the pieces compare with the
// whole path however many rows it took.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l;
    return out;
}

}  // namespace

TEST_F(ComposeFixture, SendsWithAnAttachmentRecordsTheHistoryAndRemembersTheMessage) {
    MailPeer peer({"--auth", "login", "--user", "ana", "--password", "segredo"});
    ASSERT_TRUE(peer.ready());
    account(peer.smtpPort());
    test::touch(data / "RELAT.PDF", "%PDF-1.4 relatorio");
    const fs::path attached = data / "RELAT.PDF";
    // The expectations are queued first and their handlers run later, inside run() below. Pressing
    // ANEXAR in this handler opens the picker whose own handler is queued further down, so both
    // must be in place before the routine starts.
    s.ui.expectDialog("ENV_MAIL", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Enviar EMail");
        EXPECT_EQ(d.text("DATA"), "10/03/2026");
        EXPECT_EQ(d.text("HORA"), "14:05");
        auto* history = d.dialog().findChild<QCheckBox*>("HISTORICO");
        ASSERT_NE(history, nullptr);
        EXPECT_TRUE(history->isChecked());
        EXPECT_FALSE(d.hasButton("DESTINATARIO"));  // no QVSEND.DBF
        EXPECT_EQ(listed(d), std::vector<std::string>{""});
        d.type("PARA", "cliente@exemplo.com.br");
        // Typed as a single cp1252 byte, \xe3. The same letter is expected as UTF-8 in the message
        // the peer received, and as this byte again in the tables and the temporary files.
        d.type("ASSUNTO", "Previs\xe3o de caixa");
        static_cast<QPlainTextEdit*>(d.field("TEXTO"))->setPlainText(QString::fromUtf8("Segue a previsão.\nAté logo."));
        d.press("ANEXAR");
        EXPECT_EQ(listed(d), std::vector<std::string>{attached.string()});
        d.press("&Enviar");
    });
    s.ui.expectDialog("Selecione o arquivo p/anexar", [&](DialogDriver& d) { chooseFile(d, attached); });
    s.ui.expectInfo("EMail enviado para\rcliente@exemplo.com.br");
    registerMailCompose(rt().routines);
    ASSERT_TRUE(rt().routines.run("ENV_MAIL", {}));

    auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0]["subject"].toString().toStdString(), "Previsão de caixa");
    EXPECT_NE(msgs[0]["body"].toString().toStdString().find("Segue a previsão."), std::string::npos);
    // The message has other parts besides the file, so only those marked as attachments are
    // counted. The hash shows that the bytes arrived unchanged, not just that a file of some kind
    // did.
    int files = 0;
    for (auto p : msgs[0]["parts"].toArray())
        if (p.toObject()["disposition"].toString() == "attachment") {
            ++files;
            EXPECT_EQ(p.toObject()["sha256"].toString().toStdString(), test::sha256Hex("%PDF-1.4 relatorio"));
        }
    EXPECT_EQ(files, 1);

    auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{{"CHA", "     1"},
                            {"DAT", "10/03/2026"},
                            {"HOR", "14:05"},
                            {"USU", "ANA"},
                            {"PA", "cliente@exemplo.com.br"},
                            {"AS", "Previs\xe3o de caixa"},
                            {"DE", "ana@exemplo.com.br"},
                            {"FOI", "T"}}));
    // The line break in the text box splits the text into two memo rows; the break itself is not
    // stored in either.
    EXPECT_EQ(memoLines("     1T"), (std::vector<std::string>{"Segue a previs\xe3o.", "At\xe9 logo."}));
    EXPECT_EQ(joined(memoLines("     1A")), attached.string());
    // The next message starts from this one.
    EXPECT_EQ(test::readFile(temp / "QVULTASS.TXT"), "Previs\xe3o de caixa");
    // The text is kept with CR LF between its lines and none added at the end, while each
    // attachment path below ends with one.
    EXPECT_EQ(test::readFile(temp / "QVULTTXT.TXT"), "Segue a previs\xe3o.\r\nAt\xe9 logo.");
    EXPECT_EQ(test::readFile(temp / "QVULTANE.TXT"), attached.string() + "\r\n");
    // The tables the routine opened are closed again.
    EXPECT_FALSE(mailHistoryOpen());
}

TEST_F(ComposeFixture, PrefillTakesTheLastMessage) {
    // One row per starting state of the temporary folder. `via` is expected to be 2 when
    // OUTLOOK.QVI is there and 1 when it is not.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // in the temporary folder
        bool loadLast;
        std::string to, subject, text;
        std::vector<std::string> attachments;
        int via;
    };
    // In the second case the six lines hold four paths; the two blank ones use up no place, so
    // 3.pdf still gets in and 4.pdf is dropped. In the third the attachment file exists but
    // loadLast is false, so the list stays at its single blank entry.
    const Case cases[] = {
        {"last recipient first",
         {{"QVULTMAI", "ultimo@x.com\r\n"}, {"QVPROMAI.TXT", "preset@x.com"}, {"QVULTASS.TXT", "Assunto"},
          {"QVULTTXT.TXT", "Texto\r\n"}},
         true, "ultimo@x.com", "Assunto", "Texto\r\n", {""}, 1},
        {"preset when no last recipient; three attachments at most, blank lines skipped",
         {{"QVPROMAI.TXT", "preset@x.com\r\n"}, {"QVULTANE.TXT", "/a/1.pdf\r\n\r\n  \r\n/a/2.pdf\r\n/a/3.pdf\r\n/a/4.pdf\r\n"}},
         true, "preset@x.com", "", "", {"/a/1.pdf", "/a/2.pdf", "/a/3.pdf"}, 1},
        {"last attachments not wanted; Outlook marker",
         {{"QVULTANE.TXT", "/a/1.pdf\r\n"}, {"OUTLOOK.QVI", ""}}, false, "", "", "", {""}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left from the case before would change the result: the QVULTMAI of the first case
        // would win over the preset the second one expects.
        for (auto& e : fs::directory_iterator(temp.path())) fs::remove_all(e.path());
        for (auto& [name, text] : c.files) test::touch(temp / name, text);
        MailCompose m;
        m.loadLast = c.loadLast;
        prefillMail(m);
        // Recipient and subject are filled to 150 characters even when nothing was found, so an
        // empty one is 150 blanks. The text is not padded.
        EXPECT_EQ(m.to, padr(c.to, 150));
        EXPECT_EQ(m.subject, padr(c.subject, 150));
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.attachments, c.attachments);
        EXPECT_EQ(m.via, c.via);
        EXPECT_EQ(m.date, "10/03/2026");
        EXPECT_EQ(m.hour, "14:05");
    }
    // What the caller gives stays.
    MailCompose given;
    // Date and hour differ from the fixed clock, so a value taken from the clock instead of the
    // caller would show.
    given.to = "dado@x.com";
    given.key = "     7";
    given.date = "01/02/2026";
    given.hour = "08:30";
    prefillMail(given);
    EXPECT_EQ(alltrim(given.to), "dado@x.com");
    EXPECT_EQ(given.date, "01/02/2026");
    EXPECT_EQ(given.hour, "08:30");
}

TEST_F(ComposeFixture, FailedSendIsRecordedAsNotSentUnderTheNextKey) {
    // Takes key 1, so the failed message has to be given key 2.
    EXPECT_EQ(seed("09/03/2026", "ANA", "antes@x.com", "Primeiro"), "     1");
    test::touch(temp / "QVULTMAI", "fulano@exemplo.com.br\r\n");
    // The literal is cut in two because a hex escape takes every hex digit after it: written in
    // one piece, the final "a" would be read as part of \xe7.
    test::touch(temp / "QVULTASS.TXT", "Cobran\xe7" "a");
    // No account file: the sender refuses.
    s.ui.expectDialog("ENV_MAIL", [&](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("PARA")), "fulano@exemplo.com.br");
        d.press("&Enviar");
    });
    s.ui.expectInfo("Preparar Acesso a Internet");
    {
        // ENV_MAIL is called directly here, not through the registered routine, so the test
        // supplies the tables object. The block ends its life before history() reads the file.
        MailHistoryTables tables;
        ENV_MAIL();
    }
    auto rows = history();
    ASSERT_EQ(rows.size(), 2u);
    // history() keeps record order, so the second row is the message added last.
    EXPECT_EQ(rows[1]["CHA"], "     2");
    EXPECT_EQ(rows[1]["PA"], "fulano@exemplo.com.br");
    EXPECT_EQ(rows[1]["AS"], "Cobran\xe7" "a");
    EXPECT_EQ(rows[1]["FOI"], "F");
    EXPECT_EQ(memoLines("     1T"), std::vector<std::string>{"Texto de Primeiro"});  // untouched
}

TEST_F(ComposeFixture, AttachmentsAreLimitedRemovedAndClearedOnlyWhenConfirmed) {
    std::vector<fs::path> files;
    std::string list;
    for (const char* n : {"A.PDF", "B.PDF", "C.PDF"}) {
        test::touch(data / n, n);
        files.push_back(data / n);
        list += (data / n).string() + "\r\n";
    }
    // Three paths fill the list from the start, so the first press of ANEXAR already meets the
    // limit.
    test::touch(temp / "QVULTANE.TXT", list);
    test::touch(temp / "QVULTASS.TXT", "Assunto velho");
    test::touch(temp / "QVULTTXT.TXT", "Texto velho");
    s.ui.expectDialog("ENV_MAIL", [&](DialogDriver& d) {
        EXPECT_EQ(listed(d).size(), 3u);
        d.press("ANEXAR");  // a fourth: refused, no picker
        EXPECT_EQ(listed(d).size(), 3u);
        // Rows count from 0, so this selects B.PDF. LIXO acts on the selected entry, and the
        // selection has to survive the first answer for the second press to remove B.
        attachmentList(d)->setCurrentRow(1);
        d.press("LIXO");  // answered no
        EXPECT_EQ(listed(d).size(), 3u);
        d.press("LIXO");  // answered yes: B goes
        EXPECT_EQ(listed(d), (std::vector<std::string>{files[0].string(), files[2].string()}));
        d.press("&Limpar");  // answered no
        EXPECT_EQ(alltrim(d.text("ASSUNTO")), "Assunto velho");
        d.press("&Limpar");  // answered yes
        EXPECT_EQ(alltrim(d.text("ASSUNTO")), "");
        EXPECT_EQ(listed(d), std::vector<std::string>{""});
        EXPECT_EQ(static_cast<QPlainTextEdit*>(d.field("TEXTO"))->toPlainText().toStdString(), "");
        d.press("&Enviar");  // no recipient: told, the dialog stays
        EXPECT_TRUE(d.dialog().isVisible());
        d.press("&Desistir");
    });
    s.ui.expectInfo("Restrito a 3 anexos.");
    // The answers to equal questions are used in the order they are queued: no and then yes for
    // the attachment, no and then yes for clearing. They must follow the order of the presses
    // above.
    s.ui.expectQuestion("Deseja mesmo n\xe3o enviar este anexo?", false);
    s.ui.expectQuestion("Deseja mesmo n\xe3o enviar este anexo?", true);
    s.ui.expectQuestion("Deseja mesmo LIMPAR o Assunto, Anexos e Texto ?", false);
    s.ui.expectQuestion("Deseja mesmo LIMPAR o Assunto, Anexos e Texto ?", true);
    s.ui.expectInfo("Informe o destinat\xe1rio do EMail.");
    {
        MailHistoryTables tables;
        ENV_MAIL();
    }
    // Neither the send refused for want of a recipient nor giving up adds a row.
    EXPECT_TRUE(history().empty());
    // Giving up leaves the last message's files as they were.
    EXPECT_EQ(test::readFile(temp / "QVULTASS.TXT"), "Assunto velho");
}

// Two workstations writing the history at once never draw the same key, and
// every key's text is its own.
TEST_F(ComposeFixture, TwoProcessesDrawDistinctKeys) {
    constexpr int kEach = 12;
    std::vector<pid_t> pids;
    for (int p = 0; p < 2; ++p) {
        // The returned number becomes the child's exit code: 0 when every message was recorded
        // with nothing told to the user, 2 when one failed or a notice was shown, 4 when the
        // tables did not open.
        pids.push_back(test::forkChild([&, p] {
            test::PatientUser user;
            // The child works on its own copy of the memory, so the parent keeps its scripted
            // user. The pointer is to a local and holds for the length of this lambda.
            rt().ui = &user;
            MailHistoryTables tables;
            if (!tables.open()) return 4;
            int failed = 0;
            for (int k = 0; k < kEach; ++k) {
                SentMail m;
                m.date = "10/03/2026";
                m.hour = "14:05";
                m.user = "P" + std::to_string(p);
                m.to = "destino@x.com";
                m.subject = "P" + std::to_string(p) + "-" + std::to_string(k);
                // The text repeats the subject, which is different for each of the 24 messages, so
                // a memo line filed under another message's key can be recognised.
                m.text = "texto " + m.subject;
                // An empty key from recordSentMail means that nothing was recorded.
                if (recordSentMail(m).empty()) ++failed;
            }
            return failed == 0 && user.informs == 0 ? 0 : 2;
        }, "workstation " + std::to_string(p)));
    }
    // Both children must have ended before the tables are read, or rows could still be missing.
    for (pid_t pid : pids) EXPECT_EQ(test::waitChild(pid), 0);
    auto rows = history();
    ASSERT_EQ(rows.size(), 2u * kEach);
    std::set<std::string> keys, expected;
    for (const Row& r : rows) {
        // A set drops repeats. 24 rows whose keys equal the 24 expected ones, "     1" to "
        // 24", therefore show that no key was drawn twice and none was skipped.
        keys.insert(r.at("CHA"));
        EXPECT_EQ(memoLines(r.at("CHA") + "T"), std::vector<std::string>{"texto " + r.at("AS")}) << r.at("CHA");
    }
    for (int n = 1; n <= 2 * kEach; ++n) expected.insert(str(std::int64_t(n), 6));
    EXPECT_EQ(keys, expected);
}

// The viewer's steps by mode: the message chosen in the list (rows down from
// the list's first) and the subjects shown after each press.
TEST_F(ComposeFixture, ViewerStepsThroughTheMessagesOfItsMode) {
    seed("05/03/2026", "ANA", "x@exemplo.com", "Alfa");
    seed("10/03/2026", "BIA", "y@exemplo.com", "Beta");
    seed("12/03/2026", "ANA", "x@exemplo.com", "Gama");
    struct Case {
        std::string mode, user;
        int down;
        std::vector<std::string> presses;
        // One entry longer than `presses`, because the subject on show before the first press
        // counts too.
        std::vector<std::string> subjects;  // the chosen one, then after each press
    };
    // By recipient the list runs Alfa, Gama, Beta: from Alfa the first press gives Gama, and the
    // second stays there because Beta is for y. By user the order is the same, and two rows down
    // is Beta, BIA's only message, so both presses stay on it. By subject it runs Alfa, Beta,
    // Gama, and one row down is Beta.
    const Case cases[] = {
        // By recipient x, x, y: next never leaves the recipient, previous stops at the top.
        {"P", "ANA", 0, {"&Posterior", "&Posterior", "&Anterior", "&Anterior"}, {"Alfa", "Gama", "Gama", "Alfa", "Alfa"}},
        // By user ANA, ANA, BIA with BIA logged on: previous goes back to BIA's first row.
        {"U", "BIA", 2, {"&Anterior", "&Posterior"}, {"Beta", "Beta", "Beta"}},
        // By subject: no limit; the end stays on the last.
        {"A", "ANA", 1, {"&Posterior", "&Posterior", "&Anterior"}, {"Beta", "Gama", "Gama", "Beta"}},
    };
    registerMailCompose(rt().routines);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode "U" depends on who is logged on, so each case sets its own user.
        s.rt.MUSU = padr(c.user, 8);
        s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "EMails Enviados");
            for (int i = 0; i < c.down; ++i) d.key("QVLIST", Qt::Key_Down);
            d.press("&Consultar");
        });
        s.ui.expectDialog("CONS_EMAIL", [&](DialogDriver& d) {
            std::vector<std::string> seen{alltrim(d.text("ASSUNTO"))};
            for (const std::string& b : c.presses) {
                d.press(b);
                seen.push_back(alltrim(d.text("ASSUNTO")));
                // Text and attachments follow the message.
                EXPECT_EQ(static_cast<QPlainTextEdit*>(d.field("TEXTO"))->toPlainText().toStdString(),
                          "Texto de " + seen.back() + "\n");
                EXPECT_EQ(static_cast<QPlainTextEdit*>(d.field("ANEXOS"))->toPlainText().toStdString(),
                          "/tmp/" + seen.back() + ".PDF\n");
            }
            EXPECT_EQ(seen, c.subjects);
            d.press("&Sair");
        });
        s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.press("&Sair"); });  // the list again
        ASSERT_TRUE(rt().routines.run("CONS_EMAIL", {c.mode}));
        EXPECT_FALSE(mailHistoryOpen());
    }
}

TEST_F(ComposeFixture, ViewerByDateStartsOnTheDayAndOneMessageModeShowsOnlyIt) {
    // No message is dated the 8th, the day picked below. The list starts at the next one, Beta of
    // the 10th, so Consultar opens it without moving down; Alfa, of the 5th, lies before the
    // start.
    seed("05/03/2026", "ANA", "x@exemplo.com", "Alfa");
    seed("10/03/2026", "BIA", "y@exemplo.com", "Beta");
    registerMailCompose(rt().routines);
    s.ui.expectDialog("PEGADATA", [](DialogDriver& d) { d.press("D8"); });  // 08/03/2026 (March starts on a Sunday)
    s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.press("&Consultar"); });
    s.ui.expectDialog("CONS_EMAIL", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "EMail Enviado BIA");
        EXPECT_EQ(alltrim(d.text("PARA")), "y@exemplo.com");
        EXPECT_EQ(d.text("DATA"), "10/03/2026");
        EXPECT_FALSE(d.field("TEXTO")->isEnabled());
        d.press("&Sair");
    });
    s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.press("&Sair"); });
    ASSERT_TRUE(rt().routines.run("CONS_EMAIL", {"D"}));

    // With "*" and a key the viewer opens at once: no list is expected before or after it. The key
    // is given as "1", without the leading blanks it has in the table.
    s.ui.expectDialog("CONS_EMAIL", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("ASSUNTO")), "Alfa");
        d.press("&Sair");
    });
    ASSERT_TRUE(rt().routines.run("CONS_EMAIL", {"*", "1"}));

    // A folder without the history says so.
    fs::remove(data / "SEGMAI.DBF");
    s.ui.expectInfo("N\xe3o h\xe1 hist\xf3rico de EMails enviados nesta pasta.");
    ASSERT_TRUE(rt().routines.run("CONS_EMAIL", {"P"}));
}

TEST_F(ComposeFixture, ExistingKeyRewritesItsRowAndLines) {
    ASSERT_EQ(seed("09/03/2026", "ANA", "antes@x.com", "Primeiro"), "     1");
    MailHistoryTables tables;
    SentMail m;
    // Given without its blanks; the key that comes back is the full six-wide one.
    m.key = "1";
    m.date = "11/03/2026";
    m.hour = "10:15";
    m.user = "ANA";
    m.to = "depois@x.com";
    m.subject = "Reenviado";
    m.sent = true;
    m.text = "Novo texto\r\nsegunda linha";
    EXPECT_EQ(recordSentMail(m), "     1");
    auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["PA"], "depois@x.com");
    EXPECT_EQ(rows[0]["DAT"], "11/03/2026");
    EXPECT_EQ(memoLines("     1T"), (std::vector<std::string>{"Novo texto", "segunda linha"}));
    // The first version had an attachment and this one has none, so its old lines must be gone.
    // Rewriting replaces the whole set of lines and does not merely add to it.
    EXPECT_TRUE(memoLines("     1A").empty());

    // A key the history does not have writes nothing.
    s.ui.expectInfo("EMail 9 n\xe3o encontrado no hist\xf3rico.");
    m.key = "9";
    EXPECT_EQ(recordSentMail(m), "");
    EXPECT_EQ(history().size(), 1u);
}
