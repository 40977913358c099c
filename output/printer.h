#pragma once
// The printer object of every graphic report, its job routines and the
// report page headers.
//
// A report draws through one TPrinter in device units of a page device
// fixed at 300 dots per inch: the chosen printer's paper and printable
// offsets, or A4 when there is no printer (the preview, the PDF and the
// spreadsheet never need one; only printing does). Each page is a display
// list (platform/print/page.h) kept in a page file of the user's private
// temporary folder; ending the job opens the preview on those files.
//
//   TPrinter& o = PRINTBEGIN("Contas a pagar", false, true, "", true);
//   double FC = o.nLogPixelX() / 300.0, FL = o.nLogPixelY() / 300.0 * 0.96;
//   double CC = 30 * FC, LL = 50 * FL, row = 9900;
//   int page = 0;
//   for (each line) {
//       if (row > 9000 || row > o.nVertRes() - 2 * LL)
//           row = CABEC2(o, FC, FL, CC, LL, ++page, row, "CONTAS A PAGAR", 250, "", 0, 132);
//       o.Say(row, 2 * CC, text, o.OFONT1);
//       row += LL;
//   }
//   PRINTEND();   // the preview; its end deletes the page files
//
// A row of 9000 or more means that no page is open yet.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/page.h"

namespace rv {

class TPrinter {
public:
    // New: job name, the printer dialog, pages to page files for the
    // preview (metafile mode), the printer's name ("" the default printer,
    // or A4 with none), a modal preview, the selection option of the dialog.
    TPrinter(const std::string& document, bool userDialog = false, bool meta = false,
             const std::string& model = "", bool modal = false, bool selection = false);
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Data, in the names the reports know.
    std::vector<std::string> aMeta;  // page files (host paths), page n at n-1
    std::string cDir;                // their folder
    std::string cDocument;           // the job's name
    std::string cModel;              // the printer's name ("" the virtual A4 device)
    int nPage = 0;                   // pages started
    int nXOffset = 0, nYOffset = 0;  // printable offsets (dots)
    int nPad = 0;
    int nOrient = 1;                 // 1 portrait, 2 landscape
    bool lMeta = false, lStarted = false, lModified = false, lPrvModal = false;

    // The header fonts a report sets before its first header (body and
    // date, title, page number and short subtitle).
    print::Font OFONT1{"Courier New", 12};
    print::Font OFONT2{"Courier New", 18, true};
    print::Font OFONT3{"Courier New", 12};

    // Whether the object has a device to draw on (always: the chosen
    // printer or the virtual A4 page).
    bool hasDevice() const { return device_; }
    // Whether a real printer stands behind the object.
    bool hasPrinter() const { return !cModel.empty(); }
    const print::PageSize& pageSize() const { return size_; }

    void StartPage();
    // False when the page file could not be written (the user was told).
    bool EndPage();
    // Deletes every page file and releases the device.
    void End();
    // The preview of the pages (metafile mode), then End(); defined with
    // the preview window (output/preview.cpp).
    void Preview();

    // Drawing, in device units (row = y, col = x). pad: 0 left, 1 right
    // (col is the right edge), 2 centred. `width` is accepted and ignored.
    void Say(double row, double col, const std::string& text, const print::Font& font,
             double width = 0, print::Colour colour = print::kBlack, int pad = 0);
    void Line(double top, double left, double bottom, double right, int pen = 1,
              print::Colour colour = print::kBlack);
    void Box(double top, double left, double bottom, double right, int pen = 1,
             print::Colour colour = print::kBlack);
    void RoundBox(double top, double left, double bottom, double right, double width, double height,
                  int pen = 1, print::Colour colour = print::kBlack);
    void FillRect(double top, double left, double bottom, double right, print::Colour colour);
    // A picture file (host path or program path); nothing when missing.
    void SayBitmap(double row, double col, const std::string& file, double width, double height);

    // Metrics of the device: printable size in dots and millimetres, dots
    // per inch.
    int nHorzRes() const { return size_.horzRes(); }
    int nVertRes() const { return size_.vertRes(); }
    int nHorzSize() const;
    int nVertSize() const;
    int nLogPixelX() const { return print::kDpi; }
    int nLogPixelY() const { return print::kDpi; }
    double GetTextWidth(const std::string& text, const print::Font& font) const;
    double GetTextHeight(const std::string& text, const print::Font& font) const;
    int GetOrientation() const { return nOrient; }
    void SetLandscape();
    void SetPortrait();
    std::string GetModel() const { return cModel; }

    // The header logo file `name` (headerLogo), looked up once per job.
    const std::string& logo(const std::string& name);

    // The page being drawn (nullptr between pages).
    const print::Page* currentPage() const { return page_.get(); }

private:
    std::string pageFileName(int page) const;
    void add(void (*draw)(print::Page&, const TPrinter&, const void*), const void* arg);
    print::Page& page();

    bool device_ = true;
    bool ended_ = false;
    print::PageSize size_;
    std::unique_ptr<print::Page> page_;
    std::map<std::string, std::string> logos_;
};

// The job routines the reports use: PRINTBEGIN makes the current printer
// object, PAGEBEGIN/PAGEEND start and end its pages, PRINTEND previews (in
// preview mode) or ends it and lets it go.
TPrinter& PRINTBEGIN(const std::string& document, bool userDialog = false, bool preview = false,
                     const std::string& model = "", bool modal = false, bool selection = false);
TPrinter* currentPrinter();
void PAGEBEGIN();
void PAGEEND();
void PRINTEND();

// The page file name of a user's page: the first four characters of the
// user code padded with zeros, the page number in four digits, ".emf".
std::string pageFileBaseName(const std::string& userCode, int page);

// The report header used by most listings: ends the open page (row below
// 9000), starts a new one, draws logo, title box, title, page number,
// subtitle (two lines past 40 characters), date and time and the rule;
// returns the first body row.
double CABEC2(TPrinter& o, double FC, double FL, double CU, double LL, int page, double row,
              const std::string& title, double rule = 250, const std::string& subtitle = " ",
              double xoff = 0, int cols = 80);
// The 80-column twin, laid out on the column unit.
double CABEC3(TPrinter& o, double FC, double FL, double CU, double LL, int page, double row,
              const std::string& title, double rule = 250, const std::string& subtitle = " ",
              double xoff = 0);
// The company letterhead header (parameter record's company lines).
double CABEC1(TPrinter& o, double FC, double FL, double CU, double LL, int page, double row,
              const std::string& title, const std::string& rightText, double xoff = 0);

// The header logo file (KEVBR.BMP, or KEVBE.BMP for the letterhead): from
// the root of drive C when the marker KEVBW.BMP is in the data folder and
// the file is there, else from the data folder; "" when there is none.
std::string headerLogo(const std::string& name);

// The installed printers by name (the default first); empty without any.
std::vector<std::string> installedPrinters();
// The default printer's name ("" without one), and in CNAME-style parts.
struct PrinterName {
    std::string name, driver, port;
};
PrinterName PEGA_PADRAO();

// The printer set-up of the main window: a direct printer object on the
// default printer kept in OPRN, and the desktop's page set-up dialog.
void QV_PRINT();
TPrinter* OPRN();

}  // namespace rv
