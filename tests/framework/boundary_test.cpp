// Errors raised where Qt calls the program: shown, locks released, the
// program goes on.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include "framework/areas.h"
#include "framework/boundary.h"
#include "framework/house.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/ui/boundary.h"
#include "tests/framework/fixture.h"
#include "tests/support/scriptedui.h"

using namespace rv;

namespace {

const std::string kHead = "A operação não pôde ser concluída."_cp;

// A field whose key handler fails, as a screen's handler might.
class FailingField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F5)
            throw dbf::TableError(dbf::TableError::Kind::Io, "X.DBF", "Erro de escrita em X.DBF");
        QLineEdit::keyPressEvent(e);
    }
};

}  // namespace

TEST(Boundary, ErrorsInActionsAndHandlersAreShownAndLocksReleased) {
    test::ScriptedRuntime s;
    test::Folders f;
    test::makeTable(rt().DIRE_REDE, "DXOBAN", {{"COD", 'C', 3, 0}}, {}, "", {"001", "002"});
    ASSERT_TRUE(QVABRIR({"DXOBAN  BANCOS  F"}));
    dbf::Table& t = *areas::table(1);
    // The other workstation's handle on the same file.
    auto other = dbf::Table::open(rt().DIRE_REDE + "DXOBAN.DBF", dbf::OpenMode::Shared);
    other->goTo(2);

    int runs = 0;
    HouseDialog dlg("Teste", 0, 0, 8, 40);
    dlg.setObjectName("TESTE");
    auto* field = new FailingField(&dlg);
    field->setObjectName("F");
    houseButton(&dlg, 3, 2, "&Gravar", [&] {
        ++runs;
        t.goTo(2);
        ASSERT_TRUE(t.lockRecord());
        t.goTo(3);  // the phantom: writing there fails
        t.setText("COD", "XXX");
    }, 40, 12);
    houseButton(&dlg, 3, 16, "&Sair", [&] { dlg.done(0); }, 40, 12);

    s.ui.expectDialog("TESTE", [&](DialogDriver& d) {
        d.press("&Gravar");
        EXPECT_TRUE(d.dialog().isVisible());  // the dialog goes on
        EXPECT_TRUE(other->lockRecord());     // the action's lock was released
        other->unlock();
        d.key("F", Qt::Key_F5);  // a handler's error, caught where the event was delivered
        d.type("F", "ABC");
        EXPECT_EQ(d.text("F"), "ABC");
        d.press("&Sair");
    });
    s.ui.expectInfo(kHead + "\rN\xe3o h\xe1 registro corrente (fim de arquivo): " + t.path());
    s.ui.expectInfo(kHead + "\rErro de escrita em X.DBF");
    rt().ui->runDialog(dlg);
    EXPECT_EQ(runs, 1);
}

TEST(Boundary, MessagesInPortuguese) {
    auto msg = [](auto e) { return errorMessage(std::make_exception_ptr(e)); };
    EXPECT_EQ(msg(std::out_of_range("vector::_M_range_check")), kHead + "\rErro interno do programa.");
    EXPECT_EQ(msg(std::bad_alloc()), kHead + "\rMem\xf3ria insuficiente.");
    EXPECT_EQ(msg(dbf::TableError(dbf::TableError::Kind::Io, "A.DBF", "Sem permiss\xe3o")),
              kHead + "\rSem permiss\xe3o");
}
