// The mail account settings of the logged-on user, driven through the dialog
// and read back from the account file.
#include "comms/mailaccount_screen.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <filesystem>

#include "comms/mailaccount.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// Pads with blanks to n characters, so "chefe" with n = 50 gains 45. The size check keeps the
// unsigned subtraction from wrapping, and a longer string comes back whole.
std::string line(const std::string& s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

struct AccountScreen : ::testing::Test {
    test::ScriptedRuntime s;
    test::TempDir data{"dados"}, temp{"temp"};
    void SetUp() override {
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.DIR_TEMP = temp.str() + "/";
        // The trailing blank belongs to the value, yet the account is found as MANAGER.MAI,
        // without it.
        s.rt.MUSU = "MANAGER ";
    }
};

}  // namespace

TEST_F(AccountScreen, PortZeroShowsAs25AndThePasswordStaysHiddenAndPrivate) {
    test::touch(data / "MANAGER.MAI", line("chefe@exemplo.com.br", 50) + "\r\n" + line("smtp.exemplo.com.br", 50) +
                                          "\r\n" + line("chefe", 50) + "\r\n" + line("", 30) + "\r\n  0\r\nF\r\n");
    // The script is queued before SEG900SM() is called, because it has to run while the dialog is
    // open.
    s.ui.expectDialog("SEG900SM", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("PORTA")), "25");
        EXPECT_EQ(alltrim(d.text("DE")), "chefe@exemplo.com.br");
        d.type("SENHA", "segredo");
        // Hidden even from the administrator.
        auto* pwd = qobject_cast<QLineEdit*>(d.field("SENHA"));
        ASSERT_NE(pwd, nullptr);
        // Seven letters typed, seven asterisks: text() returns the field's real content, so the
        // masking is not just an echo mode.
        EXPECT_EQ(pwd->text().toStdString(), "*******");
        // Ctrl+A and Delete clear the 25 first, otherwise 587 would be added to it.
        d.key("PORTA", Qt::Key_A, Qt::ControlModifier).key(Qt::Key_Delete).typeHere("587");
        d.press("&Ok");
    });
    SEG900SM();
    const std::string file = test::readFile(data / "MANAGER.MAI");
    // The password must be missing from the shared file and still come back from
    // readMailAccount(), so it has to be kept elsewhere.
    EXPECT_EQ(file.find("segredo"), std::string::npos);
    const auto a = readMailAccount("MANAGER");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->port, 587);
    EXPECT_EQ(a->password, "segredo");
    EXPECT_EQ(a->ssl, "F");
    EXPECT_EQ(a->login, "chefe");
}

TEST_F(AccountScreen, WithoutAFileTheDefaultsAreTheInstallationsSettings) {
    s.rt.settings.set(kSettingMailSender, "suporte@exemplo.com.br");
    s.rt.settings.set(kSettingMailServer, "smtp.exemplo.com.br");
    s.ui.expectDialog("SEG900SM", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("DE")), "suporte@exemplo.com.br");
        EXPECT_EQ(alltrim(d.text("SERVIDOR")), "smtp.exemplo.com.br");
        EXPECT_EQ(alltrim(d.text("PORTA")), "25");
        d.press("&Ok");
    });
    SEG900SM();
    const auto a = readMailAccount("MANAGER");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->server, "smtp.exemplo.com.br");
    EXPECT_EQ(a->port, 25);
    // With no file SSL starts as "T", while the "F" stored in the test above is kept.
    EXPECT_EQ(a->ssl, "T");
}
