#pragma once
// The Ui port: every modal run of the program (a dialog, a message box, a
// question) and every wait window goes through one object, reached as
// rt().ui. In the program it is QtUi (below), which runs the real Qt dialog.
// In tests it is ScriptedUi (tests/support/scripted_driver.h), which drives the same
// real dialogs from a script, without a person and without a display
// (QT_QPA_PLATFORM=offscreen).
//
// Texts crossing the port are Windows-1252 bytes, as everywhere inside the
// program; lines of a message are separated by "\r".
//
// A message box is an ordinary QDialog marked with markBox() below, so the
// scripted driver can tell it from a screen and check its text. The house
// message box QV_ENTER builds its own dialog, marks it and runs it through
// runDialog(); inform() and ask() are the plain forms for code that has no
// house box at hand.
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QWidget;

namespace rv {

class UiPort {
public:
    virtual ~UiPort() = default;

    // Information box with one button (makeBox below, run through
    // runDialog); returns after the user closed it.
    void inform(const std::string& text, const std::string& title);
    // Question with "&Sim" and "&Não"; true for "&Sim" (Esc or closing: false).
    bool ask(const std::string& text, const std::string& title);

    // Runs `dlg` modally and returns its result code (QDialog::result()).
    virtual int runDialog(QDialog& dlg) = 0;

    // Wait window (non-modal): start shows it and holds user input for the
    // other windows (a message box opened afterwards still answers); step
    // lets it paint; stop hides it and releases the input.
    virtual void waitStart(QWidget& window) = 0;
    virtual void waitStep(QWidget& window) = 0;
    virtual void waitStop(QWidget& window) = 0;
};

// The program's port: real modal runs.
class QtUi : public UiPort {
public:
    int runDialog(QDialog& dlg) override;
    void waitStart(QWidget& window) override;
    void waitStep(QWidget& window) override;
    void waitStop(QWidget& window) override;
};

// Marks `dlg` as a message box showing `text` (the caller's text) and
// `shown` (the lines as displayed, joined by "\r").
void markBox(QDialog& dlg, const std::string& text, const std::string& shown);
bool isBox(const QDialog& dlg);
std::string boxText(const QDialog& dlg);
std::string boxShownText(const QDialog& dlg);

// The plain message box behind inform()/ask(): title, the lines of `text`,
// and the buttons "&OK" (information) or "&Sim"/"&Não" (question); "&Sim"
// ends the dialog with 1 (Accepted), the others with 0.
std::unique_ptr<QDialog> makePlainBox(bool question, const std::string& text,
                                      const std::string& title, QWidget* parent = nullptr);

// The box inform()/ask() show: the house message box once the framework has
// provided it (setBoxMaker), else the plain box. A question's dialog ends
// with 1 for "&Sim", 0 otherwise.
using BoxMaker = std::function<std::unique_ptr<QDialog>(bool question, const std::string& text,
                                                        const std::string& title, QWidget* parent)>;
void setBoxMaker(BoxMaker maker);
std::unique_ptr<QDialog> makeBox(bool question, const std::string& text, const std::string& title,
                                 QWidget* parent = nullptr);

// Holding input while a wait window is open: user input (keys, mouse,
// window closing by the user) is dropped for every window except modal
// dialogs opened after the hold began. Painting goes on. Holds nest.
void holdInput(QWidget* waitWindow);
void releaseInput(QWidget* waitWindow);
bool inputHeld();

// A field widget that takes its typed text as its value only when committed
// (and may refuse it) also derives from CommittableField.
class CommittableField {
public:
    virtual ~CommittableField() = default;
    // Takes the typed text as the field's value; false when it is refused
    // (the field has said why and keeps the focus).
    virtual bool commit() = 0;
};

// Every house button first commits the field that has the focus: this
// commits the focus widget of `window` (or the application's), or the
// committable field that contains it, and returns its answer (true when
// there is nothing to commit). When the focus
// widget has none (a click moved the focus to the button), a field of the
// window with the property rvPendingCommit=true is committed instead: a
// field sets it when it loses the focus to a button and clears it when it
// takes the focus again.
bool commitFocusField(QWidget* window);

}  // namespace rv
