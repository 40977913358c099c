// The edit field under the offscreen platform, driven as a user would through
// the scripted Ui driver: keys, focus moves, checks, the action button, the
// workstation's colours, the clipboard and input-method text.
#include "framework/tvget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "platform/text/cp1252.h"
#include "platform/ui/uiport.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::GetBinding;
using rv::TVGet;
using rv::TVGetOptions;

namespace {

// Null when no widget of the program has the keyboard focus, for example while its window is not
// active. Comparing the result with a field is fine then, but tests that read
// focused()->objectName() need a focused widget at that point.
QWidget* focused() { return QApplication::focusWidget(); }

// A dialog with fields made in order and the two usual buttons: "&Ok" commits
// the focused field first (as every house button does) and "&Desistir"
// cancels.
struct Form {
    // Declared before the vector and so destroyed after it. The fields and buttons get this dialog
    // as their parent, and the pointers below hold no ownership.
    QDialog dlg;
    // In order of creation, so f.fields[0] is the first field added and f.fields[2] the third.
    std::vector<TVGet*> fields;
    // Null until buttons() runs; a test that needs the Ok button itself, as one does for
    // setTabOrder, has to call buttons() first.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

    explicit Form(const char* name = "FORM") {
        dlg.setObjectName(name);
        dlg.resize(500, 300);
    }
    TVGet* add(TVGetOptions o) {
        // The size is read before the push, so the rows run 0, 2, 4. The caller's own row is
        // overwritten; a test that needs a chosen row builds its field without Form.
        o.row = double(fields.size()) * 2;
        auto* g = new TVGet(&dlg, std::move(o));
        fields.push_back(g);
        return g;
    }
    // Qt chains the focus in order of creation, so the moment of this call decides what follows a
    // field. Called after the last add(), it puts the buttons at the end of the chain; called
    // earlier, the fields added later come after them.
    void buttons() {
        ok = new QPushButton("&Ok", &dlg);
        ok->setGeometry(10, 250, 80, 24);
        // The lambda keeps a pointer to this Form, so the Form has to stay where it is while the
        // dialog lives. When the commit returns false nothing is accepted, and the dialog stays
        // open for the user to correct the field.
        QObject::connect(ok, &QPushButton::clicked, &dlg, [this] {
            if (rv::commitFocusField(&dlg)) dlg.accept();
        });
        cancel = new QPushButton("&Desistir", &dlg);
        cancel->setGeometry(100, 250, 80, 24);
        // Wired straight to reject, with no commit in between: a test can leave by this button
        // with a half-typed or invalid field and no check gets in the way.
        QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    }
};

// The name is what a script passes to d.type, d.text and d.focus to find the field. The binding
// writes back to the test's own variable, so that variable has to outlive the field; the tests
// declare it before the dialog for that reason.
TVGetOptions opts(const char* name, GetBinding b, const char* picture = "") {
    TVGetOptions o;
    o.name = name;
    o.value = std::move(b);
    o.picture = picture;
    return o;
}

}  // namespace

TEST(TVGet, EnterTabAndArrowsMoveBetweenFields) {
    rv::test::ScriptedRuntime s;
    std::string a(10, ' '), b = "", c(10, ' ');
    Form f;
    TVGet* fa = f.add(opts("A", GetBinding::of(a), "@!"));
    TVGet* fb = f.add(opts("B", GetBinding::of(b), "99/99/9999"));
    TVGet* fc = f.add(opts("C", GetBinding::of(c)));
    f.buttons();
    // This only queues the script under the dialog's object name. It runs later, inside runDialog,
    // while the dialog is shown, so the captured locals must still exist then and the queueing has
    // to come before runDialog.
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        // Two letters in a field of ten leave the caret inside the text, so the Down that follows
        // shows that the arrow leaves the field without first walking to its end.
        d.type("A", "ab");
        d.key(Qt::Key_Down);  // in the middle of the text
        EXPECT_EQ(focused(), fb);
        d.key(Qt::Key_Up);
        EXPECT_EQ(focused(), fa);
        // Places count from 1. The caret stood after "ab" when the field was left, so a 1 here
        // proves that it was reset.
        EXPECT_EQ(fa->nPos(), 1) << "a new visit starts on the first place";
        d.key(Qt::Key_Return);
        EXPECT_EQ(focused(), fb);
        d.key(Qt::Key_Tab);
        EXPECT_EQ(focused(), fc);
        d.key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), fb);
        d.key(Qt::Key_Backtab);
        EXPECT_EQ(focused(), fa);
        d.press("&Ok");
    });
    EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Accepted);
    // The stored value keeps the width of the variable: two capitals from the "@!" picture and
    // eight blanks.
    EXPECT_EQ(a, "AB        ");
}

TEST(TVGet, FalseChangeCallbackKeepsTheFocus) {
    rv::test::ScriptedRuntime s;
    std::string a(5, ' '), b(5, ' ');
    // Records each key before the callback decides, so refused keys are listed as well as accepted
    // ones.
    std::vector<int> keys;
    bool allow = false;
    Form f;
    TVGetOptions o = opts("A", GetBinding::of(a), "@!");
    o.change = [&](int key, TVGet&) {
        keys.push_back(key);
        if (key == 'z') return false;  // refuses one letter (as typed)
        // Reads as (neither Enter nor Tab) ? true : allow. Other keys pass here, and the two that
        // would leave the field depend on the flag the script flips later.
        return key != rv::kGetEnter && key != rv::kGetTab ? true : allow;
    };
    TVGet* fa = f.add(o);
    f.add(opts("B", GetBinding::of(b)));
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        d.type("A", "xzy");
        EXPECT_EQ(d.text("A"), "XY   ") << "the refused key is not taken";
        d.key(Qt::Key_Return);
        EXPECT_EQ(focused(), fa);
        d.key(Qt::Key_Tab);
        EXPECT_EQ(focused(), fa);
        // The refused moves left the caret after "XY", so this deletes the Y and leaves the "X
        // " checked at the end.
        d.key(Qt::Key_Backspace);
        // The callback holds the flag by reference, so the very next Enter is let through.
        allow = true;
        d.key(Qt::Key_Return);
        EXPECT_NE(focused(), fa);
        d.press("&Ok");
    });
    s.ui.runDialog(f.dlg);
    // Characters arrive as typed (before the capitals), deletions after.
    EXPECT_EQ(keys, (std::vector<int>{'x', 'z', 'y', rv::kGetEnter, rv::kGetTab, rv::kGetBackspace,
                                      rv::kGetEnter}));
    EXPECT_EQ(a, "X    ");
}

TEST(TVGet, DateFilledToTheLastDigitMovesOn) {
    rv::test::ScriptedRuntime s;
    std::string date = "", text(8, ' ');
    Form f;
    f.add(opts("DATA", GetBinding::of(date), "99/99/9999"));
    TVGet* next = f.add(opts("TEXTO", GetBinding::of(text)));
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        // Seven of the eight digits; the slashes belong to the mask and are not typed. The date
        // has one open place left, so the field has no reason to move on yet.
        d.type("DATA", "1712202");
        EXPECT_EQ(date, "") << "not stored while typing";
        d.typeHere("6");
        EXPECT_EQ(focused(), next);
        // Stored on leaving the field, before the dialog has been accepted. The Esc that follows
        // therefore has nothing to do with this value.
        EXPECT_EQ(date, "17/12/2026");
        d.escape();
    });
    s.ui.runDialog(f.dlg);
}

TEST(TVGet, InvalidDateHoldsTheFocusButEscAndCancelNeverCheck) {
    rv::test::ScriptedRuntime s;
    std::string date = "01/01/2026", text(8, ' ');
    int checks = 0;
    // The counter belongs to the class and runs on across tests, so what is compared is a
    // difference, not the count itself.
    const int beeps = TVGet::beepCount();
    auto make = [&](Form& f) {
        TVGetOptions o = opts("DATA", GetBinding::of(date), "99/99/9999");
        // Accepts whatever it gets, so a refusal in this test has to come from the field's own
        // date check. The counter tells whether the callback was reached at all.
        o.valid = [&](TVGet&) { ++checks; return true; };
        f.add(o);
        f.add(opts("TEXTO", GetBinding::of(text)));
        f.buttons();
    };
    {
        Form f;
        make(f);
        s.ui.expectDialog("FORM", [&](DialogDriver& d) {
            d.type("DATA", "3102202");
            d.typeHere("6");  // 31/02/2026: moves on as Enter, the check refuses
            EXPECT_EQ(focused(), f.fields[0]);
            EXPECT_EQ(f.fields[0]->nPos(), 1);
            d.key(Qt::Key_Tab);
            EXPECT_EQ(focused(), f.fields[0]);
            // The click is sent straight to the second field. Events posted by the focus change
            // have to be processed before the focus is read, or the check could run before the
            // first field has taken it back.
            QTest::mouseClick(f.fields[1], Qt::LeftButton);  // a click into the next field
            QApplication::processEvents();
            EXPECT_EQ(focused(), f.fields[0]) << "the focus comes back";
            EXPECT_EQ(d.text("DATA"), "31/02/2026") << "with what was typed";
            d.press("&Ok");  // the commit refuses: the dialog stays
            QApplication::processEvents();
            EXPECT_TRUE(f.dlg.isVisible());
            EXPECT_EQ(focused(), f.fields[0]);
            d.escape();
        });
        EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Rejected);
    }
    EXPECT_EQ(date, "01/01/2026");
    EXPECT_EQ(checks, 0) << "the valid callback never ran on an invalid date";
    // Four attempts to leave came before: the eighth digit, Tab, the click and Ok. The test asks
    // for at least three tones and does not fix the exact number.
    EXPECT_GE(TVGet::beepCount() - beeps, 3);
    {
        Form f;
        make(f);
        s.ui.expectDialog("FORM", [&](DialogDriver& d) {
            // Four digits typed over 01/01/2026 change the day and month and leave the year, so
            // the field already holds 31/02/2026 when the cancel button is pressed.
            d.type("DATA", "3102");
            d.press("&Desistir");
        });
        EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Rejected);
    }
    {
        Form f;
        make(f);
        s.ui.expectDialog("FORM", [&](DialogDriver& d) {
            d.type("DATA", "3102");
            // QDialog turns a close into a reject, so this is the third way out beside Esc and the
            // cancel button, and it too must leave the invalid date unchecked.
            f.dlg.close();
        });
        EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Rejected);
    }
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(date, "01/01/2026");
}

// A date that is no date (31/02), typed to its last place, is told the same
// wherever the field stands, before another field or before the buttons: a
// tone, the focus kept, the cursor back on the first place, nothing stored;
// the digits typed next retype the date instead of being lost.
TEST(TVGet, InvalidDateTypedOutIsToldTheSameWhateverFollowsTheField) {
    // The two passes differ just in the focus chain. A full field may move on to another field but
    // does not hand the focus to a button, so the invalid date could easily be treated differently
    // in the two cases.
    for (const bool fieldFollows : {true, false}) {
        SCOPED_TRACE(fieldFollows ? "a field follows" : "the buttons follow");
        rv::test::ScriptedRuntime s;
        std::string date = "01/01/2026", text(8, ' ');
        Form f;
        f.add(opts("DATA", GetBinding::of(date), "99/99/9999"));
        // Made before the text field on purpose: the chain is then DATA, Ok, Desistir, TEXTO, and
        // a button follows the date.
        f.buttons();
        // The text field after the buttons in the focus chain, or before them.
        TVGet* next = f.add(opts("TEXTO", GetBinding::of(text)));
        if (fieldFollows) {
            // Each call places its second widget right after its first. Together they turn the
            // chain into DATA, TEXTO, Ok, Desistir, which is why the Ok button must already exist.
            QWidget::setTabOrder(f.fields[0], next);
            QWidget::setTabOrder(next, f.ok);
        }
        s.ui.expectDialog("FORM", [&](DialogDriver& d) {
            const int beeps = TVGet::beepCount();
            d.type("DATA", "31022026");
            EXPECT_EQ(TVGet::beepCount() - beeps, 1) << "one tone";
            EXPECT_EQ(focused(), f.fields[0]);
            EXPECT_EQ(f.fields[0]->nPos(), 1);
            EXPECT_EQ(d.text("DATA"), "31/02/2026");
            EXPECT_EQ(date, "01/01/2026");
            // The caret is back on place 1, so these eight digits cover the whole refused date.
            // Were it still at the end, they would have nowhere to go.
            d.typeHere("28022026");
            EXPECT_EQ(d.text("DATA"), "28/02/2026") << "the digits typed next are the date's";
            // With a field next, the valid date moves on and is stored by that move. With a button
            // next, the focus stays on the date and the Ok press below does the storing; both end
            // with the same value.
            EXPECT_EQ(focused(), fieldFollows ? next : f.fields[0]);
            d.press("&Ok");
        });
        EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Accepted);
        EXPECT_EQ(date, "28/02/2026");
    }
}

TEST(TVGet, ButtonClickCommitsTheFocusedField) {
    rv::test::ScriptedRuntime s;
    rv::Money value;
    std::string seenByCheck;
    Form f;
    TVGetOptions o = opts("VALOR", GetBinding::of(value), "9999999.99");
    // Captured by reference, so the script can turn the refusal off between the two presses of Ok
    // without touching the field.
    bool refuse = true;
    o.valid = [&](TVGet&) { return !refuse; };
    f.add(o);
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        // The comma is taken as the decimal mark: "250,5" becomes 250.50, which is the 25050 cents
        // expected at the end.
        d.type("VALOR", "250,5");
        d.press("&Ok");  // the field's check refuses: stays open, focus back
        QApplication::processEvents();
        EXPECT_TRUE(f.dlg.isVisible());
        EXPECT_EQ(focused(), f.fields[0]);
        refuse = false;
        d.press("&Ok");
    });
    EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Accepted);
    EXPECT_EQ(value, rv::Money::fromCents(25050));
}

TEST(TVGet, ActionKeyAndActionZone) {
    rv::test::ScriptedRuntime s;
    std::string code(6, ' '), other(6, ' ');
    std::vector<std::string> seen;
    Form f;
    TVGetOptions o = opts("COD", GetBinding::of(code), "@!");
    o.actionPicture = "seta.bmp";  // no such file: the house drawing
    // Records the bound variable, not the text on screen. That way the list tells what had already
    // been stored at the moment the action ran.
    o.action = [&](TVGet&) { seen.push_back(code); };
    TVGet* g = f.add(o);
    TVGetOptions plain = opts("OUTRO", GetBinding::of(other));
    plain.action = [&](TVGet&) { seen.push_back("wrong"); };  // no picture: no button
    TVGet* p = f.add(plain);
    f.buttons();
    // An empty rectangle means that the field has no action zone. The script clicks the centre of
    // this one, so it must not be empty for the first field.
    EXPECT_FALSE(g->aPosAction().isEmpty());
    EXPECT_TRUE(p->aPosAction().isEmpty());
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        d.type("COD", "ab");
        d.key(Qt::Key_F2);
        // Adds to "AB" because F2 did not end the visit. The click on the action zone then records
        // "ABC   ", the second and last entry of the list.
        d.type("COD", "c");  // still focused: the cursor stays after "AB"
        QTest::mouseClick(g, Qt::LeftButton, {}, g->aPosAction().center());
        QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(4, g->height() / 2));  // the text: no action
        // This field has an action but no picture. Were F2 to run it, "wrong" would turn up as a
        // third entry.
        d.key("OUTRO", Qt::Key_F2);
        d.escape();
    });
    s.ui.runDialog(f.dlg);
    // The edited value is stored before the action runs.
    EXPECT_EQ(seen, (std::vector<std::string>{"AB    ", "ABC   "}));
}

TEST(TVGet, CalendarButtonUsesTheRegisteredPicker) {
    rv::test::ScriptedRuntime s;
    std::string date = "10/03/2026", name(5, ' ');
    Form f;
    TVGetOptions o = opts("DATA", GetBinding::of(date), "99/99/9999");
    o.calendar = true;
    TVGet* g = f.add(o);
    TVGetOptions n = opts("NOME", GetBinding::of(name));
    n.calendar = true;  // not a date: no calendar
    TVGet* t = f.add(n);
    EXPECT_TRUE(g->lCalendario());
    EXPECT_FALSE(t->lCalendario());
    // The picker is shared by the fields of the whole program, so it is cleared first to make the
    // next call meet no picker whatever ran before.
    TVGet::setDatePicker({});
    g->Calendario();  // none registered: nothing happens
    EXPECT_EQ(date, "10/03/2026");
    TVGet::setDatePicker([](TVGet& field) { field.cText("25/12/2026"); });
    g->runAction();
    // Taken out again, or the picker would still be there for tests that run later in the same
    // program.
    TVGet::setDatePicker({});
    EXPECT_EQ(date, "25/12/2026");
    EXPECT_EQ(g->cText(), "25/12/2026");
}

TEST(TVGet, WorkstationMarkersChooseTheBackground) {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir temp("temp");
    // File names are appended to this string as they are, so the separator at the end is needed.
    s.rt.DIR_TEMP = temp.str() + "/";
    const QPalette pal = QApplication::palette();
    const rv::Rgb light{pal.color(QPalette::Light).red(), pal.color(QPalette::Light).green(),
                        pal.color(QPalette::Light).blue()};
    QDialog dlg;
    std::string v(10, ' ');
    {
        TVGetOptions o;
        o.value = GetBinding::of(v);
        // A local field with the dialog as parent has to die before the dialog, which the inner
        // block ensures. It also gives the next block a newly made field that looks at the marker
        // files afresh.
        TVGet g(&dlg, o);
        EXPECT_EQ(g.backFrom(), light);
        std::ifstream in(temp / "QVGETCIN.QVI");
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, "AZUL") << "the first field fixes the choice";
    }
    // The first field wrote this marker itself. It is removed so that the next block starts with
    // just the marker the test puts there.
    std::filesystem::remove(temp / "QVGETCIN.QVI");
    // The stream is a temporary, closed at the end of the statement, so the file exists before the
    // field is built. It is empty: its name alone makes the choice.
    std::ofstream(temp / "qvgetama.qvi") << "";  // any case of the name
    {
        TVGetOptions o;
        o.value = GetBinding::of(v);
        o.style = 7;  // not a style: 1
        TVGet g(&dlg, o);
        EXPECT_EQ(g.backFrom(), (rv::Rgb{255, 255, 204}));
        EXPECT_EQ(g.backTo(), (rv::Rgb{153, 153, 153}));
        EXPECT_EQ(g.nTipo(), 1);
        // Painted: the top yellow, the bottom grey.
        QImage img = g.grab().toImage();
        // Sampled in the middle column, two pixels below the top and in the third row from the
        // bottom, to keep clear of the very edge.
        QColor top = img.pixelColor(img.width() / 2, 2), bottom = img.pixelColor(img.width() / 2, img.height() - 3);
        EXPECT_GE(top.red(), 240);
        EXPECT_GE(top.blue(), 190);
        // From 255 down to 153 would be a drop of 102 in red. Asking for 60 leaves room for bands
        // that stop short of the final colour.
        EXPECT_LE(bottom.red(), top.red() - 60) << "towards grey, in steps of the band rule";
        // Red and blue close together mean grey; in the yellow of the top they are 51 apart (255
        // and 204).
        EXPECT_LE(std::abs(bottom.red() - bottom.blue()), 20);
    }
    std::ofstream(temp / "QVGETAZU.QVI") << "";  // AZU wins over AMA
    {
        TVGetOptions o;
        o.value = GetBinding::of(v);
        TVGet g(&dlg, o);
        EXPECT_EQ(g.backFrom(), (rv::Rgb{204, 255, 255}));
        EXPECT_EQ(g.backTo(), (rv::Rgb{200, 200, 200}));
    }
    // With another marker present, the fields made since the removal did not write this one again.
    EXPECT_FALSE(std::filesystem::exists(temp / "QVGETCIN.QVI"));
}

TEST(TVGet, TypingColourFollowsCorvgetUnlessTheScreenGaveOne) {
    rv::test::ScriptedRuntime s;
    QDialog dlg;
    std::string v(4, ' ');
    // Makes a new field for each question, because the workstation's setting changes between the
    // calls. No colour given stands for a screen that did not choose one.
    auto colourOf = [&](std::optional<rv::Rgb> c) {
        TVGetOptions o;
        o.value = GetBinding::of(v);
        o.textColour = c;
        TVGet g(&dlg, o);
        return g.typingColour();
    };
    const QColor system = QApplication::palette().color(QPalette::WindowText);
    EXPECT_EQ(colourOf(std::nullopt), system);
    s.rt.CORVGET = "R";
    EXPECT_EQ(colourOf(std::nullopt), QColor(255, 0, 0));
    // The setting is still "R" here, so green shows that the screen's colour wins over it.
    EXPECT_EQ(colourOf(rv::Rgb{0, 128, 0}), QColor(0, 128, 0));
    s.rt.CORVGET = "B";
    EXPECT_EQ(colourOf(std::nullopt), QColor(0, 0, 255));
}

TEST(TVGet, PasswordShowsOneStarPerCharacterAndNeverCopies) {
    rv::test::ScriptedRuntime s;
    std::string pw = "abc     ";
    Form f;
    TVGetOptions o = opts("SENHA", GetBinding::of(pw));
    o.password = true;
    TVGet* g = f.add(o);
    // Five blanks pad the bound value to eight places and get no star: three characters, three
    // stars.
    EXPECT_EQ(g->text(), "***");
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        // The new text takes the place of the old password: four stars and "wxyz" are expected,
        // not "wxyzabc".
        d.type("SENHA", "wxyz");
        EXPECT_EQ(d.text("SENHA"), "****");
        d.key(Qt::Key_Return);
        d.escape();
    });
    s.ui.runDialog(f.dlg);
    EXPECT_EQ(pw, "wxyz    ");
    // A known text goes in first, so an untouched clipboard can be told from one that was emptied
    // or overwritten. The field is then fully selected, to give Copy and Cut something they could
    // take.
    QApplication::clipboard()->setText("before");
    g->SelectAll();
    g->Copy();
    g->Cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    // The test takes ownership of the menu and deletes it; it is never shown, just read.
    std::unique_ptr<QMenu> m(g->makeContextMenu());
    for (QAction* a : m->actions()) {
        if (a->text() == "&Copy" || a->text() == "Cu&t") {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
}

TEST(TVGet, ReadOnlyFieldIgnoresTypingAndRefusesCut) {
    rv::test::ScriptedRuntime s;
    std::string name = "FULANO", next(3, ' ');
    Form f;
    TVGetOptions o = opts("NOME", GetBinding::of(name));
    o.readOnly = true;
    TVGet* g = f.add(o);
    TVGet* n = f.add(opts("N", GetBinding::of(next)));
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        d.type("NOME", "x");
        d.key(Qt::Key_Delete);
        EXPECT_EQ(d.text("NOME"), "FULANO");
        d.key(Qt::Key_Return);
        EXPECT_EQ(focused(), n);
        // Enter moved the focus to the next field, so the script has to come back before it can
        // try the cut.
        d.focus("NOME");
        g->SelectAll();
        // With the whole text selected this would be a real cut. The field answers with a message
        // box instead, which is the expectInfo queued behind the dialog.
        d.key(Qt::Key_X, Qt::ControlModifier);
        d.escape();
    }).expectInfo("Esse Get é Somente Leitura !"_cp);
    s.ui.runDialog(f.dlg);
    EXPECT_EQ(name, "FULANO");
}

TEST(TVGet, PasteGoesThroughTheMask) {
    rv::test::ScriptedRuntime s;
    std::string date = "", name(6, ' ');
    rv::Money value;
    Form f;
    f.add(opts("DATA", GetBinding::of(date), "99/99/9999"));
    f.add(opts("VALOR", GetBinding::of(value), "9999999.99"));
    f.add(opts("NOME", GetBinding::of(name), "@!"));
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        // The slashes of the pasted text fall on the fixed places of the mask, and the line end is
        // dropped.
        QApplication::clipboard()->setText("17/12/2026\r\n");
        d.focus("DATA").key(Qt::Key_V, Qt::ControlModifier);
        // The point is read as a thousands separator and the comma as the decimal mark, giving
        // 1234.56, or 123456 cents.
        QApplication::clipboard()->setText("1.234,56");
        d.focus("VALOR").key(Qt::Key_Insert, Qt::ShiftModifier);
        // Capitals come from the picture and the tab is left out, so the six places take J, O, Ã,
        // O, S and I. The check mark lies beyond the cut and still causes a tone.
        QApplication::clipboard()->setText(QString::fromUtf8("joão\tsilva ✓ e mais"));
        const int beeps = TVGet::beepCount();
        d.focus("NOME").key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_GT(TVGet::beepCount(), beeps) << "a character 1252 cannot hold";
        d.escape();
    });
    s.ui.runDialog(f.dlg);
    EXPECT_EQ(date, "17/12/2026");
    EXPECT_EQ(value, rv::Money::fromCents(123456));
    EXPECT_EQ(name, "JOÃOSI"_cp) << "control characters dropped, cut at the width";
}

TEST(TVGet, InputMethodAndDeadKeyTextGoesThroughTheMask) {
    rv::test::ScriptedRuntime s;
    std::string name(6, ' ');
    Form f;
    TVGet* g = f.add(opts("NOME", GetBinding::of(name), "@!"));
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        d.focus("NOME");
        // Carries composition text and no commit string, so there is nothing yet that the field
        // could take. sendEvent delivers at once, which allows an event on the stack and a check
        // right after it.
        QInputMethodEvent pre("´", {});
        QApplication::sendEvent(g, &pre);  // a composition in progress shows nothing
        EXPECT_EQ(d.text("NOME"), "      ");
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("çã"));
        QApplication::sendEvent(g, &commit);
        // A dead key then a letter, composed by the keyboard layout.
        QTest::sendKeyEvent(QTest::Press, g, Qt::Key_Eacute, QString::fromUtf8("é"), Qt::NoModifier);
        const int beeps = TVGet::beepCount();
        QInputMethodEvent foreign;
        // This character has no place in the 1252 code page. It costs one tone and leaves the
        // three letters typed before it as they were.
        foreign.setCommitString(QString::fromUtf8("中"));
        QApplication::sendEvent(g, &foreign);
        EXPECT_EQ(TVGet::beepCount(), beeps + 1);
        EXPECT_EQ(d.text("NOME"), "ÇÃÉ   "_cp);
        d.key(Qt::Key_Return);
        d.escape();
    });
    s.ui.runDialog(f.dlg);
    EXPECT_EQ(name, "ÇÃÉ   "_cp);
}

TEST(TVGet, SpinnerStepsWithinTheLimits) {
    rv::test::ScriptedRuntime s;
    int qty = 9;
    std::string date = "31/12/2026";
    QDialog dlg;
    TVGetOptions o = opts("QTD", GetBinding::of(qty), "99");
    o.spinner = true;
    // The limit is a function that returns the value, not the value itself. Starting from 9, one
    // step reaches it and the next would pass it.
    o.max = [] { return rv::GetValue(rv::Decimal::fromInt(10)); };
    int changes = 0;
    // Adds 1 for a step up and 0 for any other key. The total of 1 after two steps shows that the
    // refused one never reached this callback.
    o.change = [&](int key, TVGet&) { changes += key == rv::kGetStepUp; return true; };
    TVGet g(&dlg, o);
    ASSERT_NE(g.spinnerBar(), nullptr);
    g.stepUp();
    EXPECT_EQ(qty, 10);
    const int beeps = TVGet::beepCount();
    g.stepUp();  // past the maximum: a beep only
    EXPECT_EQ(qty, 10);
    EXPECT_EQ(TVGet::beepCount(), beeps + 1);
    EXPECT_EQ(changes, 1);
    TVGetOptions dt = opts("DATA", GetBinding::of(date), "99/99/9999");
    TVGet gd(&dlg, dt);
    // This field did not ask for a spinner and still steps, in whole days: over the year's end to
    // 01/01/2027, then twice back to 30/12/2026.
    gd.stepUp();
    EXPECT_EQ(date, "01/01/2027");
    gd.stepDown();
    gd.stepDown();
    EXPECT_EQ(date, "30/12/2026");
}

TEST(TVGet, InsertModeIsOneSwitchForTheProgram) {
    rv::test::ScriptedRuntime s;
    std::string a = "abc  ", b = "xyz  ";
    Form f;
    f.add(opts("A", GetBinding::of(a)));
    f.add(opts("B", GetBinding::of(b)));
    f.buttons();
    // The switch belongs to the class, so its state may come from an earlier test; the results
    // below need it to start off.
    TVGet::setInsertMode(false);
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        d.type("A", "1");
        // Typed over: the 1 takes the place of the a and the rest does not move.
        EXPECT_EQ(d.text("A"), "1bc  ");
        // Pressed in field A and tested in field B, which is what shows that the two share one
        // switch.
        d.key(Qt::Key_Insert);
        d.type("B", "2");
        // Inserted: the text moves right and the last blank falls off, so the width stays five.
        EXPECT_EQ(d.text("B"), "2xyz ");
        // A second press turns it off again, as the last line of the test checks, and later tests
        // do not inherit insert mode.
        d.key(Qt::Key_Insert);
        d.escape();
    });
    s.ui.runDialog(f.dlg);
    EXPECT_FALSE(TVGet::insertMode());
}

TEST(TVGet, HouseButtonsCommitTheFieldAndCancelButtonsDoNot) {
    rv::test::ScriptedRuntime s;
    std::string date = "01/01/2026";
    int checks = 0;
    // Builds a new dialog, types the digits, presses the given button and returns the letter that
    // closing left in ANDAR: "O" from Ok, "D" from Desistir.
    auto run = [&](const std::string& digits, const char* button) {
        rv::HouseDialog dlg("Data", 0, 0, 8, 40);
        dlg.setObjectName("DLGDATA");
        TVGetOptions o = opts("DATA", GetBinding::of(date), "99/99/9999");
        o.valid = [&](TVGet&) { ++checks; return true; };
        new TVGet(&dlg, o);
        auto* ok = rv::houseButton(&dlg, 5, 2, "&Ok", [&] { rv::FECHAW(&dlg, "O"); }, 30, 12);
        auto* no = rv::houseButton(&dlg, 5, 12, "&Desistir", [&] { rv::FECHAW(&dlg, "D"); }, 40, 12);
        EXPECT_FALSE(ok->isCancel());
        EXPECT_TRUE(no->isCancel());
        s.ui.expectDialog("DLGDATA", [&](DialogDriver& d) {
            d.type("DATA", digits);
            d.press(button);
            // Still visible means that the button was refused. The dialog is then left by the
            // cancel button, so a refused Ok comes back as "D"; without this the run would not
            // end.
            if (dlg.isVisible()) {
                EXPECT_EQ(focused()->objectName(), "DATA") << "refused: back in the field";
                d.press("&Desistir");
            }
        });
        // Emptied before the run, so a letter left by the previous run cannot be taken for the
        // result of this one.
        rv::rt().ANDAR.clear();
        s.ui.runDialog(dlg);
        return rv::rt().ANDAR;
    };
    EXPECT_EQ(run("3102", "&Ok"), "D") << "an invalid date refuses the Ok button";
    EXPECT_EQ(run("3102", "&Desistir"), "D");
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(date, "01/01/2026");
    EXPECT_EQ(run("0503", "&Ok"), "O") << "typed over the day and month, then committed";
    // The year was not typed: "0503" replaces 01/01 and 2026 remains.
    EXPECT_EQ(date, "05/03/2026");
    EXPECT_EQ(checks, 1);
    // The shortcut mark and a blank in front do not matter. \xe3 is the ã of code page 1252; the
    // escape ends there because o is not a hexadecimal digit.
    for (const char* c : {"&Sair", "Desistir", " &Cancelar", "Fim", "&Encerrar", "&N\xe3o"})
        EXPECT_TRUE(rv::isCancelCaption(c)) << c;
    for (const char* c : {"&Ok", "&Gravar", "&Novo", "Sim"}) EXPECT_FALSE(rv::isCancelCaption(c)) << c;
}

// A dialog with a date, an amount and a text, filled and read back through
// the scripted driver.
TEST(TVGet, DialogWithDateAmountAndTextThroughTheScriptedDriver) {
    rv::test::ScriptedRuntime s;
    std::string due = "01/01/2026", desc(20, ' ');
    rv::Money value = rv::Money::fromCents(999);
    // Comes before the fields, since each of them takes its font from QVGET(). The call with "F"
    // pairs with it and waits until the dialog has run.
    rv::DEF_FONTE();
    rv::HouseDialog dlg("Lançamento"_cp, 5, 10, 20, 70);
    dlg.setObjectName("DXOTESTE");
    auto field = [&](double row, const char* name, GetBinding b, const char* pic, double width) {
        TVGetOptions o = opts(name, std::move(b), pic);
        o.row = row;
        o.col = 6;
        o.width = width;
        o.font = rv::QVGET();
        return new TVGet(&dlg, o);
    };
    field(0, "MDAT", GetBinding::of(due), "99/99/9999", 44);
    field(1, "MVAL", GetBinding::of(value), "9999999.99", 44);
    field(2, "MDES", GetBinding::of(desc), "@!", 164);
    rv::houseButton(&dlg, 9, 10, "&Ok", [&] { rv::FECHAW(&dlg, "O"); }, 30, 12);
    rv::houseButton(&dlg, 9, 20, "&Desistir", [&] { rv::FECHAW(&dlg, "D"); }, 40, 12);
    s.ui.expectDialog("DXOTESTE", [&](DialogDriver& d) {
        EXPECT_EQ(d.text("MDAT"), "01/01/2026");
        // 999 cents shown right-aligned in the ten places of the mask: six blanks and 9.99.
        EXPECT_EQ(d.text("MVAL"), "      9.99");
        d.type("MDAT", "17122026");  // moves on to the amount by itself
        // Goes to whatever has the focus, so it reaches the amount only if the full date has moved
        // on. The missing decimal is filled in on leaving, hence 1234.50.
        d.typeHere("1234,5");
        // Nineteen characters in a field of twenty: one place stays open, and the field keeps the
        // focus until Ok is pressed.
        d.type("MDES", "papel a4 - são josé"_cp);
        EXPECT_EQ(d.text("MDAT"), "17/12/2026");
        EXPECT_EQ(d.text("MVAL"), "   1234.50");
        EXPECT_EQ(d.text("MDES"), "PAPEL A4 - SÃO JOSÉ "_cp);
        d.press("&Ok");  // commits the description that still has the focus
    });
    s.ui.runDialog(dlg);
    rv::DEF_FONTE("F");
    EXPECT_EQ(s.rt.ANDAR, "O");
    EXPECT_EQ(due, "17/12/2026");
    EXPECT_EQ(value, rv::Money::fromCents(123450));
    EXPECT_EQ(desc, "PAPEL A4 - SÃO JOSÉ "_cp);
}

// After a message box the focus comes back to the field in the ways screens
// bring it back (setFocus from code after a refusal, the window becoming
// active again, Tab away and back); whatever the user then typed, the bound
// value on "&Ok" is exactly the text the field shows. (Offscreen, a window is
// not activated again when a box over it closes: the keys then reach the
// field as its window's focus widget, without the focus.)
TEST(TVGet, TextTypedAfterAMessageBoxIsWhatIsStored) {
    // One row is one way of getting from a message box back to typing. What the text ends up as is
    // not listed: the loop compares the field with the bound value, whatever the keys produced.
    struct Case {
        const char* name;
        // A hidden field shows stars, so for such a row the shown text is not compared with the
        // real one.
        bool password;
        std::string box;  // the box the case opens
        std::function<void(DialogDriver&, QDialog&)> act;
    };
    auto activate = [](QDialog& dlg) {
        dlg.activateWindow();
        QApplication::setActiveWindow(&dlg);
        QApplication::processEvents();
    };
    const std::vector<Case> cases = {
        {"valid refuses on Enter, the user corrects", false, "Nome inválido"_cp,
         [](DialogDriver& d, QDialog&) {
             d.type("NOME", "xyz").key(Qt::Key_Return);
             // Selecting everything first makes the new letters replace the refused text, so it
             // becomes ABC and passes the check that turns away a leading X.
             d.key(Qt::Key_A, Qt::ControlModifier).typeHere("abc");
         }},
        {"valid refuses on Enter, corrected and Enter again", false, "Nome inválido"_cp,
         [](DialogDriver& d, QDialog&) {
             d.type("NOME", "xyz").key(Qt::Key_Return);
             // Two letters at the front are enough: inserted or typed over, the text now begins
             // with A and the second Enter is accepted.
             d.key(Qt::Key_Home).typeHere("ab").key(Qt::Key_Return);
         }},
        {"valid refuses on Ok, the user corrects", false, "Nome inválido"_cp,
         [](DialogDriver& d, QDialog&) {
             d.type("NOME", "xyz").press("&Ok");
             d.key(Qt::Key_A, Qt::ControlModifier).typeHere("abc");
         }},
        {"valid refuses, window active again, the user corrects", false, "Nome inválido"_cp,
         [&](DialogDriver& d, QDialog& dlg) {
             d.type("NOME", "xyz").key(Qt::Key_Return);
             activate(dlg);
             d.key(Qt::Key_Home).typeHere("q");
         }},
        {"box from a button, focus set back by code", false, "Verifique o nome",
         [](DialogDriver& d, QDialog&) {
             d.type("NOME", "aaa").press("&Verificar");
             // The commit made by the button had already stored AAA when the box opened. These
             // letters come after it, so they are lost if the field goes back to the stored value.
             d.typeHere("bc");
         }},
        {"box from a button, typed, then the window active again", false, "Verifique o nome",
         [&](DialogDriver& d, QDialog& dlg) {
             d.type("NOME", "aaa").press("&Verificar");
             d.typeHere("bc");
             // Activating the window gives the field the focus again after the letters were typed;
             // that must not load the older stored value over them.
             activate(dlg);
         }},
        {"box from a button, Tab away and back", false, "Verifique o nome",
         [&](DialogDriver& d, QDialog& dlg) {
             d.type("NOME", "aaaaa").press("&Verificar");
             d.typeHere("bc");
             activate(dlg);
             // Leaves for the other field, types there and returns, so both bound values are
             // tested along with what is typed on the second visit.
             d.key(Qt::Key_Tab).typeHere("zz").key(Qt::Key_Tab, Qt::ShiftModifier);
             d.typeHere("d");
         }},
        {"box from a button, then both fields typed", false, "Verifique o nome",
         [](DialogDriver& d, QDialog&) {
             d.type("NOME", "aaa").press("&Verificar");
             d.type("NOME", "bc").type("OUTRO", "ou");
         }},
        {"hidden field emptied after a refusal, as the login does", true, "Senha não confere"_cp,
         [](DialogDriver& d, QDialog&) {
             d.type("NOME", "errada").press("&Entrar");
             d.typeHere("certa");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rv::test::ScriptedRuntime s;
        std::string nome(10, ' '), outro(10, ' ');
        std::string shown, shownOutro;
        rv::HouseDialog dlg("Cadastro", 0, 0, 10, 50);
        dlg.setObjectName("CAD");
        TVGetOptions o = opts("NOME", GetBinding::of(nome), "@!");
        o.password = c.password;
        o.valid = [&](TVGet& g) {
            // The picture has already made capitals, so a typed "xyz" is met as XYZ. rfind with
            // position 0 looks at the very start and nowhere else.
            if (g.textValue().rfind("X", 0) != 0) return true;
            // The box runs its course before the focus is set again. This order, box first and
            // setFocus after, is the situation under test.
            rv::QV_ENTER(2, "Nome inválido"_cp);
            g.setFocus();
            return false;
        };
        auto* fn = new TVGet(&dlg, o);
        auto* fo = new TVGet(&dlg, opts("OUTRO", GetBinding::of(outro), "@!"));
        rv::houseButton(&dlg, 6, 2, "&Verificar", [&] {
            rv::QV_ENTER(2, "Verifique o nome");
            fn->setFocus();
        }, 40, 12);
        rv::houseButton(&dlg, 6, 12, "&Entrar", [&] {
            rv::QV_ENTER(2, "Senha não confere"_cp);
            // Blanked before the focus is set and the text selected, so the new visit has to begin
            // from the empty value and not from the refused password.
            fn->cText(std::string(10, ' '));
            fn->setFocus(Qt::OtherFocusReason);
            fn->SelectAll();
        }, 40, 12);
        rv::houseButton(&dlg, 6, 22, "&Ok", [&] { rv::FECHAW(&dlg, "O"); }, 30, 12);
        rv::houseButton(&dlg, 6, 32, "&Desistir", [&] { rv::FECHAW(&dlg, "D"); }, 40, 12);
        s.ui.expectDialog("CAD", [&](DialogDriver& d) {
            c.act(d, dlg);
            // Taken from the field before Ok is pressed, so it is what the user saw and not what
            // the commit made of it.
            shown = fn->cText();
            shownOutro = fo->cText();
            if (!c.password) {
                EXPECT_EQ(d.text("NOME"), shown);
            }
            d.press("&Ok");
        });
        // One box is queued per case. The corrected texts do not begin with X, so the final Ok
        // raises no second one.
        s.ui.expectInfo(c.box);
        s.ui.runDialog(dlg);
        EXPECT_EQ(s.rt.ANDAR, "O");
        EXPECT_EQ(nome, shown);
        EXPECT_EQ(outro, shownOutro);
        // Two blank values would be equal as well; this rules out a case that passes because all
        // the typed text was lost.
        EXPECT_NE(shown, std::string(10, ' '));
    }
}

// Keys that reached a field without the focus are kept when the field gets
// the focus for a new visit (and when another field gets it): they are
// stored, not reloaded over with the value from before.
TEST(TVGet, TextTypedWithoutTheFocusIsKeptOnTheNextVisit) {
    rv::test::ScriptedRuntime s;
    std::string a(6, ' '), b(6, ' '), c(6, ' ');
    Form f;
    TVGet* fa = f.add(opts("A", GetBinding::of(a), "@!"));
    TVGet* fb = f.add(opts("B", GetBinding::of(b), "@!"));
    f.add(opts("C", GetBinding::of(c), "@!"));
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        d.focus("B");
        // QTest sends the keys to the widget it is given, whoever has the focus, which is how a
        // field comes to hold text it has not stored.
        QTest::keyClicks(fa, "uv");  // A is not the focus widget
        EXPECT_EQ(fa->cText(), "UV    ");
        fa->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(focused(), fa);
        EXPECT_EQ(a, "UV    ") << "stored, not reloaded over";
        EXPECT_EQ(fa->cText(), "UV    ");
        // B lost the focus to A a moment ago, so the keys again reach a field without it. This
        // time B is not visited next, and its text has to be stored when C gets the focus.
        QTest::keyClicks(fb, "wx");
        d.focus("C");  // another field gets the focus: B keeps its text
        EXPECT_EQ(b, "WX    ");
        d.press("&Desistir");
    });
    s.ui.runDialog(f.dlg);
    // Stored when the focus changed, so leaving by the cancel button does not take it back.
    EXPECT_EQ(a, "UV    ");
    EXPECT_EQ(fb->cText(), "WX    ");
}

TEST(TVGet, FillingTheLastFieldNeverLeadsTheNextKeysToAButton) {
    rv::test::ScriptedRuntime s;
    std::string code = "   ", name = std::string(10, ' ');
    int saves = 0;
    rv::HouseDialog dlg("Nome", 0, 0, 8, 40);
    dlg.setObjectName("DLGNOME");
    new TVGet(&dlg, opts("COD", GetBinding::of(code), "999"));
    new TVGet(&dlg, opts("NOM", GetBinding::of(name), "@!"));
    rv::houseButton(&dlg, 5, 2, "&Ok", [&] {
        // Counts how often the button ran. A blank typed on a focused button would press it, so
        // the single count at the end belongs to the explicit press.
        ++saves;
        dlg.done(1);
    }, 30, 12);
    rv::houseButton(&dlg, 5, 12, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    s.ui.expectDialog("DLGNOME", [&](DialogDriver& d) {
        d.type("COD", "123");  // full: on to the next field
        EXPECT_EQ(focused()->objectName(), "NOM");
        // Ten letters fill the field and four more keys follow. They must be dropped: had the
        // focus gone to Ok, the blank would have closed the dialog.
        d.typeHere("ABCDEFGHIJ KLM");  // full, then a blank and more letters
        EXPECT_EQ(focused()->objectName(), "NOM");
        EXPECT_TRUE(d.dialog().isVisible());
        EXPECT_EQ(d.text("NOM"), "ABCDEFGHIJ");
        d.press("&Ok");
    });
    s.ui.runDialog(dlg);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(code, "123");
    EXPECT_EQ(name, "ABCDEFGHIJ");
}

// The amount typed is the amount stored, however the user came into the
// field and wherever the caret stands: Tab or Shift+Tab in, a click at its
// start, middle or end (from another field, or again once it has the focus),
// Home, End, Ctrl+A, an arrow. Each number picture of the screens, from a
// zero and from a filled value; "," and "." jump to the decimals.
TEST(TVGet, TypedAmountIsStoredWhereverTheCaretWas) {
    struct Mask {
        const char* picture;
        const char* keys;
        // Written as Decimal prints it, with as many decimals as the picture has: "1,5" under five
        // decimals is 1.50000.
        const char* stored;
    };
    const Mask masks[] = {{"9999999.99", "5000,00", "5000.00"}, {"9999999.99", "50", "50.00"},
                          {"99999.99", "5000,00", "5000.00"},   {"99999999.99", "5000.5", "5000.50"},
                          {"999999999.99", "50", "50.00"},      {"999.99", "12,5", "12.50"},
                          {"99.99", "7", "7.00"},               {"99.9", "7,5", "7.5"},
                          {"9.9", "2", "2.0"},                  {"9999.99999", "1,5", "1.50000"},
                          {"99999.99999", "12,25", "12.25000"}, {"9", "5", "5"},
                          {"99", "50", "50"},                   {"9999", "50", "50"},
                          {"99999", "50", "50"},                {"999999", "50", "50"},
                          {"99999999", "50", "50"},             {"99999999999999", "50", "50"}};
    enum Way { Tab, ShiftTab, ClickStart, ClickMiddle, ClickEnd, TabClickStart, TabClickMiddle, TabClickEnd,
               Home, End, CtrlA, Right, Left };
    // Indexed by the value of Way, so the two lists must keep the same order, or a failure is
    // reported under the wrong name.
    const char* wayName[] = {"Tab", "Shift+Tab", "click at the start", "click in the middle", "click at the end",
                             "Tab then a click at the start", "Tab then a click in the middle",
                             "Tab then a click at the end", "Home", "End", "Ctrl+A", "Right", "Left"};
    for (const Mask& m : masks) {
        // Held at 0 or more, so that whole-number pictures such as "99" give a usable scale.
        const int scale = std::max(0, rv::Picture(m.picture).numberDecimals());
        // Starting from 3 shows whether an old digit survives: 50 typed into it has to give 50,
        // with no 3 left beside it. In all there are 18 masks, 2 values and 13 ways, or 468
        // dialogs, each with its own runtime.
        for (const char* loaded : {"0", "3"}) {
            for (Way way : {Tab, ShiftTab, ClickStart, ClickMiddle, ClickEnd, TabClickStart, TabClickMiddle,
                            TabClickEnd, Home, End, CtrlA, Right, Left}) {
                SCOPED_TRACE(std::string(m.picture) + " from " + loaded + ", " + wayName[way]);
                rv::test::ScriptedRuntime s;
                rv::Decimal value = rv::Decimal::parse(loaded, scale);
                std::string other(5, ' ');
                Form f;
                // The fields before and after the amount are there to be left from by Tab or
                // Shift+Tab. Nothing is typed into them, so they can share one variable.
                f.add(opts("ANTES", GetBinding::of(other)));
                TVGet* g = f.add(opts("VALOR", GetBinding::of(value), m.picture));
                f.add(opts("DEPOIS", GetBinding::of(other)));
                f.buttons();
                s.ui.expectDialog("FORM", [&](DialogDriver& d) {
                    const int y = g->height() / 2;
                    // Just inside the left and right edges, and in the middle, at half the field's
                    // height.
                    const QPoint start(2, y), middle(g->width() / 2, y), end(g->width() - 3, y);
                    switch (way) {
                    case ClickStart: QTest::mouseClick(g, Qt::LeftButton, {}, start); break;
                    case ClickMiddle: QTest::mouseClick(g, Qt::LeftButton, {}, middle); break;
                    case ClickEnd: QTest::mouseClick(g, Qt::LeftButton, {}, end); break;
                    case ShiftTab: d.focus("DEPOIS").key(Qt::Key_Tab, Qt::ShiftModifier); break;
                    // The remaining ways all enter by Tab first; plain Tab matches none of the
                    // conditions below and types straight away.
                    default:
                        d.focus("ANTES").key(Qt::Key_Tab);
                        if (way == TabClickStart) QTest::mouseClick(g, Qt::LeftButton, {}, start);
                        if (way == TabClickMiddle) QTest::mouseClick(g, Qt::LeftButton, {}, middle);
                        if (way == TabClickEnd) QTest::mouseClick(g, Qt::LeftButton, {}, end);
                        if (way == Home) d.key(Qt::Key_Home);
                        if (way == End) d.key(Qt::Key_End);
                        if (way == CtrlA) d.key(Qt::Key_A, Qt::ControlModifier);
                        if (way == Right) d.key(Qt::Key_Right);
                        // Goes to the end first, so that there is a place to the left for the
                        // arrow to move to.
                        if (way == Left) d.key(Qt::Key_End).key(Qt::Key_Left);
                    }
                    EXPECT_EQ(focused(), g);
                    d.typeHere(m.keys);
                    // Keys that fill the mask, such as 50 in "99", have already moved the focus
                    // on. A further Tab would then leave the following field instead of this one.
                    if (focused() == g) d.key(Qt::Key_Tab);
                    d.press("&Ok");
                });
                EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Accepted);
                EXPECT_EQ(value.toString(), m.stored);
            }
        }
    }
}

// Once the amount was edited (a key, a deletion), keys edit it in place: a
// digit mended after a Backspace, a place overwritten after a click, is not a
// new amount. A check that refuses the amount makes the next key a new one.
TEST(TVGet, KeysAfterTheFirstEditTheAmountInPlace) {
    rv::test::ScriptedRuntime s;
    rv::Money value = rv::Money::fromCents(123456);
    std::string other(5, ' ');
    Form f;
    f.add(opts("ANTES", GetBinding::of(other)));
    TVGetOptions o = opts("VALOR", GetBinding::of(value), "9999999.99");
    // The limit lies between the two amounts tried on leaving: 9001234.70 is refused and 5.50
    // accepted.
    o.valid = [](TVGet& g) { return g.numberValue() < rv::Decimal(100000, 2); };
    TVGet* g = f.add(o);
    f.add(opts("DEPOIS", GetBinding::of(other)));
    f.buttons();
    s.ui.expectDialog("FORM", [&](DialogDriver& d) {
        d.focus("ANTES").key(Qt::Key_Tab).key(Qt::Key_End).key(Qt::Key_Backspace).typeHere("7");
        // The whole part is still there. Had the 7 started a new amount, 1234 would be gone.
        EXPECT_EQ(g->cText(), "   1234.7 ");
        QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(2, g->height() / 2));  // typing began
        // Overwrites the first place and nothing else. The blanks between the 9 and the 1 count as
        // zeros when the amount is read.
        d.key(Qt::Key_Home).typeHere("9");
        EXPECT_EQ(g->cText(), "9  1234.7 ");
        d.key(Qt::Key_Tab);  // 9001234.70 is refused: the focus stays
        EXPECT_EQ(focused(), g);
        // The caret is at the end of the refused text, yet 5 begins a new amount: the refusal has
        // ended the editing in place. The result is 5.50, the 550 cents checked last.
        d.key(Qt::Key_End).typeHere("5,5").key(Qt::Key_Tab);  // a new amount
        EXPECT_EQ(focused(), f.fields[2]);
        d.press("&Ok");
    });
    EXPECT_EQ(s.ui.runDialog(f.dlg), QDialog::Accepted);
    EXPECT_EQ(value, rv::Money::fromCents(550));
}
