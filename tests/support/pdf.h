#pragma once
// Reading PDFs back with poppler's tools (pdfinfo, pdffonts, pdftotext), as
// an independent reader would.
#include <string>
#include <vector>

namespace rv::test {

struct PdfInfo {
    int pages = 0;
    double width = 0, height = 0;  // the first page, in points
};
PdfInfo pdfInfo(const std::string& pdf);

struct PdfFont {
    std::string name, type;
    bool embedded = false;
};
std::vector<PdfFont> pdfFonts(const std::string& pdf);

// pdfimages -list: every picture drawn, with its size in pixels.
struct PdfImage {
    int page = 1;
    int width = 0, height = 0;
    std::string type;  // "image", "smask", ...
};
std::vector<PdfImage> pdfImages(const std::string& pdf);

// pdftotext -layout of one page (0: all), UTF-8.
std::string pdfText(const std::string& pdf, int page = 0);

struct PdfWord {
    std::string text;  // UTF-8
    int page = 1;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the page's top-left
};
// pdftotext -bbox: every word with its box.
std::vector<PdfWord> pdfWords(const std::string& pdf);
// The first word equal to `text` (nullptr when none).
const PdfWord* findWord(const std::vector<PdfWord>& words, const std::string& text, int page = 0);

}  // namespace rv::test
