#include "framework/house.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <fstream>
#include <tuple>

#include "framework/fonts.h"
#include "framework/msgbox.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::rt;

namespace {

using rv::test::touch;

// A field that takes its typed text as its value only when committed (as the
// edit fields do on leaving), and may refuse it.
class LazyField : public QLineEdit, public rv::CommittableField {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    std::string value;
    bool refuse = false;
public:
    bool commit() override {
        if (refuse) return false;
        value = rv::fromQ(text());
        return true;
    }
};

}  // namespace

TEST(HouseButton, CommitsTheFocusFieldBeforeItsAction) {
    rv::test::ScriptedRuntime s;
    rv::HouseDialog dlg("Cadastro", 0, 0, 12, 50);
    dlg.setObjectName("CAD");
    auto* f = new LazyField(&dlg);
    f->setObjectName("MNOME");
    f->setGeometry(10, 10, 200, 24);
    f->setFocusPolicy(Qt::StrongFocus);
    std::vector<std::string> seen;
    auto* save = rv::houseButton(&dlg, 4, 2, "&Gravar", [&] {
        seen.push_back(f->value);
        rv::FECHAW(&dlg, "G");
    });
    save->setFocusPolicy(Qt::NoFocus);  // a click that does not take the focus
    s.ui.expectDialog("CAD", [&](DialogDriver& d) {
        d.type("MNOME", "Maria");
        f->refuse = true;
        d.press("&Gravar");  // refused: no action
        EXPECT_TRUE(seen.empty());
        f->refuse = false;
        d.focus("MNOME").typeHere("na");
        d.alt('g');  // Alt+letter commits too
    });
    rt().ui->runDialog(dlg);
    EXPECT_EQ(seen, std::vector<std::string>{"Mariana"});
}

// Keyboard only, as at the login: Enter in each field moves on, so after the
// last field the first button has the focus, and Enter there presses it
// (keypad Enter too). Enter in a field never presses a button by itself.
TEST(HouseButton, EnterPressesTheFocusedButton) {
    for (int enter : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        rv::test::ScriptedRuntime s;
        rv::HouseDialog dlg("Senha", 0, 0, 12, 44);
        dlg.setObjectName("SENHA");
        std::string user(8, ' '), pwd(8, ' ');
        for (auto [name, value, row] : {std::tuple{"USU", &user, 0.5}, std::tuple{"SEN", &pwd, 2.0}}) {
            rv::TVGetOptions o;
            o.name = name;
            o.value = rv::GetBinding::of(*value);
            o.picture = "@!";
            o.row = row;
            o.col = 12;
            o.width = 40;
            new rv::TVGet(&dlg, o);
        }
        std::vector<std::string> pressed;
        rv::houseButton(&dlg, 4.3, 3, "&Ok", [&] {
            pressed.push_back("Ok " + user + "/" + pwd);
            rv::FECHAW(&dlg, "O");
        }, 40, 12);
        rv::houseButton(&dlg, 4.3, 13, "&Fim", [&] { pressed.push_back("Fim"); }, 40, 12);
        s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("USU", "maria").key(enter);
            d.typeHere("abc").key(enter);
            EXPECT_TRUE(pressed.empty());
            ASSERT_NE(d.dialog().focusWidget(), nullptr);
            EXPECT_EQ(d.dialog().focusWidget(), d.button("&Ok"));
            d.key(enter);
        });
        rt().ui->runDialog(dlg);
        EXPECT_EQ(pressed, std::vector<std::string>{"Ok MARIA   /ABC     "}) << enter;
        EXPECT_EQ(rt().ANDAR, "O");
    }
}

TEST(HouseLook, MarkersChooseTheDialogLook) {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir data("data"), temp("temp");
    rt().DIRE_REDE = data.str() + "/";
    rt().DIR_TEMP = temp.str() + "/";
    EXPECT_EQ(rv::HouseDialog("x", 0, 0, 5, 20).look(), rv::DialogLook::Plain);
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(QString::fromStdString((temp / "QVFUNDO.JPG").string()), "JPG"));
    {
        rv::HouseDialog d("x", 0, 0, 5, 20);
        EXPECT_EQ(d.look(), rv::DialogLook::Picture);
        EXPECT_FALSE(d.background().isNull());
    }
    touch(data / "QVBRANCO.QVI");
    EXPECT_EQ(rv::HouseDialog("x", 0, 0, 5, 20).look(), rv::DialogLook::Plain);
    touch(data / "qvpreto.qvi");
    rv::HouseDialog dark("x", 0, 0, 5, 20);
    EXPECT_EQ(dark.look(), rv::DialogLook::Dark);
    EXPECT_EQ(dark.palette().color(QPalette::Window), QColor(49, 49, 49));
    EXPECT_EQ(dark.palette().color(QPalette::WindowText), QColor(240, 240, 240));
}

TEST(HouseLook, AutoResizeOnlyWithTheMarkerAndAWideScreen) {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir temp("temp");
    rt().DIR_TEMP = temp.str() + "/";
    auto make = [](rv::HouseDialog& d) {
        auto* b = rv::houseButton(&d, 0, 0, "&OK", {}, 50, 25, nullptr, true);
        b->setGeometry(100, 50, 100, 50);
    };
    {
        rv::HouseDialog d("x", 0, 0, 100, 200, nullptr, true);
        make(d);
        EXPECT_FALSE(rv::AUTORESIZE(d, 0, 0, 1024, 768));  // no marker
    }
    touch(temp / "QVGRANDE.QVI");
    rv::HouseDialog d("x", 0, 0, 100, 200, nullptr, true);
    make(d);
    EXPECT_FALSE(rv::AUTORESIZE(d, 0, 0, 800, 600));
    ASSERT_TRUE(rv::AUTORESIZE(d, 0, 0, 1024, 768));
    auto* b = d.findChild<rv::HouseButton*>();
    EXPECT_EQ(b->geometry(), QRect(128, 64, 128, 64));
    EXPECT_EQ(d.size(), QSize(256, 128));
}

TEST(HouseControls, PlacesAndFaces) {
    rv::test::ScriptedRuntime s;
    rt().BTNCOR = 1;
    rv::HouseDialog d("x", 0, 0, 20, 60);
    auto* ok = rv::houseButton(&d, 2, 4, "&OK", {}, 40, 12);
    EXPECT_EQ(ok->geometry(), QRect(42, 60, 80, 24));
    EXPECT_EQ(ok->houseLook().face, rv::layout::Face::Green);
    auto* azul = rv::houseButton(&d, 3, 4, "Listar (Azul)", {});
    EXPECT_EQ(azul->text(), "Listar");
    EXPECT_EQ(azul->houseLook().face, rv::layout::Face::Blue);
    auto* seta = rv::housePictureButton(&d, 2, 10, "seta", {}, 8, 8);
    EXPECT_TRUE(seta->text().isEmpty());
    EXPECT_EQ(seta->geometry(), QRect(105, 52, 18, 16));
    auto* group = rv::houseRadioGroup(&d, 4, 2, {"Pagar", "Receber", "Ambos"}, 60, 7);
    EXPECT_EQ(group->qvheight, 5);
    EXPECT_EQ(group->value(), 1);
    group->setValue(3);
    EXPECT_EQ(group->value(), 3);
    auto* box = new rv::TVBox(2, 10, 100, 40, "Banco", &d);
    EXPECT_EQ(box->cText, " Banco ");
    EXPECT_EQ(box->geometry(), QRect(106, 46, 192, 80));
    EXPECT_FALSE(box->autoFillBackground());
}

TEST(HouseControls, TVBoxIsNeverFilled) {
    rv::test::qtApp();
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(QColor(10, 20, 30));
    QPainter p(&img);
    rv::DrawVBox(p, QRect(0, 0, 200, 100), " Caixa ", QColor(0, 0, 0), 2, false, rv::QVGET());
    p.end();
    EXPECT_EQ(img.pixelColor(100, 60), QColor(10, 20, 30));  // inside: untouched
    EXPECT_NE(img.pixelColor(0, 60), QColor(10, 20, 30));    // the frame
}

TEST(Fonts, WindowsFacesAreServedByLiberation) {
    EXPECT_EQ(rv::servedFace("Courier New"), "Liberation Mono");
    bool bold = false;
    EXPECT_EQ(rv::servedFace("Courier New Negrito", &bold), "Liberation Mono");
    EXPECT_TRUE(bold);
    EXPECT_EQ(rv::servedFace("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(rv::servedFace("Ms Sans Serif"), "Liberation Sans");
    EXPECT_EQ(rv::servedFace("Arial"), "Liberation Sans");
    EXPECT_EQ(rv::servedFace("Tahoma"), "Liberation Sans");
    rv::test::ScriptedRuntime s;
    QFont get = rv::QVGET();
    EXPECT_EQ(get.family(), "Liberation Mono");
    EXPECT_EQ(get.pixelSize(), 12);
    EXPECT_FALSE(get.bold());
    rt().QV_BOLD = "B";
    EXPECT_TRUE(rv::OFONTSAY().bold());
    EXPECT_FALSE(rv::QVGET().bold());
    // The face really is on the machine.
    EXPECT_EQ(QFontInfo(get).family(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(rv::QVSAY()).family(), "Liberation Sans");
    rv::DEF_FONTE();
    rv::DEF_FONTE();
    EXPECT_EQ(rv::fontsBuilt(), 2);
    rv::DEF_FONTE("F");
    rv::DEF_FONTE("F");
    rv::DEF_FONTE("F");
    EXPECT_EQ(rv::fontsBuilt(), 0);
}

#include "house_test.moc"

TEST(HouseDialog, GrowsToShowEveryControl) {
    rv::test::ScriptedRuntime s;
    // Eight rows are too short for a button on row 3.6 with its height.
    rv::HouseDialog dlg("Curto", 0, 0, 8, 64);
    auto* ok = rv::houseButton(&dlg, 3.6, 4, "&Ok", [&] { dlg.done(1); }, 40, 12);
    QRect before = dlg.rect();
    EXPECT_FALSE(before.contains(ok->geometry()));
    dlg.show();
    EXPECT_TRUE(dlg.rect().contains(ok->geometry()));
    EXPECT_EQ(dlg.width(), before.width());  // wide enough already
    dlg.hide();
}
