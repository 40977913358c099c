/*
 * Runs poppler's command-line tools on a PDF and turns their printed text into the structs of the
 * header. Each reader collects the output through runProgram and then picks values out by pattern
 * or by column, so it depends on the layout these tools print. Output that doesn't match raises no
 * error here: the numbers of PdfInfo stay at zero and the lists come back empty.
 */
#include "tests/support/pdf.h"

#include <regex>
#include <sstream>

#include "tests/support/tempdir.h"

namespace rv::test {

PdfInfo pdfInfo(const std::string& pdf) {
    std::string out;
    runProgram({"pdfinfo", pdf}, &out);
    PdfInfo info;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)"))) info.pages = std::stoi(m[1]);
    if (std::regex_search(out, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+)"))) {
        info.width = std::stod(m[1]);
        info.height = std::stod(m[2]);
    }
    return info;
}

std::vector<PdfFont> pdfFonts(const std::string& pdf) {
    std::string out;
    runProgram({"pdffonts", pdf}, &out);
    std::vector<PdfFont> fonts;
    std::istringstream in(out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // The first two lines are the column titles and the rule under them.
        if (++n <= 2 || line.empty()) continue;
        std::istringstream ls(line);
        PdfFont f;
        ls >> f.name >> f.type;
        // A font type may be two words, such as "CID TrueType", so the columns are counted from
        // the end. For "WinAnsi yes yes no 12 0" rest has 6 items and rest[1], the "yes" under
        // emb, is taken.
        std::vector<std::string> rest;
        std::string w;
        while (ls >> w) rest.push_back(w);
        // name type [type2] encoding emb sub uni object ID
        // ... emb sub uni object ID
        if (rest.size() >= 5) f.embedded = rest[rest.size() - 5] == "yes";
        fonts.push_back(f);
    }
    return fonts;
}

std::vector<PdfImage> pdfImages(const std::string& pdf) {
    std::string out;
    runProgram({"pdfimages", "-list", pdf}, &out);
    std::vector<PdfImage> images;
    std::istringstream in(out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (++n <= 2 || line.empty()) continue;  // the column titles and their rule
        std::istringstream ls(line);
        PdfImage i;
        int number = 0;
        ls >> i.page >> number >> i.type >> i.width >> i.height;
        // A line whose numbers don't parse puts the stream in a failed state and is dropped;
        // number is read only to step over its column.
        if (ls) images.push_back(i);
    }
    return images;
}

std::string pdfText(const std::string& pdf, int page) {
    std::vector<std::string> args{"pdftotext", "-layout"};
    if (page > 0) {
        // Page 3 gives "-f 3 -l 3", the same first and last page; without these the whole document
        // is read.
        args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    // The final "-" makes pdftotext write to standard output instead of a file.
    args.insert(args.end(), {pdf, "-"});
    std::string out;
    runProgram(args, &out);
    return out;
}

std::vector<PdfWord> pdfWords(const std::string& pdf) {
    std::string out;
    runProgram({"pdftotext", "-bbox", pdf, "-"}, &out);
    std::vector<PdfWord> words;
    std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    int page = 0;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Words carry no page number of their own, so the page tags seen so far are counted; the
        // first makes it 1.
        if (line.find("<page ") != std::string::npos) ++page;
        std::smatch m;
        if (std::regex_search(line, m, word)) {
            PdfWord w;
            w.page = page;
            w.xMin = std::stod(m[1]);
            w.yMin = std::stod(m[2]);
            w.xMax = std::stod(m[3]);
            w.yMax = std::stod(m[4]);
            w.text = m[5];
            words.push_back(w);
        }
    }
    return words;
}

// The result points into words, so it holds only while that vector lives unchanged. Page 0 matches
// a word on any page.
const PdfWord* findWord(const std::vector<PdfWord>& words, const std::string& text, int page) {
    for (const auto& w : words)
        if (w.text == text && (page == 0 || w.page == page)) return &w;
    return nullptr;
}

}  // namespace rv::test
