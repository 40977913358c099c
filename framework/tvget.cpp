/*
 * Runs a masked edit field in which oGet_ holds the text, cursor and selection, and the QLineEdit
 * underneath serves as its display. Keys edit the mask buffer and display() copies it to the
 * widget; the mouse goes the other way through syncFromWidget(). storeValue() moves the buffer to
 * the bound variable and loadValue() brings the variable back, so typed text has to be stored
 * before anything reloads. Leaving by key stores, runs lValid() and then moves the focus, while a
 * house button gets that check deferred through the property rvPendingCommit. Insert mode, the
 * beep count and the two pickers are shared by all fields.
 */
#include "framework/tvget.h"

#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "framework/house.h"
#include "framework/layout.h"
#include "platform/files/fileops.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

// The action button's strip: 8 units wide, drawn 16 pixels wide.
constexpr double kActionUnits = 8;
// The two pixel widths serve the text margin as well as the zones of button and spinner, so text,
// drawing and click areas agree.
constexpr int kActionPx = 16;
constexpr int kSpinPx = 14;

// The static inside the function is built at the first call, so a picker can be set from other
// start-up code whatever the order of initialisation.
TVGet::Picker& datePicker() {
    static TVGet::Picker p;
    return p;
}
TVGet::Picker& calculatorPicker() {
    static TVGet::Picker p;
    return p;
}
bool gInsert = false;
int gBeeps = 0;

QColor qc(const Rgb& c) { return QColor(c.r, c.g, c.b); }
Rgb rgbOf(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

// A file of the folder, whatever the case of its name.
bool hasFile(const std::string& dir, const std::string& name) { return !findInFolder(dir, name).empty(); }

}  // namespace

// ------------------------------------------------------------ bindings

GetBinding GetBinding::of(std::string& v) {
    // The lambdas hold a reference, so the variable must outlive the field. A value of another
    // type than the binding expects is ignored, not converted; the other bindings follow the same
    // two rules.
    return {[&v] { return GetValue(v); },
            [&v](const GetValue& x) {
                if (auto* s = std::get_if<std::string>(&x)) v = *s;
            }};
}

GetBinding GetBinding::of(Money& v) {
    return {[&v] { return GetValue(Decimal::fromMoney(v)); },
            [&v](const GetValue& x) {
                if (auto* d = std::get_if<Decimal>(&x)) v = d->toMoney();
            }};
}

GetBinding GetBinding::of(Decimal& v) {
    return {[&v] { return GetValue(v); },
            [&v](const GetValue& x) {
                if (auto* d = std::get_if<Decimal>(&x)) v = *d;
            }};
}

GetBinding GetBinding::of(int& v) {
    return {[&v] { return GetValue(Decimal::fromInt(v)); },
            [&v](const GetValue& x) {
                if (auto* d = std::get_if<Decimal>(&x)) {
                    // Decimals are brought to scale 0 before the range test. A number beyond int,
                    // such as 3000000000, leaves the variable as it was instead of wrapping round.
                    std::int64_t n = d->rescaled(0).units();
                    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                        v = int(n);
                }
            }};
}

GetBinding GetBinding::of(std::int64_t& v) {
    return {[&v] { return GetValue(Decimal::fromInt(v)); },
            [&v](const GetValue& x) {
                if (auto* d = std::get_if<Decimal>(&x)) v = d->rescaled(0).units();
            }};
}

// ------------------------------------------------------------ look

void PintaGet(QPainter& p, const QRect& rect, Rgb from, Rgb to, int style, bool frame) {
    if (style == 0) style = 1;
    QRect r = rect;
    // Style 3 ends its shading at x 210; the frame below still goes round the full rectangle.
    if (style == 3 && r.right() > 210) r.setRight(210);
    // Styles 1 and 2 shade from top to bottom, 3 and 4 from left to right. The even ones paint
    // from both edges towards the middle, which is why n is halved for them.
    const bool vertical = style == 1 || style == 2;
    const bool mirrored = style == 2 || style == 4;
    int n = vertical ? r.height() : r.width();
    if (mirrored) n /= 2;
    if (n > 0) {
        const int s = std::max(1, n / 100);
        // Integer steps of at least one: red from 255 to 153 over 20 rows changes by 102 / 20 = 5
        // a row. The remainder is dropped, so the last row can fall short of the end colour.
        auto stepOf = [n](int a, int b) { return std::max(1, std::abs(b - a) / n); };
        const int dR = stepOf(from.r, to.r), dG = stepOf(from.g, to.g), dB = stepOf(from.b, to.b);
        int R = from.r, G = from.g, B = from.b;
        auto toward = [](int& c, int target, int d) {
            // A channel that has reached its target goes on swinging round it, since equal counts
            // as not below: with target 200 and step 1 it runs 200, 199, 200. The clamp keeps a
            // step from leaving the range QColor accepts.
            c = c < target ? c + d : c - d;
            c = std::clamp(c, 0, 255);
        };
        for (int i = 0; i <= n; ++i) {
            const QColor c(R, G, B);
            const int off = i * s;
            if (vertical) {
                p.fillRect(QRect(r.left(), r.top() + off, r.width(), s), c);
                if (mirrored) p.fillRect(QRect(r.left(), r.bottom() - off - s + 1, r.width(), s), c);
            } else {
                p.fillRect(QRect(r.left() + off, r.top(), s, r.height()), c);
                if (mirrored) p.fillRect(QRect(r.right() - off - s + 1, r.top(), s, r.height()), c);
            }
            toward(R, to.r, dR);
            toward(G, to.g, dG);
            toward(B, to.b, dB);
        }
    }
    if (frame) {
        const QPalette pal = QApplication::palette();
        p.setPen(pal.color(QPalette::Dark));  // button shadow
        p.drawLine(rect.topLeft(), rect.topRight());
        p.drawLine(rect.topLeft(), rect.bottomLeft());
        p.setPen(pal.color(QPalette::Light));  // button highlight
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        p.drawLine(rect.topRight(), rect.bottomRight());
    }
}

// Gives a plain QLineEdit the two colours and the dark and light edges of a TVGet through a style
// sheet, as it does not paint with PintaGet(). Password character 42 is the asterisk that
// displayText() uses as well.
void lookLikeHouseField(QLineEdit& e) {
    const auto [from, to] = getBackgroundPair();
    const QPalette pal = QApplication::palette();
    auto css = [](const QColor& c) { return QString("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); };
    e.setStyleSheet(QString("QLineEdit { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
                            " border: 1px solid; border-color: %3 %4 %4 %3; padding: 1px 2px;"
                            " lineedit-password-character: 42; }")
                        .arg(css(toQColor(from)), css(toQColor(to)), css(pal.color(QPalette::Dark)),
                             css(pal.color(QPalette::Light))));
}

std::pair<Rgb, Rgb> getBackgroundPair() {
    const std::string& dir = rt().DIR_TEMP;
    // The system's field: its base colour, a shade darker at the bottom, so
    // a field reads as a field and never as a button.
    const QColor base = QApplication::palette().color(QPalette::Base);
    const std::pair<Rgb, Rgb> system{rgbOf(base), rgbOf(base.darker(108))};
    // The order decides when several marker files exist, and QVGETCIN.QVI comes first. Since the
    // fallback below creates that very file, a colour file added later has no effect while it is
    // there.
    if (hasFile(dir, "QVGETCIN.QVI")) return system;
    if (hasFile(dir, "QVGETAZU.QVI")) return {{204, 255, 255}, {200, 200, 200}};
    if (hasFile(dir, "QVGETAMA.QVI")) return {{255, 255, 204}, {153, 153, 153}};
    if (hasFile(dir, "QVGETBRA.QVI")) return {{255, 255, 255}, {255, 255, 255}};
    if (!dir.empty()) {
        // Fix the choice for this workstation from now on.
        try {
            replaceHostFile(std::filesystem::path(dir) / "QVGETCIN.QVI", "AZUL");
        } catch (const FileError&) {
            // Asked again next time.
        }
    }
    return system;
}

// ------------------------------------------------------------ TVGet

void TVGet::setDatePicker(Picker p) { datePicker() = std::move(p); }
void TVGet::setCalculator(Picker p) { calculatorPicker() = std::move(p); }
bool TVGet::insertMode() { return gInsert; }
void TVGet::setInsertMode(bool on) { gInsert = on; }
int TVGet::beepCount() { return gBeeps; }

TVGetOptions fieldAt(const std::string& name, GetBinding value, double row, double col, double width,
                     const std::string& picture) {
    TVGetOptions o;
    o.name = name;
    o.value = std::move(value);
    o.row = row;
    o.col = col;
    o.width = width;
    o.picture = picture;
    return o;
}

TVGet::TVGet(QWidget* owner, TVGetOptions o) : QLineEdit(owner), opts_(std::move(o)) {
    // Without a binding the field edits fifty blanks of its own, so the other methods can use get
    // and set without testing. A binding that comes with get needs set as well, because
    // storeValue() calls it untested.
    if (!opts_.value.get) {
        privateText_ = std::string(50, ' ');
        opts_.value = GetBinding::of(privateText_);
    }
    if (!opts_.name.empty()) setObjectName(QString::fromStdString(opts_.name));
    cPicture_ = opts_.picture;
    // The type of this first value fixes the kind of buffer: a Decimal makes a number mask, a
    // string a text mask. The value is also what UnDo() puts back.
    startValue_ = opts_.value.get();
    if (auto* d = std::get_if<Decimal>(&startValue_))
        oGet_ = std::make_unique<MaskBuffer>(MaskBuffer::forNumber(*d, cPicture_));
    else
        oGet_ = std::make_unique<MaskBuffer>(
            MaskBuffer::forText(std::get<std::string>(startValue_), cPicture_));

    lReadOnly_ = opts_.readOnly;
    lPassword_ = opts_.password;
    nTipo_ = opts_.style == 2 ? 2 : 1;
    lSpinner_ = opts_.spinner;
    lCalculadora_ = opts_.calculator;
    // The calendar only for a date.
    const std::string shown = oGet_->buffer();
    // A text field without a date mask gets the calendar too when it shows a valid or blank date
    // at this moment. The choice is made once, here, and does not follow later values.
    lCalendario_ = opts_.calendar &&
                   (oGet_->kind() == MaskKind::Date ||
                    (oGet_->kind() == MaskKind::Text && (isValidDate(shown) || shown == kBlankDate)));

    // The action button.
    QString pictureFile;
    // A field has one action at most: calendar before calculator before the caller's own. The
    // caller's action counts only with a picture name, even if no picture is then found for it.
    if (lCalendario_) {
        bAction_ = [](TVGet& g) { g.Calendario(); };
        pictureFile = "Calenda1.Bmp";
    } else if (lCalculadora_) {
        bAction_ = [](TVGet& g) { g.Calculadora(); };
        pictureFile = "Calculad.Bmp";
    } else if (!opts_.actionPicture.empty() && opts_.action) {
        bAction_ = opts_.action;
        pictureFile = QString::fromStdString(opts_.actionPicture);
    }
    // Pictures: files of the data folder (any case of the name) or the
    // system's own pictures; without one, the house drawings in paintEvent.
    if (bAction_ && !pictureFile.isEmpty()) {
        QIcon icon = houseIcon(pictureFile.toStdString());
        if (!icon.isNull()) actionPixmap_ = icon.pixmap(kActionPx, kActionPx);
    }
    if (!opts_.fieldPicture.empty()) {
        QIcon icon = houseIcon(opts_.fieldPicture);
        if (!icon.isNull()) {
            QList<QSize> sizes = icon.availableSizes();
            fieldPixmap_ = icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first());
        }
    }

    // Geometry: text rows and columns (row x 13, column x 8), or units.
    layout::Box box;
    // For row 2, column 5, width 40 and no height: top 26, left 40, bottom 26 + 12 - 1 = 37, right
    // 40 + 37 = 77, or 85 with an action button. Without a width, ten characters shown take 3.5 x
    // 11 = 38.5 units.
    box.top = opts_.pixels ? opts_.row : opts_.row * 13;
    box.left = opts_.pixels ? opts_.col : opts_.col * 8;
    double h = opts_.height > 0 ? opts_.height : 12;
    if (lSpinner_) h = std::min(h, 15.0);
    box.bottom = box.top + h - 1;
    box.right = box.left + (opts_.width > 0 ? opts_.width - 3 : 3.5 * (1 + double(shown.size()))) +
                (bAction_ ? kActionUnits : 0);
    const layout::PxRect px = layout::toPixels(box);
    setGeometry(px.x, px.y, std::max(px.w, 8), std::max(px.h, 8));
    if (!opts_.pixels) setProperty("rvRow", opts_.row);  // the window's fitting pairs captions by row

    // Look.
    nClrBack_ = getBackgroundPair();
    nClrDef_ = nClrBack_.first;
    if (opts_.font) setFont(*opts_.font);
    setFrame(false);
    QPalette pal = palette();
    // QLineEdit would fill its background over the shading; a transparent base and no frame let
    // what paintEvent() drew first show through.
    pal.setBrush(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, typingColour());
    setPalette(pal);
    setAutoFillBackground(false);
    if (opts_.rightAligned) setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (opts_.centred) setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setTextMargins(2, 0, (bAction_ ? kActionPx : 0) + (lSpinner_ ? kSpinPx : 0), 0);
    // Text dragged or dropped by the widget itself would change the display without passing the
    // mask buffer.
    setDragEnabled(false);
    setAcceptDrops(false);
    setReadOnly(lReadOnly_);
    setMouseTracking(true);
    if (!opts_.message.empty()) setStatusTip(toQ(opts_.message));

    if (lSpinner_) {
        spin_ = new QScrollBar(Qt::Vertical, this);
        // The bar is kept on the middle value of three so that both arrows have room to act at any
        // time. The zero timer puts it back to 1 after Qt has applied the step, with signals
        // blocked.
        spin_->setRange(0, 2);
        spin_->setValue(1);
        spin_->setFocusPolicy(Qt::NoFocus);
        spin_->setCursor(Qt::ArrowCursor);
        connect(spin_, &QScrollBar::actionTriggered, this, [this](int action) {
            setFocus(Qt::OtherFocusReason);
            if (action == QAbstractSlider::SliderSingleStepSub) {
                if (opts_.up) opts_.up(*this); else stepUp();
            } else if (action == QAbstractSlider::SliderSingleStepAdd) {
                if (opts_.down) opts_.down(*this); else stepDown();
            }
            QTimer::singleShot(0, spin_, [s = QPointer<QScrollBar>(spin_)] {
                if (s) { QSignalBlocker b(s); s->setValue(1); }
            });
        });
    }

    // Taken from the buffer after the picture formatted it, so Alterou() does not report the
    // formatting itself as a change.
    cOriginal_ = oGet_->buffer();
    display();
    if (opts_.when) setEnabled(opts_.when());
    // Qt does not show a child by itself when it is added to a parent already on screen.
    if (owner && owner->isVisible()) show();
}

TVGet::~TVGet() = default;

QColor TVGet::typingColour() const {
    const QColor system = QApplication::palette().color(QPalette::WindowText);
    QColor c = opts_.textColour ? qc(*opts_.textColour) : system;
    // CORVGET recolours just the fields left at the system colour. A caller's colour that happens
    // to equal the system's counts as no choice.
    if (c == system) {
        const std::string cor = asciiUpper(alltrim(rt().CORVGET));
        if (cor == "R") c = QColor(255, 0, 0);
        else if (cor == "B") c = QColor(0, 0, 255);
    }
    return c;
}

QRect TVGet::aPosAction() const {
    // An empty rectangle contains no point, so the mouse handlers need no separate test for a
    // field without a button.
    if (!bAction_) return {};
    const int right = width() - (lSpinner_ ? kSpinPx : 0);
    return QRect(right - kActionPx, 1, kActionPx, std::max(height() - 1, 1));
}

std::string TVGet::displayText() const {
    // Trimmed, so that padding does not show as asterisks. The widget's text can then be shorter
    // than the buffer, which is why display() limits the cursor to its length.
    if (lPassword_ && oGet_->kind() != MaskKind::Number)
        return std::string(alltrim(oGet_->buffer()).size(), '*');
    return oGet_->buffer();
}

void TVGet::display() {
    const QString t = toQ(displayText());
    if (text() != t) setText(t);
    const int len = int(t.size());
    if (oGet_->hasSelection() && !lPassword_) {
        setSelection(oGet_->selStart(), oGet_->selEnd() - oGet_->selStart());
        // setSelection() leaves the caret at the right end, which is wrong after a move to the
        // left. With the anchor at 5 and the cursor at 3, the caret is set to 5 and drawn back two
        // places with the selection.
        if (anchor_ >= 0 && anchor_ > oGet_->pos()) {
            // Keep the caret where the Shift move put it.
            setCursorPosition(oGet_->selEnd());
            cursorBackward(true, oGet_->selEnd() - oGet_->selStart());
        }
    } else {
        deselect();
        setCursorPosition(std::min(oGet_->pos(), len));
    }
    update();
}

void TVGet::syncFromWidget() {
    // A selection over asterisks is not taken over, since trimmed text need not line up with the
    // buffer's places; the cursor alone is.
    if (hasSelectedText() && !lPassword_) {
        const int s = selectionStart();
        const int l = int(selectedText().size());
        oGet_->setPos(cursorPosition());
        oGet_->select(s, s + l);
    } else {
        oGet_->setPos(cursorPosition());
    }
    display();
}

void TVGet::beep() {
    ++gBeeps;
    QApplication::beep();
}

bool TVGet::callChange(int key) {
    if (!opts_.change) return true;
    return opts_.change(key, *this);
}

void TVGet::loadValue() {
    GetValue v = opts_.value.get();
    if (auto* d = std::get_if<Decimal>(&v)) oGet_->setNumber(*d);
    else if (auto* s = std::get_if<std::string>(&v)) oGet_->setText(*s);
}

void refreshFields(QWidget* window) {
    if (!window) return;
    for (TVGet* g : window->findChildren<TVGet*>()) g->Refresh();
}

// Goes through every field of the window, this one included, because a stored value may decide
// whether another field can be entered.
void TVGet::evalWhens() {
    QWidget* w = window();
    if (!w) return;
    for (TVGet* g : w->findChildren<TVGet*>())
        if (g->opts_.when) g->setEnabled(g->opts_.when());
}

void TVGet::storeValue() {
    // A field that was not edited stores nothing, so a value its picture cannot show in full is
    // not cut by merely passing through. A date that is not valid stays in the buffer, where the
    // user can correct it, and the variable keeps the former one.
    if (lReadOnly_ || !oGet_->edited() || !oGet_->dateValid()) return;
    if (oGet_->kind() == MaskKind::Number) opts_.value.set(oGet_->numberValue());
    else opts_.value.set(oGet_->textValue());
    // Show the stored value as the picture formats it, cursor kept.
    const int p = oGet_->pos();
    // Cursor and typed-out state are read before loadValue() replaces the text. A cursor that had
    // run past the last place is not put back.
    const bool out = oGet_->typedOut();
    loadValue();
    if (!out) oGet_->setPos(p);
    evalWhens();
}

void TVGet::Assign() {
    storeValue();
    display();
}

bool TVGet::Alterou() const { return oGet_->buffer() != cOriginal_; }

void TVGet::Refresh() {
    loadValue();
    anchor_ = -1;
    if (opts_.when) setEnabled(opts_.when());
    display();
}

void TVGet::UnDo() {
    if (lReadOnly_) return;
    // This goes back to the value the field was built with, past the stores made since, not to the
    // value at the last visit.
    opts_.value.set(startValue_);
    Refresh();
}

GetValue TVGet::Value() const {
    if (oGet_->kind() == MaskKind::Number) return oGet_->numberValue();
    return oGet_->textValue();
}
std::string TVGet::textValue() const { return oGet_->textValue(); }
Decimal TVGet::numberValue() const { return oGet_->numberValue(); }

void TVGet::cText(const std::string& t) {
    if (oGet_->kind() == MaskKind::Number) {
        // Tried on a copy, so a text with any refused character leaves field and variable as they
        // were.
        MaskBuffer b = *oGet_;
        b.clear();
        if (b.paste(t, false) != 0) {
            beep();
            return;
        }
        opts_.value.set(b.numberValue());
    } else if (oGet_->digitsOnly()) {
        // A number given to a field of digits: what it can show, or nothing.
        MaskBuffer b = *oGet_;
        if (!b.assignDigits(t)) {
            beep();
            return;
        }
        opts_.value.set(b.textValue());
    } else {
        // Plain text goes to the variable unchecked and Refresh() shows it through the picture.
        // Neither the valid block nor the change block runs for a value set by cText().
        opts_.value.set(t);
    }
    Refresh();
}

bool TVGet::lValid() {
    // The valid block may open a message or move the focus, and so lead back here. The inner call
    // passes at once, and the outer one gives the real answer.
    if (validating_) return true;
    if (!oGet_->dateValid()) {
        beep();
        return false;
    }
    if (!opts_.valid) return true;
    validating_ = true;
    bool ok = opts_.valid(*this);
    validating_ = false;
    return ok;
}

bool TVGet::commit() {
    if (lReadOnly_) return true;
    // Stored before the check, since the valid block may read the bound variable rather than the
    // field.
    Assign();
    if (lValid()) return true;
    if (!hasFocus() && isVisible()) {
        // Back to the field that refused, with what was typed.
        refocusing_ = true;
        setFocus(Qt::OtherFocusReason);
        // focusInEvent() clears the flag when the focus arrives. If it did not arrive, the flag
        // would stay set and make the next real visit look like a return, without the value being
        // loaded afresh.
        if (!hasFocus()) refocusing_ = false;
    }
    return false;
}

// ------------------------------------------------------------ clipboard

void TVGet::Copy() {
    if (lPassword_ || !oGet_->hasSelection()) return;
    QApplication::clipboard()->setText(toQ(oGet_->selectedText()));
}

void TVGet::Cut() {
    if (lReadOnly_) {
        if (rt().ui) rt().ui->inform("Esse Get é Somente Leitura !"_cp, "Não pode ser Copiado."_cp);
        return;
    }
    if (lPassword_ || !oGet_->hasSelection()) return;
    Copy();
    oGet_->deleteSelection();
    // The variable is up to date before the change block hears of the cut, and the block's answer
    // is not used.
    storeValue();
    oGet_->keepKeyed();
    display();
    callChange(kGetCut);
}

void TVGet::Paste() {
    if (lReadOnly_) return;
    const QString clip = QApplication::clipboard()->text();
    std::string bytes;
    bool lost = false;
    for (char32_t cp : clip.toUcs4()) {
        unsigned char b;
        if (unicodeToCp1252(cp, b)) bytes += char(b);
        else lost = true;
    }
    const int refused = oGet_->paste(bytes, insertMode());
    // Characters without a Windows-1252 byte are left out and the rest is still pasted; one beep
    // covers them and those the mask refused.
    if (lost || refused != 0) beep();
    storeValue();
    oGet_->keepKeyed();  // what follows edits the pasted text in place
    display();
    callChange(kGetPaste);
}

void TVGet::SelectAll() {
    oGet_->selectAll();
    anchor_ = -1;
    display();
}

void TVGet::SetSel(int first, int last) {
    // Callers count places from 1 and the buffer from 0: SetSel(1, 3) selects from 0 up to 3, the
    // first three characters. SetPos() shifts in the same way.
    oGet_->setPos(first - 1);
    oGet_->select(first - 1, last);
    anchor_ = -1;
    display();
}

void TVGet::SetPos(int pos) {
    oGet_->setPos(pos - 1);
    anchor_ = -1;
    display();
}

// ------------------------------------------------------------ steps and actions

void TVGet::step(int dir) {
    if (lReadOnly_) return;
    // What was typed is stored first, so the step counts from it: 12 typed over 7 steps up to 13.
    storeValue();
    GetValue cur = opts_.value.get();
    GetValue next;
    if (auto* d = std::get_if<Decimal>(&cur)) {
        const Decimal n = *d + Decimal(dir, 0);
        // Each limit is tested only in its own direction, so a value already above the maximum can
        // still be stepped down.
        if (dir > 0 && opts_.max) {
            GetValue m = opts_.max();
            if (auto* md = std::get_if<Decimal>(&m); md && n > *md) return beep();
        }
        if (dir < 0 && opts_.min) {
            GetValue m = opts_.min();
            if (auto* md = std::get_if<Decimal>(&m); md && n < *md) return beep();
        }
        next = n;
    } else {
        const std::string& s = std::get<std::string>(cur);
        if (oGet_->kind() != MaskKind::Date || !isValidDate(s)) return beep();
        std::string n = addDays(s, dir);
        // A limit that is absent, not a string or not a valid date counts as no limit. Dates are
        // compared by their keys and not as text.
        auto passes = [&](const std::function<GetValue()>& lim, bool upper) {
            if (!lim) return false;
            GetValue m = lim();
            auto* ms = std::get_if<std::string>(&m);
            if (!ms || !isValidDate(*ms)) return false;
            return upper ? dateToKey(n) > dateToKey(*ms) : dateToKey(n) < dateToKey(*ms);
        };
        if ((dir > 0 && passes(opts_.max, true)) || (dir < 0 && passes(opts_.min, false)))
            return beep();
        next = n;
    }
    // The new value goes straight to the variable and Refresh() reads it back. The valid block is
    // not run here; it waits until the field is left or committed.
    opts_.value.set(next);
    Refresh();
    callChange(dir > 0 ? kGetStepUp : kGetStepDown);
}

void TVGet::stepUp() { step(+1); }
void TVGet::stepDown() { step(-1); }

void TVGet::Calendario() {
    if (datePicker()) datePicker()(*this);
}

void TVGet::Calculadora() {
    if (calculatorPicker()) calculatorPicker()(*this);
}

void TVGet::runAction() {
    if (!bAction_) return;
    // The action, a picker for instance, may read the bound variable, so the typed text has to be
    // there first.
    storeValue();
    display();
    auto action = bAction_;  // the action may rebuild the dialog
    action(*this);
}

// ------------------------------------------------------------ keys

bool TVGet::nextIsField() const {
    // The focus chain is a ring, so the walk ends on coming back to this field. The first visible,
    // enabled widget that takes Tab decides the answer, even if fields follow after it. The
    // property rvField lets widgets that are not a QLineEdit count as fields.
    QWidget* w = nextInFocusChain();
    while (w && w != this) {
        if (w->window() == window() && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w->property("rvField").toBool() || qobject_cast<QLineEdit*>(w) != nullptr;
        w = w->nextInFocusChain();
    }
    return false;
}

void TVGet::moveFocus(bool forward) {
    // Tells focusOutEvent() that the check has already run, so the valid block is not called a
    // second time for the same exit.
    leaving_ = true;
    focusNextPrevChild(forward);
    leaving_ = false;
}

void TVGet::leave(bool forward, int changeKey) {
    if (!lReadOnly_) {
        // Up and Down pass 0 and skip the change block. For Enter and Tab it is asked first and
        // can keep the focus here, before anything is stored.
        if (changeKey > 0 && !callChange(changeKey)) {
            display();
            return;
        }
        Assign();
        if (!lValid()) {
            if (!oGet_->dateValid()) oGet_->setPos(0);
            display();
            return;
        }
    }
    moveFocus(forward);
}

void TVGet::afterDelete(int key) {
    display();
    // Told after the edit, with the answer ignored, so a deletion cannot be vetoed. The variable
    // is not stored here; that happens when the field is left or committed.
    callChange(key);
}

bool TVGet::typeChar(unsigned char c) {
    if (lReadOnly_) return false;
    // In a number, point and comma go to the mask without asking the change block. Any other
    // character is offered to it first, while the buffer still holds the old text, and a false
    // answer drops the character without a beep.
    const bool point = oGet_->kind() == MaskKind::Number && (c == '.' || c == ',');
    if (!point && !callChange(c)) {
        display();
        return false;
    }
    if (!oGet_->type(c, insertMode())) {
        beep();
        display();
        return false;
    }
    display();
    return true;
}

void TVGet::typeText(const QString& s) {
    for (char32_t cp : s.toUcs4()) {
        // Control characters, such as a tab or a line end inside committed text, are skipped
        // without a beep.
        if (cp < 32 || cp == 127) continue;
        unsigned char b;
        if (!unicodeToCp1252(cp, b)) {
            beep();  // not a character the tables can hold
            continue;
        }
        if (typeChar(b) && oGet_->typedOut()) {
            // Past the last place: on to the next field, as Enter. Never
            // onto a button, which the next typed key (a blank) would press:
            // the field keeps the focus and refuses what follows (the value
            // is stored as the field is left or a button commits it).
            if (nextIsField()) {
                leave(true, kGetEnter);
            } else if (!oGet_->dateValid()) {
                // A date that is no date (31/02) is told the same wherever
                // the field stands: a tone, the focus kept, the cursor on the
                // first place so that what is typed next retypes the date.
                beep();
                oGet_->setPos(0);
                display();
            }
            // The rest of the string is dropped once the last place is filled, so a long
            // input-method text does not spill over into the next field.
            break;
        }
    }
}

bool TVGet::event(QEvent* e) {
    const bool input = e->type() == QEvent::KeyPress || e->type() == QEvent::InputMethod;
    if (!input || hasFocus()) return dispatch(e);
    // Keys reach a field without the focus when it is its window's focus
    // widget while the window is not active (a message box just closed and
    // the window was not activated again). No focus event comes then: the
    // field the user left keeps its text as on a focus change, and no
    // focus-out will store what is typed here, so this field asks the next
    // house button to commit it.
    takeOverFrom();
    // The key may run an action that closes the window and deletes this field, so the pointer is
    // tested before any member is read.
    QPointer<TVGet> self(this);
    const bool done = dispatch(e);
    if (self && !hasFocus() && !lReadOnly_ && oGet_->edited() && !property("rvPendingCommit").toBool())
        setProperty("rvPendingCommit", true);
    return done;
}

void TVGet::takeOverFrom() {
    QWidget* w = window();
    if (!w) return;
    for (TVGet* g : w->findChildren<TVGet*>()) {
        if (g == this) continue;
        // Text typed into another field without the focus is stored, as
        // leaving it would; a commit pending there is this field's now.
        if (!g->lReadOnly_ && g->oGet_->edited()) g->Assign();
        g->setProperty("rvPendingCommit", false);
    }
}

bool TVGet::dispatch(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // QWidget::event() would move the focus on Tab before keyPressEvent() saw it. Sending the
        // key there directly makes Tab pass through leave() with its checks; with Ctrl or Alt it
        // stays with Qt.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QLineEdit::event(e);
            keyPressEvent(k);
            return true;
        }
    } else if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // firing a shortcut on the same key.
        if (bAction_ && k->key() == opts_.actionKey && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TVGet::keyPressEvent(QKeyEvent* e) {
    const auto mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const int k = e->key();
    // Accepted at the start, so a key used or refused here does not act in the dialog as well. The
    // branches that want the dialog to have it call ignore().
    e->accept();

    if (bAction_ && k == opts_.actionKey && !ctrl && !alt) {
        runAction();
        return;
    }

    auto move = [&](auto fn) {
        // The anchor is where the caret stood before the first Shift move, and a typed-out field
        // counts as standing after its last place. From place 2, Shift+Right twice selects 2 to 3
        // and then 2 to 4. A move without Shift forgets the anchor.
        const int before = oGet_->typedOut() ? oGet_->size() : oGet_->pos();
        if (shift && !oGet_->hasSelection()) anchor_ = before;
        if (shift && oGet_->hasSelection() && anchor_ < 0) anchor_ = before;
        fn();
        if (shift) oGet_->select(anchor_, oGet_->pos());
        else anchor_ = -1;
        display();
    };

    switch (k) {
    case Qt::Key_Up:
        leave(false, 0);
        return;
    case Qt::Key_Down:
        leave(true, 0);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        leave(true, kGetEnter);
        return;
    case Qt::Key_Tab:
        leave(!shift, shift ? kGetShiftTab : kGetTab);
        return;
    case Qt::Key_Backtab:
        leave(false, kGetShiftTab);
        return;
    case Qt::Key_Escape:
        e->ignore();  // the dialog closes; no check runs
        return;
    case Qt::Key_Left:
        move([&] { ctrl ? oGet_->wordLeft() : oGet_->left(); });
        return;
    case Qt::Key_Right:
        move([&] { ctrl ? oGet_->wordRight() : oGet_->right(); });
        return;
    case Qt::Key_Home:
        move([&] { oGet_->home(); });
        return;
    case Qt::Key_End:
        move([&] {
            if (shift) oGet_->setPos(oGet_->size());
            else oGet_->end();
        });
        return;
    case Qt::Key_Insert:
        if (shift && !ctrl) Paste();
        else if (ctrl && !shift) Copy();
        else if (!shift && !ctrl) {
            setInsertMode(!insertMode());
            update();
        }
        return;
    case Qt::Key_Delete:
        if (lReadOnly_) return;
        if (shift) {
            Cut();
            return;
        }
        oGet_->del();
        anchor_ = -1;
        afterDelete(kGetDelete);
        return;
    case Qt::Key_Backspace:
        if (lReadOnly_) return;
        oGet_->backspace();
        anchor_ = -1;
        afterDelete(kGetBackspace);
        return;
    default:
        break;
    }

    // Ctrl and Alt together match neither this branch nor the next: Windows reports AltGr that
    // way, and the characters it types must reach typeText().
    if (ctrl && !alt) {
        switch (k) {
        case Qt::Key_V: Paste(); return;
        case Qt::Key_X: Cut(); return;
        case Qt::Key_C: Copy(); return;
        case Qt::Key_A: SelectAll(); return;
        case Qt::Key_Z: UnDo(); return;
        default: e->ignore(); return;
        }
    }
    if (alt && !ctrl) {
        e->ignore();  // a button's letter
        return;
    }
    const QString t = e->text();
    if (t.isEmpty() || t.at(0).unicode() < 32) {
        e->ignore();
        return;
    }
    if (lReadOnly_) return;
    anchor_ = -1;
    typeText(t);
}

void TVGet::inputMethodEvent(QInputMethodEvent* e) {
    e->accept();
    // Text still being composed is not shown; it enters through the mask once it is committed.
    if (lReadOnly_ || e->commitString().isEmpty()) return;
    anchor_ = -1;
    typeText(e->commitString());
}

// ------------------------------------------------------------ focus

void TVGet::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    const auto r = e->reason();
    // Coming back from another window or a closed popup is not a new visit, so the typed text,
    // cursor and selection stay.
    const bool back = r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
    if (!refocusing_ && !back) {
        // A new visit: the value as the screen holds it now, cursor on the
        // first place. Text typed while the focus was away (no focus-out
        // stored it) is what the field shows: it is stored, not reloaded over.
        if (oGet_->edited()) storeValue();
        else loadValue();
        oGet_->reset();
    }
    // The first visit (the field that has the focus as its window opens
    // included) and every new one select a code field's whole text.
    if (opts_.replaceOnEntry && !lReadOnly_ && (!entered_ || (!refocusing_ && !back))) oGet_->selectAll();
    entered_ = true;
    refocusing_ = false;
    anchor_ = -1;
    takeOverFrom();
    setProperty("rvPendingCommit", false);
    display();
}

void TVGet::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (lReadOnly_) {
        display();
        return;
    }
    // Storing happens on every exit from an editable field, whereas the valid block runs only in
    // the cases further down. An invalid date is not stored, but stays in view with the cursor on
    // its first place.
    storeValue();
    if (!oGet_->dateValid()) oGet_->setPos(0);
    oGet_->clearSelection();
    display();
    // With leaving_ set, leave() has already checked; with validating_ set, the check itself moved
    // the focus. When the focus goes to another window or to none, the field has not been left for
    // good and no check runs.
    if (leaving_ || validating_) return;
    QWidget* to = QApplication::focusWidget();
    if (!to || to == this || to->window() != window()) return;
    if (qobject_cast<QPushButton*>(to) || qobject_cast<QToolButton*>(to)) {
        // A push button commits this field itself when it acts (a cancel
        // button does not, so it never runs the check).
        setProperty("rvPendingCommit", true);
        return;
    }
    // A click into another field (a check box, a list) of the same window:
    // the check runs, and a refusal brings the focus back.
    if (e->reason() != Qt::MouseFocusReason) return;
    if (!lValid()) {
        QPointer<TVGet> self(this);
        // Qt is still in the middle of the focus change here, so taking the focus back waits for
        // the next turn of the event loop. By then the field may be deleted or hidden, hence the
        // tests.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->isVisible()) return;
            self->refocusing_ = true;
            self->setFocus(Qt::OtherFocusReason);
            if (!self->hasFocus()) self->refocusing_ = false;
        });
    }
}

// ------------------------------------------------------------ mouse

void TVGet::mousePressEvent(QMouseEvent* e) {
    // Handled before QLineEdit sees the press, so a click on the button does not move the cursor.
    // The focus is taken first because focusInEvent() brings the value up to date before the
    // action uses it.
    if (e->button() == Qt::LeftButton && aPosAction().contains(e->position().toPoint())) {
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        runAction();
        e->accept();
        return;
    }
    if (e->button() == Qt::MiddleButton) {  // no selection paste past the mask
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        anchor_ = -1;
        syncFromWidget();
    }
}

void TVGet::mouseMoveEvent(QMouseEvent* e) {
    setCursor(aPosAction().contains(e->position().toPoint()) ? Qt::ArrowCursor : Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(e);
    if (e->buttons() & Qt::LeftButton) syncFromWidget();
}

void TVGet::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || aPosAction().contains(e->position().toPoint())) return;
    syncFromWidget();
    const std::string t = alltrim(oGet_->buffer());
    // A plain click in an empty or zero field starts at the first place wherever the mouse was. In
    // "(   )" it starts at place 2, just inside the bracket.
    if (!oGet_->hasSelection()) {
        if (t.empty() || t == "0") SetPos(1);
        else if (t == "(   )") SetPos(2);
    }
}

void TVGet::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
    syncFromWidget();
}

// Stands in for QLineEdit's own menu, whose commands would edit the widget's text without going
// through the mask buffer.
QMenu* TVGet::makeContextMenu() {
    auto* m = new QMenu(this);
    const bool editable = !lReadOnly_ && isEnabled();
    const bool sel = oGet_->hasSelection();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    const bool clipText = mime && mime->hasText();
    QAction* a;
    a = m->addAction("&Undo", this, [this] { UnDo(); });
    a->setEnabled(editable && Alterou());
    m->addSeparator();
    a = m->addAction("Cu&t", this, [this] { Cut(); });
    a->setEnabled(editable && sel && !lPassword_);
    a = m->addAction("&Copy", this, [this] { Copy(); });
    a->setEnabled(sel && !lPassword_);
    a = m->addAction("&Paste", this, [this] { Paste(); });
    a->setEnabled(editable && clipText);
    a = m->addAction("&Delete", this, [this] {
        // The same steps as the Delete key: the change block is told and the variable is left for
        // a later store.
        oGet_->deleteSelection();
        afterDelete(kGetDelete);
    });
    a->setEnabled(editable && sel);
    m->addSeparator();
    m->addAction("Select &All", this, [this] { SelectAll(); });
    return m;
}

void TVGet::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* m = makeContextMenu();
    m->exec(e->globalPos());
    delete m;
}

// ------------------------------------------------------------ painting

void TVGet::paintEvent(QPaintEvent* e) {
    {
        // A widget can have one active painter at a time, so this one ends with its block before
        // QLineEdit::paintEvent() opens its own. The order also puts the shading under the text.
        QPainter p(this);
        PintaGet(p, rect(), nClrBack_.first, nClrBack_.second, nTipo_, !opts_.noBorder);
    }
    if (!fieldPixmap_.isNull()) {
        // The picture inside the field: at the top left, shrunk to the field.
        QPainter p(this);
        QSize sz = fieldPixmap_.size();
        // A picture too large in either direction takes the field's exact size, without keeping
        // its proportions.
        if (sz.width() > width() || sz.height() > height()) sz = size();
        p.drawPixmap(QRect(QPoint(0, 0), sz), fieldPixmap_);
    }
    QLineEdit::paintEvent(e);
    QPainter p(this);
    const QRect zone = aPosAction();
    if (!zone.isEmpty()) {
        if (!actionPixmap_.isNull()) {
            p.drawPixmap(zone, actionPixmap_);
        } else {
            // The house drawings: a calendar leaf, a calculator, or an arrow.
            const QRect g = zone.adjusted(2, 3, -3, -3);
            p.setPen(QColor(60, 60, 60));
            if (lCalendario_) {
                p.fillRect(g, Qt::white);
                p.fillRect(QRect(g.left(), g.top(), g.width(), std::max(2, g.height() / 4)), QColor(200, 0, 0));
                p.drawRect(g);
            } else if (lCalculadora_) {
                p.fillRect(g, QColor(220, 220, 220));
                p.drawRect(g);
                p.fillRect(QRect(g.left() + 2, g.top() + 2, g.width() - 3, 3), QColor(0, 0, 180));
            } else {
                const int cx = g.center().x(), cy = g.center().y();
                p.setBrush(QColor(60, 60, 60));
                p.drawPolygon(QPolygon({QPoint(cx - 4, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 3)}));
            }
        }
    }
    if (hasFocus() && !lReadOnly_ && !insertMode() && !oGet_->hasSelection()) {
        // Overwrite mode: a block caret over the character at the cursor.
        const QRect c = cursorRect();
        const int w = std::max(2, fontMetrics().averageCharWidth());
        // White drawn with exclusive-or inverts the pixels, so the character under the block stays
        // readable.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(c.center().x() - 1, c.top(), w, c.height()), Qt::white);
    }
}

void TVGet::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    // Puts the spinner on the right-hand strip that aPosAction() and the text margin leave free; a
    // field without one has no spin_.
    if (spin_) spin_->setGeometry(width() - kSpinPx, 0, kSpinPx, height());
}

}  // namespace rv
