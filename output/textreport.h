#pragma once
// The text-report buffer and what is done with it.
//
// Some reports are written line by line into QVPRINT.DBF of the user's
// private temporary folder: a settings line, page markers with their text
// headers, and body lines whose first one or two characters are markup
// (font, colour, size). The buffer is shown in the preview as graphic pages
// (PREVIEW_DOS) or printed on a text printer as a raw ESC/P byte stream
// (the preview's print dialog, mode "&Texto").
//
//   if (!openTextBuffer(textBufferSettings('N'))) return;
//   for (each line) {
//       if (rt().LINW > 78) CABECN("PLANO DE CONTAS", "Conta   Nome");
//       GERA_LIN(line);
//   }
//   PREVIEW_DOS();
//
// Settings line: column 1 the page type ("N" normal, "." every line bold,
// another letter compact), columns 2-3 the text printer's page length
// ("66", another value below "66", or blank for 88 lines), columns 69-70 the
// text printer's left column (1 to 20).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/print/page.h"

namespace rv {

namespace print {
class RawPrinter;
}

// A settings line of the page type, page length ("66", "44", "" ...) and
// the text printer's left column.
std::string textBufferSettings(char type, const std::string& length = "", int leftColumn = 1);
// Creates the buffer afresh in work area 98 (deleting the old one), opened
// exclusively, with its settings line; MPAG := 0, LINW := 99. False when it
// cannot be created or opened (another program holds it; the user is told).
bool openTextBuffer(const std::string& settingsLine);

// Appends one line: "?" in front when `small` is above 0; COR := the colour
// when above 0. The work area selected before stays selected.
void GERA_LIN(const std::string& line, int small = 0, std::int64_t colour = 0);
// The page marker and 80-column text header; MPAG grows by one, LINW is set.
void CABECN(const std::string& title, const std::string& heading1 = "", const std::string& heading2 = "",
            const std::string& subtitle = "", const std::string& subtitle2 = "", int titleColumn = 30,
            const std::string& pageKind = " ", int ruleWidth = 75);
// The 132-column twin (the title column has no effect).
void CABECC(const std::string& title, const std::string& heading1 = "", const std::string& heading2 = "",
            const std::string& subtitle = "", const std::string& subtitle2 = "", int titleColumn = 50,
            const std::string& pageKind = " ", int ruleWidth = 131);

// The markup readers: the line's colour (0xRRGGBB, 0 the default), its font
// ("ofont1" normal, "ofont2" bold, "ofont3" large) and its printable text.
print::Colour DEF_COR(const std::string& line);
std::string DEF_FTE(const std::string& line);
std::string DEF_COL(const std::string& line);

// Renders the buffer into a print job and opens the preview on it; then
// reduces the buffer to its settings line. Nothing happens unless the
// buffer is open and holds at least two lines.
void PREVIEW_DOS(const std::string& title = "Relat\xf3rio", int smallHeight = -7, bool smallBold = false);

// The left-margin dialog: ZZZZZ in centimetres, kept in ZZZ.MEM of the
// data folder.
void ZZZ();
// The saved left margin (0 when none is saved).
double savedLeftMargin();
void saveLeftMargin(double cm);

// A text from the memo line store open in the current work area (fields
// CHAVE, TEXTO, optional QTDLN), sought by its key in the current order.
std::string CARREGA_TEXTO(const std::string& key, int skip = 0, int mostLines = 701, bool lineBreaks = true);

// --- the text printer ------------------------------------------------------

// The pages to print: range 1 all, 2 the current page, 3 from..to.
struct TextPageRange {
    int range = 1;
    int from = 1, to = 0;  // to 0: to the end
    int current = 1;
};

// The text printer's rendering of the buffer as a stream: feed every line
// (the settings line first) and then finish(); the bytes go to `out` in
// chunks. line() returns false once the range has ended or a write failed.
class TextPrinterStream {
public:
    using Sink = std::function<bool(std::string_view)>;
    TextPrinterStream(TextPageRange range, Sink out);
    bool line(std::string_view des);
    bool finish();
    bool failed() const { return failed_; }

private:
    void printAt(std::string_view text, bool bold, bool condensed);
    void put(std::string_view bytes);
    bool flush();

    TextPageRange range_;
    Sink out_;
    std::string buf_;
    bool settingsRead_ = false, stopped_ = false, failed_ = false, skipping_ = false, pageOpen_ = false;
    char pageDefault_ = 'N', type_ = 'N';
    int left_ = 1, counter_ = 99, page_ = 0, head_ = 1;
};

// Plain ASCII for a text printer: accented letters folded by the printer
// table, other bytes of 0x80 and above folded to a letter or "?", control
// bytes to blanks; "&" becomes "_" in the text reports (`reportAmpersand`),
// while the forms (boletos, labels) keep it.
std::string foldForTextPrinter(std::string_view s, bool reportAmpersand = true);

// The text-printer object of the documents printed on pre-printed forms
// (boletos, labels): texts at a line and column of the page, plain, bold or
// condensed, as a raw ESC/P byte stream handed to `out` in chunks. Lines
// and columns count from 1; the head only moves down (a line above the head
// prints on the head's line), and a column left of the head returns the
// carriage first. Every text is folded for the printer (foldForTextPrinter).
class TextPrinterPage {
public:
    using Sink = std::function<bool(std::string_view)>;
    explicit TextPrinterPage(Sink out);
    // Control codes, as they are.
    void codes(std::string_view bytes);
    // The head at line 1, column 1 of a new page.
    void startPage();
    void say(int line, int column, std::string_view text, bool bold = false, bool condensed = false);
    // Ends the head's line when it holds text, then ejects the page.
    void endPage();
    // Ends the head's line when it holds text and hands every byte over;
    // false when a write failed.
    bool finish();
    int line() const { return line_; }

private:
    void put(std::string_view bytes);
    std::string buf_;
    Sink out_;
    int line_ = 1, column_ = 1;
    bool failed_ = false;
};

// The text printer's destination: EPSON.PRN of the temporary folder (a
// network printer: "\\host\..." or "host:port" gives host:9100 or that
// port), else the setting textPrinter.lpt1 (textPrinter.lpt2 with the
// marker QVLPT2 in the data folder); see platform/print/rawprinter.h.
std::string textPrinterDestination();
// Opens the text printer for a document printed on it at once; while it
// cannot be opened the user is asked "Impressora Desligada. Encerra ?":
// "Sim" gives nullptr (the caller ends), "Não" tries again.
std::unique_ptr<print::RawPrinter> openTextPrinterAsking();
// Prints the open buffer on the text printer; false when the printer
// cannot be opened or written ("Impressora Desligada !").
bool PRINT_TEXTO(const TextPageRange& range);

}  // namespace rv
