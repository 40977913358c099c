/*
 * Turns a report's drawing calls into page files and looks after the job they belong to.
 * PRINTBEGIN makes the current job; each page is opened by StartPage, which reserves a file name,
 * drawn in memory, and written to disk by EndPage. Drawing while no page is open does nothing, so
 * a page must be started first, either directly or by one of the CABEC headers, which return the
 * row where the body begins. PRINTEND takes the job out of its slot and previews or ends it. End,
 * which the destructor also runs, hands the page files over for deletion.
 */
#include "output/printer.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/fonts.h"
#include "framework/runtime.h"
#include "framework/dates.h"
#include "platform/files/discards.h"
#include "platform/files/filelock.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace fs = std::filesystem;

namespace rv {

namespace {

// Every drawing call rounds through here, so edges computed from the same coordinate land on the
// same dot. Halves go away from zero: 12.5 becomes 13.
int dots(double v) { return int(std::lround(v)); }

// Says nothing when there is no user interface; EndPage's return value is then the only sign of a
// failure.
void alert(const std::string& text, const std::string& title) {
    if (rt().ui) rt().ui->inform(text, title);
}

bool exists(const std::string& hostPath) { return statFile(hostPath).exists; }

// The paper and printable area of a printer, in dots.
print::PageSize sizeOf(QPrinter& p, bool landscape) {
    // The orientation is set on the caller's printer and must come before the layout is read,
    // since paper and margins depend on it.
    p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageLayout l = p.pageLayout();
    QRectF full = l.fullRectPoints(), paint = l.paintRectPoints();
    // Points are 1/72 inch: at 300 dots per inch, a paper width of 595 points becomes 2479 dots.
    auto d = [](double pt) { return int(std::lround(pt * print::kDpi / 72.0)); };
    print::PageSize s;
    s.width = d(full.width());
    s.height = d(full.height());
    s.offsetX = d(paint.left());
    s.offsetY = d(paint.top());
    s.printableWidth = d(paint.width());
    s.printableHeight = d(paint.height());
    // A printer that reports no usable paper size is treated as A4, so reports never divide up an
    // empty page.
    if (s.width <= 0 || s.height <= 0) return print::a4(landscape);
    return s;
}

// Holds the one running job. PRINTBEGIN fills it and PRINTEND empties it.
std::unique_ptr<TPrinter>& current() {
    static std::unique_ptr<TPrinter> p;
    return p;
}

// Kept apart from the running job, so that the set-up in QV_PRINT never replaces a report in
// progress.
std::unique_ptr<TPrinter>& setupPrinter() {
    static std::unique_ptr<TPrinter> p;
    return p;
}

}  // namespace

// Gives the name without its extension, which pageFileName adds. User "AB", page 12 gives "AB00" +
// "0012"; an empty code gives "0000" in front. Codes are cut to four characters, so two users
// alike in those share the same names.
std::string pageFileBaseName(const std::string& userCode, int page) {
    return left(alltrim(userCode) + "00000", 4) + strzero(page, 4);
}

std::vector<std::string> installedPrinters() {
    std::vector<std::string> out;
    QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty()) out.push_back(fromQ(def));
    // The default printer was already put first, so it is skipped here to avoid listing it twice.
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        if (n != def) out.push_back(fromQ(n));
    return out;
}

PrinterName PEGA_PADRAO() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return {};
    // The driver part carries the make and model; the port is left empty.
    return {fromQ(info.printerName()), fromQ(info.makeAndModel()), ""};
}

TPrinter::TPrinter(const std::string& document, bool userDialog, bool meta, const std::string& model, bool modal,
                   bool selection) {
    (void)selection;
    installFontSubstitutions();
    // The printer: the one named, else the default one; with none
    // installed, the virtual A4 page (only printing needs a printer).
    QPrinterInfo info = model.empty() ? QPrinterInfo::defaultPrinter()
                                      : QPrinterInfo::printerInfo(toQ(alltrim(model)));
    // A name that matches no installed printer also ends up on the virtual A4 page, not on the
    // default printer. cModel then stays empty, which is what hasPrinter() tests.
    if (!info.isNull()) {
        // This printer serves only to measure the page and is gone at the end of the block.
        QPrinter p(info, QPrinter::HighResolution);
        if (userDialog) {
            // The dialog must run before the name and size are read below, so that the paper and
            // orientation chosen in it count.
            QPageSetupDialog dlg(&p, rt().OTELAO);
            if (rt().ui) rt().ui->runDialog(dlg);
        }
        cModel = fromQ(p.printerName());
        size_ = sizeOf(p, p.pageLayout().orientation() == QPageLayout::Landscape);
    } else {
        size_ = print::a4();
    }
    nXOffset = size_.offsetX;
    nYOffset = size_.offsetY;
    nOrient = size_.landscape() ? 2 : 1;
    cDocument = document;
    nPage = 0;
    nPad = 0;
    lMeta = meta;
    lStarted = false;
    lModified = false;
    lPrvModal = modal;
    std::string dir = rt().DIR_TEMP;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Stored without closing slashes, because pageFileName adds its own; a lone "/" is kept.
    cDir = dir;
}

// Thanks to this, a job that is replaced or dropped without PRINTEND still gives up its page
// files.
TPrinter::~TPrinter() { End(); }

// Looks for a free name on disk but does not reserve it; StartPage does that by creating the file.
std::string TPrinter::pageFileName(int page) const {
    std::string folder = cDir.empty() ? std::string(".") : cDir;
    std::string name = pageFileBaseName(rt().MUSU, page) + ".emf";
    std::string path = folder + "/" + name;
    if (!exists(path)) return path;
    // The name is taken (another job's page): the first free one of
    // XYZ0nnnn ... XYZ9nnnn, XY00nnnn ..., so no page file is overwritten.
    std::string digits = strzero(page, 4);
    for (int k = 0; k < 1000; ++k) {
        // The prefix is four characters long in each case, so the names keep their length: k = 7
        // gives XYZ7, k = 42 gives XY42 and k = 100 gives X100.
        std::string prefix = k < 10 ? "XYZ" + std::to_string(k) : k < 100 ? "XY" + strzero(k, 2) : "X" + strzero(k, 3);
        path = folder + "/" + prefix + digits + ".emf";
        if (!exists(path)) return path;
    }
    return folder + "/" + pageFileBaseName(rt().MUSU, page) + ".emf";
}

// Opens the next page. EndPage must have been called for the one before: a page still open is
// dropped here unsaved, though its name stays in aMeta.
void TPrinter::StartPage() {
    if (!device_) return;
    if (!lMeta && !lStarted) lStarted = true;
    ++nPage;
    std::string name = pageFileName(nPage);
    // Counter and list grow together, which keeps page n at index n-1.
    aMeta.push_back(name);
    page_ = std::make_unique<print::Page>(size_);
    page_->description = cDocument;
    // The name is taken at once, so a second job never picks it.
    if (!exists(name)) touchPrivateFile(name);
}

// Writes the open page to the file StartPage reserved. After End() there is nothing to do and it
// returns true; with no page open it tells the user and returns false.
bool TPrinter::EndPage() {
    if (!device_) return true;
    if (!page_) {
        alert("Arquivo de impressão vazio."_cp, "Visão da impressão"_cp);
        return false;
    }
    const std::string name = aMeta.back();
    std::string err;
    bool ok = page_->save(name, &err);
    // The page is let go even when saving failed, so later drawing is ignored until the next
    // StartPage. The name stays in aMeta, and End() still discards the file.
    page_.reset();
    if (!ok || !exists(name)) {
        alert("Não foi criado o arquivo temporário: "_cp + name +
                  "\r\rFavor verificar o espaço disponível no disco\re reprocessar esta impressão."_cp,
              "Falha na visão da impressão"_cp);
        return false;
    }
    return true;
}

// May be called more than once: the flag is set first, and later calls, including the
// destructor's, return at once. A page still open is lost, not saved.
void TPrinter::End() {
    if (ended_) return;
    ended_ = true;
    page_.reset();
    // A long job's thousands of page files go in the background: the user
    // does not wait for the disk to drop them.
    discardFilesLater(std::move(aMeta));
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    aMeta.clear();
    // From here on StartPage does nothing, so an ended job cannot create new files.
    device_ = false;
}

// Any `pad` other than 1 or 2 aligns left. Text sets lModified; the line, box and picture calls
// below do not.
void TPrinter::Say(double row, double col, const std::string& text, const print::Font& font, double width,
                   print::Colour colour, int pad) {
    (void)width;
    if (!page_) return;
    print::Align a = pad == 1 ? print::Align::Right : pad == 2 ? print::Align::Centre : print::Align::Left;
    page_->text(dots(col), dots(row), text, font, colour, a);
    lModified = true;
}

// Like the other drawing calls, this takes the row before the column, while the page wants x
// before y, hence the swapped arguments.
void TPrinter::Line(double top, double left, double bottom, double right, int pen, print::Colour colour) {
    if (!page_) return;
    page_->line(dots(left), dots(top), dots(right), dots(bottom), pen, colour);
}

void TPrinter::Box(double top, double left, double bottom, double right, int pen, print::Colour colour) {
    if (!page_) return;
    page_->box(dots(left), dots(top), dots(right), dots(bottom), pen, colour);
}

void TPrinter::RoundBox(double top, double left, double bottom, double right, double width, double height, int pen,
                        print::Colour colour) {
    if (!page_) return;
    page_->roundBox(dots(left), dots(top), dots(right), dots(bottom), dots(width), dots(height), pen, colour);
}

void TPrinter::FillRect(double top, double left, double bottom, double right, print::Colour colour) {
    if (!page_) return;
    page_->fill(dots(left), dots(top), dots(right), dots(bottom), colour);
}

void TPrinter::SayBitmap(double row, double col, const std::string& file, double width, double height) {
    if (!page_ || file.empty()) return;
    auto found = findExisting(file);
    if (!found) return;
    // Width and height are added before rounding, so the picture's far edge meets a line drawn at
    // col + width.
    page_->image(dots(col), dots(row), dots(col + width), dots(row + height), found->string());
}

// An empty result is remembered as well, so a missing logo is not searched for again on every
// page. The returned reference stays good as more logos are added, because map entries do not
// move.
const std::string& TPrinter::logo(const std::string& name) {
    auto it = logos_.find(name);
    if (it == logos_.end()) it = logos_.emplace(name, headerLogo(name)).first;
    return it->second;
}

// Dots to millimetres: 2480 dots at 300 per inch are 2480 * 25.4 / 300 = 209.97, rounded to 210.
int TPrinter::nHorzSize() const { return int(std::lround(size_.horzRes() * 25.4 / print::kDpi)); }
int TPrinter::nVertSize() const { return int(std::lround(size_.vertRes() * 25.4 / print::kDpi)); }

double TPrinter::GetTextWidth(const std::string& text, const print::Font& font) const {
    return print::textWidth(text, font);
}

// The height depends on the font alone; the text is not looked at.
double TPrinter::GetTextHeight(const std::string&, const print::Font& font) const {
    return print::textHeight(font);
}

// Turns the sizes already measured without asking the printer again. The test at the top matters,
// as a second swap would turn the page back. Call it before StartPage, since a page takes the size
// in force when it is opened.
void TPrinter::SetLandscape() {
    if (size_.landscape()) return;
    std::swap(size_.width, size_.height);
    std::swap(size_.offsetX, size_.offsetY);
    std::swap(size_.printableWidth, size_.printableHeight);
    nXOffset = size_.offsetX, nYOffset = size_.offsetY;
    nOrient = 2;
}

void TPrinter::SetPortrait() {
    if (!size_.landscape()) return;
    std::swap(size_.width, size_.height);
    std::swap(size_.offsetX, size_.offsetY);
    std::swap(size_.printableWidth, size_.printableHeight);
    nXOffset = size_.offsetX, nYOffset = size_.offsetY;
    nOrient = 1;
}

// --- the job routines ------------------------------------------------------------

TPrinter& PRINTBEGIN(const std::string& document, bool userDialog, bool preview, const std::string& model,
                     bool modal, bool selection) {
    // The new job is fully built before the old one is destroyed and its files discarded. The
    // returned reference is good only until the next PRINTBEGIN or PRINTEND.
    current() = std::make_unique<TPrinter>(document, userDialog, preview, model, modal, selection);
    return *current();
}

// Null before the first PRINTBEGIN and again from PRINTEND on.
TPrinter* currentPrinter() { return current().get(); }

void PAGEBEGIN() {
    if (current()) current()->StartPage();
}

void PAGEEND() {
    // The result of EndPage is not passed on; a report that must stop on a failed page has to call
    // EndPage itself.
    if (current()) current()->EndPage();
}

void PRINTEND() {
    // The slot is emptied before the preview opens, so a PRINTBEGIN made meanwhile cannot destroy
    // the job on show. The job is deleted when this function returns.
    std::unique_ptr<TPrinter> p = std::move(current());
    if (!p) return;
    if (p->lMeta)
        p->Preview();
    else
        p->End();
}

// --- headers -------------------------------------------------------------------------

std::string headerLogo(const std::string& name) {
    // An error while looking on drive C is swallowed and counts as "not there", so the search goes
    // on in the data folder.
    if (!findInFolder(rt().DIRE_REDE, "KEVBW.BMP").empty()) {
        try {
            if (auto onC = findExisting("C:\\" + name)) return onC->string();
        } catch (const FileError&) {
        }
    }
    return findInFolder(rt().DIRE_REDE, name).str();
}

namespace {

std::string headerDateTime() {
    // The clock is read once, so hour and minute belong to the same moment.
    DateTime now = rt().clock.now();
    return QVDATE() + " " + strzero(now.hour, 2) + ":" + strzero(now.minute, 2);
}

// A row below 9000 means that a page is open and must be saved first. At 9000 or more EndPage is
// skipped, as it would complain about an empty job before the first page.
void newPage(TPrinter& o, double row) {
    if (row < 9000) o.EndPage();
    o.StartPage();
}

}  // namespace

// All positions are multiples of FC across and FL down, so the layout scales with the factors the
// report passes. The caller counts the pages; `page` is just printed.
double CABEC2(TPrinter& o, double FC, double FL, double CU, double LL, int page, double row,
              const std::string& title, double rule, const std::string& subtitle, double xoff, int cols) {
    (void)LL;
    const double C1 = 30 * FC;
    newPage(o, row);
    const std::string& logo = o.logo("KEVBR.BMP");
    if (!logo.empty()) o.SayBitmap(5 * FL, CU + xoff, logo, 476 * FC, 144 * FL);
    // The right edge follows the number of columns: 80 uses the fixed 2338, while 132 gives 132 *
    // 29.15 = 3847.8, both times FC.
    o.Box(FL, 590 * FC + xoff, 180 * FL, cols == 80 ? 2338 * FC : cols * 29.15 * FC);
    o.Say(20 * FL, 21 * C1 + xoff, title, o.OFONT2);
    o.Say(50 * FL, (cols - 7) * C1, str(page, 3), o.OFONT3);
    std::string sub = alltrim(subtitle);
    if (sub.size() > 40) {
        int cut = 55;
        // Searches backwards from position 55, or from the end of a shorter text, for a space to
        // break at. With the last such space at position 48, the first line takes 1 to 48 and the
        // second starts at 49. Without any space the cut stays at 55. The second line holds 50
        // characters; what is left over is not printed.
        for (int i = std::min<int>(55, int(sub.size())); i >= 1; --i)
            if (sub[size_t(i - 1)] == ' ') {
                cut = i;
                break;
            }
        o.Say(100 * FL, 21 * C1 + xoff, trim(left(sub, cut)), o.OFONT1);
        o.Say(130 * FL, 21 * C1 + xoff, trim(substr(sub, cut + 1, 50)), o.OFONT1);
    } else if (!sub.empty()) {
        o.Say(100 * FL, 21 * C1 + xoff, sub, o.OFONT3);
    }
    o.Say(100 * FL, (cols == 80 ? 61 : cols - 20) * C1, headerDateTime(), o.OFONT1);
    o.Line(rule * FL, CU + xoff, rule * FL, cols == 80 ? 2338 * FC : cols * 29.2 * FC);
    // The body starts 20 units below the rule: with a rule of 250 and FL 0.96 this is 270 * 0.96 =
    // 259.2.
    return (rule + 20) * FL;
}

// Differs from CABEC2 in placing text by the caller's CU instead of 30 * FC, in its fixed right
// edge, and in keeping the subtitle on one line whatever its length.
double CABEC3(TPrinter& o, double FC, double FL, double CU, double LL, int page, double row,
              const std::string& title, double rule, const std::string& subtitle, double xoff) {
    (void)LL;
    newPage(o, row);
    const std::string& logo = o.logo("KEVBR.BMP");
    if (!logo.empty()) o.SayBitmap(5 * FL, CU + xoff, logo, 476 * FC, 144 * FL);
    o.Box(FL, 590 * FC + xoff, 180 * FL, 2338 * FC);
    o.Say(20 * FL, 21 * CU + xoff, title, o.OFONT2);
    o.Say(50 * FL, 74 * CU, str(page, 3), o.OFONT1);
    std::string sub = alltrim(subtitle);
    if (!sub.empty()) o.Say(100 * FL, 21 * CU + xoff, sub, o.OFONT1);
    o.Say(100 * FL, 61 * CU, headerDateTime(), o.OFONT1);
    o.Line(rule * FL, CU + xoff, rule * FL, 2338 * FC);
    return (rule + 20) * FL;
}

double CABEC1(TPrinter& o, double FC, double FL, double CU, double LL, int page, double row,
              const std::string& title, const std::string& rightText, double xoff) {
    (void)LL;
    (void)row;
    // Unlike CABEC2, this ignores `row` and does not end the open page. The caller must call
    // EndPage first, or that page is dropped unsaved.
    o.StartPage();
    const std::string& logo = o.logo("KEVBE.BMP");
    if (!logo.empty()) o.SayBitmap(10 * FL, 10 * FC + xoff, logo, 560 * FC, 380 * FL);
    o.Box(10 * FL, 590 * FC + xoff, 390 * FL, 2338 * FC);
    o.Box(410 * FL, 10 * FC + xoff, 3200 * FL, 2338 * FC);
    // A page number of 0 or less leaves the number out.
    if (page > 0) o.Say(90 * FL, 2230 * FC, str(page, 3), o.OFONT1);
    o.Say(30 * FL, 630 * FC + xoff, title, o.OFONT3);
    int area = areas::byAlias("PARAM");
    // With the PARAM table closed, or a field absent from it, the lines concerned are simply left
    // out and the rest of the header is still drawn.
    if (dbf::Table* t = area ? areas::table(area) : nullptr) {
        const char* lines[] = {"CA1", "CA2", "CA3"};
        double ys[] = {140, 190, 240};
        for (int i = 0; i < 3; ++i)
            if (t->hasField(lines[i]))
                o.Say(ys[i] * FL, 630 * FC + xoff, trim(t->getText(lines[i])), o.OFONT1);
        if (t->hasField("EMAIL")) o.Say(300 * FL, 630 * FC + xoff, trim(t->getText("EMAIL")), o.OFONT1);
    }
    // Aligned right by counting characters, so that the text ends at column 74: 10 characters
    // start at column 64. This relies on a fixed-width font whose character is CU wide.
    o.Say(300 * FL, (41 + 33 - int(rightText.size())) * CU + xoff, rightText, o.OFONT1);
    return 450 * FL;
}

// --- printer set-up ------------------------------------------------------------------

void QV_PRINT() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        alert("Não tem impressora instalada!\rFavor sair do sistema e instalar uma impressora."_cp, "Atenção"_cp);
        return;
    }
    // Reached only when there is a default printer; otherwise OPRN() goes on returning whatever it
    // held before.
    setupPrinter() = std::make_unique<TPrinter>("", false, false, "", false, false);
    QPrinter p(info, QPrinter::HighResolution);
    QPageSetupDialog dlg(&p, rt().OTELAO);
    if (rt().ui) rt().ui->runDialog(dlg);
}

// Null until QV_PRINT has found a default printer once.
TPrinter* OPRN() { return setupPrinter().get(); }

}  // namespace rv
