/*
 * Builds the main window and carries the program from start to exit. QVTELAO takes the instance
 * lock, constructs the window, runs the start routine, shows the window and leaves the backup
 * check and login to a zero timer that fires in the event loop. The constructor fixes the
 * wallpaper and cell size first, then the bars, then the desk and its pictures, because later
 * steps read what earlier ones set. Marker files in the data folder switch parts on and off, and
 * tools are looked up by routine name when clicked. Closing the window goes through QVSAIR, which
 * cleans up, drops the lock and asks the event loop to quit.
 */
#include "shell/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/routine_call.h"
#include "framework/runtime.h"
#include "platform/files/filelock.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/ui/qtext.h"
#include "shell/login.h"
#include "shell/startup_tables.h"
#include "shell/users_online.h"
#include "platform/text/xbase.h"

namespace rv {

namespace fs = std::filesystem;

namespace {


// Tests for a file by name in the data folder; here the presence of the file is the setting,
// whatever it contains.
bool inData(const std::string& name) { return markerExists(rt().DIRE_REDE, name); }

// Gives the path as findExisting reports it, or an empty string when the file is missing, so
// callers test for empty before loading. The name is appended directly, so DIRE_REDE must end in a
// separator.
std::string dataFile(const std::string& name) {
    auto p = findExisting(rt().DIRE_REDE + name);
    return p ? p->string() : std::string();
}

// A one-line text file's contents without line ends, trimmed.
std::string textOf(const std::string& name) {
    auto path = findExisting(rt().DIRE_REDE + name);
    if (!path) return {};
    auto s = readFile(path->string());
    if (!s) return {};
    std::string t;
    // Line ends are dropped, not replaced by a blank, so a file holding "A" and "B" on two lines
    // gives "AB". A missing or unreadable file has already returned empty, the same result as a
    // blank one.
    for (char c : *s)
        if (c != '\r' && c != '\n') t += c;
    return alltrim(t);
}

// A routine that is not registered is skipped without a message; runTopBarAction, in contrast,
// tells the user.
void runNamed(const std::string& name, const std::vector<std::string>& args = {}) {
    if (rt().routines.has(name)) rt().routines.run(name, args);
}

// Zero in either one makes QVTELAO measure the primary screen instead.
int screenW = 0, screenH = 0;
// The QPointer turns null by itself when the window is deleted, so mainWindow() cannot hand out a
// dangling pointer.
QPointer<MainWindow> theWindow;
// Holds the lock beyond QVTELAO's return; QVSAIR and endMainWindow release it. It must stay set
// while the window runs, or a second start on the same data folder could take the lock.
std::unique_ptr<InstanceLock> theLock;
std::function<void(QMenuBar*)> menuBuilder;

}  // namespace

// --- action texts ---------------------------------------------------------------

bool runTopBarAction(const TopBarRecord& rec, int recno) {
    // The record number is part of the message because the caption may be empty, and the number is
    // what finds the record in the table.
    std::string who = "O botão "_cp + std::to_string(recno);
    if (!rec.message.empty()) who += " (" + rec.message + ")";
    auto a = parseRoutineCall(rec.action);
    if (!a) {
        QV_ENTER(2, who + " tem uma ação que não pode ser executada:"_cp + "\r" + rec.action);
        return false;
    }
    // Checked before running so that a well-formed call to an unknown name gets its own message,
    // separate from text that does not parse as a call.
    if (!rt().routines.has(a->name)) {
        QV_ENTER(2, who + " chama uma rotina que não está disponível:"_cp + "\r" + a->name);
        return false;
    }
    rt().routines.run(a->name, a->args);
    return true;
}

// Plans positions without touching any widget. The variable deslAo is the width used up for the
// fit test, x is the real position on the bar, and deslHo is the next row in the left column. They
// differ because empty records take no room in x, while the first ten still count in full in
// deslAo.
std::vector<TopBarSlot> topBarPlan(const std::vector<TopBarRecord>& records, int screenWidthPx) {
    std::vector<TopBarSlot> out;
    int deslAo = 0, deslHo = 0, x = 0;
    for (int n = 1; n <= 20; ++n) {
        // The table may hold fewer than twenty records; a missing one is treated like one with an
        // empty action.
        const TopBarRecord* rec = size_t(n) <= records.size() ? &records[size_t(n - 1)] : nullptr;
        bool made = rec && !rec->action.empty();
        bool group = made && asciiUpper(rec->group) == "S";
        if (made) {
            TopBarSlot slot;
            slot.recno = n;
            slot.groupStart = group;
            if (n <= 10) {
                if (group) deslAo += 8, x += 8;
                slot.barX = x;
                x += 76;
            } else {
                deslAo += 76;
                // Width is tested from record 11 on. At 1024 pixels without groups, records 11, 12
                // and 13 reach 836, 912 and 988 and stay on the bar; record 14 reaches 1064 and
                // becomes a free button at row 72, record 15 at row 148. As deslAo never shrinks,
                // once one record fails the later ones fail too.
                if (screenWidthPx > deslAo) {
                    // The group gap is added after the fit test, so it counts against the
                    // following records and not against this one.
                    if (group) deslAo += 8, x += 8;
                    slot.barX = x;
                    x += 76;
                } else {
                    slot.inBar = false;
                    slot.freeRow = deslHo;
                    deslHo += 76;
                }
            }
            out.push_back(slot);
        }
        if (n == 10) {
            // Reserves ten places of 76 pixels even if some of the first ten records are empty;
            // gaps of 8 for groups among them are already in the sum. Row 72 is the height of the
            // bar, so free buttons start just beneath it.
            deslAo += 760;
            deslHo = 72;
        }
    }
    return out;
}

// --- month picture, wallpaper ------------------------------------------------------

std::string QVMES(const std::string& flag) {
    static const std::string months = "JANFEVMARABRMAIJUNJULAGOSETOUTNOVDEZ";
    auto d = parseDate(rt().QVDATE());
    // A working date that cannot be parsed counts as 1 January and gives JAN.BMP.
    int month = d ? d->month : 1, day = d ? d->day : 1;
    // Three letters are cut for the month: March starts at (3 - 1) * 3 = 6, which gives MAR.BMP.
    std::string name = months.substr(size_t(month - 1) * 3, 3) + ".BMP";
    // December returns before the QVSEMMES.QVI test, so that marker has no effect in this month.
    // Without NAT.BMP or ANO.BMP the days from 20 on fall back to DEZ.BMP.
    if (month == 12) {
        if (day >= 26 && inData("ANO.BMP")) return "ANO.BMP";
        if (day >= 20 && day <= 25 && inData("NAT.BMP")) return "NAT.BMP";
        return name;
    }
    if (flag == " " && inData("QVSEMMES.QVI")) return "AAA.AAA";
    return name;
}

// The value "*****" means no bitmap, the initial value of XXFUNDO. The KEVBT.PXF overlay is drawn
// last, so it lies on top, and it is drawn even when there is no bitmap.
void DRAW(QPainter& p, const std::string& bitmap, int cols, int rows) {
    const int width = cols * 8;
    (void)rows;
    QPixmap pm;
    if (bitmap != "*****" && !bitmap.empty() && pm.load(QString::fromStdString(bitmap))) {
        // From 701 to 899 pixels the picture keeps its own size; the default 95 columns give 760
        // and fall in this range. Other widths stretch it to a height of 0.8 times the width, so
        // 128 columns give 1024 x 819.
        if (width > 700 && width < 900)
            p.drawPixmap(0, 0, pm);
        else
            p.drawPixmap(QRect(0, 0, width, int(width * 0.8)), pm);
    }
    std::string pxf = dataFile("KEVBT.PXF");
    QImage img;
    if (!pxf.empty() && img.load(QString::fromStdString(pxf))) p.drawImage(100, 100, img);
}

// --- single instance ------------------------------------------------------------------

std::string instanceKey() {
    // The path is made canonical and normalised so that different spellings of one data folder
    // lead to the same key and therefore the same lock.
    return "DATA:" + canonicalPath(fs::path(rt().DIRE_REDE)).lexically_normal().string();
}

InstanceLock::InstanceLock(const std::string& caption, const std::string& folder) {
    std::string root = pathMapping().privateRoot.empty() ? defaultPrivateRoot() : pathMapping().privateRoot;
    std::string dir = folder.empty() ? ensurePrivateFolder(root) : folder;
    // The key is hashed because it contains a path, which cannot serve as a file name. Overflow of
    // the unsigned product wraps by definition. Changing the constants or the name format would
    // stop a new build from seeing the lock of an older one still running.
    unsigned long long h = 1469598103934665603ULL;
    for (unsigned char c : caption) h = (h ^ c) * 1099511628211ULL;
    char name[40];
    std::snprintf(name, sizeof name, "INSTANCE-%016llX", h);
    path_ = (fs::path(dir) / (std::string(name) + ".LCK")).string();
    // The request file shares the lock's hashed name, so a second start signals the instance that
    // holds this very key and no other data folder's.
    raise_ = (fs::path(dir) / (std::string(name) + ".RAISE")).string();
    // Failure is not reported here; the caller must ask acquired() before going on.
    file_.acquire(path_);
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::askToRaise() const { touchPrivateFile(raise_); }

// --- the window ---------------------------------------------------------------------------

namespace {

// The window's desk: background picture and wallpaper.
class Desk : public QWidget {
public:
    Desk(MainWindow* w, const QPixmap& brush) : QWidget(w), win_(w), brush_(brush) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!brush_.isNull()) p.drawTiledPixmap(rect(), brush_);
        // The window's values are read at each paint, so a changed XXFUNDO appears with the next
        // repaint. The brush, in contrast, is a copy taken when the desk was made.
        DRAW(p, win_->XXFUNDO, win_->WCOLU, win_->WLINH);
    }

private:
    MainWindow* win_;
    QPixmap brush_;
};

QIcon barIcon(const std::string& name) {
    QStyle* st = QApplication::style();
    static const std::pair<const char*, QStyle::StandardPixmap> map[] = {
        {"EXIT", QStyle::SP_DialogResetButton},       {"AJUDA", QStyle::SP_DialogHelpButton},
        {"EDITOR", QStyle::SP_FileIcon},               {"DISTAN", QStyle::SP_DriveNetIcon},
        {"CALENDARIO", QStyle::SP_FileDialogDetailedView}, {"CALCULA", QStyle::SP_ComputerIcon},
        {"CONSERTO", QStyle::SP_FileDialogInfoView},   {"RELOGIO", QStyle::SP_BrowserReload},
        {"QVSETPRIN", QStyle::SP_DialogSaveButton},    {"WRITE", QStyle::SP_FileIcon},
        {"SALVA", QStyle::SP_DriveFDIcon},             {"MAIL", QStyle::SP_DialogYesButton},
        {"MANAGER", QStyle::SP_DesktopIcon},           {"FOLHINHA", QStyle::SP_FileDialogListView},
        {"VERSAO", QStyle::SP_MessageBoxInformation},  {"REMOTO", QStyle::SP_DriveNetIcon},
        {"USER", QStyle::SP_DirHomeIcon},
    };
    // Upper-casing lets the tool names of the right-hand bar match the table, for example
    // "relogio" and "qvsetprin". A name not in the table gets the title-bar menu icon.
    std::string n = asciiUpper(name);
    for (const auto& [k, v] : map)
        if (n == k) return st->standardIcon(v);
    return st->standardIcon(QStyle::SP_TitleBarMenuButton);
}

}  // namespace

// The builder is used once, in the window's constructor, so it must be set before QVTELAO is
// called; setting it later does not fill an existing menu bar.
void setMenuBuilder(std::function<void(QMenuBar*)> builder) { menuBuilder = std::move(builder); }

void setScreenSize(int w, int h) {
    screenW = w;
    screenH = h;
}

MainWindow* mainWindow() { return theWindow.data(); }

MainWindow::MainWindow(const MainWindowArgs& a, int sw, int sh) : args_(a) {
    Runtime& r = rt();
    setObjectName("OTELAO");
    setWindowTitle(toQ(a.caption));
    if (std::string icon = dataFile("placa.bmp"); !icon.empty()) setWindowIcon(QIcon(QString::fromStdString(icon)));

    // Wallpaper.
    if (std::string jpg = dataFile("QVTELAO.JPG"); !jpg.empty()) {
        // The JPG wins over a BMP, which is renamed out of the way. With the JPG, XXFUNDO stays
        // "*****" and the desk tiles the brush; with a BMP alone, DRAW paints it from XXFUNDO.
        if (std::string bmp = dataFile("QVTELAO.BMP"); !bmp.empty()) {
            try {
                moveFile(bmp, fs::path(bmp).parent_path() / "QVTELAO.BM1");
            } catch (const FileError&) {
                // Left as it is: the picture shown is the JPG all the same.
            }
        }
        brush_.load(QString::fromStdString(jpg));
    } else if (std::string bmp = dataFile("QVTELAO.BMP"); !bmp.empty()) {
        XXFUNDO = bmp;
    }
    XXXMES = QVMES();
    // The size in text cells of 8 x 16 pixels, rounded down: 1366 x 768 becomes 170 columns and 48
    // rows. It is needed before buildTopBar, which turns WCOLU back into pixels for the fit test.
    WCOLU = sw / 8;
    WLINH = sh / 16;
    if (fileExists("C:\\QVDESCE")) XLINH = WLINH > 35 ? 11.50 : 10.60;

    // F2 opens the calculator from anywhere.
    f2_ = new QShortcut(QKeySequence(Qt::Key_F2), this);
    // Application scope makes F2 work while another window of the program has the focus; the
    // default scope would limit it to this window.
    f2_->setContext(Qt::ApplicationShortcut);
    connect(f2_, &QShortcut::activated, this, [] { runNamed("MSGCALC"); });

    // The caption, for the tools that look for this window.
    try {
        atomicReplace(r.DIRE_REDE + "QVSITEW.QVI", a.caption + std::string(40, ' '));
    } catch (const FileError&) {
    }

    DEF_FONTE();
    setGeometry(0, 0, sw, sh);
    QMenuBar* bar = menuBar();
    bar->setObjectName("GERAMENU");
    if (menuBuilder) menuBuilder(bar);

    // Comes before the desk and the pictures: buildPictures moves the free buttons made here onto
    // the desk, and layoutDesk uses the bar's height and the rows set here.
    if (inData("QVTOPBAR.DBF")) buildTopBar();
    buildRightBar();
    setCentralWidget(new Desk(this, brush_));
    centralWidget()->setObjectName("DESK");
    buildStatusBar();
    buildPictures();
    // Buttons whose routine is not there yet are shown disabled, and enable
    // themselves when it is registered.
    enableRoutineButtons();
    // The registered callback may outlive the window, so it holds a QPointer and does nothing once
    // the window is gone.
    QPointer<MainWindow> self(this);
    r.routines.watch([self] {
        if (self) self->enableRoutineButtons();
    });
}

namespace {

// A caption in at most two lines of at most `width` pixels when it can be
// broken at a blank; a line that cannot be broken keeps its width.
QString twoLineCaption(const QString& text, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(text) <= width) return text;
    int best = -1, bestWidth = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        // The break chosen is the one whose wider line is narrowest. With 6 pixels a character,
        // "Contas a Pagar" takes 84 and exceeds 72; breaking at the first blank gives 36 and 42,
        // at the second 48 and 30, so the first wins with 42. On a tie the earlier blank stays.
        const int w = std::max(fm.horizontalAdvance(text.left(i)), fm.horizontalAdvance(text.mid(i + 1)));
        if (best < 0 || w < bestWidth) {
            best = i;
            bestWidth = w;
        }
    }
    return best < 0 ? text : text.left(best) + "\n" + text.mid(best + 1);
}

}  // namespace

void MainWindow::buildTopBar() {
    auto records = readTopBar(rt().DIRE_REDE);
    // An unreadable table leaves topBar_ null and the picture rows at their defaults, and
    // layoutDesk then takes the bar's height as 0.
    if (!records) return;
    auto plan = topBarPlan(*records, WCOLU * 8);
    topBar_ = new QToolBar("Barra", this);
    topBar_->setObjectName("OBART");
    topBar_->setMovable(false);
    topBar_->setIconSize(QSize(64, 56));
    topBar_->setFixedHeight(72);
    addToolBar(Qt::TopToolBarArea, topBar_);
    for (const TopBarSlot& slot : plan) {
        const TopBarRecord rec = (*records)[size_t(slot.recno - 1)];
        QPixmap pic;
        if (!rec.file.empty()) {
            if (std::string f = dataFile(rec.file); !f.empty() && isRegularFile(f)) pic.load(QString::fromStdString(f));
        }
        const bool hasPicture = !pic.isNull();
        QIcon icon = hasPicture ? QIcon(pic) : QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        const QString caption = twoLineCaption(toQ(rec.message), QFontMetrics(QApplication::font()), 72);
        const int recno = slot.recno;
        // Captures the record by value, since the records and the plan are gone by the time a
        // button is clicked.
        auto run = [rec, recno] { runTopBarAction(rec, recno); };
        if (slot.inBar) {
            if (slot.groupStart) {
                auto* gap = new QWidget(topBar_);
                // Makes real the 8 pixels topBarPlan counted for a group. A free button with the
                // group mark gets no gap.
                gap->setFixedWidth(8);
                topBar_->addWidget(gap);
            }
            // A button in a tool bar draws its icon at the bar's size; a
            // caption button sits in a holder of its own so its smaller icon
            // leaves the bar's height to the caption's lines.
            QWidget* holder = nullptr;
            if (!hasPicture) {
                holder = new QWidget(topBar_);
                auto* lay = new QVBoxLayout(holder);
                lay->setContentsMargins(0, 0, 0, 0);
            }
            auto* b = new QToolButton(holder ? holder : static_cast<QWidget*>(topBar_));
            b->setObjectName(QString("TOP%1").arg(recno, 2, 10, QChar('0')));
            b->setIcon(icon);
            b->setIconSize(hasPicture ? QSize(64, 56) : QSize(28, 28));
            if (!hasPicture) {
                b->setText(caption);
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                // Shrinks the icon one pixel at a time until the icon and caption fit the bar's 72
                // pixels, and stops at 12 so that the icon stays visible. The fixed size set next
                // caps the height in case even that is not enough.
                for (int side = 27; side >= 12 && b->sizeHint().height() > 72; --side) b->setIconSize(QSize(side, side));
            }
            // Wide enough for the whole caption (two lines at most).
            b->setFixedSize(std::max(76, b->sizeHint().width()), 72);
            b->setToolTip(toQ(rec.message));
            b->setStatusTip(toQ(rec.message));
            connect(b, &QToolButton::clicked, this, run);
            if (holder) {
                holder->layout()->addWidget(b);
                holder->setFixedSize(b->size());
                topBar_->addWidget(holder);
            } else {
                topBar_->addWidget(b);
            }
        } else {
            auto* b = new QPushButton(this);
            b->setObjectName(QString("TOP%1").arg(recno, 2, 10, QChar('0')));
            b->setIcon(icon);
            b->setIconSize(hasPicture ? QSize(64, 64) : QSize(32, 32));
            if (!hasPicture) b->setText(caption);
            b->setToolTip(toQ(rec.message));
            b->setStatusTip(toQ(rec.message));
            // The planned row travels with the button as a property, and layoutDesk reads it back
            // at each layout.
            b->setProperty("freeRow", slot.freeRow);
            connect(b, &QPushButton::clicked, this, run);
            // The desk does not exist yet, so the button belongs to the window for now and
            // buildPictures gives it its final parent.
            free_.push_back(b);
        }
    }
    // WLINJ counts rows of 16 pixels and WLINB counts pixels. Both are measured from above the top
    // bar, so they move the logo and the user's name clear of it.
    WLINJ = 5.2;
    WLINB = 80;
}

void MainWindow::buildRightBar() {
    rightBar_ = new QToolBar("Ferramentas", this);
    rightBar_->setObjectName("OBAR");
    rightBar_->setMovable(false);
    rightBar_->setIconSize(QSize(28, 28));
    addToolBar(Qt::RightToolBarArea, rightBar_);
    const std::string set = args_.backupSet;
    struct Tool {
        const char* bitmap;
        std::string message, tooltip;
        bool shown, group;
        std::function<void()> action;
        std::string routine;  // run by name: the button waits for it to be registered
    };
    // Conditions on marker files are evaluated once, here, so a file added later shows its tool
    // only in a newly built window. Where a routine name is given it must match the one the action
    // runs, or the button would be enabled for the wrong routine. Tools with an empty name call
    // code directly and stay enabled.
    std::vector<Tool> tools = {
        {"Exit", "Novo usuário"_cp, "Novo usuário"_cp, true, false,
         [this] {
             // Unlike the login in afterShow, this one also passes the start routine. The refresh
             // afterwards is needed because the user's name on the desk may have changed.
             SENHA(XXFUNDO, args_.loginRoutine, args_.afterLogin, args_.startRoutine);
             refreshUser();
         }, ""},
        {"Ajuda", "Ajuda", "Ajuda", args_.style == 2 && inData("MANUAL.DBF"), false, [] { runNamed("AJUDA"); }, "AJUDA"},
        {"Editor", "Editor de Texto", "Editor de Texto", args_.style == 3, false, [] { runNamed("QVTEXTO"); }, "QVTEXTO"},
        {"Distan", "Google_Maps", "Mapa", true, false, [] { runNamed("MAPA_0"); }, "MAPA_0"},
        {"Calendario", "Agenda", "Agenda", inData("AGENDA.EXE"), false, [] { runNamed("AGE"); }, "AGE"},
        {"Calcula", "Calculadora", "Calculadora", true, false, [] { runNamed("CAL"); }, "CAL"},
        {"Conserto", "Ver usuários ativos"_cp, "Quem esta usando o Sistema agora", true, false, [] { USUARIOS(); }, ""},
        {"relogio", "Relógio"_cp, "Relógio "_cp, inData("clock.exe"), false, [] { runNamed("CLO"); }, "CLO"},
        {"qvsetprin", "Configurar Impressora", "Configurar Impressora ", true, false, [] { runNamed("QV_PRINT"); }, "QV_PRINT"},
        {"Salva", "Salvar Banco de Dados", "Salvar Banco de Dados", true, true, [set] { runNamed("QVSALVA", {set}); }, "QVSALVA"},
        {"Mail", "Enviar Email p/ QV", "Enviar Email p/ QV", true, false, [set] { runNamed("QVMAIL", {set}); }, "QVMAIL"},
        {"Manager", "Troca BMP/Mes", "Troca BMP/Mes", true, true, [this] { runNamed("MUDABMP", {XXXMES}); }, "MUDABMP"},
        {"Folhinha", "Dias Especiais do Ano", "Dias Especiais do Ano", inData("DIAS.DBF"), false,
         [] { runNamed("QVDIAS"); }, "QVDIAS"},
        {"Versao", "Versão utilizada"_cp, "Versão utilizada"_cp, true, false, [] { runNamed("QVVERSAO"); }, "QVVERSAO"},
        {"Remoto", "Acesso Remoto c/QVI", "Acesso Remoto c/QVI", true, false, [] { runNamed("ACESSO_QVI"); }, "ACESSO_QVI"},
    };
    for (auto& t : tools) {
        if (!t.shown) continue;
        if (t.group) rightBar_->addSeparator();
        auto* b = new QToolButton(rightBar_);
        b->setObjectName(QString("BAR_") + t.bitmap);
        b->setFixedSize(36, 38);
        b->setIcon(barIcon(t.bitmap));
        b->setToolTip(toQ(t.tooltip));
        b->setStatusTip(toQ(t.message));
        // The connection keeps its own copy of the action, so the local list of tools may go away.
        connect(b, &QToolButton::clicked, this, t.action);
        if (!t.routine.empty()) b->setProperty("rvRoutine", QString::fromStdString(t.routine));
        rightBar_->addWidget(b);
    }
}

void MainWindow::enableRoutineButtons() {
    // The search covers the whole window, and buttons without the property are left as they are.
    // It runs after the bars are built and again when the routine registry calls back.
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        const QString name = b->property("rvRoutine").toString();
        if (!name.isEmpty()) b->setEnabled(rt().routines.has(name.toStdString()));
    }
    if (f2_) f2_->setEnabled(rt().routines.has("MSGCALC"));
}

void MainWindow::buildStatusBar() {
    auto* bar = new MessageBar(this);
    bar->setObjectName("STATUS");
    setStatusBar(bar);
    // Takes the letter from a value such as "F:\" and falls back to "C" when the second character
    // is not a colon.
    std::string drive = rt().QVDRIVE.size() >= 2 && rt().QVDRIVE[1] == ':' ? rt().QVDRIVE.substr(0, 1) : "C";
    std::string partner = textOf("PARCEIRO");
    CPARCEI = partner.empty() ? std::string() : " " + partner;
    std::string maker = rt().settings.get("maker.statusText", "Rovavozi Deviduzede - Suporte (11) 0000-0000");
    auto* msg = new QLabel(toQ(maker + "  (" + drive + ") " + CPARCEI), bar);
    msg->setObjectName("STATUSTEXT");
    bar->addWidget(msg, 1);
    auto* clock = new QLabel(bar);
    clock->setObjectName("CLOCK");
    bar->addPermanentWidget(clock);
    auto tick = [clock] {
        DateTime t = rt().clock.now();
        char hm[16];
        std::snprintf(hm, sizeof hm, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        clock->setText(toQ(formatDate(t.date) + "  " + hm));
    };
    // Called once directly, as the timer first fires after a second and the clock would be blank
    // until then.
    tick();
    auto* timer = new QTimer(bar);
    connect(timer, &QTimer::timeout, bar, tick);
    timer->start(1000);
}

void MainWindow::buildPictures() {
    QWidget* desk = centralWidget();
    auto* logo = new QLabel(toQ("Rovavozi\nDeviduzede"), desk);
    // The object names are more than labels: layoutDesk finds the pictures by them, so a renamed
    // one would no longer be placed.
    logo->setObjectName("LOGOQV1");
    logo->setAlignment(Qt::AlignCenter);
    QFont lf = houseFont("Arial", 0, -22, true);
    logo->setFont(lf);
    logo->setStyleSheet("QLabel { color: rgb(0,64,128); background: rgba(255,255,255,160); border: 1px solid gray; }");
    logo->resize(240, 80);

    auto* userIcon = new QPushButton(desk);
    userIcon->setObjectName("USER");
    userIcon->setIcon(barIcon("USER"));
    userIcon->resize(20, 20);
    userButton_ = new QPushButton(toQ(rt().MUSU), desk);
    userButton_->setObjectName("OOUSU");

    auto picture = [&](const std::string& file, const char* name, int w, int h) {
        std::string path = dataFile(file);
        if (path.empty()) return;
        auto* l = new QLabel(desk);
        l->setObjectName(name);
        // Scaling to w x h ignores the picture's own proportions, so a picture of another shape is
        // stretched.
        l->setPixmap(QPixmap(QString::fromStdString(path)).scaled(w, h));
        l->resize(w, h);
    };
    if (inData("PARCEIRO.BMP")) picture("PARCEIRO.BMP", "PARCEIRO", 238, 72);
    picture("KEVBT.BMP", "KEVBT", 238, 72);
    if (inData("DENGUE.BMP") && !inData("QVVACINA.QVI")) picture("DENGUE.BMP", "DENGUE", 144, 144);

    for (QPushButton* b : free_) {
        // Changing the parent hides a widget in Qt, hence the show() that follows.
        b->setParent(desk);
        b->resize(76, 76);
        b->show();
    }
    // The desk's size changes without a call to this class, so its resize events are watched here;
    // the call after it gives the first placement.
    desk->installEventFilter(this);
    layoutDesk();
}

bool MainWindow::eventFilter(QObject* o, QEvent* e) {
    if (o == centralWidget() && e->type() == QEvent::Resize) layoutDesk();
    // The event is passed on and not swallowed, so the desk still handles its own resize.
    return QMainWindow::eventFilter(o, e);
}

void MainWindow::layoutDesk() {
    // The pictures keep to the desk's right edge, one under the other at
    // their rows (or lower, never over the one above); the user's name sits
    // above the logo. Free buttons keep to the left column at their rows.
    QWidget* desk = centralWidget();
    if (!desk) return;
    const int barH = topBar_ ? topBar_->height() : 0;
    // Rows count from above the top bar while the desk begins beneath it, so the bar's height is
    // taken off. With WLINJ 5.2 and a bar of 72 the logo's row is 83 - 72 = 11.
    auto rowPx = [barH](double row) { return std::max(0, int(row * 16) - barH); };
    const int margin = 8, right = desk->width() - margin;
    int bottom = margin;
    auto below = [&](QWidget* w, int wantedY) {
        if (!w) return;
        // The wanted row is a minimum. With the top bar the user's name ends at 28, so the logo
        // goes to 36 and not to 11; it ends at 116, and the next picture cannot start above 124.
        w->move(std::max(margin, right - w->width()), std::max(wantedY, bottom));
        bottom = w->y() + w->height() + margin;
    };
    if (userButton_) {
        const int w = std::max(70, userButton_->fontMetrics().horizontalAdvance(userButton_->text()) + 20);
        // The left limit keeps 24 pixels free for the user icon, which is placed just left of the
        // name.
        userButton_->setGeometry(std::max(margin + 24, right - w), std::max(margin, int(WLINB) - barH), w, 20);
        if (auto* icon = desk->findChild<QPushButton*>("USER", Qt::FindDirectChildrenOnly))
            icon->move(userButton_->x() - 24, userButton_->y());
        bottom = userButton_->y() + userButton_->height() + margin;
    }
    double wlinj = WLINJ;
    below(desk->findChild<QLabel*>("LOGOQV1", Qt::FindDirectChildrenOnly), rowPx(wlinj));
    if (auto* p = desk->findChild<QLabel*>("PARCEIRO", Qt::FindDirectChildrenOnly)) {
        below(p, rowPx(wlinj + 5.8));
        // The rows below shift only when the partner picture exists; without it KEVBT takes its
        // place.
        wlinj += 5.3;
    }
    below(desk->findChild<QLabel*>("KEVBT", Qt::FindDirectChildrenOnly), rowPx(wlinj + 5.8));
    below(desk->findChild<QLabel*>("DENGUE", Qt::FindDirectChildrenOnly), rowPx(wlinj + 11.1));

    int freeBottom = 0;
    for (QPushButton* b : free_) {
        // The planned rows are 76 apart, but the buttons keep 2 pixels between them. Rows 72 and
        // 148 under a bar of 72 become 0 and 76, and the second is pushed to 78.
        const int y = std::max(freeBottom, std::max(0, b->property("freeRow").toInt() - barH));
        b->move(0, y);
        freeBottom = y + b->height() + 2;
    }
}

void MainWindow::refreshUser() {
    if (userButton_) userButton_->setText(toQ(alltrim(rt().MUSU)));
    // The button's width follows the name, so a new name needs a new layout to stay at the right
    // edge.
    layoutDesk();
}

void MainWindow::afterShow() {
    // The size shown is the one in whole cells, so a screen 1366 wide reads 1360.
    if (inData("DEVAZE")) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%5d x %5d", WCOLU * 8, WLINH * 16);
        QV_ENTER(2, buf);
    }
    runNamed("VER_BACKUP", {args_.backupSet});
    SENHA(XXFUNDO, args_.loginRoutine, args_.afterLogin);
    refreshUser();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    QVSAIR();
}

bool QVTELAO(const std::string& caption, int style, const std::string& backupSet, const std::string& startRoutine,
             const std::string& loginRoutine, const std::string& afterLogin) {
    Runtime& r = rt();
    std::string cap = caption;
    if (inData("QVWINDOW.QVI")) {
        std::string extra = textOf("QVWINDOW.QVI");
        cap += " (" + extra + ")";
    }
    // The sibling caption replaces the whole text, including the addition from QVWINDOW.QVI;
    // without that setting the caption stays as it was.
    if (inData("QVDUPLOW.QVI")) cap = r.settings.get("caption.sibling", cap);

    // The key is the data folder and not the caption, so changing the title does not allow a
    // second instance. The lock is taken before any window is built.
    auto lock = std::make_unique<InstanceLock>(instanceKey());
    if (!lock->acquired()) {
        lock->askToRaise();
        QV_ENTER(2, "O sistema já está aberto nesta estação com a pasta de dados"_cp + "\r" + r.DIRE_REDE +
                        "\rA janela aberta foi trazida para a frente."_cp);
        return false;
    }
    theLock = std::move(lock);

    MainWindowArgs a;
    a.caption = cap;
    a.style = style;
    // Only an empty string is replaced; a blank would be passed on to the backup routines as it
    // is.
    a.backupSet = backupSet.empty() ? "SALVA" : backupSet;
    a.startRoutine = startRoutine;
    a.loginRoutine = loginRoutine;
    a.afterLogin = afterLogin;
    int sw = screenW, sh = screenH;
    if (sw == 0 || sh == 0) {
        QSize s = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
        sw = s.width();
        sh = s.height();
    }
    auto* w = new MainWindow(a, sw, sh);
    // Closing must not delete the window, because QVSAIR runs inside its close event and still
    // uses it. endMainWindow is what deletes it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before the start routine runs, so that routine can already reach the window through
    // mainWindow() or OTELAO.
    theWindow = w;
    r.OTELAO = w;

    // The running instance comes to the front when another start asks.
    auto* watcher = new QFileSystemWatcher(w);
    const std::string raise = theLock->raiseFile();
    // The folder is watched because the request file does not exist until another start makes it,
    // and a missing file cannot be watched.
    watcher->addPath(QString::fromStdString(fs::path(raise).parent_path().string()));
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, w, [w, raise] {
        bool removed = false;
        try {
            // The signal comes for any change in the folder, so removing the file serves as the
            // test for a request. The removal itself raises the signal again, finds nothing and
            // ends there. An error counts as no request.
            removed = removeHostFile(raise);
        } catch (const FileError&) {
        }
        if (removed) {
            // In the state it had (maximised stays maximised), only out of
            // the task bar.
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        }
    });

    if (!isBlank(startRoutine)) runNamed(alltrim(startRoutine));

    w->showMaximized();
    // Runs once control is back in the event loop, so QVTELAO returns true before the login
    // starts. Tying the timer to the window cancels the call if the window is destroyed first.
    QTimer::singleShot(0, w, [w] { w->afterShow(); });
    return true;
}

// --- exit ----------------------------------------------------------------------------------

void exitCleanUp() {
    Runtime& r = rt();
    const std::string user = alltrim(r.MUSU);
    // The user's work tables, only in a private temporary folder: never in
    // the shared data folder.
    bool tempIsData = r.DIR_TEMP.empty() ||
                      sameFile(fs::path(r.DIR_TEMP), fs::path(r.DIRE_REDE));
    if (!user.empty() && !tempIsData) {
        for (const std::string& t : userWorkTables(user)) {
            for (const char* ext : {".DBF", ".CDX"}) {
                for (const std::string& f : listFiles(r.DIR_TEMP, t + ext)) removeFile(r.DIR_TEMP + f);
            }
        }
    }
    for (const std::string& f : listFiles(r.DIRE_REDE, "SEGLOG*.*")) {
        std::string u = asciiUpper(f);
        // These three are kept whatever the case of their letters; a file such as SEGLOG1.DBF
        // matches the pattern and is removed.
        if (u == "SEGLOG.DBF" || u == "SEGLOG.FPT" || u == "SEGLOG.DBT") continue;
        removeFile(r.DIRE_REDE + f);
    }
    for (const char* pattern : {"FTP*.LOG", "*.61"})
        for (const std::string& f : listFiles(r.DIRE_REDE, pattern)) removeFile(r.DIRE_REDE + f);
}

void endMainWindow() {
    if (theWindow) {
        // Cleared before the deletion so that OTELAO does not point to a dead window, and only if
        // it still holds this one.
        if (rt().OTELAO == theWindow.data()) rt().OTELAO = nullptr;
        delete theWindow.data();
    }
    theLock.reset();
}

void QVSAIR() {
    // Guards against a second entry while the first is still at work, for instance through a close
    // event; without it the clean-up would run again in the middle of itself.
    static bool leaving = false;
    if (leaving) return;
    leaving = true;
    exitCleanUp();
    while (fontsBuilt() > 0) DEF_FONTE("F");
    if (theWindow && inData("QVFECTEL.QVI")) theWindow->hide();
    // Released here and not at process end, so a new start can take the lock while this program is
    // still winding down.
    theLock.reset();
    // Only tells the event loop to stop; control comes back here, and the flag is reset so that a
    // later call can work.
    QCoreApplication::exit(0);
    leaving = false;
}

}  // namespace rv
