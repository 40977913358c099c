#pragma once
// The one renderer of the page model: a page is replayed with QPainter into
// the preview, into a QPrinter and into a QPdfWriter, so what is previewed
// is what is printed and what is saved. Also: the PDF writer and the
// printing of a list of page files, and the set of page files that an open
// preview holds (the clean-up of page files spares them).
#include <QFont>
#include <QRectF>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/page.h"

class QPainter;
class QPrinter;

namespace rv::print {

// The font a page's Font stands for, sized in dots of the 300 dpi page.
QFont qtFont(const Font& f);
// Width of `text` (1252) in dots of the page, and the height of the font's
// text cell.
double textWidth(const std::string& text, const Font& f);
double textHeight(const Font& f);

// Draws `page` with the whole sheet of paper filling `paper` (painter
// coordinates); the display list is placed at the page's printable offsets.
// `background`: paint the sheet white first.
void renderPage(QPainter& p, const Page& page, const QRectF& paper, bool background = true);

// Page numbers are 1-based positions in `files`.
struct PageRange {
    int from = 1, to = 0;  // to 0: the last page
};

// Writes the pages from..to of the page files as one PDF (text as text,
// fonts embedded). False, with the reason in *error, when a page file is
// missing or the PDF cannot be written; no partial file is left then.
bool writePdf(const std::vector<std::string>& files, const std::string& pdfPath, PageRange range = {},
              std::string* error = nullptr);

// Prints the given pages (1-based numbers into `files`) as one document on
// `printer`, each scaled to its paper. False with *error when a page file
// is missing or the printer cannot start.
bool printPages(QPrinter& printer, const std::vector<std::string>& files, const std::vector<int>& pages,
                std::string* error = nullptr);

// Page files held by an open preview: never removed by the clean-up.
void holdPageFiles(const std::vector<std::string>& files);
void releasePageFiles(const std::vector<std::string>& files);
bool pageFileHeld(const std::string& hostPath);

}  // namespace rv::print
