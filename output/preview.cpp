/*
 * Shows a report's recorded pages in a modal window with page moves, two-page view, zoom and
 * scrolling, and clears up the preview's files afterwards. TPrinter::Preview hands its printer to
 * RPreview, which fills the shared PreviewFiles state, keeps the page files held while the window
 * runs, and publishes the window through g_open. Inside the window, menu, bar, keys and wheel lead
 * to the same few moves; these change page_, two_, zoom_ or factor_, then call showPages to load
 * page files, layoutViews to place the views, or applyScroll to shift the zoomed page. Zoom and
 * two-page view exclude each other.
 */
#include "output/outfiles.h"
#include "output/preview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <filesystem>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "output/printer.h"
#include "platform/files/fileops.h"
#include "platform/print/pageview.h"
#include "platform/files/paths.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace fs = std::filesystem;

namespace rv {

using outfiles::plainName;
using outfiles::withSlash;

namespace {

// Points at a window on RPreview's stack, so it is set only while that window lives and is never
// deleted through this pointer. RPreview also uses it to refuse a second preview, and PREV_1 to
// find the window to close.
PreviewWindow* g_open = nullptr;


// An empty find result means the file does not exist, and then nothing is discarded.
void removeIn(const std::string& folder, const std::string& name) {
    std::string f = findInFolder(folder, name).str();
    if (!f.empty()) discardFile(f);
}

// Makes one bar button. It takes no focus, so clicking it leaves the cursor in the page number
// field; the field's pending entry is therefore committed by hand first, and the action is dropped
// when that commit fails.
QToolButton* barButton(QWidget* owner, QHBoxLayout* bar, const std::string& tip, QStyle::StandardPixmap icon,
                       const std::string& status, std::function<void()> act) {
    auto* b = new QToolButton(owner);
    b->setIcon(owner->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(36, 36);
    b->setToolTip(toQ(tip));
    b->setStatusTip(toQ(status));
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, owner, [act = std::move(act)] {
        if (commitFocusField(QApplication::activeWindow())) act();
    });
    bar->addWidget(b);
    return b;
}

}  // namespace

// One instance for the whole program, built at the first call; the returned reference stays valid
// until exit.
PreviewFiles& previewFiles() {
    static PreviewFiles f;
    return f;
}

std::string outfiles::previewFolder() {
    const Runtime& r = rt();
    std::string dir = withSlash(r.DIR_TEMP) + "QVMAIL";
    std::string qvi = findInFolder(r.DIRE_REDE, "QVEMAIL.QVI").str();
    if (!qvi.empty()) {
        if (auto text = readFile(qvi)) {
            std::string t;
            // Line breaks are dropped wherever they stand, so a name followed by a newline still
            // works; a file with nothing but blanks and breaks leaves the default.
            for (char c : *text)
                if (c != '\r' && c != '\n') t += c;
            t = alltrim(t);
            if (!t.empty()) {
                // A name counts as rooted with a leading slash or a drive letter. "MAIL" becomes
                // "\MAIL", while "C:\MAIL" stays as typed. A path that hostPath refuses with
                // FileError leaves the default folder in force.
                bool rooted = t[0] == '\\' || t[0] == '/' || (t.size() > 1 && t[1] == ':');
                if (!rooted) t = "\\" + t;
                try {
                    dir = hostPath(t).string();
                } catch (const FileError&) {
                }
            }
        }
    }
    if (!findInFolder(r.DIRE_REDE, "ZIB.EXE").empty()) dir = withSlash(r.DIRE_REDE) + "PDF";
    makeFolder(dir);
    return withSlash(dir);
}

// The page count is taken once, here, and must be set before build, whose last step already shows
// page 1. Pages added to aMeta later would not be seen.
PreviewWindow::PreviewWindow(TPrinter& printer, QWidget* parent) : QDialog(parent), oPrn_(printer) {
    setObjectName("RPREVIEW");
    count_ = int(oPrn_.aMeta.size());
    build();
}

PreviewWindow::~PreviewWindow() = default;

// Creates all widgets, then sets the starting state: normal size, one page, factor 1. The views
// must exist before showPages runs at the end, and the menu actions must be in actions_ before
// menuItem can find them.
void PreviewWindow::build() {
    const Runtime& r = rt();
    bool zib = !findInFolder(r.DIRE_REDE, "ZIB.EXE").empty();
    std::string model = oPrn_.GetModel().empty() ? std::string("A4") : oPrn_.GetModel();
    setWindowTitle(toQ(zib ? std::string("ZI Rirurarozev - NFe") : "ZI Rirurarozev - Relatórios ("_cp + model + ")"));
    QFont sys = houseFont("MS Sans Serif", 0, 12);
    setFont(sys);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    // Menu.
    auto* menu = new QMenuBar(this);
    top->setMenuBar(menu);
    // Each action keeps its caption as text and is collected in actions_, where menuItem looks it
    // up by that exact text. A caption changed here must also be changed in setZoomOn, setTwoOn
    // and the starting state below.
    auto add = [this](QMenu* m, const std::string& text, std::function<void()> act) {
        QAction* a = m->addAction(toQ(text));
        a->setObjectName(toQ(text));
        connect(a, &QAction::triggered, this, [act = std::move(act)] { act(); });
        actions_.push_back(a);
        return a;
    };
    QMenu* file = menu->addMenu("&Arquivo");
    add(file, "&Imprimir", [] { PrintPage(); });
    add(file, "&Sair", [this] { reject(); });
    QMenu* pages = menu->addMenu(toQ("&Páginas"_cp));
    add(pages, "Primeira Página"_cp, [this] { TopPage(); });
    add(pages, "Página Anterior"_cp, [this] { PrevPage(); });
    add(pages, "Página Posterior"_cp, [this] { NextPage(); });
    add(pages, "Última Página"_cp, [this] { BottomPage(); });
    pages->addSeparator();
    // Zoom() is a toggle, so the two menu items test zoom_ first: each one can only move to its
    // own state. The one-page and two-page items below do the same with two_.
    add(pages, "Zoom", [this] { if (!zoom_) Zoom(); });
    add(pages, "Normal", [this] { if (zoom_) Zoom(); });
    QMenu* factors = pages->addMenu("&Fator");
    for (int i = 1; i <= 9; ++i) {
        QAction* a = add(factors, "&" + std::to_string(i), [this, i] { setFactor(i); });
        // Clicking a checkable item flips its own mark, so setFactor sets the marks of all nine
        // again and exactly one stays checked.
        a->setCheckable(true);
        factorItems_.push_back(a);
    }
    pages->addSeparator();
    add(pages, "&Duas Páginas"_cp, [this] { if (!two_) TwoPages(); });
    add(pages, "&Uma Página"_cp, [this] { if (two_) TwoPages(); });

    // Button bar.
    auto* barWidget = new QWidget(this);
    auto* bar = new QHBoxLayout(barWidget);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    barButton(this, bar, "Primeira Página"_cp, QStyle::SP_MediaSkipBackward, "Seleciona a primeira página"_cp,
              [this] { TopPage(); });
    barButton(this, bar, "Página Anterior"_cp, QStyle::SP_MediaSeekBackward, "Seleciona a página anterior"_cp,
              [this] { PrevPage(); });
    barButton(this, bar, "Página Posterior"_cp, QStyle::SP_MediaSeekForward, "Seleciona a página posterior"_cp,
              [this] { NextPage(); });
    barButton(this, bar, "Última Página"_cp, QStyle::SP_MediaSkipForward, "Seleciona a última página"_cp,
              [this] { BottomPage(); });
    bar->addSpacing(8);
    zoomButton_ = barButton(this, bar, "Zoom", QStyle::SP_FileDialogContentsView, "Zoom", [this] { Zoom(); });
    twoButton_ = barButton(this, bar, "Duas Páginas"_cp, QStyle::SP_FileDialogListView, "Visualizar duas páginas"_cp,
                           [this] { TwoPages(); });
    bar->addSpacing(8);
    barButton(this, bar, "Imprimir", QStyle::SP_DialogSaveButton, "Imprimir página atual"_cp, [] { PrintPage(); });
    bar->addSpacing(8);
    mailButton_ = barButton(this, bar, "EMail", QStyle::SP_DriveNetIcon, "Enviar EMail", [this] {
        EnviaEmail(this, 1, 1, count_);
    });
    mailButton_->setText("Enviar EMail");
    // Looked up once, while the window is built: a mail sender registered later enables the button
    // only in the next preview.
    mailButton_->setEnabled(rt().routines.has(kMailSender));
    bar->addSpacing(8);
    barButton(this, bar, "Sair", QStyle::SP_DialogCloseButton, "Sair", [] { PREV_1(); });
    bar->addSpacing(12);

    factorCombo_ = new QComboBox(barWidget);
    for (int i = 1; i <= 9; ++i) factorCombo_->addItem(QString("Fator %1").arg(i));
    factorCombo_->setFocusPolicy(Qt::ClickFocus);
    // activated fires only on a choice by the user, so the setCurrentIndex calls in setFactor and
    // setZoomOn do not come back here. Index 0 is factor 1.
    connect(factorCombo_, &QComboBox::activated, this, [this](int idx) { setFactor(idx + 1); });
    bar->addWidget(factorCombo_);
    prePagLabel_ = new QLabel(barWidget);
    prePagLabel_->setObjectName("PRE_PAG");
    prePagLabel_->setMinimumWidth(110);
    prePagLabel_->setFrameShape(QFrame::Panel);
    prePagLabel_->setFrameShadow(QFrame::Sunken);
    bar->addWidget(prePagLabel_);
    auto* goLabel = new QLabel(" Ir p/Pagina", barWidget);
    goLabel->setObjectName("PAG_NOVA");
    bar->addWidget(goLabel);
    TVGetOptions go;
    // The field edits pageEntry_ and not page_ itself, so a half-typed number never becomes the
    // current page; showPages writes the real page back.
    go.value = GetBinding::of(pageEntry_);
    go.picture = "9999";
    go.name = "PAGINA";
    go.pixels = true;
    go.width = 40;
    go.height = 20;
    // The entry is always accepted, and NextPage fits it to the report: 12 in a report of 5 pages
    // goes to page 5. A 0 is NextPage's default argument and so moves one page on.
    go.valid = [this](TVGet& g) {
        NextPage(int(g.numberValue().toDouble()));
        return true;
    };
    pageGet_ = new TVGet(barWidget, go);
    pageGet_->setFixedSize(50, 24);
    bar->addWidget(pageGet_);
    bar->addStretch(1);
    top->addWidget(barWidget);

    // The page area.
    area_ = new QWidget(this);
    area_->setObjectName("AREA");
    area_->setMinimumSize(400, 300);
    // The page area takes the keys (page moves, scrolling).
    area_->setFocusPolicy(Qt::StrongFocus);
    left_ = new print::PageView(area_);
    right_ = new print::PageView(area_);
    right_->hide();
    connect(left_, &print::PageView::doubleClicked, this, [this] { Zoom(); });
    connect(right_, &print::PageView::doubleClicked, this, [this] { rightDoubleClicked(); });
    top->addWidget(area_, 1);

    auto* status = new QStatusBar(this);
    status->showMessage(toQ("Visualizar Impressão"_cp));
    status->setSizeGripEnabled(false);
    top->addWidget(status);

    // Only the items that would leave the starting state are enabled; from here on setZoomOn and
    // setTwoOn switch each pair.
    for (QAction* a : actions_) {
        std::string t = fromQ(a->text());
        if (t == "Normal" || t == "&Uma Página"_cp) a->setEnabled(false);
    }
    factorItems_[0]->setChecked(true);
    showPages();
}

// The text must match exactly, '&' included. setZoomOn and setTwoOn use the result without a null
// test, so the captions they pass must exist in the menu.
QAction* PreviewWindow::menuItem(const std::string& text) const {
    for (QAction* a : actions_)
        if (fromQ(a->text()) == text) return a;
    return nullptr;
}

std::string PreviewWindow::prePag() const {
    return "Pag. " + std::to_string(page_) + "/" + std::to_string(count_);
}

void PreviewWindow::beep() {
    ++beeps_;
    QApplication::beep();
}

// page_ counts from 1 and aMeta from 0, so the left view takes index page_ - 1 and the right one
// index page_. On page 5 of 5 the right view gets an empty name. The range test also covers a
// report without pages, where page_ can be 1 or 0 while count_ is 0.
void PreviewWindow::showPages() {
    const auto& files = oPrn_.aMeta;
    left_->setPageFile(page_ >= 1 && page_ <= count_ ? files[size_t(page_ - 1)] : "");
    if (two_) right_->setPageFile(page_ < count_ ? files[size_t(page_)] : "");
    pageEntry_ = page_;
    if (pageGet_) pageGet_->Refresh();
    if (prePagLabel_) prePagLabel_->setText(toQ(prePag()));
}

// A positive n is a jump, cut to the last page; otherwise it moves one page on and beeps at the
// end. In two-page view this also moves by one page, so 1-2 is followed by 2-3.
void PreviewWindow::NextPage(int n) {
    if (n > 0) {
        page_ = std::min(n, count_);
    } else {
        if (page_ >= count_) {
            beep();
            return;
        }
        ++page_;
    }
    showPages();
}

void PreviewWindow::PrevPage() {
    if (page_ <= 1) {
        beep();
        return;
    }
    --page_;
    showPages();
}

void PreviewWindow::TopPage() {
    if (page_ <= 1) {
        beep();
        return;
    }
    page_ = 1;
    showPages();
}

void PreviewWindow::BottomPage() {
    if (page_ >= count_) {
        beep();
        return;
    }
    page_ = count_;
    showPages();
}

// Switches the state, the button, the menu pair and the right view, but neither lays out nor loads
// pages: callers follow it with layoutViews and showPages. Turning it off also takes the page away
// from the hidden right view.
void PreviewWindow::setTwoOn(bool on) {
    two_ = on;
    twoButton_->setToolTip(toQ(on ? "Visualizar uma Página"_cp : "Visualizar duas Páginas"_cp));
    twoButton_->setObjectName(on ? "One_Page" : "Two_Pages");
    menuItem("&Duas Páginas"_cp)->setEnabled(!on);
    menuItem("&Uma Página"_cp)->setEnabled(on);
    right_->setVisible(on);
    if (!on) right_->setPageFile("");
}

void PreviewWindow::TwoPages() {
    if (!two_) {
        const print::Page* p = left_->page();
        // Two pages need a second page and an upright current one; otherwise the view stays as it
        // is and beeps.
        if (count_ <= 1 || (p && p->size.landscape())) {
            beep();
            return;
        }
        if (zoom_) setZoomOn(false);
        setTwoOn(true);
    } else {
        setTwoOn(false);
    }
    layoutViews();
    showPages();
}

// Switches the state and the scroll ranges; callers lay out the views afterwards. Going on uses
// the factor already in factor_, so setFactor stores it before calling Zoom. Going off returns
// factor, menu marks and combo to 1, so the next plain zoom starts from there.
void PreviewWindow::setZoomOn(bool on) {
    zoom_ = on;
    zoomButton_->setToolTip(on ? "Normal" : "Zoom");
    zoomButton_->setObjectName(on ? "Unzoom" : "Zoom");
    menuItem("Zoom")->setEnabled(!on);
    menuItem("Normal")->setEnabled(on);
    if (on) {
        // The ranges count scroll positions, not pixels: factor 1.5 gives 30 each way. At factor 1
        // hMax_ is 0, which turns sideways scrolling off in scroll and applyScroll.
        vMax_ = int(20 * factor_);
        hMax_ = factor_ > 1 ? int(20 * factor_) : 0;
    } else {
        vMax_ = hMax_ = 0;
        factor_ = 1.0;
        factorItem_ = 1;
        for (size_t i = 0; i < factorItems_.size(); ++i) factorItems_[i]->setChecked(i == 0);
        factorCombo_->setCurrentIndex(0);
    }
    vPos_ = hPos_ = 1;
    left_->setZoom(on, factor_);
    applyScroll();
}

void PreviewWindow::Zoom() {
    if (!zoom_) {
        if (two_) setTwoOn(false);
        setZoomOn(true);
    } else {
        setZoomOn(false);
    }
    layoutViews();
    showPages();
}

// Item 1 is factor 1.0 and the others add tenths: item 5 gives 1.5. Values outside 1 to 9 go to
// the nearest end. Choosing a factor at normal size also zooms, and through Zoom leaves two-page
// view.
void PreviewWindow::setFactor(int n) {
    n = std::clamp(n, 1, 9);
    factorItem_ = n;
    factor_ = n == 1 ? 1.0 : 1.0 + n / 10.0;
    for (size_t i = 0; i < factorItems_.size(); ++i) factorItems_[i]->setChecked(int(i) == n - 1);
    factorCombo_->setCurrentIndex(n - 1);
    if (!zoom_) {
        Zoom();
    } else {
        vMax_ = int(20 * factor_);
        hMax_ = factor_ > 1 ? int(20 * factor_) : 0;
        // A smaller factor shortens the ranges: from 1.5 to 1, vertical position 28 is cut to 20
        // and the horizontal one returns to 1.
        vPos_ = std::min(vPos_, vMax_);
        hPos_ = hMax_ ? std::min(hPos_, hMax_) : 1;
        left_->setZoom(true, factor_);
        applyScroll();
        layoutViews();
    }
}

// Turns scroll positions into an origin in page units. For a height of 3000 and 20 positions the
// step is 150, so position 1 gives 0 and position 20 gives 2850, which leaves the last strip of
// the page in view. Without a loaded page the printer's page size serves; outside zoom the origin
// is 0,0.
void PreviewWindow::applyScroll() {
    const print::Page* p = left_->page();
    print::PageSize s = p ? p->size : oPrn_.pageSize();
    int ox = 0, oy = 0;
    if (zoom_ && vMax_ > 0) {
        int step = s.height / vMax_;
        oy = std::clamp(step * (vPos_ - 1), 0, s.height);
    }
    if (zoom_ && hMax_ > 0) {
        int step = s.width / hMax_;
        ox = std::clamp(step * (hPos_ - 1), 0, s.width);
    }
    left_->setOrigin(ox, oy);
}

void PreviewWindow::scroll(int vertical, int horizontal) {
    if (!zoom_) return;
    if (vMax_ > 0) vPos_ = std::clamp(vPos_ + vertical, 1, vMax_);
    if (hMax_ > 0) hPos_ = std::clamp(hPos_ + horizontal, 1, hMax_);
    applyScroll();
}

// At normal size the wheel turns pages, with the middle button down to the first or last one.
// Zoomed, it scrolls one position, or a tenth of the range with the middle button: 3 of 30 at
// factor 1.5.
void PreviewWindow::wheel(bool up, bool middleFlag) {
    if (!zoom_) {
        if (middleFlag)
            up ? TopPage() : BottomPage();
        else
            up ? PrevPage() : NextPage();
        return;
    }
    int step = middleFlag ? std::max(1, vMax_ / 10) : 1;
    scroll(up ? -step : step, 0);
}

void PreviewWindow::rightDoubleClicked() {
    // With pages 3 and 4 shown, a double click on the right one makes 4 the current page before
    // zooming, because the zoomed view shows only the left page. An empty right view does nothing.
    if (!two_ || !right_->hasPage()) return;
    page_ = std::min(page_ + 1, count_);
    showPages();
    Zoom();
}

void PreviewWindow::keyPressEvent(QKeyEvent* e) {
    // While the page number field has the focus, Home, End and the arrows belong to its editing;
    // only PageUp and PageDown still act on the preview.
    if (pageGet_ && pageGet_->hasFocus() && e->key() != Qt::Key_PageUp && e->key() != Qt::Key_PageDown) {
        QDialog::keyPressEvent(e);
        return;
    }
    if (!zoom_) {
        switch (e->key()) {
        case Qt::Key_Home: TopPage(); return;
        case Qt::Key_End: BottomPage(); return;
        case Qt::Key_PageUp: PrevPage(); return;
        case Qt::Key_PageDown: NextPage(); return;
        default: break;
        }
    } else {
        int page = std::max(1, vMax_ / 10);
        switch (e->key()) {
        case Qt::Key_Up: scroll(-1, 0); return;
        case Qt::Key_Down: scroll(1, 0); return;
        case Qt::Key_PageUp: scroll(-page, 0); return;
        case Qt::Key_PageDown: scroll(page, 0); return;
        case Qt::Key_Left: scroll(0, -1); return;
        case Qt::Key_Right:
            if (hMax_ > 0) scroll(0, 1);
            // The key ends here even without a horizontal range, so it never reaches the dialog's
            // own handling.
            return;
        case Qt::Key_Home:
            vPos_ = hPos_ = 1;
            applyScroll();
            return;
        case Qt::Key_End: {
            const print::Page* p = left_->page();
            print::PageSize s = p ? p->size : oPrn_.pageSize();
            left_->setOrigin(int(s.width * 0.8), int(s.height * 0.8));
            return;
        }
        default: break;
        }
    }
    QDialog::keyPressEvent(e);
}

void PreviewWindow::wheelEvent(QWheelEvent* e) {
    bool middle = e->buttons() & Qt::MiddleButton;
    // A purely sideways wheel move has no vertical part and is ignored; the event is accepted all
    // the same and goes no further.
    if (e->angleDelta().y() != 0) wheel(e->angleDelta().y() > 0, middle);
    e->accept();
}

void PreviewWindow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    layoutViews();
}

void PreviewWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!opened_) {
        // Set before zooming so that only the first show zooms and takes the focus; a later show
        // keeps the user's view and just lays it out again.
        opened_ = true;
        // The preview opens zoomed.
        if (!zoom_) Zoom();
        area_->setFocus();
    }
    layoutViews();
}

QRect PreviewWindow::leftRect() const { return left_->geometry(); }

void PreviewWindow::layoutViews() {
    // Resize events can arrive before build has made the page area, and a minimized window has no
    // useful size to lay out.
    if (isMinimized() || !area_) return;
    const int bigFonts = bigScreenMarker() ? 100 : 80;
    const int W0 = area_->width(), H0 = area_->height();
    // One page is centred, its half width w taken from the height, or from the width when zoomed.
    // For a 1000 by 700 area, unzoomed and upright without the big screen marker, H is 690 and w
    // is 650 * 0.4 = 260, so the page spans 240 to 760. Zoomed at factor 1, W is 980 and w 460.6,
    // giving 29 to 950.
    if (!two_) {
        const print::Page* p = left_->page();
        bool land = p ? p->size.landscape() : oPrn_.pageSize().landscape();
        int W = zoom_ ? W0 - 20 : W0;
        int H = H0 - (zoom_ && factor_ > 1 ? 20 : 0) - 10 - bigFonts + 80;
        double s = zoom_ ? 0.47 : land ? 0.8 : 0.40;
        double w = zoom_ ? W * s : (H - 40) * s;
        int l = std::max(int(W / 2 - w), 10), r = std::min(int(W / 2 + w), W - 20);
        int t = zoom_ ? 0 : 10;
        left_->setGeometry(QRect(QPoint(l, t), QPoint(r, H)));
    } else {
        int W = W0, H = H0 - 10 - bigFonts + 80;
        // Each page is centred in its half, and the width limit keeps the two apart. In the same
        // 1000 by 700 area w is min(260, 235) = 235: the left page spans 15 to 485, the right one
        // 515 to 985.
        double w = std::min((H - 40) * 0.4, (W - 60) / 4.0);
        left_->setGeometry(QRect(QPoint(int(W / 4 - w), 10), QPoint(int(W / 4 + w), H)));
        right_->setGeometry(QRect(QPoint(int(W / 4 - w) + W / 2, 10), QPoint(int(W / 4 + w) + W / 2, H)));
    }
}

// --- opening and closing ------------------------------------------------------

PreviewWindow* openPreview() { return g_open; }

void RPreview(TPrinter& printer) {
    Runtime& r = rt();
    if (g_open) {
        QV_ENTER(2, "Visão ativada para outro relatório"_cp);
        return;
    }
    // The shared file state is filled again for each preview, before the window exists, as its
    // dialogs read it. CIMPRESSORA is left alone, so the last printer chosen is kept.
    PreviewFiles& pf = previewFiles();
    pf.PREV_DOS = r.ANDAR == "???";
    pf.DIRARQ = outfiles::previewFolder();
    pf.NOMARQ = "TEXTO";
    std::string nfe = findInFolder(r.DIRE_REDE, "NFE_PDF.TXT").str();
    if (!nfe.empty()) {
        // The first six characters of NFE_PDF.TXT, trimmed, replace the default name. The file is
        // discarded after reading, so the name serves this one preview only.
        if (auto t = readFile(nfe)) pf.NOMARQ = alltrim(left(*t, 6));
        discardFile(nfe);
    }
    QWidget* main = r.OTELAO;
    bool hideMain = printer.lPrvModal && main && main->isVisible();
    if (hideMain) main->hide();
    // The page files are held before the window opens its first page and released only after the
    // inner block has destroyed the window and its views.
    print::holdPageFiles(printer.aMeta);
    {
        PreviewWindow w(printer, nullptr);
        w.resize(1000, 760);
        w.setWindowState(Qt::WindowMaximized);
        g_open = &w;
        if (r.ui) r.ui->runDialog(w);
        g_open = nullptr;
    }
    print::releasePageFiles(printer.aMeta);
    if (hideMain) main->show();
    removeIn(r.DIR_TEMP, "NCOPY");
    // A blank user code would make the name just ".TXT", so it is skipped.
    if (!isBlank(r.MUSU)) removeIn(r.DIR_TEMP, alltrim(r.MUSU) + ".TXT");
    removeIn(r.DIRE_REDE, "NCONVERT.QVI");
    if (hideMain) main->activateWindow();
}

// The printer object's own preview: the printer knows its pages, the preview
// knows the printer; the job routines end a job in preview mode here.
void TPrinter::Preview() {
    if (device_ && lMeta) {
        // A page still open is ended first, because the window counts the pages once, when it is
        // built. End runs in every case, and after a preview only once the window has closed.
        if (page_) EndPage();
        RPreview(*this);
    }
    End();
}

void PREV_1() {
    Runtime& r = rt();
    std::string buffer = findInFolder(r.DIR_TEMP, "QVPRINT.DBF").str();
    if (!buffer.empty()) {
        int area = areas::byAlias("QVPRINT");
        int was = areas::current();
        try {
            // The buffer may already be open under its alias; otherwise it is opened exclusively
            // in area 97. Either way it is emptied and closed.
            if (!area) {
                areas::select(97);
                areas::open(buffer, "QVPRINT", dbf::OpenMode::Exclusive);
                area = 97;
            }
            if (dbf::Table* t = areas::table(area)) t->zap();
            areas::close(area);
        } catch (const std::exception&) {
            // Another program holds the buffer: it stays as it is.
        }
        // Outside the try, so the caller's work area is selected again even when opening or
        // emptying failed.
        areas::select(was);
    }
    // Ends the dialog run inside RPreview, which then releases the page files and removes the
    // leftovers. Without an open preview only the buffer is emptied.
    if (g_open) g_open->accept();
}

}  // namespace rv
