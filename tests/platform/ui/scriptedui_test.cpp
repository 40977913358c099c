/*
 * Queues the answers to dialogs and message boxes, opens real Qt windows and checks what comes
 * back. A test first calls expectDialog, expectQuestion or expectInfo and only then runs the
 * window, which takes the next step in order. A dialog step works the open window through a
 * DialogDriver, and boxes opened meanwhile take the steps that follow. A step that does not match
 * ends up in failures(), which Quiet keeps for tests that provoke it. The last tests cover input
 * held by a wait window and the commit of the focused field.
 */
#include "tests/support/scripted_driver.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "tests/support/scriptedui.h"

using rv::DialogDriver;
using rv::ScriptedUi;

namespace {

// A ScriptedUi whose failures are collected instead of failing the test.
struct Quiet {
    // Without a handler a failure only goes into the list that failures() returns, where the tests
    // can read its text.
    Quiet() { rv::test::qtApp(); ui.onFailure = nullptr; }
    ScriptedUi ui;
};

// Counts the key presses it receives, so a test can tell typed keys from a
// text set in one go.
class CountingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int presses = 0;

protected:
    // Counts before passing the key on, so keys that the field then drops are counted too.
    void keyPressEvent(QKeyEvent* e) override {
        ++presses;
        QLineEdit::keyPressEvent(e);
    }
};

// A small form: two fields, a label, "&Gravar" (accepts) and "&Sair".
struct Form {
    QDialog dlg;
    CountingEdit* code;
    QLineEdit* name;
    QLabel* info;
    std::string saved;
    Form() {
        // The object names are what expectDialog and the driver look for, so they must match the
        // scripts.
        dlg.setObjectName("FORM1");
        auto* v = new QVBoxLayout(&dlg);
        code = new CountingEdit(&dlg);
        code->setObjectName("MCOD");
        code->setMaxLength(6);
        name = new QLineEdit(&dlg);
        name->setObjectName("MNOME");
        info = new QLabel(rv::toQ("Situação"_cp), &dlg);
        info->setObjectName("LINFO");
        auto* save = new QPushButton("&Gravar", &dlg);
        auto* quit = new QPushButton("&Sair", &dlg);
        // The casts give the list one common type, which a braced list in a range-for needs. Being
        // children of dlg, the widgets are deleted with it.
        for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(name),
                           static_cast<QWidget*>(info), static_cast<QWidget*>(save),
                           static_cast<QWidget*>(quit)})
            v->addWidget(w);
        QObject::connect(save, &QPushButton::clicked, &dlg, [this] {
            // Stores both fields before accept closes the dialog; an empty name leaves the bar, as
            // in "77/".
            saved = rv::fromQ(code->text()) + "/" + rv::fromQ(name->text());
            dlg.accept();
        });
        QObject::connect(quit, &QPushButton::clicked, &dlg, [this] { dlg.reject(); });
    }
};

}  // namespace

TEST(ScriptedUi, TypesKeyByKeyAndPressesByCaption) {
    rv::test::ScriptedRuntime s;
    Form f;
    f.name->setText("velho");
    s.ui.expectDialog("FORM1", [](DialogDriver& d) {
        EXPECT_EQ(d.label("LINFO"), "Situação"_cp);
        d.type("MCOD", "12345678");            // the field takes 6
        // Fields can also be addressed by number, counted from 1, so 2 is MNOME.
        d.type(2, "José"_cp);                   // replaces the old text
        EXPECT_EQ(d.text(1), "123456");
        d.press("Gravar");                      // caption without '&' matches too
    });
    EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Accepted);
    EXPECT_EQ(f.saved, "123456/José"_cp);
    // Eight presses for eight characters, though the field kept six: the text was typed, not set
    // in one go.
    EXPECT_EQ(f.code->presses, 8);
    EXPECT_TRUE(s.ui.done());
}

TEST(ScriptedUi, AltLetterPressesTheButton) {
    rv::test::ScriptedRuntime s;
    Form f;
    s.ui.expectDialog("FORM1", [](DialogDriver& d) {
        d.type("MCOD", "77");
        // The letter comes from the '&' in "&Gravar", and a small g is enough.
        d.alt('g');
    });
    EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Accepted);
    EXPECT_EQ(f.saved, "77/");
}

TEST(ScriptedUi, BoxesAreCheckedAgainstTheirText) {
    rv::test::ScriptedRuntime s;
    s.ui.expectQuestion("Confirma?\rSegunda linha", true)
        .expectQuestion("Apaga?", false)
        .expectInfo("Feito.");
    EXPECT_TRUE(s.ui.ask("Confirma?\rSegunda linha", "Atenção"_cp));
    EXPECT_FALSE(s.ui.ask("Apaga?", "Atenção"_cp));
    s.ui.inform("Feito.", "Atenção"_cp);
}

TEST(ScriptedUi, UnexpectedOrMismatchedRunsFailWithTheirText) {
    Quiet q;
    // No step at all: the box is refused as if closed, and reported.
    EXPECT_FALSE(q.ui.ask("Sobrou?", "x"));
    // The list grows from part to part, so the counts 1, 2 and 3 depend on the order of the parts.
    // ASSERT keeps the index below within the list.
    ASSERT_EQ(q.ui.failures().size(), 1u);
    EXPECT_NE(q.ui.failures()[0].find("unexpected message box \"Sobrou?\""), std::string::npos);

    // A box where a dialog was expected.
    q.ui.expectDialog("FORM1", [](DialogDriver& d) { d.press("&Gravar"); });
    q.ui.inform("Não achei"_cp, "x");
    ASSERT_EQ(q.ui.failures().size(), 2u);
    EXPECT_NE(q.ui.failures()[1].find("expected dialog 'FORM1', got message box \"Não achei\""),
              std::string::npos)
        << q.ui.failures()[1];

    // A box with another text.
    q.ui.expectInfo("Um");
    q.ui.inform("Dois", "x");
    ASSERT_EQ(q.ui.failures().size(), 3u);
    EXPECT_NE(q.ui.failures()[2].find("\"Dois\""), std::string::npos);
}

TEST(ScriptedUi, DialogLeftOpenOrMissingButtonFails) {
    Quiet q;
    Form f;
    q.ui.expectDialog("FORM1", [](DialogDriver& d) { d.press("&Excluir"); });
    EXPECT_EQ(q.ui.runDialog(f.dlg), QDialog::Rejected);
    // One step gives two failures: first the missing button, with the captions that do exist, then
    // the dialog left open, which is closed as rejected.
    ASSERT_EQ(q.ui.failures().size(), 2u);
    EXPECT_NE(q.ui.failures()[0].find("no button &Excluir"), std::string::npos) << q.ui.failures()[0];
    EXPECT_NE(q.ui.failures()[0].find("[&Gravar]"), std::string::npos);
    EXPECT_NE(q.ui.failures()[1].find("still open"), std::string::npos);
    EXPECT_FALSE(f.dlg.isVisible());
}

TEST(ScriptedUi, NestedDialogsAndBoxesTakeTheNextSteps) {
    rv::test::ScriptedRuntime s;
    Form outer;
    Form inner;
    inner.dlg.setObjectName("FORM2");
    auto* more = new QPushButton("&Mais", &outer.dlg);
    outer.dlg.layout()->addWidget(more);
    std::vector<std::string> order;
    QObject::connect(more, &QPushButton::clicked, &outer.dlg, [&] {
        // Goes through rt().ui as program code does, so the inner dialog and the question draw on
        // the same queue as the outer one.
        order.push_back("inner:" + std::to_string(rv::rt().ui->runDialog(inner.dlg)));
        order.push_back(std::string("ask:") + (rv::rt().ui->ask("Continua?", "Atenção"_cp) ? "S" : "N"));
    });
    s.ui.expectDialog("FORM1", [](DialogDriver& d) {
          d.type("MCOD", "1");
          // Returns only after FORM2 and the question are finished, so their steps are used up
          // before this script goes on.
          d.press("&Mais");
          EXPECT_EQ(d.text("MCOD"), "1");
          d.press("&Gravar");
      })
        .expectDialog("FORM2", [](DialogDriver& d) {
            d.type("MNOME", "dentro");
            d.press("&Gravar");
        })
        .expectQuestion("Continua?", true);
    EXPECT_EQ(s.ui.runDialog(outer.dlg), QDialog::Accepted);
    EXPECT_EQ(inner.saved, "/dentro");
    EXPECT_EQ(outer.saved, "1/");
    EXPECT_EQ(order, (std::vector<std::string>{"inner:1", "ask:S"}));
}

TEST(ScriptedUi, WaitWindowHoldsInputButABoxStillAnswers) {
    rv::test::ScriptedRuntime s;
    QWidget main;
    auto* v = new QVBoxLayout(&main);
    auto* go = new QPushButton("Abrir", &main);
    v->addWidget(go);
    int clicks = 0;
    QObject::connect(go, &QPushButton::clicked, [&] { ++clicks; });
    main.show();

    QDialog wait;
    auto* wl = new QVBoxLayout(&wait);
    wl->addWidget(new QLabel("Processando", &wait));
    s.ui.waitStart(wait);
    EXPECT_TRUE(rv::inputHeld());
    // A real mouse click, which the held input must swallow; the same click counts again after
    // waitStop.
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    s.ui.expectQuestion("Interrompe?", false);
    EXPECT_FALSE(s.ui.ask("Interrompe?", "x"));
    s.ui.waitStep(wait);
    s.ui.waitStop(wait);
    EXPECT_FALSE(rv::inputHeld());
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(s.ui.waits(), std::vector<std::string>{"Processando"});
}

namespace {
class CommitEdit : public QLineEdit, public rv::CommittableField {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    bool accept = true;
    int commits = 0;
public:
    bool commit() override {
        ++commits;
        return accept;
    }
};
}  // namespace

TEST(ScriptedUi, CommitFocusFieldAsksTheFocusField) {
    rv::test::qtApp();
    QDialog dlg;
    auto* v = new QVBoxLayout(&dlg);
    auto* e = new CommitEdit(&dlg);
    auto* plain = new QLineEdit(&dlg);
    v->addWidget(e);
    v->addWidget(plain);
    dlg.show();
    // The dialog must be the active window before a field can have the focus, and processEvents
    // lets the change take effect.
    QApplication::setActiveWindow(&dlg);
    e->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(rv::commitFocusField(&dlg));
    e->accept = false;
    EXPECT_FALSE(rv::commitFocusField(&dlg));
    EXPECT_EQ(e->commits, 2);
    plain->setFocus();
    QApplication::processEvents();
    // A plain field has nothing to commit and counts as accepted; the count stays at 2.
    EXPECT_TRUE(rv::commitFocusField(&dlg));
    EXPECT_EQ(e->commits, 2);
}

#include "scriptedui_test.moc"
