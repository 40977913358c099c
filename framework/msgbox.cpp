/*
 * Shows message boxes, wait windows and choosers, and hands their results back through the shared
 * runtime record rt() as well as by return value. A modal call presets the result fields, builds a
 * dialog whose buttons write ANDAR, or QV_OPCAO and RET_VAL, before ending it, runs it through
 * ui() and then reads those fields. Wait windows are modeless: one call opens them, later calls
 * step or close them, and guarded pointers at file level remember them in between. DEF_FONTE()
 * before building a window is paired with DEF_FONTE("F") afterwards, so every new path through
 * these functions must keep the two balanced.
 */
#include "framework/msgbox.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "framework/fonts.h"
#include "framework/house.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

// rt().ui is read at each call, so a port set later takes effect at once; the fallback is built on
// first need and then kept for the rest of the run.
UiPort& ui() {
    if (rt().ui) return *rt().ui;
    static QtUi fallback;
    return fallback;
}

// The active modal widget comes first, so that a box raised from inside a dialog belongs to that
// dialog and not to the main window behind it.
QWidget* dialogParent() {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    return rt().OTELAO;
}

bool darkLook() { return !findInFolder(rt().DIRE_REDE, "QVPRETO.QVI").empty(); }

// The line feed is stripped too because splitBoxText cuts at CR: the LF of a CR LF pair is left at
// the head of the rest and would otherwise start the next line.
void trimLeft(std::string& s) {
    size_t b = s.find_first_not_of(" \n");
    s = b == std::string::npos ? std::string() : s.substr(b);
}

void trimRight(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
}

}  // namespace

// --- message box -------------------------------------------------------------

std::optional<Rgb> parseColourText(const std::string& colours) {
    // Only the part before "/" or "," counts: "W+/B" is read as "W+", which sets all three bits
    // and bright, giving 255,255,255. Without a separator the whole text is the foreground.
    std::string fg = colours.substr(0, colours.find_first_of("/,"));
    int bits = 0;
    bool any = false, bright = false;
    for (char c : fg) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'N': any = true; break;
        case 'B': bits |= 1; any = true; break;
        case 'G': bits |= 2; any = true; break;
        case 'R': bits |= 4; any = true; break;
        case 'W': bits |= 7; any = true; break;
        case '+': bright = true; break;
        case '*':
        case ' ': break;
        default: return std::nullopt;
        }
    }
    // Text with only "+", "*" or blanks names no colour and is refused like an unknown letter,
    // while "N" is a valid colour that sets no bits.
    if (!any) return std::nullopt;
    if (bits == 0) return bright ? Rgb{128, 128, 128} : Rgb{0, 0, 0};
    if (bits == 7) return bright ? Rgb{255, 255, 255} : Rgb{192, 192, 192};
    int on = bright ? 255 : 128;
    return Rgb{(bits & 4) ? on : 0, (bits & 2) ? on : 0, (bits & 1) ? on : 0};
}

// Each pass cuts one line off the front, at a colour mark or at a CR, whichever comes first.
// "Erro<<R+/N>>\rfim" gives "Erro" in 255,0,0 and then "fim" in the default colour, since a mark
// colours only the text before it.
std::vector<BoxLine> splitBoxText(const std::string& text, const Rgb& colour) {
    std::vector<BoxLine> out;
    std::string rest = text;
    // A remainder of fewer than two characters makes no line, and after ten lines the rest of the
    // text is dropped, which bounds the height of the box.
    while (rest.size() >= 2 && out.size() < 10) {
        size_t cr = rest.find('\r');
        size_t mk = rest.find("<<");
        size_t close = std::string::npos;
        if (mk != std::string::npos && (cr == std::string::npos || mk < cr)) {
            close = rest.find(">>", mk + 2);
            // A mark must be closed before the next CR; otherwise its "<<" stays in the line as
            // ordinary text.
            if (close == std::string::npos || (cr != std::string::npos && close > cr)) mk = std::string::npos;
        } else {
            mk = std::string::npos;
        }
        BoxLine line{{}, colour};
        size_t next;
        if (mk != std::string::npos) {
            line.text = rest.substr(0, mk);
            // A colour that cannot be read leaves the default in place, but the mark is still
            // taken out of the text.
            if (auto c = parseColourText(rest.substr(mk + 2, close - mk - 2))) line.colour = *c;
            // Two characters for ">>" and one more for the CR expected after it, so that this CR
            // does not produce an empty line.
            next = close + 2 + 1;
        } else if (cr != std::string::npos) {
            line.text = rest.substr(0, cr);
            next = cr + 1;
        } else {
            line.text = rest;
            next = rest.size();
        }
        trimRight(line.text);
        out.push_back(std::move(line));
        // When a mark ends the text, next lies one past the end and substr would throw; the test
        // turns that case into an empty rest.
        rest = next >= rest.size() ? std::string() : rest.substr(next);
        trimLeft(rest);
    }
    return out;
}

// Counts bytes, limited to 20 to 80, so a box for a short text or for no lines at all still has
// room for its buttons.
int boxWidth(const std::vector<BoxLine>& lines) {
    size_t w = 0;
    for (const auto& l : lines) w = std::max(w, l.text.size());
    return int(std::clamp<size_t>(w, 20, 80));
}

namespace {

// The house message box: kind 2 information, 3 question. Its buttons leave
// their letter in ANDAR and end the dialog with 1 for "&Sim", else 0.
std::unique_ptr<HouseDialog> enterBox(int kind, const std::string& textIn, const Rgb* colour,
                                      const std::string& title, QWidget* parent) {
    // A colour given by the caller wins; otherwise the dark look uses the runtime text colour and
    // the normal look black. Marks in the text can still override it line by line.
    Rgb def = colour ? *colour : (darkLook() ? rt().JCLRTEXT : Rgb{0, 0, 0});
    std::string text = textIn;
    static const std::string enter = " - ENTER";
    // The ending is cut only from information boxes, and before the split, so that it affects
    // neither the lines nor the width. A question keeps it.
    if (kind == 2 && text.size() >= enter.size() && text.compare(text.size() - enter.size(), enter.size(), enter) == 0)
        text.resize(text.size() - enter.size());
    std::vector<BoxLine> lines = splitBoxText(text, def);
    const int n = int(lines.size());
    const int width = boxWidth(lines);

    QFont labelFont = houseFont("MS Sans Serif", 10, -14, true);
    auto dlg = std::make_unique<HouseDialog>(title, 0, 0, 4 + n, width + 12, parent);
    dlg->setObjectName("QV_ENTER");
    dlg->setCentred(true);
    housePictureButton(dlg.get(), 2.60, 2.60, kind == 2 ? "exec4" : "ajuda", {}, 16, 16)->setEnabled(false);
    std::string shown;
    for (int i = 0; i < n; ++i) {
        SayOptions o;
        o.font = &labelFont;
        o.colour = &lines[size_t(i)].colour;
        houseSay(dlg.get(), 0.60 * (i + 1), 5.50, lines[size_t(i)].text, o);
        if (i) shown += '\r';
        shown += lines[size_t(i)].text;
    }
    // The button row moves down with the number of lines: one line gives (5 - 1.40 + 0.18) * 0.4 =
    // 1.512, three give 2.456. At the least width of 20, c is 32 / 3 = 10.67, which puts "&Sim" at
    // 4.67 and "&Não" at 14.67.
    const double row = (n + 4 - 1.40 + 0.18 * n) * 0.4;
    const double c = (width + 12) / 3.0;
    QDialog* d = dlg.get();
    // ANDAR must be set before done() lets the modal run return, because QV_ENTER takes the answer
    // from it. The raw pointer d stays good when the unique_ptr is moved to the caller.
    auto close = [d](const char* code) {
        rt().ANDAR = code;
        d->done(std::string(code) == "S" ? 1 : 0);
    };
    HouseButton* first;
    if (kind == 3) {
        first = houseButton(d, row, c - 6, "&Sim", [close] { close("S"); }, 30, 12);
        houseButton(d, row, c + 4, "&Não"_cp, [close] { close("N"); }, 30, 12);
    } else {
        first = houseButton(d, row, c - 2, "&OK", [close] { close("O"); }, 40, 12);
    }
    // The first button gets both default and focus, so Enter answers "&Sim" to a question.
    first->setDefault(true);
    first->setFocus();
    markBox(*dlg, textIn, shown);
    return dlg;
}

}  // namespace

void installHouseBoxes() {
    setBoxMaker([](bool question, const std::string& text, const std::string& title, QWidget* parent) {
        // The declared type matters: it makes the lambda return a unique_ptr to QDialog, not to
        // HouseDialog. Boxes made this way get no beep and no ANDAR preset; those belong to
        // QV_ENTER.
        std::unique_ptr<QDialog> d = enterBox(question ? 3 : 2, text, nullptr, title, parent);
        return d;
    });
}

int QV_ENTER(int kind, const std::string& text, const Rgb* colour) {
    // Any other kind returns before ANDAR or RET_VAL is touched.
    if (kind != 2 && kind != 3) return 0;
    QApplication::beep();
    // This preset stands when no button sets ANDAR, so a question closed without an answer returns
    // 0, the same as "&Não".
    rt().ANDAR = "O";
    DEF_FONTE();
    {
        // The inner block destroys the dialog before the font setting is put back.
        auto dlg = enterBox(kind, text, colour, "Atenção"_cp, dialogParent());
        ui().runDialog(*dlg);
    }
    DEF_FONTE("F");
    rt().RET_VAL = rt().ANDAR == "S" ? 1 : 0;
    return rt().RET_VAL;
}

// --- closers -----------------------------------------------------------------

std::string FECHAW(QWidget* w, const std::string& code) {
    // ANDAR is set even when w is null, and before the close, so code resumed by the closing
    // already sees it. A dialog needs done() to end its modal loop with a result; other widgets
    // are just closed.
    rt().ANDAR = code;
    if (auto* d = qobject_cast<QDialog*>(w))
        d->done(QDialog::Accepted);
    else if (w)
        w->close();
    return code;
}

std::string FECHA1(const std::string& code) { return FECHAW(rt().OJANELA1, code); }
std::string FECHA2(const std::string& code) { return FECHAW(rt().OJANELA2, code); }
std::string FECHA3(const std::string& code) { return FECHAW(rt().OJANELA3, code); }

// --- wait windows ------------------------------------------------------------

namespace {

// These pointers turn null by themselves when Qt destroys the widget, for instance along with its
// parent, so testing them is enough before use.
QPointer<QWidget> fol5, fol7;
QPointer<QProgressBar> meter;
QPointer<QLineEdit> counter;
// Qt stacks override cursors. This counts the ones pushed here, so that arrow() pops exactly those
// and leaves cursors set elsewhere alone.
int cursorsSet = 0;

void hourglass() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++cursorsSet;
}

void arrow() {
    while (cursorsSet > 0) {
        QApplication::restoreOverrideCursor();
        --cursorsSet;
    }
}

// The port is told before the window is deleted, while the reference it receives is still valid.
// Deleting the window also deletes its bar or counter field, which clears meter and counter.
void endWindow(QPointer<QWidget>& w) {
    if (w) {
        ui().waitStop(*w);
        delete w.data();
    }
    w = nullptr;
}

void closeFol5() {
    endWindow(fol5);
    rt().FOL5 = nullptr;
    // Refers to a field inside the window just deleted, so it has to be cleared together with it.
    rt().OQV_AGUA1 = nullptr;
    rt().FOL5_ON = false;
}

const char* waitPicture(int mode) {
    switch (mode) {
    case 1:
    case 9: return "exec1";
    case 2: return "exec2";
    case 3: return "exec3";
    case 4:
    case 8: return "exec4";
    default: return "printer";
    }
}

// Reads the number at the front and ignores what follows: "  12 de 40" gives 12. Blank,
// non-numeric or out-of-range text gives 0, since stod's exceptions are caught.
double numberOf(const std::string& s) {
    try {
        size_t b = s.find_first_not_of(' ');
        if (b == std::string::npos) return 0;
        return std::stod(s.substr(b));
    } catch (...) {
        return 0;
    }
}


}  // namespace

// One function runs the whole life of the window. Mode 8 opens it with a bar, 81 advances the bar
// and 82 closes; mode 9 opens it with a counter, 91 counts and 92 closes; 0 closes either. Other
// modes open it with a picture only. total is the final amount for 81, but the interval between
// refreshes for 91.
void QV_AGUARDE(const std::string& text, int mode, const std::string& parent, const std::string& centred,
                double total) {
    Runtime& r = rt();
    switch (mode) {
    case 81: {
        ++r.AC_FOL5;
        // Blank text means one unit per call, otherwise the text is the amount reached. With total
        // 400 the 50th blank call gives floor(12.5) = 12 percent. The result is held between 1 and
        // 100 even when the amount passes the total.
        double value = isBlank(text) ? r.AC_FOL5 : numberOf(text);
        int pct = total > 0 ? int(std::floor(value * 100 / total)) : 1;
        pct = std::clamp(pct, 1, 100);
        // The window is touched only when the percentage rises, so the bar never runs backwards
        // and a loop of many thousand calls refreshes it at most 100 times.
        if (pct > r.AC_PER5) {
            r.AC_PER5 = pct;
            r.QV_AGUA1 = std::to_string(pct);
            if (meter) meter->setValue(pct);
            if (fol5) ui().waitStep(*fol5);
        }
        return;
    }
    case 91: {
        ++r.AC_FOL5;
        // At least 1, which keeps the remainder below from dividing by zero. With total 100 the
        // display changes at calls 100, 200 and so on.
        long every = total >= 1 ? long(total) : 1;
        if (r.AC_FOL5 % every == 0) {
            // The remainder keeps the shown count within six digits; AC_FOL5 itself goes on
            // counting.
            r.QV_AGUA1 = isBlank(text) ? std::to_string(r.AC_FOL5 % 1000000) : text;
            if (counter) counter->setText(toQ(r.QV_AGUA1));
            if (fol5) ui().waitStep(*fol5);
        }
        return;
    }
    case 82:
        if (meter) meter->setValue(0);
        [[fallthrough]];
    case 0:
    case 92:
        // The font setting is put back only when a window was open, because only an opening
        // changed it. Closing twice is therefore harmless to the pairing.
        if (fol5) DEF_FONTE("F");
        closeFol5();
        // While the QV_AGUARD7 window is still up the hourglass stays; closing that one then pops
        // all the cursors.
        if (!fol7) arrow();
        return;
    default: break;
    }

    // Opening.
    if (fol5) {
        // Opening over an open window replaces it. The font pairing is closed first; the earlier
        // cursor push stays counted and is popped later by arrow().
        DEF_FONTE("F");
        closeFol5();
    }
    int width = int(text.size());
    // Leaves room for the bar, which has a fixed width whatever the length of the text.
    if (mode == 8) width = std::max(width, 32);
    r.AC_FOL5 = 0;
    r.AC_PER5 = 0;
    r.QV_AGUA1 = std::string(7, ' ');
    DEF_FONTE();
    std::string p = parent;
    for (char& c : p) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Only "otelao", in any letter case, gives the window a parent; any other name makes it a
    // top-level window.
    auto* dlg = new HouseDialog("Aguarde...", 10, 3, 14, width + 11, p == "otelao" ? r.OTELAO : nullptr);
    dlg->setObjectName("QV_AGUARDE");
    dlg->setModal(false);
    houseSay(dlg, 0.60, 5.00, text);
    housePictureButton(dlg, 2.60, 2.60, waitPicture(mode), {}, 16, 16)->setEnabled(false);
    // Steps 81 and 91 test these two, so on a window opened without a bar or counter they still
    // keep the counts and call waitStep.
    meter = nullptr;
    counter = nullptr;
    if (mode == 8) {
        auto* m = new QProgressBar(dlg);
        m->setRange(0, 100);
        m->setValue(1);
        m->setTextVisible(false);
        layout::PxRect g = layout::toPixels(layout::buttonBox(1.40, 2.60, 135, 9, ""));
        m->setGeometry(g.x, g.y, g.w, g.h);
        meter = m;
    } else if (mode == 9) {
        auto* f = new QLineEdit(dlg);
        f->setReadOnly(true);
        f->setFont(QVGET());
        layout::PxRect g = layout::toPixels(layout::buttonBox(1.50, 3.00, 4.0 * double(text.size()), 9, ""));
        f->setGeometry(g.x, g.y, std::max(g.w, 40), std::max(g.h, f->sizeHint().height()));
        counter = f;
        r.OQV_AGUA1 = f;
    }
    // Blank centres the window; any other text leaves it at the row and column given above.
    dlg->setCentred(isBlank(centred));
    fol5 = dlg;
    r.FOL5 = dlg;
    r.FOL5_ON = true;
    ui().waitStart(*dlg);
    hourglass();
}

// Returned by reference so that a caller can lower the cap; setting it to 0 makes every INKEY
// return at once.
double& inkeyLimit() {
    static double limit = 1e9;
    return limit;
}

namespace {
// Ends the wait of INKEY on the first key or click of any window.
class KeyCatcher : public QObject {
public:
    explicit KeyCatcher(QEventLoop& loop) : loop_(loop) {}
    int key = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        // Only the first key or click is taken, and it is swallowed so that it does not also act
        // on the window below. Later events pass through.
        if (key == 0 && (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress)) {
            // At least 1, because 0 is INKEY's answer for a wait that ran out. A click always
            // gives 1.
            key = e->type() == QEvent::KeyPress ? std::max(1, static_cast<QKeyEvent*>(e)->key()) : 1;
            loop_.quit();
            return true;
        }
        return false;
    }

private:
    QEventLoop& loop_;
};
}  // namespace

// Waits in a local event loop, so timers and repaints go on meanwhile. Returns the Qt key code, 1
// for a click or 0 when the time is up.
int INKEY(double seconds) {
    const double wait = std::min(seconds, inkeyLimit());
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(wait > 0) || !QCoreApplication::instance()) return 0;
    QEventLoop loop;
    KeyCatcher catcher(loop);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(std::lround(wait * 1000)));
    // On the application object the filter sees events before the window they are meant for. It is
    // removed right after the loop, as catcher lives only in this call.
    QCoreApplication::instance()->installEventFilter(&catcher);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&catcher);
    return catcher.key;
}

// Mode 0 closes, any other mode opens and replaces a window already there. It is independent of
// the QV_AGUARDE window, so both can be up together.
void QV_AGUARD7(const std::string& text, int mode) {
    if (mode == 0) {
        endWindow(fol7);
        rt().FOL7 = nullptr;
        arrow();
        return;
    }
    endWindow(fol7);
    DEF_FONTE();
    auto* dlg = new HouseDialog("Aguarde...", 3, 3, 7, double(text.size()) + 11, nullptr);
    dlg->setObjectName("QV_AGUARD7");
    dlg->setModal(false);
    housePictureButton(dlg, 2.60, 2.60, "exec1", {}, 16, 16)->setEnabled(false);
    houseSay(dlg, 0.60, 5.00, text);
    // The font setting is put back as soon as the window is built, unlike in QV_AGUARDE, so
    // closing this window must not do it again.
    DEF_FONTE("F");
    fol7 = dlg;
    rt().FOL7 = dlg;
    ui().waitStart(*dlg);
    dlg->setFocus();
    hourglass();
}

// --- choosers ----------------------------------------------------------------

namespace {

// Makes Enter choose the current row. The key is consumed, so it does not also reach the table or
// the dialog's default button. choose must be set before the filter is installed, as it is called
// untested.
class ChooseOnEnter : public QObject {
public:
    std::function<void()> choose;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                choose();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }
};

std::vector<std::string> chooserItems;

}  // namespace

// Sets the result and then ends the chooser on record. Codes from 1 pick an item counted from 1,
// so code 2 returns items[1] with RET_VAL 1; 0 gives ten blanks and 0; 99 returns the caption with
// 2. A code outside the list changes neither field but still closes the dialog.
void MENU_EXIT(int code, const std::vector<std::string>& items, const std::string& caption) {
    Runtime& r = rt();
    if (code == 0) {
        r.QV_OPCAO = std::string(10, ' ');
        r.RET_VAL = 0;
    } else if (code == 99) {
        r.QV_OPCAO = caption;
        r.RET_VAL = 2;
    } else if (code >= 1 && size_t(code) <= items.size()) {
        r.QV_OPCAO = items[size_t(code - 1)];
        r.RET_VAL = 1;
    }
    if (auto* d = qobject_cast<QDialog*>(r.OMENU_MOUSE)) d->done(QDialog::Accepted);
}

int MENU_MOUSE(const std::vector<std::string>& itemsIn, int count, const std::string& title,
               const std::string& header, const std::string& mode, double left, double right,
               const std::string& okCaption, const std::string& cancelCaption, const std::string& flags) {
    Runtime& r = rt();
    r.RET_VAL = 0;
    if (itemsIn.empty()) {
        QV_ENTER(2, "SEM " + title);
        r.RET_VAL = 0;
        return 0;
    }
    // count can only shorten the list: 5 with three items shows three. A negative count shows
    // none, and then no row can be chosen.
    std::vector<std::string> items(itemsIn.begin(), itemsIn.begin() + std::min<size_t>(itemsIn.size(),
                                                                                           size_t(std::max(count, 0))));
    // Together with RET_VAL 0 this is the result when the dialog is closed without a choice.
    r.QV_OPCAO = std::string(10, ' ');
    DEF_FONTE();
    {
        HouseDialog dlg(title, 8, left, 20, right + 0.4, dialogParent());
        dlg.setObjectName("MENU_MOUSE");
        dlg.setCentred(true);
        QTableView* view = houseBrowse(&dlg, 0.1, 0.2, (right - left) * 4 - 3, 72);
        auto* model = new QStandardItemModel(int(items.size()), 1, view);
        model->setHorizontalHeaderLabels({toQ(header)});
        for (size_t i = 0; i < items.size(); ++i) {
            auto* it = new QStandardItem(toQ(items[i]));
            it->setEditable(false);
            if (r.QV_LINES) it->setBackground(i % 2 == 0 ? QColor(230, 230, 230) : toQColor(r.C_AMARELA));
            model->setItem(int(i), 0, it);
        }
        view->setModel(model);
        view->setColumnWidth(0, 300);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setCurrentIndex(model->index(0, 0));
        view->setFocus();

        QDialog* d = &dlg;
        // MENU_EXIT finds its dialog through OMENU_MOUSE, so a chooser opened from within another
        // must put the outer one back when it ends.
        QPointer<QWidget> previous = r.OMENU_MOUSE;
        r.OMENU_MOUSE = d;
        // Captures items by reference, which holds because the list outlives the dialog's block.
        // Without a current row nothing happens and the dialog stays open.
        auto chooseCurrent = [view, &items]() {
            int row = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
            if (row >= 0) MENU_EXIT(row + 1, items);
        };
        auto* enter = new ChooseOnEnter;
        // The table owns the filter and deletes it with itself.
        enter->setParent(view);
        enter->choose = chooseCurrent;
        view->installEventFilter(enter);
        QObject::connect(view, &QTableView::doubleClicked, view, [chooseCurrent](const QModelIndex&) { chooseCurrent(); });

        // Here RET_VAL tells which button was pressed, not which row; the row's text goes to
        // QV_OPCAO.
        auto withItem = [view, &items](int code) {
            Runtime& rr = rt();
            int row = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
            if (code > 0 && row >= 0) rr.QV_OPCAO = items[size_t(row)];
            else if (code == 0) rr.QV_OPCAO = std::string(10, ' ');
            rr.RET_VAL = code;
            if (auto* dd = qobject_cast<QDialog*>(rr.OMENU_MOUSE)) dd->done(QDialog::Accepted);
        };
        // In these two modes Enter and double click still go through MENU_EXIT and return 1, the
        // same code as "&OK - NF" in mode "1" and "&Alterar" in mode "2".
        if (mode == "1") {
            houseButton(&dlg, 5.14, 2, "&OK - NF", [withItem] { withItem(1); }, 40, 12);
            houseButton(&dlg, 5.14, 17, "&OK - Boleto", [withItem] { withItem(2); }, 40, 12);
            houseButton(&dlg, 5.14, 32, "&Desistir", [withItem] { withItem(0); }, 40, 12);
        } else if (mode == "2") {
            std::string f = flags;
            // Padding guarantees the five flags read below; a missing flag is blank and hides its
            // button.
            f.resize(5, ' ');
            struct B { const char* caption; int code; char flag; };
            // Kept in a named string because the table below stores only its c_str() pointer.
            std::string novo = title == "Cot" ? "&Nova" : "&Novo";
            const B bs[] = {{novo.c_str(), 4, f[0]}, {"C&ot=>PV", 5, f[1]}, {"&Alterar", 1, f[2]},
                            {"&Excluir", 2, f[3]}, {"&Consultar", 3, f[4]}, {"&Sair", 0, 'S'}};
            double col = 1;
            for (const B& b : bs) {
                // Hidden buttons take no column. With flags " XX" the row is "C&ot=>PV" at 1,
                // "&Alterar" at 8 and "&Sair" at 15, the last being shown whatever the flags.
                if (b.code != 0 && b.flag == ' ') continue;
                int code = b.code;
                houseButton(&dlg, 5.14, col, b.caption, [withItem, code] { withItem(code); }, 32, 12);
                col += 7;
            }
        } else {
            houseButton(&dlg, 5.14, 8, okCaption, chooseCurrent, 40, 12);
            houseButton(&dlg, 5.14, 26, cancelCaption, [&items] { MENU_EXIT(0, items); }, 40, 12);
        }
        ui().runDialog(dlg);
        r.OMENU_MOUSE = previous.data();
    }
    DEF_FONTE("F");
    return r.RET_VAL;
}

// A top of 0 hangs the menu in the bottom right corner and ignores right: three captions give a
// top of 28.50 - 4.92 - 0.7 = 22.88, and a first caption of ten characters a left of 67.5.
// Otherwise it grows downwards from top. Only the first caption sets the width.
MenuBotaoPlace menuBotaoPlace(const std::vector<std::string>& captions, int count, double top, double right) {
    MenuBotaoPlace p;
    double firstLen = captions.empty() ? 0 : double(captions.front().size());
    if (top == 0) {
        p.bottom = 28.50;
        p.right = 79;
        p.top = 28.50 - count * 1.64 - 0.7;
    } else {
        p.top = top;
        p.bottom = top + count * 1.64 + 0.7;
        p.right = right;
    }
    p.left = p.right - firstLen - 1.5;
    return p;
}

int MENU_BOTAO(const std::vector<std::string>& captions, int count, double top, double right,
               const std::string& title) {
    static const double rows[] = {0.14, 1.00, 1.90, 2.78, 3.68, 4.58, 5.48, 6.38, 7.28, 8.18};
    Runtime& r = rt();
    MenuBotaoPlace pl = menuBotaoPlace(captions, count, top, right);
    // Limited to ten because rows holds ten positions; the height of the window still follows
    // count.
    size_t made = std::min<size_t>({captions.size(), size_t(std::max(count, 0)), 10});
    double firstLen = captions.empty() ? 0 : double(captions.front().size());
    DEF_FONTE();
    {
        HouseDialog dlg(title.empty() ? "Opções"_cp : title, pl.top, pl.left, pl.bottom, pl.right, dialogParent());
        dlg.setObjectName("MENU_BOTAO");
        dlg.setFont(QVSAY());
        QPalette pal = dlg.palette();
        pal.setColor(QPalette::Window, QColor(0, 255, 255));  // "N/BG+*": black on bright cyan
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
        dlg.setPalette(pal);
        dlg.setAutoFillBackground(true);
        QDialog* d = &dlg;
        for (size_t i = 0; i < made; ++i) {
            std::string cap = captions[i];
            // The caption is captured by value, since cap ends with each pass of the loop. It
            // comes back exactly as given, with any "&" in it, and RET_VAL 2 as for code 99 of
            // MENU_EXIT.
            houseButton(&dlg, rows[i], 0.4, cap, [d, cap] {
                rt().QV_OPCAO = cap;
                rt().RET_VAL = 2;
                d->done(QDialog::Accepted);
            }, 4 * firstLen + 1, 11);
        }
        ui().runDialog(dlg);
    }
    DEF_FONTE("F");
    return r.RET_VAL;
}

}  // namespace rv
