/*
 * Plays a queue of expected steps against the modal windows that the code under test opens. Each
 * runDialog call takes the front step, compares it with the window, shows the window and hands a
 * DialogDriver to the step's action, which sends Qt key and mouse events to the widgets. Such an
 * event may open another window, so runDialog can be entered again from inside an action, and all
 * levels draw on the same steps_. Mismatches and missing widgets are recorded through fail() and
 * the run goes on.
 */
#include "tests/support/scripted_driver.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest/QTest>

#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"

namespace rv {

namespace {

// Script strings are 1252 while failure texts are UTF-8, so names and captions pass through here
// on their way into a message.
std::string u8(const std::string& cp) { return cp1252ToUtf8(cp); }

// Drops the mnemonic mark as Qt shows it: "&Gravar" becomes "Gravar", and a doubled "&&" stands
// for one real ampersand.
std::string noAmp(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

bool isFieldWidget(QWidget* w) {
    if (w->property("rvField").toBool()) return true;
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

// Qt key code of a typed character (Latin-1 letters map to their capital).
Qt::Key keyOf(QChar ch) {
    // Qt's key codes from 0x20 to 0xff equal Latin-1, so 'a' becomes 0x41, Key_A. The capital of
    // 'ÿ' is U+0178, out of that range, and gives Key_unknown; sendChar still passes the character
    // itself as the event's text.
    char16_t u = QChar(ch).toUpper().unicode();
    if (u >= 0x20 && u <= 0xff) return Qt::Key(u);
    return Qt::Key_unknown;
}

void sendChar(QWidget* w, QChar ch) {
    Qt::Key k = keyOf(ch);
    // Shift is reported for capital letters only; a sign such as '!' is sent without a modifier.
    Qt::KeyboardModifiers mods = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::sendKeyEvent(QTest::Press, w, k, QString(ch), mods);
    QTest::sendKeyEvent(QTest::Release, w, k, QString(ch), mods);
}

// Prefers the application's focus widget when it lies in this dialog's window, then the widget the
// dialog itself remembers as focused. The dialog is the last resort, so the result is never null.
QWidget* focusTarget(QDialog& dlg) {
    QWidget* f = QApplication::focusWidget();
    if (f && f->window() == dlg.window()) return f;
    if (QWidget* g = dlg.focusWidget()) return g;
    return f ? f : &dlg;
}

}  // namespace

// --- DialogDriver ----------------------------------------------------------

void DialogDriver::fail(const std::string& why) {
    ui_.fail("dialog " + describeDialog(dlg_) + ": " + why);
}

std::vector<QWidget*> DialogDriver::fields() {
    std::vector<QWidget*> out;
    for (QWidget* w : dlg_.findChildren<QWidget*>()) {
        if (!isFieldWidget(w)) continue;
        // A spin box or an editable combo box holds a line edit of its own. Counting that too
        // would shift the positions of the fields after it, so anything with a field among its
        // ancestors below the dialog is left out.
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != &dlg_; p = p->parentWidget())
            if (isFieldWidget(p)) inner = true;
        if (!inner) out.push_back(w);
    }
    return out;
}

QWidget* DialogDriver::field(const std::string& name) {
    for (QWidget* w : fields())
        if (w->objectName() == toQ(name)) return w;
    // Any widget of that name (a custom control without the field mark).
    if (auto* w = dlg_.findChild<QWidget*>(toQ(name))) return w;
    fail("no field named " + u8(name));
    return nullptr;
}

QWidget* DialogDriver::field(int position) {
    auto all = fields();
    // Positions start at 1: with 3 fields, 1 to 3 are valid and map to indexes 0 to 2.
    if (position < 1 || size_t(position) > all.size()) {
        fail("no field at position " + std::to_string(position) + " (there are " + std::to_string(all.size()) + ")");
        return nullptr;
    }
    return all[size_t(position - 1)];
}

static bool focusField(DialogDriver& d, QWidget* w) {
    // A null here comes from field(), which has already reported the failure, so nothing is added.
    if (!w) return false;
    if (!w->isVisible() || !w->isEnabled()) {
        d.fail("field " + w->objectName().toStdString() + " is hidden or disabled");
        return false;
    }
    w->setFocus(Qt::TabFocusReason);
    // Lets handlers set off by the focus change run before any key is sent.
    QApplication::processEvents();
    return true;
}

DialogDriver& DialogDriver::focus(const std::string& fieldName) {
    focusField(*this, field(fieldName));
    return *this;
}

DialogDriver& DialogDriver::type(const std::string& fieldName, const std::string& text) {
    if (focusField(*this, field(fieldName))) typeHere(text);
    return *this;
}

DialogDriver& DialogDriver::type(int position, const std::string& text) {
    if (focusField(*this, field(position))) typeHere(text);
    return *this;
}

DialogDriver& DialogDriver::typeHere(const std::string& text) {
    // The target is looked up again for each character, because a keystroke may move the focus,
    // for example when a full field passes on to the next.
    for (QChar ch : toQ(text)) sendChar(focusTarget(dlg_), ch);
    return *this;
}

DialogDriver& DialogDriver::key(int qtKey, Qt::KeyboardModifiers mods) {
    QTest::keyClick(focusTarget(dlg_), Qt::Key(qtKey), mods);
    return *this;
}

DialogDriver& DialogDriver::key(const std::string& fieldName, int qtKey, Qt::KeyboardModifiers mods) {
    if (focusField(*this, field(fieldName))) key(qtKey, mods);
    return *this;
}

DialogDriver& DialogDriver::alt(char letter) {
    // toupper is undefined for negative values, which a plain char holding a 1252 letter can be;
    // hence the cast.
    char up = char(std::toupper(static_cast<unsigned char>(letter)));
    QTest::keyClick(focusTarget(dlg_), Qt::Key(up), Qt::AltModifier);
    // A button reached by its letter clicks itself a moment later.
    bool settled = QTest::qWaitFor([this] {
        for (auto* b : dlg_.findChildren<QAbstractButton*>())
            if (b->isDown()) return false;
        return true;
    }, 2000);
    if (!settled) fail(std::string("Alt+") + up + " left a button pressed");
    return *this;
}

// All captions are tried before any object name or tool tip, so a caption match wins even over a
// button made earlier. "Gravar" and "&Gravar" both find a button captioned "&Gravar". Hidden
// buttons are passed over; no match gives null without a failure, which hasButton relies on.
QAbstractButton* DialogDriver::button(const std::string& caption) {
    QString want = toQ(caption);
    QString plain = toQ(noAmp(caption));
    auto all = dlg_.findChildren<QAbstractButton*>();
    for (auto* b : all)
        if (b->isVisible() && (b->text() == want || toQ(noAmp(fromQ(b->text()))) == plain)) return b;
    for (auto* b : all)
        if (b->isVisible() && (b->objectName() == want || (!want.isEmpty() && b->toolTip() == want))) return b;
    return nullptr;
}

bool DialogDriver::hasButton(const std::string& caption) { return button(caption) != nullptr; }

std::vector<std::string> DialogDriver::buttons() {
    std::vector<std::string> out;
    for (auto* b : dlg_.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) out.push_back(fromQ(b->text()));
    return out;
}

DialogDriver& DialogDriver::press(const std::string& caption) {
    QAbstractButton* b = button(caption);
    if (!b) {
        std::string have;
        for (auto& c : buttons()) have += " [" + u8(c) + "]";
        fail("no button " + u8(caption) + "; buttons:" + have);
        return *this;
    }
    // A click on a disabled button would have no effect and leave no trace, so it is reported
    // instead.
    if (!b->isEnabled()) {
        fail("button " + u8(caption) + " is disabled");
        return *this;
    }
    // The click is delivered before mouseClick returns; a modal window opened by it takes the next
    // step and ends before press returns.
    QTest::mouseClick(b, Qt::LeftButton);
    return *this;
}

std::string DialogDriver::label(const std::string& objectName) {
    if (auto* l = dlg_.findChild<QLabel*>(toQ(objectName))) return fromQ(l->text());
    // A widget of that name that isn't a QLabel is read as a field instead.
    if (dlg_.findChild<QWidget*>(toQ(objectName))) return text(objectName);
    fail("no label named " + u8(objectName));
    return {};
}

std::vector<std::string> DialogDriver::labels() {
    std::vector<std::string> out;
    for (auto* l : dlg_.findChildren<QLabel*>())
        if (l->isVisible() || !dlg_.isVisible()) out.push_back(fromQ(l->text()));
    return out;
}

// Reads the text by widget class first, then from a "text" property, and last from a line edit
// inside the widget. Null gives an empty string, which is what text() returns after field() has
// reported a missing field.
static std::string widgetText(QWidget* w) {
    if (!w) return {};
    if (auto* e = qobject_cast<QLineEdit*>(w)) return fromQ(e->text());
    if (auto* e = qobject_cast<QTextEdit*>(w)) return fromQ(e->toPlainText());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return fromQ(e->toPlainText());
    if (auto* e = qobject_cast<QComboBox*>(w)) return fromQ(e->currentText());
    if (auto* e = qobject_cast<QAbstractSpinBox*>(w)) return fromQ(e->text());
    if (auto* e = qobject_cast<QLabel*>(w)) return fromQ(e->text());
    if (auto* e = qobject_cast<QAbstractButton*>(w)) return fromQ(e->text());
    QVariant v = w->property("text");
    if (v.isValid()) return fromQ(v.toString());
    if (auto* e = w->findChild<QLineEdit*>()) return fromQ(e->text());
    return {};
}

std::string DialogDriver::text(const std::string& fieldName) { return widgetText(field(fieldName)); }

std::string DialogDriver::text(int position) { return widgetText(field(position)); }

// --- ScriptedUi ------------------------------------------------------------

std::string describeDialog(QDialog& dlg) {
    if (isBox(dlg)) {
        std::string t = boxShownText(dlg);
        // Lines are joined by '\r', which would garble a printed message, so '|' takes its place.
        for (char& c : t)
            if (c == '\r') c = '|';
        return "message box \"" + u8(t) + "\"";
    }
    std::string s = "'" + dlg.objectName().toStdString() + "'";
    if (!dlg.windowTitle().isEmpty()) s += " titled \"" + dlg.windowTitle().toStdString() + "\"";
    std::string labels;
    for (auto* l : dlg.findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        if (!labels.empty()) labels += " | ";
        labels += l->text().toStdString();
        // Checked after a label is added, so the last one is kept whole and the text can run past
        // 300 bytes.
        if (labels.size() > 300) break;
    }
    if (!labels.empty()) s += " [" + labels + "]";
    return s;
}

void ScriptedUi::fail(const std::string& why) {
    // Stored before the callback runs, so failures() already includes this one when onFailure is
    // called.
    failures_.push_back(why);
    if (onFailure) onFailure(why);
}

ScriptedUi& ScriptedUi::expectDialog(const std::string& name, Act act) {
    steps_.push_back({false, name, std::move(act)});
    return *this;
}

ScriptedUi& ScriptedUi::expectBox(const std::string& text, Act act) {
    steps_.push_back({true, text, std::move(act)});
    return *this;
}

ScriptedUi& ScriptedUi::expectInfo(const std::string& text) {
    return expectBox(text, [](DialogDriver& d) {
        auto b = d.buttons();
        if (b.empty())
            d.fail("the box has no button");
        else
            d.press(b.front());
    });
}

ScriptedUi& ScriptedUi::expectQuestion(const std::string& text, bool yes) {
    // button() ignores the '&', so "Sim" also presses a button captioned "&Sim".
    return expectBox(text, [yes](DialogDriver& d) { d.press(yes ? "Sim" : "Não"_cp); });
}

std::vector<std::string> ScriptedUi::pending() const {
    std::vector<std::string> out;
    for (const auto& s : steps_)
        out.push_back(s.box ? "message box \"" + u8(s.match) + "\"" : "dialog '" + u8(s.match) + "'");
    return out;
}

int ScriptedUi::runDialog(QDialog& dlg) {
    const bool box = isBox(dlg);
    if (steps_.empty()) {
        fail("unexpected " + describeDialog(dlg));
        // The dialog is never shown on this path; its result is set as well, so that result()
        // agrees with the returned value.
        dlg.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // The step leaves the queue before its action runs. A window opened by that action calls
    // runDialog again and must find the following step at the front.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    bool matches = false;
    // When one is a box and the other a dialog, matches stays false whatever the texts are. The
    // step is used up even so.
    if (box && step.box) {
        matches = step.match == boxText(dlg) || step.match == boxShownText(dlg);
    } else if (!box && !step.box) {
        matches = dlg.objectName() == toQ(step.match) || dlg.windowTitle() == toQ(step.match);
    }
    if (!matches) {
        std::string want = step.match;
        for (char& c : want)
            if (c == '\r') c = '|';
        fail("expected " + std::string(step.box ? "message box \"" : "dialog '") + u8(want) +
             (step.box ? "\"" : "'") + ", got " + describeDialog(dlg));
        dlg.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }

    // A dialog that is merely hidden, without done() or accept(), then returns Rejected rather
    // than an older result.
    dlg.setResult(QDialog::Rejected);
    // Set before show(), since a change of modality on a visible window has no effect until it is
    // shown again.
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    dlg.raise();
    dlg.activateWindow();
    QApplication::setActiveWindow(&dlg);
    // Show and activation events must be handled first, so that the action finds the dialog
    // visible and its focus settled.
    QApplication::processEvents();
    if (onShown && !box) onShown(dlg);

    DialogDriver driver(*this, dlg);
    if (step.act) step.act(driver);
    // Gives a close that was queued by the action the chance to happen before the visibility
    // check.
    QApplication::processEvents();

    if (dlg.isVisible()) {
        fail(describeDialog(dlg) + " is still open after its step");
        // Ends the dialog so that the caller gets a result and the following steps can go on.
        dlg.done(QDialog::Rejected);
    }
    return dlg.result();
}

static std::string windowLabels(QWidget& w) {
    std::string s;
    for (auto* l : w.findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        if (!s.empty()) s += '\r';
        s += fromQ(l->text());
    }
    return s;
}

void ScriptedUi::waitStart(QWidget& window) {
    window.show();
    holdInput(&window);
    QApplication::processEvents();
    // The labels are read once, at the start; texts changed before a later waitStep are not
    // recorded.
    waits_.push_back(windowLabels(window));
}

void ScriptedUi::waitStep(QWidget&) { QApplication::processEvents(); }

void ScriptedUi::waitStop(QWidget& window) {
    // Undoes the holdInput of waitStart, so the two calls must come in pairs for the same window.
    releaseInput(&window);
    window.hide();
}

}  // namespace rv
