#pragma once
// ScriptedUi: the Ui port for tests. It plays the user: a script of expected
// steps, queued in order, each acting on the real dialog through its real
// widgets (key events typed one by one, mouse clicks on buttons).
//
// Set-up (tests): rv::test::ScriptedRuntime from tests/support/scriptedui.h
// makes the QApplication, a fresh Runtime, and points rt().ui at a
// ScriptedUi; at its end it fails the test when steps are left over.
//
//   rv::test::ScriptedRuntime s;
//   s.ui.expectDialog("DXO010", [](rv::DialogDriver& d) {
//           d.type("MCOD", "000123");          // field by object name
//           d.type(2, "Papel");                // or by position, 1 = first
//           d.key(Qt::Key_Tab);                // a key to the focus widget
//           EXPECT_EQ(d.label("LNOME"), "Fulano");
//           d.press("&Gravar");                // button by caption ('&' optional)
//       })
//       .expectQuestion("Confirma a gravação?"_cp, true)   // answered "&Sim"
//       .expectInfo("Gravado.");                          // answered with its button
//   DXO010(" ");                               // the screen under test
//
// Steps and what they match:
// - expectDialog(name, act): the next modal run must be a dialog (not a
//   message box) whose object name, or else window title, equals `name`.
//   The dialog is shown (modal, offscreen), then `act` runs; a button that
//   `act` presses may open further dialogs or boxes, which take the next
//   steps in turn (nested modal runs work as in the program). When `act`
//   returns the dialog must have ended; if not, the test fails and the
//   dialog is rejected.
// - expectBox(text, act): the next modal run must be a message box whose
//   text equals `text` (either the text the caller gave, or the lines as
//   shown, joined by "\r"); `act` answers it (d.press("&Sim"), d.escape()).
// - expectInfo(text): a box answered with its first button with a caption.
// - expectQuestion(text, yes): a box answered with "Sim" or "Não".
// A modal run with no step left, or not matching its step, fails the test
// with the box's text or the dialog's name and labels, and is rejected
// (as if closed with Esc), so the code under test goes on.
//
// Wait windows are not steps: they are shown for real (and hold input),
// and their texts are kept in waits() for tests that check them.
//
// Failures go to onFailure (the test support sets it to ADD_FAILURE) and
// are kept in failures().
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <Qt>

#include "platform/ui/uiport.h"

class QAbstractButton;
class QLabel;

namespace rv {

class ScriptedUi;

// The user's hands on one dialog during its step. Every text is 1252.
class DialogDriver {
public:
    DialogDriver(ScriptedUi& ui, QDialog& dlg) : ui_(ui), dlg_(dlg) {}

    QDialog& dialog() { return dlg_; }

    // Fields: QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QAbstractSpinBox
    // and any widget with the property rvField=true, counted from 1 in the
    // order they were made (a field inside another field is not counted).
    QWidget* field(const std::string& objectName);
    QWidget* field(int position);
    std::vector<QWidget*> fields();

    // Focuses the field as Tab would (a line edit then selects its text, so
    // typing replaces it) and types `text`, one key press and release per
    // character.
    DialogDriver& type(const std::string& fieldName, const std::string& text);
    DialogDriver& type(int position, const std::string& text);
    // Types into the widget that has the focus now.
    DialogDriver& typeHere(const std::string& text);
    // One key (Qt::Key_Tab, Qt::Key_Return, Qt::Key_F2, ...) to the focus
    // widget, or to the named field after focusing it.
    DialogDriver& key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
    DialogDriver& key(const std::string& fieldName, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Alt+letter, as a user reaches a button by its underlined letter.
    DialogDriver& alt(char letter);
    DialogDriver& escape() { return key(Qt::Key_Escape); }
    // Focuses a field without typing (as a mouse click in it would).
    DialogDriver& focus(const std::string& fieldName);

    // Clicks the visible button whose caption equals `caption` (with or
    // without its '&'), else whose object name or tool tip does.
    DialogDriver& press(const std::string& caption);
    QAbstractButton* button(const std::string& caption);
    bool hasButton(const std::string& caption);
    // Captions of the visible buttons that have one, in the order made.
    std::vector<std::string> buttons();

    // Text of a label (by object name), or of a field.
    std::string label(const std::string& objectName);
    std::vector<std::string> labels();  // visible labels, in the order made
    std::string text(const std::string& fieldName);
    std::string text(int position);

    // Reports a failure of the step (the test fails).
    void fail(const std::string& why);

private:
    ScriptedUi& ui_;
    QDialog& dlg_;
};

class ScriptedUi : public UiPort {
public:
    using Act = std::function<void(DialogDriver&)>;

    ScriptedUi& expectDialog(const std::string& name, Act act);
    ScriptedUi& expectBox(const std::string& text, Act act);
    ScriptedUi& expectInfo(const std::string& text);
    ScriptedUi& expectQuestion(const std::string& text, bool yes);

    // Steps not yet used, each described in one line.
    std::vector<std::string> pending() const;
    bool done() const { return steps_.empty(); }
    void clear() { steps_.clear(); }

    const std::vector<std::string>& failures() const { return failures_; }
    // Texts of the wait windows shown, in order (labels joined by "\r").
    const std::vector<std::string>& waits() const { return waits_; }

    std::function<void(const std::string&)> onFailure;
    // Called with each dialog (not message box) as it is shown, before its
    // step acts (tests/support/looks.h checks their look there).
    std::function<void(QDialog&)> onShown;
    void fail(const std::string& why);

    // UiPort
    int runDialog(QDialog& dlg) override;
    void waitStart(QWidget& window) override;
    void waitStep(QWidget& window) override;
    void waitStop(QWidget& window) override;

private:
    struct Step {
        bool box = false;
        std::string match;  // dialog name or box text
        Act act;
    };
    std::deque<Step> steps_;
    std::vector<std::string> failures_;
    std::vector<std::string> waits_;
};

// A short description of a dialog for failure messages: its name, title,
// box text or visible labels (UTF-8).
std::string describeDialog(QDialog& dlg);

}  // namespace rv
