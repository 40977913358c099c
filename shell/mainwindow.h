#pragma once
// The main window: QVTELAO builds it (single instance per workstation user
// and caption, the menu bar, the top button bar from QVTOPBAR.DBF, the fixed
// right-hand bar, the status bar, logos and wallpaper, F2 for the
// calculator), runs the start routine (INICIO) by name before it shows, and
// once shown runs the backup check (VER_BACKUP) and the login (SENHA, which
// runs BOTINI after a good login). QVSAIR cleans up and ends the program.
//
// Routines that other parts of the program provide (INICIO, VER_BACKUP,
// MSGCALC, the right-hand bar's tools, the screens named by the top bar)
// are run by name through rt().routines and skipped while not registered.
#include <QMainWindow>
#include <QPixmap>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/filelock.h"

class QMenuBar;
class QShortcut;
class QPushButton;
class QToolBar;

namespace rv {

// --- the top bar ---------------------------------------------------------------

struct TopBarRecord {
    std::string file;    // FILE_T, trimmed
    std::string message; // MENS_T, trimmed
    std::string action;  // ACAO_T, trimmed
    std::string group;   // GRUP_T, trimmed
};

// Top-bar actions are routine calls (framework/routine_call.h).

// Where each of records 1 to 20 goes.
struct TopBarSlot {
    int recno = 0;          // 1..20
    bool inBar = true;      // on the top bar, else a free button in the left column
    int barX = 0;           // pixel position on the bar
    bool groupStart = false;
    int freeRow = 0;        // pixel row of a free button (DESL_HO)
};
// Records with an empty action make no button but keep their number.
std::vector<TopBarSlot> topBarPlan(const std::vector<TopBarRecord>& records, int screenWidthPx);

// Runs the action of a top-bar button: only a registered routine with
// literal arguments; anything else is refused with a message naming the
// button. Returns whether a routine ran.
bool runTopBarAction(const TopBarRecord& rec, int recno);

// --- month picture, wallpaper ---------------------------------------------------

// The month picture's file name for the working date (see the data folder
// for "ANO.BMP", "NAT.BMP" and the marker QVSEMMES.QVI).
std::string QVMES(const std::string& flag = " ");

// Paints the wallpaper `bitmap` on `p` for a window of cols x rows text
// cells (8 x 16 pixels each), then KEVBT.PXF at 100, 100 when present.
void DRAW(QPainter& p, const std::string& bitmap, int cols = 95, int rows = 35);

// --- single instance ---------------------------------------------------------------

// The key of this workstation user's instance: the data folder (one
// program per company and user; another company may run beside it).
std::string instanceKey();
// Holds the instance lock of a key for the life of the object.
class InstanceLock {
public:
    // `folder`: where the lock lives (private to the user); empty: the
    // default private folder.
    explicit InstanceLock(const std::string& caption, const std::string& folder = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool acquired() const { return file_.held(); }
    // Asks the running instance to come to the front.
    void askToRaise() const;
    // The file the running instance watches for that request.
    const std::string& raiseFile() const { return raise_; }

private:
    ExclusiveFile file_;
    std::string path_, raise_;
};

// --- the window --------------------------------------------------------------------

struct MainWindowArgs {
    std::string caption;
    int style = 1;
    std::string backupSet = "SALVA";
    std::string startRoutine = " ";
    std::string loginRoutine = " ";
    std::string afterLogin = " ";
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(const MainWindowArgs& a, int screenW, int screenH);

    QToolBar* topBar() const { return topBar_; }
    QToolBar* rightBar() const { return rightBar_; }
    const std::vector<QPushButton*>& freeButtons() const { return free_; }
    QPushButton* userButton() const { return userButton_; }
    std::string wallpaper() const { return XXFUNDO; }
    // The state values of the window, under their names.
    std::string XXFUNDO = "*****", XXXMES, CPARCEI;
    int WCOLU = 0, WLINH = 0;
    double XLINH = 14, WLINJ = 0, WLINB = 1;

    // The login step (VER_BACKUP, then SENHA); run once the window shows.
    void afterShow();
    void refreshUser();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildTopBar();
    void buildRightBar();
    void buildStatusBar();
    void buildPictures();
    // Places the desk's pictures and buttons for its size.
    void layoutDesk();
    void enableRoutineButtons();
    MainWindowArgs args_;
    QShortcut* f2_ = nullptr;
    QToolBar* topBar_ = nullptr;
    QToolBar* rightBar_ = nullptr;
    std::vector<QPushButton*> free_;
    QPushButton* userButton_ = nullptr;
    QPixmap brush_;
};

// The menu bar of the window: the menu's own part fills it when it has
// registered a builder; until then an empty bar stands in its place.
void setMenuBuilder(std::function<void(QMenuBar*)> builder);

// QVTELAO: false when another instance of the caption runs (it is asked to
// come to the front); otherwise builds and shows the window, which then
// lives in the event loop; the window is kept in rt().OTELAO.
bool QVTELAO(const std::string& caption, int style = 1, const std::string& backupSet = "SALVA",
             const std::string& startRoutine = " ", const std::string& loginRoutine = " ",
             const std::string& afterLogin = " ");
// The window QVTELAO made (null before).
MainWindow* mainWindow();
// Screen size the window is laid out for (tests give their own).
void setScreenSize(int w, int h);

// The exit clean-up: the user's work tables in DIR_TEMP (.DBF and .CDX),
// the data folder's SEGLOG*.* other than SEGLOG.DBF/.FPT/.DBT, FTP*.LOG and
// *.61; then the program ends (the event loop is told to quit).
void QVSAIR();
// The clean-up alone.
void exitCleanUp();
// Ends the window and releases its instance lock, without the clean-up.
void endMainWindow();

}  // namespace rv
