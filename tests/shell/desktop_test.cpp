// The desktop tools: calculator, manual, month picture, parameter files,
// button-grid chooser and launchers.
#include "shell/desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <filesystem>
#include <set>

#include "framework/browse.h"
#include "framework/house.h"
#include "framework/maker_files.h"
#include "framework/processes.h"
#include "framework/tvget.h"
#include "platform/crypto/crypto.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "shell/calculator.h"
#include "shell/startup.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using rv::test::touch;

namespace {

// The tape's lines without the picture's leading blanks.
std::vector<std::string> tapeLines(const Calculator& c) {
    std::vector<std::string> out;
    std::string rest = c.tape;
    while (!rest.empty()) {
        auto end = rest.find("\r\n");
        // Without a line end, find gives npos and substr takes the rest. A tape that ends in a
        // line end leaves an empty rest and adds no blank line, and an empty tape gives an empty
        // list, as "5+C" expects.
        out.push_back(alltrim(rest.substr(0, end)));
        if (end == std::string::npos) break;
        rest = rest.substr(end + 2);
    }
    return out;
}

// Presses the calculator's buttons: digits, ".", "C" and the operations.
void press(Calculator& c, const std::string& keys) {
    for (char k : keys) {
        // Whatever is not a digit, a point or C is handed to operation, which covers + - * / % and
        // =.
        if (k >= '0' && k <= '9') c.digit(k);
        else if (k == '.') c.point();
        else if (k == 'C') c.clear();
        else c.operation(k);
    }
}

}  // namespace

// The percentage is taken of the number already held: 200+10% adds 10% of 200, which is 20, and
// gives 220, while 200-10% gives 180. `acc` is written with a decimal point as str gives it, the
// tape with a decimal comma as the picture shows it.
TEST(Calculator, SequencesOfButtons) {
    struct Case {
        std::string keys;
        std::string acc;
        std::vector<std::string> tape;
    };
    const Case cases[] = {
        {"200+10%", "220.00", {"200,00+", "10,00 %", "220,00="}},
        {"200-10%", "180.00", {"200,00-", "10,00 %", "180,00="}},
        // The second "=" finds the display cleared: the result stands for the number.
        {"200+10==", "210.00", {"200,00+", "10,00 +", "210,00=", "210,00 =", "210,00="}},
        // "/" on an empty display changes nothing and notes 0.
        {"/", "0.00", {"0,00/"}},
        {"7*3=", "21.00", {"7,00*", "3,00 *", "21,00="}},
        {"10/4=", "2.50", {"10,00/", "4,00 /", "2,50="}},
        // Division by 0 never happens: a 0 applies nothing.
        {"10/0=", "10.00", {"10,00/", "10,00="}},
        // "=" clears a shown result: with "+" pending only the result is noted.
        {"1234.5+=", "1234.50", {"1.234,50+", "1.234,50="}},
        {"5+C", "0.00", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        // A new calculator for each row, so no pending operation or tape is carried over.
        Calculator c;
        press(c, k.keys);
        // str fills ten places from the right, so the expected "220.00" is padded on the left
        // before comparing.
        EXPECT_EQ(str(c.acc, 10, 2), padl(k.acc, 10));
        EXPECT_EQ(tapeLines(c), k.tape);
    }
}

TEST(Calculator, DisplayPointsKeysAndPaste) {
    Calculator c;
    press(c, "1.");
    EXPECT_FALSE(c.point());  // a second point: a low tone, nothing added
    EXPECT_EQ(c.tones, std::vector<int>{300});
    press(c, "5");
    EXPECT_EQ(c.display, "1.5");
    press(c, "+");
    EXPECT_TRUE(c.shownResult());
    // A shown result is 36 blanks followed by the number in its picture, unlike typed digits,
    // which stand in the display as they are.
    EXPECT_EQ(c.display, std::string(36, ' ') + transform(c.acc, Calculator::kPicture));
    EXPECT_EQ(c.tones.back(), 400);
    press(c, "2");  // a digit clears the shown result
    EXPECT_EQ(c.display, "2");

    // Enter presses "+", the "=" key "=", the keypad keys their operations.
    EXPECT_EQ(Calculator::keyOperation(13), '+');
    EXPECT_EQ(Calculator::keyOperation(187), '=');
    EXPECT_EQ(Calculator::keyOperation(106), '*');
    // A key that stands for no operation gives 0, so the caller can tell it from a character.
    EXPECT_EQ(Calculator::keyOperation(65), 0);

    // The paste text: ten places with two decimals; ten million does not fit.
    Calculator p;
    press(p, "9999999.99+");
    EXPECT_EQ(p.pasteText(), std::optional<std::string>("9999999.99"));
    // The same calculator goes on: 9999999.99 fills the ten places exactly, and 0.01 more makes
    // 10000000.00, which needs eleven. No text comes back then, rather than a cut one.
    press(p, "0.01+");
    EXPECT_EQ(p.pasteText(), std::nullopt);
}

namespace {

// Ground for the tests that need a runtime: a data folder and a private folder of their own, a
// fixed day, and the manager as user. SetUp replaces settings shared by the whole process, so
// TearDown has to put them back or clear them.
struct Desk : ::testing::Test {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir data{"dados"}, priv{"priv"};
    std::string oldRoot;
    // The programs asked for, in order. The runner set below notes the call and starts nothing.
    std::vector<ProgramCall> calls;
    // File names, without their folder, that the runner answers as not installed.
    std::set<std::string> missing;

    void SetUp() override {
        // Kept because the mapping is shared by the process and is changed on the next line.
        oldRoot = pathMapping().privateRoot;
        pathMapping().privateRoot = priv.str() + "/C";
        startSettings(data.str());
        // Several tools turn away other users, so tests about a refusal change the name
        // themselves.
        s.rt.MUSU = "MANAGER";
        s.rt.workingDate = "15/01/2026";
        DateTime t;
        t.date = Ymd{2026, 1, 15};
        // The clock and the working date stand on the same day, so a text that carries the date
        // can be compared whole.
        s.rt.clock.fix(t);
        // The function holds a pointer to this fixture, which is why TearDown takes it away before
        // the fixture is destroyed.
        setProgramRunner([this](const ProgramCall& c) {
            calls.push_back(c);
            return missing.count(fs::path(c.program).filename().string()) ? ProgramStart::Missing
                                                                           : ProgramStart::Started;
        });
    }
    void TearDown() override {
        setProgramRunner({});
        // A fetch function set by a test may refer to that test's local variables, which are gone
        // by now.
        setMakerFetch({});
        pathMapping().privateRoot = oldRoot;
    }
    std::string file(const std::string& name) { return rv::test::readFile(data / name); }
};

}  // namespace

// --- the calculator through F2 -----------------------------------------------------

TEST_F(Desk, F2OpensTheCalculatorAndColarFillsTheFieldThatHadTheFocus) {
    registerDesktopTools();
    // Ten blanks give the field its width, the same ten places the pasted text takes.
    std::string text(10, ' ');
    Money amount;
    // Builds the form anew and runs it with `act` as its user. The script is queued before
    // runDialog because that call returns after the form has closed. The fields and the button are
    // children of the dialog, which deletes them.
    auto form = [&](const std::function<void(DialogDriver&)>& act) {
        s.ui.expectDialog("FORM", act);
        HouseDialog dlg("Form", 0, 0, 10, 40);
        dlg.setObjectName("FORM");
        new TVGet(&dlg, fieldAt("TXT", GetBinding::of(text), 1, 1, 60));
        new TVGet(&dlg, fieldAt("VAL", GetBinding::of(amount), 2, 1, 60, "@E 999,999,999.99"));
        houseButton(&dlg, 4, 1, "&Sair", [&] { dlg.reject(); });
        rt().ui->runDialog(dlg);
    };
    form([&](DialogDriver& d) {
        d.focus("TXT");
        // Queued before F2 is pressed: the calculator opens, is played and closes inside that key
        // press, so the lines after it already see the pasted field.
        s.ui.expectDialog("MSGCALC", [](DialogDriver& c) {
            c.type("DISPLAY", "200");
            c.key(Qt::Key_Return);  // Enter is "+"
            c.type("DISPLAY", "10");
            c.press("%");
            auto* tape = c.dialog().findChild<QPlainTextEdit*>("TAPE");
            // Enter left "+" pending on 200, so 10 and "%" add 20; the last line of the tape shows
            // the sum.
            EXPECT_EQ(alltrim(fromQ(tape->toPlainText().split('\n').last())), "220,00=");
            c.press("Colar");
        });
        d.key(Qt::Key_F2);
        EXPECT_EQ(d.dialog().focusWidget(), d.field("TXT"));
        EXPECT_EQ(d.text("TXT"), "    220.00");
        // A number field takes the number itself.
        d.focus("VAL");
        s.ui.expectDialog("MSGCALC", [](DialogDriver& c) {
            // 12.5 X 2 = gives 25.00, checked as 2500 cents in the bound variable after the form
            // has closed.
            c.press("1"), c.press("2"), c.press("."), c.press("5"), c.press("X");
            c.press("2"), c.press("=");
            c.press("Colar");
        });
        d.key(Qt::Key_F2);
        EXPECT_EQ(d.dialog().focusWidget(), d.field("VAL"));
        // Ten million into the text field: nothing is pasted.
        d.focus("TXT");
        s.ui.expectDialog("MSGCALC", [](DialogDriver& c) {
            c.type("DISPLAY", "10000000");
            c.key(Qt::Key_Return);
            c.press("Colar");
        });
        d.key(Qt::Key_F2);
        EXPECT_EQ(d.text("TXT"), "    220.00");
        // "Sair" pastes nothing.
        s.ui.expectDialog("MSGCALC", [](DialogDriver& c) {
            c.type("DISPLAY", "5");
            c.key(Qt::Key_Return);
            c.press("Sair");
        });
        d.key(Qt::Key_F2);
        EXPECT_EQ(d.text("TXT"), "    220.00");
        d.press("&Sair");
    });
    // The form was left by reject, yet the values are there: the fields had already passed them to
    // the variables.
    EXPECT_EQ(text, "    220.00");
    EXPECT_EQ(amount, Money::fromCents(2500));
}

// Operations apply in the order they are pressed, with no precedence: 100-30/7 is 70/7 = 10,00,
// and 12.5*4+3 is 50+3 = 53,00. The final key may be "=" or the keypad's Enter, which acts as "+"
// and shows the same result.
TEST_F(Desk, OperatorKeysOfTheMainKeyboardAndTheKeypadGiveTheSameResult) {
    registerDesktopTools();
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier, main = Qt::NoModifier;
    struct Case {
        const char* name;
        const char* keys;
        Qt::KeyboardModifiers mods;
        int finalKey;  // pressed last: "=" or Enter
        const char* result;
    } cases[] = {
        {"main keyboard", "12.5*4+3", main, Qt::Key_Equal, "53,00"},
        {"keypad", "12.5*4+3", pad, Qt::Key_Enter, "53,00"},
        {"main keyboard, decimal comma", "12,5*4+3", main, Qt::Key_Equal, "53,00"},
        {"keypad, decimal comma", "12,5*4+3", pad, Qt::Key_Enter, "53,00"},
        {"main keyboard", "100-30/7", main, Qt::Key_Equal, "10,00"},
        {"keypad", "100-30/7", pad, Qt::Key_Enter, "10,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.keys);
        std::string shown;
        s.ui.expectDialog("MSGCALC", [&](DialogDriver& d) {
            d.focus("DISPLAY");
            for (const char* k = c.keys; *k; ++k) {
                // Qt numbers the digit keys in sequence, so a digit is found by its distance from
                // Key_0. Anything not listed falls through to the slash, so a new character in the
                // table needs its own branch.
                const int key = *k >= '0' && *k <= '9' ? Qt::Key_0 + (*k - '0')
                                : *k == '.'             ? Qt::Key_Period
                                : *k == ','             ? Qt::Key_Comma
                                : *k == '*'             ? Qt::Key_Asterisk
                                : *k == '+'             ? Qt::Key_Plus
                                : *k == '-'             ? Qt::Key_Minus
                                                        : Qt::Key_Slash;
                d.key(key, c.mods);
            }
            // The last key carries the same modifier as the others, so a keypad case stays on the
            // keypad to its end.
            d.key(c.finalKey, c.mods);
            // Read while the dialog is open; the blanks in front of a shown result are trimmed.
            shown = alltrim(d.text("DISPLAY"));
            d.press("Sair");
        });
        MSGCALC();
        EXPECT_EQ(shown, c.result);
    }
}

TEST_F(Desk, ColarFillsNumberFieldsOfEveryPicture) {
    registerDesktopTools();
    // The pictures differ in width, decimals and function letters, and one has no decimals at all;
    // 25 pasted into any of them must come out as 25.00.
    const char* pictures[] = {"@E 999,999,999.99", "@E 9,999,999.99", "999999.99", "@E 99999", "@Z 999,999.99",
                              "@EZ 999,999.99", "@R 99,999.99"};
    for (const char* picture : pictures) {
        SCOPED_TRACE(picture);
        Money amount;
        s.ui.expectDialog("FORM", [&](DialogDriver& d) {
            d.focus("VAL");
            s.ui.expectDialog("MSGCALC", [](DialogDriver& c) {
                c.type("DISPLAY", "25");
                c.key(Qt::Key_Return);
                c.press("Colar");
            });
            d.key(Qt::Key_F2);
            EXPECT_EQ(d.dialog().focusWidget(), d.field("VAL"));
            // Checks the text on the screen apart from the value: a field could hold 25.00 and
            // still be shown blank.
            EXPECT_NE(alltrim(d.text("VAL")), "");
            d.press("&Sair");
        });
        HouseDialog dlg("Form", 0, 0, 10, 40);
        dlg.setObjectName("FORM");
        new TVGet(&dlg, fieldAt("VAL", GetBinding::of(amount), 2, 1, 60, picture));
        houseButton(&dlg, 4, 1, "&Sair", [&] { dlg.reject(); });
        rt().ui->runDialog(dlg);
        EXPECT_EQ(amount, Money::fromCents(2500));
    }
}

// "Colar" into a text field of digits (a port, a code) and into a rate of
// five decimals: the number itself, never a field shown blank.
TEST_F(Desk, ColarFillsFieldsOfDigitsAndKeepsTheDecimalsOfARate) {
    registerDesktopTools();
    // Five characters, the width of the picture. The pasted 25 comes out at the left, as "25   ",
    // unlike the ten-place text field of the F2 test, where the number stands at the right.
    std::string port = "  587";
    // Zero with five decimals, so the field is bound to a number that can hold 0.45678 as 45678
    // units.
    Decimal rate(0, 5);
    // Queues the script of one form and opens nothing; run() must follow it to show the form.
    auto colar = [&](const char* field, const char* typed) {
        // Field and text are captured by value because the script is played in run(), when the
        // call to colar has already returned.
        s.ui.expectDialog("FORM", [this, field, typed](DialogDriver& d) {
            d.focus(field);
            s.ui.expectDialog("MSGCALC", [typed](DialogDriver& c) {
                c.type("DISPLAY", typed);
                c.key(Qt::Key_Return);
                c.press("Colar");
            });
            d.key(Qt::Key_F2);
            d.press("&Sair");
        });
    };
    auto run = [&] {
        HouseDialog dlg("Form", 0, 0, 10, 40);
        dlg.setObjectName("FORM");
        new TVGet(&dlg, fieldAt("PORTA", GetBinding::of(port), 1, 1, 40, "99999"));
        new TVGet(&dlg, fieldAt("TAXA", GetBinding::of(rate), 2, 1, 40, "9.99999"));
        houseButton(&dlg, 4, 1, "&Sair", [&] { dlg.reject(); });
        rt().ui->runDialog(dlg);
    };
    colar("PORTA", "25");
    run();
    EXPECT_EQ(port, "25   ");
    colar("TAXA", "0.45678");
    run();
    // All five decimals arrive; rounded to two places, as for money, the rate would have become
    // 0.46.
    EXPECT_EQ(rate, Decimal(45678, 5));
    // A number the field of digits cannot hold: a tone, the port kept.
    colar("PORTA", "2.5");
    // The count runs on for the whole process, so it is taken just before the form and compared
    // afterwards.
    const int beeps = TVGet::beepCount();
    run();
    // The port still holds the 25 of the first paste, since 2.5 has a point that the field of
    // digits refuses.
    EXPECT_EQ(port, "25   ");
    EXPECT_GT(TVGet::beepCount(), beeps);
}

// --- the button-grid chooser -----------------------------------------------------------

TEST(SelBotao, LayoutOfThePage) {
    struct Case {
        int captions, places;
        double bottom, right;
    };
    // Places go in columns of ten, rounded up, so 11 captions take 20 places. Within one column
    // the bottom row is 3 plus 3.18 for each caption: 7 give 3 + 22.26 = 25.26. From two columns
    // on the height is that of a full column, 34.80.
    const Case cases[] = {{1, 10, 6.18, 25.4},  {7, 10, 25.26, 25.4}, {9, 10, 31.62, 25.4}, {10, 10, 34.80, 25.4},
                          {11, 20, 34.80, 46},  {20, 20, 34.80, 46},  {21, 30, 34.80, 66.4}, {31, 40, 34.80, 87},
                          {40, 40, 34.80, 87}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions);
        const SelBotaoLayout l = selBotaoLayout(c.captions);
        EXPECT_EQ(l.places, c.places);
        // Compared with a tolerance because the row is a sum of steps that binary numbers do not
        // hold exactly; the right edge must match as it is.
        EXPECT_NEAR(l.bottomRow, c.bottom, 1e-9);
        EXPECT_DOUBLE_EQ(l.rightCol, c.right);
    }
}

TEST_F(Desk, SelBotaoChoosesFromAListAndPagesThroughATable) {
    SelBotaoArgs a;
    a.captions = {"Ana", "Bia", "Carla", "Duda", "Eva", "Fia", "Gal"};
    s.ui.expectDialog("SEL_BOTAO", [](DialogDriver& d) {
        const auto caps = d.buttons();
        ASSERT_EQ(caps.size(), 10u);  // seven captions, three blank places
        EXPECT_EQ(caps[6], "Gal");
        EXPECT_EQ(alltrim(caps[9]), "");
        d.press("PLACE9");  // a blank place does nothing
        EXPECT_TRUE(d.dialog().isVisible());
        d.press("Carla");
    });
    // The number counts from 1: Carla is the third caption.
    EXPECT_EQ(SEL_BOTAO(a).number, 3);
    a.kind = "C";
    s.ui.expectDialog("SEL_BOTAO", [](DialogDriver& d) { d.escape(); });
    // With kind "C" the caption is the answer, and leaving by Escape gives five blanks, not an
    // empty text.
    EXPECT_EQ(SEL_BOTAO(a).caption, "     ");

    // 45 records: 39 and the arrows, then the other 6.
    auto path = dbf::Table::create((data / "NOMES.DBF").string(), {{"NOM", 'C', 10, 0}});
    {
        // Opened alone in a block of its own, so the table is released before the work area opens
        // it again.
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        for (int i = 1; i <= 45; ++i) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("NOM", "N" + strzero(i, 2));
        }
    }
    // The chooser is given no captions this time: it evaluates `captionExpr` on the records of the
    // current work area, which has to be selected and stand at the top first.
    rt().areas.select(1);
    rt().areas.open(path, "NOMES");
    rt().areas.cur().goTop();
    SelBotaoArgs b;
    b.captionExpr = "trim(NOM)";
    // Three scripts for a single call of SEL_BOTAO: pressing an arrow closes one page and opens
    // the next, and each page meets the script that is next in line.
    s.ui.expectDialog("SEL_BOTAO", [](DialogDriver& d) {
        EXPECT_TRUE(d.hasButton("N39"));
        EXPECT_FALSE(d.hasButton("N40"));
        d.press("(posterior)");
    });
    s.ui.expectDialog("SEL_BOTAO", [](DialogDriver& d) {
        EXPECT_TRUE(d.hasButton("N40"));
        EXPECT_TRUE(d.hasButton("N45"));
        EXPECT_TRUE(d.hasButton("(anterior)"));  // the arrows stay
        d.press("(anterior)");
    });
    s.ui.expectDialog("SEL_BOTAO", [](DialogDriver& d) { d.press("N02"); });
    EXPECT_EQ(SEL_BOTAO(b).number, 2);
    // The record pointer is left on the chosen record, so the caller can read it straight away.
    EXPECT_EQ(rt().areas.cur().recNo(), 2u);
    rt().areas.close();
}

// --- the month picture ------------------------------------------------------------------

TEST_F(Desk, MonthPictureKeepsTheOldOneWhenEveryVariantIsRefused) {
    // Each picture holds a different text, so the content of a file tells which one it was copied
    // from.
    touch(data / "JAN.BMP", "ORIG");
    touch(data / "JAN1.BMP", "V1");
    touch(data / "JAN3.BMP", "V3");
    touch(data / "JAN3R.BMP", "V3R");
    const std::string q = "Posiciona este BMP como padrão p/este mes?"_cp;
    s.ui.expectQuestion(q, false).expectQuestion(q, false).expectQuestion(q, false);
    EXPECT_EQ(MUDABMP("JAN.BMP"), "JAN.BMP");
    EXPECT_EQ(file("JAN.BMP"), "ORIG");
    EXPECT_EQ(file("JAN9.BMP"), "ORIG");  // saved at the first use
    EXPECT_EQ(file("JANR.BMP"), "ORIG");

    // "Sim" on variant 3 keeps it, with its second picture.
    s.ui.expectQuestion(q, false).expectQuestion(q, true);
    EXPECT_EQ(MUDABMP("JAN.BMP"), "JAN.BMP");
    EXPECT_EQ(file("JAN.BMP"), "V3");
    EXPECT_EQ(file("JANR.BMP"), "V3R");
    // The copy made at the first use is not renewed, so the original survives even now that
    // JAN.BMP holds variant 3.
    EXPECT_EQ(file("JAN9.BMP"), "ORIG");
}

TEST_F(Desk, MonthPictureOnlyForTheManagerAndOnlyWithAPicture) {
    EXPECT_EQ(MUDABMP("AAA.AAA"), "AAA.AAA");  // no picture, no variant
    s.rt.MUSU = "ANA";
    touch(data / "JAN1.BMP", "V1");
    s.ui.expectInfo("Somente o MANAGER pode\racessar essa opção !!!"_cp);
    EXPECT_EQ(MUDABMP("JAN.BMP"), "");
    // A variant is at hand, so a picture here would mean that the tool had begun its work before
    // looking at the user.
    EXPECT_FALSE(fs::exists(data / "JAN.BMP"));
}

// --- the parameter-file tool ---------------------------------------------------------------

TEST(ParameterFile, NamesThatCouldReachATableOrAnotherFolderAreRefused) {
    struct Case {
        std::string name, ext;
        bool ok;
    };
    // The limits in numbers: QVSEMNET has eight letters and passes, ABCDEFGHI has nine and is
    // refused. An extension may be left out, but one with a point or in small letters is refused.
    const Case cases[] = {
        {"QVPRETO", "QVI", true}, {"QVSEMNET", "", true}, {"NOME_1", "TXT", true},
        {"..\\..\\X", "", false}, {"../X", "", false},     {"SEGUSU", "DBF", false},
        {"SEGUSU", "NTX", false}, {"A", "DBT", false},     {"A", "FPT", false},
        {"A", "CDX", false},      {"A", "EXE", false},     {"A", "DLL", false},
        {"A", "BAT", false},      {"", "QVI", false},      {"A B", "", false},
        {"ABCDEFGHI", "", false}, {"A", "QV.", false},     {"A", "qvi", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "." + c.ext);
        // The function gives the reason for a refusal; an empty text means the name may be used.
        EXPECT_EQ(parameterFileRefusal(c.name, c.ext).empty(), c.ok);
    }
}

TEST_F(Desk, ParameterFileIsCreatedChangedAndDeleted) {
    // Name and folder are simply joined, so DIRE_REDE must end in a separator. The messages below
    // show this same path.
    const std::string path = rt().DIRE_REDE + "QVTESTE.QVI";
    // The dialog answered: name and extension typed, then `then`.
    auto dialog = [&](const std::string& name, const std::string& ext, std::function<void(DialogDriver&)> then) {
        // Captured by value: the script runs later, inside CRIA_ARQX, when these arguments no
        // longer exist.
        s.ui.expectDialog("CRIA_ARQX", [=](DialogDriver& d) {
            d.type("NOME", name);
            // The extension field is left untouched for an empty `ext`, so the name is used
            // without one.
            if (!ext.empty()) d.type("EXTENSAO", ext);
            then(d);
        });
    };
    // A blank text makes the "Criado em" line.
    dialog("QVTESTE", "QVI", [](DialogDriver& d) { d.press("&OK"); });
    s.ui.expectInfo("Criado Parametrização\r"_cp + path);
    CRIA_ARQX();
    EXPECT_EQ(file("QVTESTE.QVI"), "Criado em 15/01/2026 por MANAGER");

    // Leaving the extension loads the file's text; a new text replaces it.
    dialog("QVTESTE", "QVI", [](DialogDriver& d) {
        d.key(Qt::Key_Tab);
        EXPECT_EQ(rtrim(d.text("CONTEUDO")), "Criado em 15/01/2026 por MANAGER");
        d.field("CONTEUDO")->setFocus();
        // The field holds 80 places, so the new text is padded to replace the old one to its end;
        // the file is then expected without the trailing blanks.
        static_cast<TVGet*>(d.field("CONTEUDO"))->cText(padr("PRETO", 80));
        d.press("&OK");
    });
    s.ui.expectInfo("Parametrização alterada\r"_cp + path);
    CRIA_ARQX();
    EXPECT_EQ(file("QVTESTE.QVI"), "PRETO");

    // Closing the dialog writes nothing.
    dialog("QVOUTRO", "", [](DialogDriver& d) { d.escape(); });
    CRIA_ARQX();
    EXPECT_FALSE(fs::exists(data / "QVOUTRO"));

    dialog("QVTESTE", "QVI", [](DialogDriver& d) { d.press("&Excluir"); });
    // The boxes must come in this order: the question first, and the notice after the file has
    // gone.
    s.ui.expectQuestion("Deseja mesmo EXCLUIR esta Parametrização?\r"_cp + path, true);
    s.ui.expectInfo("Parametrização Excluida\r"_cp + path);
    CRIA_ARQX();
    EXPECT_FALSE(fs::exists(data / "QVTESTE.QVI"));
}

TEST_F(Desk, ParameterFileNeverTouchesATable) {
    // Given a content of its own, so the last check shows both that the file is still there and
    // that nothing was written into it.
    touch(data / "SEGUSU.DBF", "usuarios");
    s.ui.expectDialog("CRIA_ARQX", [](DialogDriver& d) {
        d.type("NOME", "SEGUSU");
        d.type("EXTENSAO", "DBF");
        d.press("&Excluir");
    });
    s.ui.expectInfo(parameterFileRefusal("SEGUSU", "DBF"));
    CRIA_ARQX();
    EXPECT_EQ(file("SEGUSU.DBF"), "usuarios");

    // No dialog is scripted for this user, so the refusal has to come before the dialog would
    // open.
    s.rt.MUSU = "ANA";
    s.ui.expectInfo("Somente o MANAGER pode\racessar essa opção !!!"_cp);
    CRIA_ARQX();
}

// --- launchers -------------------------------------------------------------------------------

TEST_F(Desk, LaunchersStartTheirProgramsWithoutAShellAndTellAMissingOne) {
    s.rt.MUSU = "ANA";
    // A program put in the shared folder is never what a launcher runs: a
    // bare name is looked up on this computer's PATH.
    touch(data / "AGENDA.EXE");
    AGE();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, "AGENDA.EXE");
    // The user's name goes along as one argument with a backslash in front.
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"\\ANA"});
    EXPECT_FALSE(calls[0].wait);
    // The setting takes the place of the built-in name and is passed on as it stands, path
    // included.
    s.rt.settings.set("program.agenda", "/usr/local/bin/agenda");
    AGE();
    EXPECT_EQ(calls.back().program, "/usr/local/bin/agenda");

    // The calculator has no setting in this test, so its built-in name reaches the runner; the
    // Missing it answers must become a message for the user.
    missing.insert("gnome-calculator");
    s.ui.expectInfo("O programa Calculadora não está instalado neste computador."_cp);
    CAL();

    s.rt.settings.set("program.clock", "/usr/bin/xclock");
    CLO();
    EXPECT_EQ(calls.back().program, "/usr/bin/xclock");

    // The external editor waits, with its command tail as one argument; it
    // is the user's own C:\QVEDIT.EXE, never the shared folder's.
    touch(data / "QVEDIT.EXE");
    KEV900W("a b;c");
    // Unlike the launchers above, the editor is waited for.
    EXPECT_TRUE(calls.back().wait);
    EXPECT_EQ(calls.back().program, hostPath("C:\\QVEDIT.EXE").string());
    EXPECT_EQ(calls.back().program.find(data.str()), std::string::npos);
    // The tail is the user's file name, the temporary folder, three slashes and the text. Blanks
    // become "?", also those in the path: "a b;c" ends up as "a?b;c". With no blank in it the tail
    // stays one argument.
    std::string tail = "ANA.TXT" + rt().DIR_TEMP + "///a?b;c";
    for (char& c : tail)
        if (c == ' ') c = '?';
    EXPECT_EQ(calls.back().args, std::vector<std::string>{tail});

    EXPECT_TRUE(KEV900W1());
    // While ANA.EDI lies in the data folder the answer is false, with a request to close the
    // editor; without it the call just above gave true.
    touch(data / "ANA.EDI");
    s.ui.expectInfo("Editor de Texto deve ser fechado.");
    EXPECT_FALSE(KEV900W1());
}

TEST_F(Desk, RemoteSupportRunsOnlyAVerifiedProgram) {
    const std::string good = "programa de suporte";
    // The setting holds the SHA-256 of the expected content in hex, so a program with any other
    // bytes fails the comparison.
    s.rt.settings.set("remote.sha256", crypto::toHex(crypto::sha256(good)));
    std::string fetched = good;
    int fetches = 0;
    // Stands in for the download: it writes whatever `fetched` holds at that moment, so the test
    // changes the download by changing the variable. The local name comes in the program's own
    // form and goes through hostPath.
    setMakerFetch([&](const std::string& folder, const std::string& name, const std::string& local) {
        ++fetches;
        EXPECT_EQ(folder, "/qvversao/");
        EXPECT_EQ(name, "remoto.exe");
        touch(hostPath(local), fetched);
        return true;
    });

    // Missing: fetched, verified, put in place and run from the private folder.
    ACESSO_QVI();
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(file("REMOTO.EXE"), good);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(rv::test::readFile(calls[0].program), good);
    // DIR_TEMP ends in a separator, so parent_path takes that off and gives the folder itself.
    EXPECT_EQ(fs::path(calls[0].program).parent_path(), hostPath(rt().DIR_TEMP).parent_path());

    // A program planted over it is erased, never run.
    touch(data / "REMOTO.EXE", "programa trocado");
    s.ui.expectInfo("Contactar a ZIRirurarozev");
    ACESSO_QVI();
    // The count is still that of the first call: nothing was started.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(fs::exists(data / "REMOTO.EXE"));

    // A fetched program that fails the check is not kept.
    fetched = "outro programa";
    s.ui.expectInfo("Contactar a ZIRirurarozev");
    ACESSO_QVI();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(fs::exists(data / "REMOTO.EXE"));
    // The download is kept under a temporary name at first, and a refused one must not be left
    // behind there either.
    EXPECT_TRUE(listFiles(rt().DIR_TEMP, "REMOTO*.TMP").empty());

    // Without a digest nothing can be verified.
    s.rt.settings.set("remote.sha256", "");
    fetched = good;
    s.ui.expectInfo("Contactar a ZIRirurarozev");
    ACESSO_QVI();
    EXPECT_EQ(calls.size(), 1u);

    // An installed program named by the setting is started as it is.
    s.rt.settings.set("remote.program", "/usr/bin/suporte-remoto");
    ACESSO_QVI();
    ASSERT_EQ(calls.size(), 2u);
    // The path of the setting reaches the runner unchanged, with no private copy made.
    EXPECT_EQ(calls[1].program, "/usr/bin/suporte-remoto");
}

// --- the manual -------------------------------------------------------------------------------

namespace {

void makeManual(const fs::path& folder) {
    // TIP is "I" for a topic and "S" for a sub-topic, which carries its topic's number in DE1 and
    // its own in DE2. Bancos has a text and no sub-topics, Contas has two sub-topics and no text,
    // so both ways of opening a topic are covered. No index is made here.
    auto path = dbf::Table::create((folder / "MANUAL.DBF").string(), {{"TIP", 'C', 1, 0},
                                                                       {"DE1", 'C', 4, 0},
                                                                       {"DE2", 'C', 4, 0},
                                                                       {"DES", 'C', 60, 0},
                                                                       {"TXT", 'M', 10, 0}});
    auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    struct Rec {
        const char *tip, *de1, *de2, *des, *txt;
    };
    for (const Rec& r : {Rec{"I", "0001", "", "Bancos", "Texto dos bancos"}, Rec{"I", "0002", "", "Contas", ""},
                         Rec{"S", "0002", "0001", "Pagar", "Texto de pagar"},
                         Rec{"S", "0002", "0002", "Receber", "Texto de receber"}}) {
        ASSERT_TRUE(t->appendBlank());
        t->setText("TIP", r.tip);
        t->setText("DE1", r.de1);
        t->setText("DE2", r.de2);
        t->setText("DES", r.des);
        t->setMemo("TXT", r.txt);
    }
}

std::string memoText(DialogDriver& d) {
    auto* e = d.dialog().findChild<QPlainTextEdit*>();
    // Without a memo in the dialog the text is empty, so the caller's check fails instead of the
    // test crashing.
    return e ? fromQ(e->toPlainText()) : std::string();
}

}  // namespace

TEST_F(Desk, ManualOpensATopicTextOrItsSubTopics) {
    makeManual(data.path());
    s.rt.MUSU = "MANUAL";  // a user named like the table
    s.ui.expectDialog("AJUDA", [&](DialogDriver& d) {
        EXPECT_FALSE(d.hasButton("&Acerto"));
        // Nested in the script of the topic list, because the memo opens and closes while
        // "&Selecionar" is being pressed there.
        s.ui.expectDialog("QVMEMO", [](DialogDriver& m) {
            EXPECT_NE(memoText(m).find("Texto dos bancos"), std::string::npos);
            m.escape();
        });
        d.press("&Selecionar");  // "Bancos" has no sub-topic: its text
        EXPECT_TRUE(d.dialog().isVisible());
        // The focus may be on a button after the press, so it goes back to the list for the Down
        // key to move the row.
        d.dialog().findChild<QWidget*>("QVLIST")->setFocus();
        d.key(Qt::Key_Down);
        // "Contas": the topic list closes for its sub-topics, then comes back.
        s.ui.expectDialog("AJUDA1", [&](DialogDriver& sub) {
            EXPECT_EQ(fromQ(sub.dialog().windowTitle()), "Manual - Contas");
            // Opens the text of the first sub-topic, met by the QVMEMO script queued below; the
            // list of sub-topics is still there afterwards to be closed.
            sub.press("&Selecionar");
            sub.press("&Encerrar");
        });
        s.ui.expectDialog("QVMEMO", [](DialogDriver& m) {
            EXPECT_NE(memoText(m).find("Texto de pagar"), std::string::npos);
            m.escape();
        });
        s.ui.expectDialog("AJUDA", [](DialogDriver& again) {
            auto* list = again.dialog().findChild<QvBrowse*>("QVLIST");
            ASSERT_NE(list, nullptr);
            // Rows count from 0, so 1 is Contas.
            EXPECT_EQ(list->currentRow(), 1);  // back on the topic chosen last
            again.press("&Encerrar");
        });
        d.press("&Selecionar");
    });
    AJUDA();
    EXPECT_TRUE(fs::exists(data / "MANUAL.NTX"));
    // The index was built elsewhere and only MANUAL.NTX reached the data folder.
    EXPECT_EQ(listFiles(rt().DIRE_REDE, "*.NTX"), std::vector<std::string>{"MANUAL.NTX"});
    // The manual gives back the work area it used.
    EXPECT_FALSE(rt().areas.isUsed(1));
}

TEST_F(Desk, ManualTitleIsCorrectedOnlyOnOk) {
    makeManual(data.path());
    s.rt.MUSU = "DEVAZE";
    // Goes through the manual once: opens the correction of the first topic, types a title, and
    // confirms or leaves. The references are good because AJUDA plays the scripts before this
    // function returns.
    auto correct = [&](const std::string& typed, bool ok) {
        s.ui.expectDialog("AJUDA", [&](DialogDriver& d) {
            s.ui.expectDialog("AJUDA2", [&](DialogDriver& a) {
                // Padded to the field's 60 places, so nothing of the old title is left behind a
                // shorter one.
                a.type("DES", padr(typed, 60));
                if (ok) a.press("&Ok");
                else a.escape();
            });
            d.press("&Acerto");
            d.press("&Encerrar");
        });
        AJUDA();
    };
    correct("Nada", false);
    // Opened afresh to read what reached the file. Record 1 is Bancos, the first one written by
    // makeManual.
    auto t = dbf::Table::open((data / "MANUAL.DBF").string(), dbf::OpenMode::Shared);
    t->goTo(1);
    EXPECT_EQ(rtrim(t->getText("DES")), "Bancos");
    // Closed before the manual opens the same table again to write the new title.
    t->close();
    correct("Bancos e caixas", true);
    auto u = dbf::Table::open((data / "MANUAL.DBF").string(), dbf::OpenMode::Shared);
    u->goTo(1);
    EXPECT_EQ(rtrim(u->getText("DES")), "Bancos e caixas");
}
