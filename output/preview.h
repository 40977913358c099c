#pragma once
// The print preview of every graphic report (RPreview) and what it does:
// page moves, zoom and two pages, the print dialog (PrintPage, PrintPrv,
// SelPrn), saving a PDF or a spreadsheet (GeraArq, BuildPdf) and sending
// by e-mail (EnviaEmail, through the mail sender registered as QVSENDMAIL).
//
// Pages are read from their page files one at a time: a report of
// thousands of pages opens on its first page at once.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QPrinter;
class QComboBox;
class QLabel;
class QScrollBar;
class QToolButton;

namespace rv {

class TPrinter;
class TVGet;
namespace print {
class PageView;
}

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(TPrinter& printer, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    TPrinter& printer() { return oPrn_; }
    int page() const { return page_; }
    int pageCount() const { return count_; }
    bool twoPages() const { return two_; }
    bool zoomed() const { return zoom_; }
    double zoomFactor() const { return factor_; }
    int factorItem() const { return factorItem_; }
    print::PageView* leftView() const { return left_; }
    print::PageView* rightView() const { return right_; }
    // Scroll positions and ranges of the zoomed page (max 0: no range).
    int vPos() const { return vPos_; }
    int hPos() const { return hPos_; }
    int vMax() const { return vMax_; }
    int hMax() const { return hMax_; }
    // The PRE_PAG text on the bar.
    std::string prePag() const;
    // How many times the window beeped (a move that could not be made).
    int beeps() const { return beeps_; }
    // The menu's items by their text (as given, with '&').
    QAction* menuItem(const std::string& text) const;

    // Page and view moves.
    void NextPage(int n = 0);
    void PrevPage();
    void TopPage();
    void BottomPage();
    void TwoPages();
    void Zoom();
    void setFactor(int n);
    // Scrolls the zoomed page: vertical and horizontal moves in steps.
    void scroll(int vertical, int horizontal);
    // The mouse wheel: up or down, with the middle-button flag.
    void wheel(bool up, bool middleFlag);

    // The left view's rectangle as laid out now (window pixels).
    QRect leftRect() const;

    // Shows the pages from the current one (loads their files).
    void showPages();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void layoutViews();
    void beep();
    void setZoomOn(bool on);
    void setTwoOn(bool on);
    void applyScroll();
    void rightDoubleClicked();

    TPrinter& oPrn_;
    int page_ = 1, count_ = 0;
    bool two_ = false, zoom_ = false;
    double factor_ = 1.0;
    int factorItem_ = 1;
    int vPos_ = 1, hPos_ = 1, vMax_ = 0, hMax_ = 0;
    int beeps_ = 0;
    bool opened_ = false;
    int pageEntry_ = 0;

    QWidget* area_ = nullptr;
    print::PageView* left_ = nullptr;
    print::PageView* right_ = nullptr;
    QLabel* prePagLabel_ = nullptr;
    TVGet* pageGet_ = nullptr;
    QComboBox* factorCombo_ = nullptr;
    QToolButton* zoomButton_ = nullptr;
    QToolButton* twoButton_ = nullptr;
    QToolButton* mailButton_ = nullptr;
    std::vector<QAction*> factorItems_;
    std::vector<QAction*> actions_;
};

// Opens the preview on the printer object's pages; returns when it is
// closed. A second preview while one is open is refused with a message.
void RPreview(TPrinter& printer);
// The preview that is open (nullptr: none).
PreviewWindow* openPreview();

// The Exit button: empties the text-report buffer, then closes the preview.
void PREV_1();

// The state the preview's dialogs share (the public variables of the
// preview): folder and name of saved files, whether the report came from
// the text-report buffer, the printer chosen in the print dialog.
struct PreviewFiles {
    std::string DIRARQ;       // folder for saved and mailed files (host path, ends in '/')
    std::string NOMARQ;       // file name without folder
    bool PREV_DOS = false;    // the report was built from the text-report buffer
    std::string CIMPRESSORA;  // printer chosen in the print dialog
};
PreviewFiles& previewFiles();

// The print-options dialog of the open preview.
void PrintPage();
// Prints: range 1 all, 2 the current page, 3 from..to; mode 1 text, 2
// graphic; on `printerName` ("" the report's printer). Only printing needs
// a printer: with none installed the user is told.
void PrintPrv(QWidget* dialog, int range, int from, int to, int copies, int mode, const std::string& printerName);
// Saves the pages as a PDF (kind " ") or the text-report buffer as a
// spreadsheet (kind "*"); call mode "*" is silent (the e-mail's own call).
// Returns the file written ("" when none).
std::string GeraArq(QWidget* dialog, int range, int from, int to, const std::string& callMode = " ",
                    const std::string& kind = " ");
// The e-mail dialog and its sending (needs QVSENDMAIL registered).
void EnviaEmail(QWidget* parent, int range, int from, int to, const std::string& callMode = " ");
// One PDF of the page files from..to (0: the last); the output file's name,
// or "" when it could not be written.
std::string BuildPdf(const std::vector<std::string>& pages, const std::string& output, int from = 1, int to = 0);
// One page file to one PDF (".emf" and ".PDF" added when missing); default
// output: the user code + ".PDF" in the temporary folder.
std::string PDFPAGE(const std::string& pageFile, const std::string& output = "");
// The lines of the text-report buffer that make its spreadsheet: without
// the settings line and the first page marker (the first page's text header
// stays as the heading), and without every later page marker and the text
// header it carries. The buffer itself is left as it was.
std::vector<std::string> spreadsheetLines(const std::vector<std::string>& buffer);

// The printer chooser: the chosen name, or "" (kept as it was).
std::string SelPrn();

// Where printing goes: by default the installed printer of that name (""
// the default one); a null result means there is no such printer. Tests
// give printers that write to files.
using PrinterProvider = std::function<std::unique_ptr<QPrinter>(const std::string& name)>;
void setPrinterProvider(PrinterProvider p);

// The text printer of the text-report buffer (mode "&Texto"): prints one
// copy of the pages in range (1 all, 2 the current page, 3 from..to) and
// returns false when the printer is not ready. By default the text-report
// module's (output/textreport.h); without one, text mode is not offered.
using TextPrinter = std::function<bool(int range, int from, int to, int current)>;
void setTextPrinter(TextPrinter p);
bool hasTextPrinter();

// The e-mail sender's routine name.
inline constexpr const char* kMailSender = "QVSENDMAIL";

// Registers the routines of this subsystem run by name (QV_PRINT, ...).
void registerOutputRoutines();

}  // namespace rv
