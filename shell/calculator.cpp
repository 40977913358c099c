/*
 * Keeps a running total with a printed tape, shows it in a modal dialog and can put the result
 * into the field the user came from. The model applies an operator only when the next one arrives,
 * so the total, the pending operator and the display text together are its state. The dialog
 * copies its display line into the model before each action and back afterwards. F2 or a field's
 * own calculator action leads to MSGCALC, which runs the dialog and does the pasting once it has
 * closed.
 */
#include "shell/calculator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"

namespace rv {

// --- the model -------------------------------------------------------------------

namespace {

bool numberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

char symbolOf(char op) { return op; }

}  // namespace

// A leading blank is the only mark of a result: operation() writes blanks before it, and digit()
// trims what is typed. Text given a leading blank elsewhere would be taken for a result.
bool Calculator::shownResult() const { return !display.empty() && display[0] == ' '; }

void Calculator::clearShown() {
    if (shownResult()) display.clear();
}

// The cut at 100 matches the length limit of the display line; a further digit is dropped.
void Calculator::digit(char d) {
    clearShown();
    display = alltrim(display) + d;
    if (display.size() > 100) display.resize(100);
}

// The result is cleared first, because its thousands marks are points and would make the new point
// look like a second one.
bool Calculator::point() {
    clearShown();
    if (display.find('.') != std::string::npos) {
        tones.push_back(300);
        return false;
    }
    display += '.';
    return true;
}

// Works on a copy, so the display stays as it is. Text that cannot be read counts as zero, which
// operation() treats as no number typed.
Decimal Calculator::number() const {
    std::string t = display;
    if (shownResult()) {
        // The value the result shows: thousands marks out, the comma a point.
        std::string plain;
        // For example, "1.234,50" becomes "1234.50".
        for (char c : alltrim(t)) {
            if (c == '.') continue;
            plain += c == ',' ? '.' : c;
        }
        t = plain;
    } else {
        // One stray character at each end is dropped, so "12+" reads as 12.
        if (!t.empty() && !numberChar(t.front())) t.erase(0, 1);
        if (!t.empty() && !numberChar(t.back())) t.pop_back();
    }
    // xBase fills a number too wide for its picture with stars; such text has no value to read.
    if (t.find('*') != std::string::npos) return Decimal(0, kScale);
    try {
        return valDecimal(t, kScale);
    } catch (const std::exception&) {
        return Decimal(0, kScale);
    }
}

std::string Calculator::shown() const { return transform(acc, kPicture); }

void Calculator::tapeLine(const std::string& line) {
    if (!tape.empty()) tape += "\r\n";
    tape += line;
}

// Applies the pending operator to the total and then makes op the pending one, so work runs left
// to right without precedence. After clear(), 2 + 3 * 4 = goes 0+2=2, 2+3=5, 5*4=20.
void Calculator::operation(char op) {
    // Otherwise "5 + =" would read the 5 on show as a second operand and give 10; cleared, it
    // leaves 5.
    if (op == '=') clearShown();
    const Decimal n = number();
    // A zero operand applies nothing, so the division below does not meet a zero divisor.
    const bool apply = !n.isZero();
    // With nothing typed after a result, the result stands for the number.
    const Decimal forTape = (!apply && pending == '=') ? acc : n;
    Decimal result = acc;
    try {
        if (op == '%') {
            if (apply) {
                // With a total of 200, "10 %" gives a part of 20: 180 after a pending minus, 220
                // after any other operator.
                const Decimal part = (acc * n).divide(Decimal::fromInt(100), kScale);
                result = (pending == '-' ? acc - part : acc + part).rescaled(kScale);
            }
        } else if (apply) {
            // Each result is brought back to kScale, so the total keeps the same number of
            // decimals however long the chain.
            switch (pending) {
            case '+': result = (acc + n).rescaled(kScale); break;
            case '-': result = (acc - n).rescaled(kScale); break;
            case '*': result = (acc * n).rescaled(kScale); break;
            case '/': result = acc.divide(n, kScale); break;
            default: break;  // a pending "%" or "=" applies nothing
            }
        }
    } catch (const OverflowError&) {
        // Beyond what the accumulator holds: the operation is refused.
        tones.push_back(300);
        // Total, pending operator, display and tape are still as before, so the number can be
        // corrected.
        return;
    }
    acc = result;
    const std::string num = transform(forTape, kPicture);
    if (op == '%') {
        if (apply) tapeLine(num + " %");
        tapeLine(shown() + "=");
    } else if (op == '=') {
        // This line shows the operator just applied, not the "=": 5 + 3 = prints 5 with "+", 3
        // with "+", then 8 with "=". It must run before pending is replaced.
        if (apply || pending == '=') tapeLine(num + " " + symbolOf(pending));
        tapeLine(shown() + "=");
    } else {
        tapeLine(num + symbolOf(op));
    }
    pending = op;
    display = std::string(36, ' ') + shown();
    tones.push_back(400);
}

// A pending plus on a zero total makes the first number typed the new total.
void Calculator::clear() {
    pending = '+';
    acc = Decimal(0, kScale);
    tape.clear();
    display.clear();
}

// Takes Windows virtual key codes; zero means the key is no operation, which lets the caller test
// the result directly. Enter counts as plus.
char Calculator::keyOperation(int keyCode) {
    switch (keyCode) {
    case 107: return '+';
    case 109: return '-';
    case 106: return '*';
    case 111: return '/';
    case 187: return '=';
    case 13: return '+';
    default: return 0;
    }
}

// Gives ten characters with two decimals, or nothing when the total does not fit: 9999999.99 is
// the largest.
std::optional<std::string> Calculator::pasteText() const {
    std::string s = str(acc, 10, 2);
    if (s.size() != 10 || s.find('*') != std::string::npos) return std::nullopt;
    return s;
}

// --- the dialog ----------------------------------------------------------------------

namespace {

// Set while the dialog runs its own event loop, in which F2 can still arrive.
bool calculatorOpen = false;

// The Windows key code of a key typed into the display (VERKEY's codes).
// The operator characters of the main keyboard ("+" and "*" are shifted
// keys there) press the same operations as the keypad's keys.
int windowsKeyCode(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Slash: return 111;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: return 0;
    }
}

class CalcDialog : public HouseDialog {
public:
    CalcDialog(QWidget* parent) : HouseDialog("Calculadora", 0, 0, 284, 198, parent, true) {
        setObjectName("MSGCALC");
        setCentred(true);
        const Runtime& r = rt();
        QFont main = houseFont(r.QV_FFB, 10, -12);
        QFont big = houseFont(r.QV_FFB, 10, -16);
        setFont(main);

        tape_ = new QPlainTextEdit(this);
        tape_->setObjectName("TAPE");
        tape_->setReadOnly(true);
        // Rows are 13 units high and a unit is two pixels, so the display at row 3.7 starts at 96,
        // cut from 96.2.
        tape_->setGeometry(1 * 2, int(0.1 * 13 * 2), int(91.5 * 2), 45 * 2);
        tape_->setStyleSheet("QPlainTextEdit { color: rgb(0,0,128); background: white; }");
        QTextOption o = tape_->document()->defaultTextOption();
        o.setAlignment(Qt::AlignRight);
        tape_->document()->setDefaultTextOption(o);

        display_ = new QLineEdit(this);
        display_->setObjectName("DISPLAY");
        display_->setMaxLength(100);
        display_->setAlignment(Qt::AlignRight);
        display_->setGeometry(1 * 2, int(3.7 * 13 * 2), int(92.5 * 2), 12 * 2);
        lookLikeHouseField(*display_);
        display_->installEventFilter(this);
        // textEdited fires for the user's edits only, so the setText in act() does not come back
        // here.
        QObject::connect(display_, &QLineEdit::textEdited, this,
                         [this](const QString& t) { calc.display = fromQ(t); });

        const Rgb* green = &r.COR_VERDE;
        auto digit = [&](const char* cap, double row, double col, double w = 16) {
            houseButton(this, row, col, cap, [this, d = cap[0]] { act([&] { calc.digit(d); }); }, w, 13, green);
        };
        digit("1", 4.25, 0.8), digit("2", 4.25, 4.2), digit("3", 4.25, 7.8);
        digit("4", 5.25, 0.8), digit("5", 5.25, 4.2), digit("6", 5.25, 7.8);
        digit("7", 6.2, 0.8), digit("8", 6.2, 4.2), digit("9", 6.2, 7.8);
        digit("0", 7.2, 0.8, 34);
        auto* pt = houseButton(this, 7.2, 7.8, ".", [this] { act([&] { calc.point(); }); }, 16, 13, green);
        pt->setFont(big);
        pt->setToolTip(toQ("Ponto Decimal"));
        struct Op {
            const char* caption;
            double row, col, width;
            char op;
            std::string tip;
            bool big;
        };
        const Op ops[] = {
            {"+", 4.25, 11.8, 16, '+', "Soma", true},
            {"-", 4.25, 15.2, 16, '-', "Subtração"_cp, true},
            {"X", 5.25, 11.8, 16, '*', "Multiplicação"_cp, false},
            {"/", 5.25, 15.2, 16, '/', "Divisão"_cp, false},
            {"%", 6.2, 11.8, 16, '%', "Percentual", false},
            {"=", 7.2, 11.8, 34, '=', "Resultado", true},
        };
        for (const Op& op : ops) {
            // The operator is captured by value, because the ops array is gone by the time a
            // button is pressed.
            auto* b = houseButton(this, op.row, op.col, op.caption, [this, c = op.op] { act([&] { calc.operation(c); }); },
                                  op.width, 13);
            if (op.big) b->setFont(big);
            b->setToolTip(toQ(op.tip));
        }
        auto* c = houseButton(this, 6.2, 15.2, "&C", [this] { act([&] { calc.clear(); }); }, 16, 13);
        c->setToolTip(toQ("Limpa Display"));
        // The flag is set before the dialog closes; leaving by "Sair" keeps it false and nothing
        // is pasted.
        auto* paste = houseButton(this, 8.25, 0.8, "Colar", [this] { pasted = true, accept(); }, 43, 13, &r.COR_AZUL);
        paste->setToolTip(toQ("Copia resultado"));
        auto* out = houseButton(this, 8.25, 10, "Sair", [this] { reject(); }, 43, 13);
        out->setCancel(true);
        display_->setFocus();
    }

    Calculator calc;
    bool pasted = false;

protected:
    // Sees keys before the display line does. Returning true swallows the key, so operator
    // characters do not enter the number.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == display_ && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape) return false;
            // Before each key a shown result is cleared.
            if (calc.shownResult()) {
                // Model and line are both emptied, since act() copies the line over the model. A
                // typed operator after a result thus finds no operand and only replaces the
                // pending one.
                calc.clearShown();
                display_->setText(QString());
            }
            if (char op = Calculator::keyOperation(windowsKeyCode(*k))) {
                act([&] { calc.operation(op); });
                return true;
            }
            // The decimal comma (the keypad's key on Brazilian keyboards) is the point.
            if (k->key() == Qt::Key_Comma) {
                act([&] { calc.point(); });
                return true;
            }
        }
        return HouseDialog::eventFilter(o, e);
    }

private:
    // Runs one button's work on the model and shows the result.
    template <class F>
    void act(F f) {
        // The line is the newer text, so it goes to the model before the work and comes back after
        // it.
        calc.display = fromQ(display_->text());
        const std::size_t tones = calc.tones.size();
        f();
        display_->setText(toQ(calc.display));
        tape_->setPlainText(toQ(calc.tape));
        tape_->verticalScrollBar()->setValue(tape_->verticalScrollBar()->maximum());
        // Only the count of tones matters here; their values do not change the sound.
        if (calc.tones.size() > tones) QApplication::beep();
        display_->setFocus();
        display_->setCursorPosition(display_->text().size());
    }

    QPlainTextEdit* tape_ = nullptr;
    QLineEdit* display_ = nullptr;
};

}  // namespace

// With no target, the focused line edit receives the result. The guarded pointers turn null if a
// widget is destroyed while the dialog is open.
bool MSGCALC(QLineEdit* target) {
    if (calculatorOpen) return true;
    // The window and the field that had the focus.
    QPointer<QWidget> focus = QApplication::focusWidget();
    QPointer<QWidget> window = focus ? focus->window() : QApplication::activeWindow();
    QPointer<QLineEdit> field = target ? target : qobject_cast<QLineEdit*>(focus.data());
    if (!window) window = rt().OTELAO;

    calculatorOpen = true;
    bool pasted = false;
    Decimal acc;
    std::optional<std::string> text;
    {
        CalcDialog dlg(window);
        rt().ui->runDialog(dlg);
        pasted = dlg.pasted;
        acc = dlg.calc.acc;
        // The results are copied out before the dialog and its model go out of scope.
        text = dlg.calc.pasteText();
    }
    calculatorOpen = false;

    if (pasted && field && !field->isReadOnly()) {
        // A number field gets the total with all its decimals, not the ten-place text, so that
        // text's limit does not apply.
        if (auto* g = qobject_cast<TVGet*>(field.data()); g && g->kind() == MaskKind::Number) {
            g->cText(alltrim(str(acc, 30, Calculator::kScale)));  // the field rounds to its places
        } else if (!text) {
            // Ten million or more does not fit the field's ten places.
            QApplication::beep();
        } else if (g) {
            // A mask that is neither number nor text is left unchanged.
            if (g->kind() == MaskKind::Text) g->cText(*text);
        } else {
            field->setText(toQ(*text));
        }
    }
    if (window) window->activateWindow();
    if (field) {
        field->setFocus();
        field->setCursorPosition(0);
    } else if (focus) {
        focus->setFocus();
    }
    return true;
}

namespace {

// F2 pressed in any window of the program.
class CalculatorKey : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees every event; returning false passes one on. The
    // widget test skips the same key press when Qt first delivers it to the native window object.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_F2 || k->isAutoRepeat() || k->modifiers() != Qt::NoModifier) return false;
        if (calculatorOpen) return true;
        // A field whose F2 opens its own picker keeps the key.
        if (auto* g = qobject_cast<TVGet*>(QApplication::focusWidget()); g && g->hasAction() && !g->lCalculadora())
            return false;
        // Runs by name through the registry; when the routine is not registered, F2 goes on to the
        // widget.
        if (!rt().routines.has("MSGCALC")) return false;
        rt().routines.run("MSGCALC");
        return true;
    }
};

}  // namespace

// May be called again: the filter is installed once and belongs to the application, and the
// guarded pointer turns null when that is destroyed.
void installCalculatorKey() {
    static QPointer<CalculatorKey> key;
    if (!key && qApp) {
        key = new CalculatorKey(qApp);
        qApp->installEventFilter(key);
    }
    TVGet::setCalculator([](TVGet& g) { MSGCALC(&g); });
}

}  // namespace rv
