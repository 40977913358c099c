#include "framework/house.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "framework/fonts.h"
#include "platform/ui/access_keys.h"
#include "platform/ui/boundary.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "platform/text/xbase.h"

namespace rv {

namespace fs = std::filesystem;

namespace {

const QColor kShadow(160, 160, 160);
const QColor kHighlight(255, 255, 255);

int px(double units) { return int(std::lround(units * layout::kUnitPx)); }

void place(QWidget* w, const layout::Box& b) {
    layout::PxRect r = layout::toPixels(b);
    w->setGeometry(r.x, r.y, r.w, r.h);
}

}  // namespace

QColor toQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

LookChoice dialogLook() {
    LookChoice c;
    if (!findInFolder(rt().DIRE_REDE, "QVPRETO.QVI").empty()) {
        c.look = DialogLook::Dark;
        return c;
    }
    if (!findInFolder(rt().DIRE_REDE, "QVBRANCO.QVI").empty()) return c;
    HostPath pic = findInFolder(rt().DIR_TEMP, "qvfundo.jpg");
    if (pic.empty()) pic = findInFolder(rt().DIR_TEMP, "qvfundo.bmp");
    if (!pic.empty()) {
        c.look = DialogLook::Picture;
        c.picture = pic;
    }
    return c;
}

bool bigScreenMarker() { return !findInFolder(rt().DIR_TEMP, "QVGRANDE.QVI").empty(); }

// --- dialog ----------------------------------------------------------------

HouseDialog::HouseDialog(const std::string& title, double row1, double col1, double row2, double col2,
                         QWidget* parent, bool pixels)
    : QDialog(parent) {
    setWindowTitle(toQ(title));
    layout::PxRect r = layout::dialogRect(row1, col1, row2, col2, pixels);
    top_ = r.y;
    left_ = r.x;
    resize(std::max(r.w, 1), std::max(r.h, 1));
    setFont(OFONTSAY());
    look_ = dialogLook();
    QPalette pal = palette();
    if (look_.look == DialogLook::Dark) {
        pal.setColor(QPalette::Window, toQColor(rt().JCLRBACK));
        pal.setColor(QPalette::WindowText, toQColor(rt().JCLRTEXT));
        setPalette(pal);
    } else if (look_.look == DialogLook::Picture) {
        if (!background_.load(QString::fromStdString(look_.picture.str()))) look_.look = DialogLook::Plain;
    }
}

namespace {
constexpr int kFitMargin = 6;
}  // namespace

namespace {

// The width a captioned control needs for its text in its font.
int captionNeeds(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull() || l->textFormat() == Qt::RichText)
            return 0;
        const int margins = 2 * l->margin() + 2 * l->frameWidth() + (l->indent() > 0 ? l->indent() : 0);
        return l->fontMetrics().horizontalAdvance(l->text()) + margins + 1;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) return w->sizeHint().width();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return 0;
        QString t = b->text();
        t.remove(QRegularExpression("&(?!&)"));
        int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return b->fontMetrics().horizontalAdvance(t) + 10 + icon;
    }
    if (auto* g = qobject_cast<RadioGroup*>(w)) {
        int need = 0;
        for (int i = 1; i <= g->count(); ++i) {
            QAbstractButton* b = g->item(i);
            need = std::max(need, b->x() + b->sizeHint().width());
        }
        return need;
    }
    return 0;
}

// The least height that shows a control whole: a line of its text (with
// room for a frame), a button's or box's own, two lines of a list.
int minimumHeight(QWidget* w) {
    const int line = w->fontMetrics().height();
    if (qobject_cast<QLineEdit*>(w)) return line + 2;
    if (qobject_cast<QLabel*>(w)) return line;
    if (qobject_cast<QAbstractScrollArea*>(w)) return 2 * line + 6;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
        return std::min(w->height(), std::max(line + 4, w->minimumSizeHint().height()));
    return w->height();
}

layout::FitItem::Kind kindOf(QWidget* w) {
    if (qobject_cast<TVBox*>(w)) return layout::FitItem::Frame;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull() || l->wordWrap()) return layout::FitItem::Other;
        // A boxed label shows a value, as a field does.
        return l->frameShape() == QFrame::NoFrame ? layout::FitItem::Caption : layout::FitItem::Field;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) return layout::FitItem::Field;
    if (qobject_cast<QAbstractButton*>(w)) return layout::FitItem::Button;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<RadioGroup*>(w))
        return layout::FitItem::Field;
    return layout::FitItem::Other;
}

}  // namespace

void fitToFonts(QWidget& window) {
    if (window.layout()) return;  // Qt's layouts fit themselves
    std::vector<QWidget*> widgets;
    std::vector<layout::FitItem> items;
    for (QObject* o : window.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden()) continue;
        // A captioned control is first made as wide as its text.
        if (auto* g = qobject_cast<RadioGroup*>(w)) {
            for (int i = 1; i <= g->count(); ++i) {
                QAbstractButton* b = g->item(i);
                if (b->width() < b->sizeHint().width()) b->resize(b->sizeHint().width(), b->height());
            }
        }
        const int need = captionNeeds(w);
        // A check box or radio button is as wide as its text: more would
        // only cover its neighbours with an invisible click area.
        if (need > w->width() || (need > 0 && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))))
            w->resize(need, w->height());
        layout::FitItem it;
        it.kind = kindOf(w);
        const QRect g = w->geometry();
        it.x = g.x(), it.y = g.y(), it.w = g.width(), it.h = g.height();
        it.minH = minimumHeight(w);
        const QVariant row = w->property("rvRow");
        if (row.isValid()) it.row = row.toDouble();
        widgets.push_back(w);
        items.push_back(it);
    }
    layout::fitControls(items);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        if (it.nx != it.x || it.ny != it.y || it.nw != it.w || it.nh != it.h)
            widgets[i]->setGeometry(it.nx, it.ny, it.nw, it.nh);
    }
}

void HouseDialog::showEvent(QShowEvent* e) {
    if (!initiated_) {
        initiated_ = true;
        fitToFonts(*this);
        uniqueAccessKeys(*this);
        // A control placed past the dialog's edge would be out of the user's
        // reach: the dialog grows to show every control, with a small margin.
        const QRect kids = childrenRect();
        const int needW = kids.right() + 1 + kFitMargin, needH = kids.bottom() + 1 + kFitMargin;
        if (!kids.isEmpty() && (needW > width() || needH > height()))
            resize(std::max(width(), needW), std::max(height(), needH));
        QWidget* ref = parentWidget() ? parentWidget()->window() : nullptr;
        QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                        : QRect(0, 0, 1024, 768);
        if (centred_) {
            QRect area = ref && ref->isVisible() ? ref->frameGeometry() : screen;
            move(area.center() - rect().center());
        } else {
            move(left_, top_);
        }
        AUTORESIZE(*this, 0, 0, screenW_ ? screenW_ : screen.width(), screenH_ ? screenH_ : screen.height());
        // Controls sit at fixed places: a larger window would only add empty
        // room, so the window keeps its size (no maximising).
        setFixedSize(size());
    }
    QDialog::showEvent(e);
}

void HouseDialog::paintEvent(QPaintEvent* e) {
    if (look_.look == DialogLook::Picture && !background_.isNull()) {
        QPainter p(this);
        p.drawTiledPixmap(rect(), background_);
    }
    QDialog::paintEvent(e);
}

void scaleWidget(QWidget& dlg, const layout::Scale& s, int top, int left) {
    for (QObject* o : dlg.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        QRect g = w->geometry();
        w->setGeometry(int(g.x() * s.fx), int(g.y() * s.fy), int(g.width() * s.fx), int(g.height() * s.fy));
    }
    dlg.move(left, top);
    dlg.resize(int(dlg.width() * s.fx), int(dlg.height() * s.fy));
}

bool AUTORESIZE(QWidget& dlg, int top, int left, int screenW, int screenH) {
    if (!bigScreenMarker()) return false;
    if (screenW == 0 || screenH == 0) {
        QRect g = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
        screenW = g.width();
        screenH = g.height();
    }
    layout::Scale s = layout::autoResizeScale(screenW, screenH);
    if (!s.grows()) return false;
    scaleWidget(dlg, s, top, left);
    return true;
}

// --- labels ----------------------------------------------------------------

QLabel* houseSay(QWidget* owner, double row, double col, const std::string& text, const SayOptions& o) {
    auto* l = new QLabel(toQ(text), owner);
    QFont f = o.font ? *o.font : QVSAY();
    l->setFont(f);
    l->setTextFormat(Qt::PlainText);
    QFontMetrics fm(f);
    layout::SayArgs a;
    a.row = row;
    a.col = col;
    a.width = o.width;
    a.height = o.height;
    a.fontHeight = f.pixelSize() > 0 ? f.pixelSize() : fm.height();
    a.textWidth = fm.horizontalAdvance(l->text()) + 2;
    a.boxed = o.boxed;
    a.raised = o.raised;
    a.pixels = o.pixels;
    a.five24 = rt().FIVE24;
    layout::Box b = layout::sayBox(a);
    layout::PxRect r = layout::toPixels(b);
    // The rule's box may be lower than the font; the text is never cut.
    l->setGeometry(r.x, r.y, std::max(r.w, int(a.textWidth)), std::max(r.h, fm.height()));
    if (!o.pixels) l->setProperty("rvRow", row);
    if (o.boxed || o.raised) l->setFrameStyle(QFrame::Panel | (o.raised ? QFrame::Raised : QFrame::Sunken));
    if (o.colour) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, toQColor(*o.colour));
        l->setPalette(pal);
    }
    l->show();
    return l;
}

// --- buttons ---------------------------------------------------------------

HouseButton::HouseButton(QWidget* owner, const std::string& caption, const Rgb* colour) : QPushButton(owner) {
    look_ = layout::buttonLook(rt().BTNCOR, caption, colour);
    setText(toQ(look_.caption));
    setFont(OFONTSAY());
    setAutoDefault(false);
    cancel_ = isCancelCaption(look_.caption);
    connect(this, &QPushButton::clicked, this, [this] { activate(); });
}

bool isCancelCaption(const std::string& caption) {
    std::string c;
    for (char ch : caption)
        if (ch != '&') c += char(std::toupper((unsigned char)ch));
    c = c.substr(std::min(c.size(), c.find_first_not_of(' ')));
    for (const std::string w : {"SAIR", "DESISTIR", "CANCELAR", "FIM", "ENCERRAR", "N\xe3O", "N\xc3O", "NAO"})
        if (c.rfind(w, 0) == 0) return true;
    return false;
}

void HouseButton::setHouseLook(const layout::ButtonLook& look) {
    look_ = look;
    update();
}

void HouseButton::activate() {
    guardAction([this] {
        if (!cancel_ && !commitFocusField(window())) return;
        if (action_) action_();
    });
}

void HouseButton::keyPressEvent(QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier && !e->isAutoRepeat()) {
        e->accept();
        if (isEnabled()) click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void HouseButton::paintEvent(QPaintEvent* e) {
    if (look_.face == layout::Face::System && !look_.gradient) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    QRect r = rect().adjusted(0, 0, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    QColor face = toQColor(look_.colour);
    if (isDown()) {
        g.setColorAt(0, QColor(140, 140, 140));
        g.setColorAt(1, face);
    } else {
        g.setColorAt(0, face);
        g.setColorAt(1, QColor(140, 140, 140));
    }
    p.fillRect(r, g);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(r);
    QRect inner = r.adjusted(2, 2, -2, -2);
    if (isDown()) inner.translate(1, 1);
    if (!icon().isNull()) {
        QSize is = iconSize();
        QPixmap pm = icon().pixmap(is, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        QRect ir(QPoint(0, 0), is);
        ir.moveCenter(inner.center());
        if (!text().isEmpty()) ir.moveLeft(inner.left() + 2);
        p.drawPixmap(ir, pm);
        if (!text().isEmpty()) inner.setLeft(ir.right() + 2);
    }
    p.setPen(isEnabled() ? QColor(0, 0, 0) : QColor(110, 110, 110));
    p.setFont(font());
    p.drawText(inner, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QPen pen(QColor(0, 0, 0), 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(r.adjusted(3, 3, -3, -3));
    }
}

HouseButton* houseButton(QWidget* owner, double row, double col, const std::string& caption,
                         std::function<void()> action, double width, double height, const Rgb* colour,
                         bool pixels) {
    auto* b = new HouseButton(owner, caption, colour);
    b->setAction(std::move(action));
    place(b, layout::buttonBox(row, col, width, height, caption, pixels));
    b->show();
    return b;
}

QIcon houseIcon(const std::string& name) {
    std::string n = asciiUpper(name);
    QStyle* st = QApplication::style();
    if (n == "EXEC1") return st->standardIcon(QStyle::SP_BrowserReload);
    if (n == "EXEC2") return st->standardIcon(QStyle::SP_FileDialogContentsView);
    if (n == "EXEC3") return st->standardIcon(QStyle::SP_DriveHDIcon);
    if (n == "EXEC4") return st->standardIcon(QStyle::SP_MessageBoxInformation);
    if (n == "AJUDA") return st->standardIcon(QStyle::SP_MessageBoxQuestion);
    if (n == "PRINTER" || n == "PRINT") return st->standardIcon(QStyle::SP_DialogSaveButton);
    if (n == "SETA") return st->standardIcon(QStyle::SP_ArrowDown);
    // The marks of a list of rights: held, not held (blank).
    if (n == "TICADO") return st->standardIcon(QStyle::SP_DialogApplyButton);
    if (n == "VAZIO") {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }
    const HostPath file = findInFolder(rt().DIRE_REDE, name);
    if (!file.empty()) return QIcon(QString::fromStdString(file.str()));
    return {};
}

HouseButton* housePictureButton(QWidget* owner, double row, double col, const std::string& bitmap,
                                std::function<void()> action, double width, double height,
                                const std::string& caption, const std::string& tooltip) {
    bool picker = asciiUpper(bitmap) == "SETA" || caption == "&?";
    auto* b = new HouseButton(owner, picker ? "" : caption);
    b->setHouseLook(layout::pictureButtonLook(rt().BTNCOR, bitmap));
    b->setText(picker ? QString() : toQ(caption));
    b->setIcon(houseIcon(picker ? "seta" : bitmap));
    b->setAction(std::move(action));
    if (!tooltip.empty()) b->setToolTip(toQ(tooltip));
    layout::Box box = picker ? layout::pickerButtonBox(row, col, width) : layout::pictureButtonBox(row, col, width, height);
    place(b, box);
    layout::PxRect r = layout::toPixels(box);
    int side = std::max(8, std::min(r.w, r.h) - 4);
    b->setIconSize(QSize(side, side));
    b->show();
    return b;
}

// --- radio groups, check boxes, radio buttons -------------------------------

RadioGroup::RadioGroup(QWidget* owner, const std::vector<std::string>& items, bool check) : QWidget(owner) {
    auto* group = new QButtonGroup(this);
    group->setExclusive(!check);
    int i = 0;
    for (const auto& it : items) {
        QAbstractButton* b;
        if (check)
            b = new QCheckBox(toQ(it), this);
        else
            b = new QRadioButton(toQ(it), this);
        group->addButton(b, ++i);
        buttons_.push_back(b);
        connect(b, &QAbstractButton::toggled, this, [this] { emit changed(value()); });
    }
}

int RadioGroup::value() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return int(i + 1);
    return 0;
}

void RadioGroup::setValue(int v) {
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(int(i + 1) == v);
}

RadioGroup* houseRadioGroup(QWidget* owner, double row, double col, const std::vector<std::string>& items,
                            double width, double h, int value) {
    auto* g = new RadioGroup(owner, items, items.size() == 1);
    QFont f = QVSAY();
    g->setFont(f);
    layout::RadioGroupShape shape = layout::radioGroupShape(h, int(items.size()));
    g->qvheight = shape.qvheight;
    if (width <= 0) {
        QFontMetrics fm(f);
        int w = 0;
        for (const auto& it : items) w = std::max(w, fm.horizontalAdvance(toQ(it)));
        width = (w + 24) / layout::kUnitPx;
    }
    layout::Box box = layout::radioGroupBox(row, col, width, h, int(items.size()), rt().FIVE24);
    place(g, box);
    double fontUnits = f.pixelSize() > 0 ? f.pixelSize() : 12;
    double step = layout::radioItemStep(fontUnits, shape);
    int y = 0;
    for (int i = 1; i <= g->count(); ++i) {
        QAbstractButton* b = g->item(i);
        b->setGeometry(0, y, g->width(), std::max(px(step), b->sizeHint().height()));
        y += px(step);
    }
    g->resize(g->width(), std::max(g->height(), y));
    if (!findInFolder(rt().DIRE_REDE, "QVPRETO.QVI").empty()) {
        QPalette pal = g->palette();
        pal.setColor(QPalette::WindowText, toQColor(rt().JCLRTEXT));
        pal.setColor(QPalette::ButtonText, toQColor(rt().JCLRTEXT));
        g->setPalette(pal);
    }
    g->setValue(value);
    g->setProperty("rvRow", row);
    g->show();
    return g;
}

QCheckBox* houseCheckBox(QWidget* owner, double row, double col, const std::string& caption, bool checked,
                         double width, double height) {
    auto* c = new QCheckBox(toQ(caption), owner);
    QFont f = houseFont("Courier New", 8, -12);
    c->setFont(f);
    c->setChecked(checked);
    layout::Box b = layout::checkBoxBox(row, col, width, height, caption, 12, rt().FIVE24);
    layout::PxRect r = layout::toPixels(b);
    QSize hint = c->sizeHint();
    c->setGeometry(r.x, r.y, std::max(r.w, hint.width()), std::max(r.h, hint.height()));
    c->setProperty("rvRow", row);
    c->show();
    return c;
}

QRadioButton* houseRadio(QWidget* owner, double row, double col, const std::string& caption, double width,
                         double height) {
    auto* r = new QRadioButton(toQ(caption), owner);
    r->setFont(OFONTSAY());
    layout::Box b = layout::radioButtonBox(row, col, width, height, caption, rt().FIVE24);
    layout::PxRect pr = layout::toPixels(b);
    QSize hint = r->sizeHint();
    r->setGeometry(pr.x, pr.y, std::max(pr.w, hint.width()), std::max(pr.h, hint.height()));
    r->setProperty("rvRow", row);
    r->show();
    return r;
}

// --- browse ----------------------------------------------------------------

QTableView* houseBrowse(QWidget* owner, double row, double col, double width, double height) {
    auto* v = new QTableView(owner);
    v->setShowGrid(true);
    v->setGridStyle(rt().QV_LINES ? Qt::SolidLine : Qt::DotLine);
    v->horizontalHeader()->setStyleSheet(
        "QHeaderView::section { background-color: rgb(230,230,230); color: rgb(0,0,255); }");
    v->setFont(QVGET());
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->setProperty("rvField", true);
    place(v, layout::browseBox(row, col, width, height));
    v->show();
    return v;
}

// --- TVBox -----------------------------------------------------------------

TVBox::TVBox(double row, double col, double width, double height, const std::string& caption, QWidget* owner,
             bool centred, bool right, bool raised, const Rgb* captionColour, const QFont* font)
    : QWidget(owner) {
    lRaised = raised;
    cText = caption.empty() ? std::string() : " " + caption + " ";
    nAlinha = centred ? 2 : (right ? 3 : 1);
    nCorTexto = captionColour ? *captionColour : Rgb{kShadow.red(), kShadow.green(), kShadow.blue()};
    if (font) setFont(*font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    place(this, layout::tvBoxBox(row, col, width, height, rt().FIVE24));
    lower();
    show();
}

void TVBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawVBox(p, rect(), cText, toQColor(nCorTexto), nAlinha, lRaised, font());
}

void DrawVBox(QPainter& p, const QRect& rect, const std::string& caption, const QColor& captionColour,
              int alignment, bool raised, const QFont& font) {
    if (alignment < 1 || alignment > 3) alignment = 1;
    QFontMetrics fm(font);
    QString text = toQ(caption);
    int capH = text.isEmpty() ? 0 : fm.height();
    int capW = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
    int half = capH / 2;
    int left = rect.left(), right = rect.right();
    int bottom = rect.bottom() - 1;
    int unitsHigh = int(rect.height() / layout::kUnitPx);
    if (unitsHigh < 100 && capH > 0) bottom = std::min(bottom, rect.top() + int(1.99 * (rect.height() / 2.0)) - 1);
    const int margin = 8;
    int capX = left + margin;
    if (alignment == 2) capX = left + (rect.width() - capW) / 2;
    if (alignment == 3) capX = right - margin - capW;

    QColor outer = raised ? kHighlight : kShadow;
    QColor inner = raised ? kShadow : kHighlight;
    auto frame = [&](int off, const QColor& c) {
        p.setPen(c);
        int top = rect.top() + half + off;
        if (capW > 0) {
            p.drawLine(left + off, top, capX - 2, top);
            p.drawLine(capX + capW + 2, top, right - 1 + off, top);
        } else {
            p.drawLine(left + off, top, right - 1 + off, top);
        }
        p.drawLine(left + off, top, left + off, bottom + off);
        p.drawLine(left + off, bottom + off, right - 1 + off, bottom + off);
        p.drawLine(right - 1 + off, top, right - 1 + off, bottom + off);
    };
    frame(0, outer);
    frame(1, inner);
    if (capW > 0) {
        p.setFont(font);
        p.setPen(captionColour);
        p.drawText(QRect(capX, rect.top() + 1, capW, capH), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

// --- message bar -------------------------------------------------------------

MessageBar::MessageBar(QWidget* parent) : QStatusBar(parent), from_(kShadow), to_(kHighlight) {
    setSizeGripEnabled(false);
}

void MessageBar::paintEvent(QPaintEvent* e) {
    QStatusBar::paintEvent(e);
    QPainter p(this);
    QWidget* top = window();
    MsgPaint3L(p, rect(), from_, to_, top && top->isMaximized());
}

void MsgPaint3L(QPainter& p, const QRect& bar, const QColor& from, const QColor& to, bool maximized) {
    int w = px(14), unit = px(1);
    QRect end(bar.right() - w + 1, bar.top() + unit, w, bar.height() - 2 * unit);
    QLinearGradient g(end.topLeft(), end.bottomLeft());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(end, g);
    if (maximized) return;
    int step = px(4);
    int x = bar.right(), y = bar.bottom();
    for (int i = 1; i <= 3; ++i) {
        int d = i * step;
        p.setPen(kShadow);
        p.drawLine(x - d, y, x, y - d);
        p.drawLine(x - d + 1, y, x, y - d + 1);
        p.setPen(kHighlight);
        p.drawLine(x - d + 2, y, x, y - d + 2);
    }
}

void GRADIENTBRUSH(QWidget& window, const std::vector<QColor>& steps) {
    if (steps.empty()) return;
    QLinearGradient g(0, 0, 0, std::max(1, window.height()));
    if (steps.size() == 1) {
        g.setColorAt(0, steps[0]);
        g.setColorAt(1, steps[0]);
    } else {
        for (size_t i = 0; i < steps.size(); ++i) g.setColorAt(double(i) / double(steps.size() - 1), steps[i]);
    }
    QPalette pal = window.palette();
    pal.setBrush(QPalette::Window, QBrush(g));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
}

}  // namespace rv
