#pragma once
// The page model of every graphic report. A page is a display list drawn in
// dots of a device fixed at 300 dots per inch: text, lines, boxes, rounded
// boxes, fills and images, each at positions measured from the printable
// area's origin (as a printer's drawing surface is). The paper is described
// by PageSize: its whole size and where the printable area starts on it.
//
// A page is kept in a page file of its own (save/load), so a report of
// thousands of pages holds only the page being drawn or shown in memory.
// The format is private to the program: a small binary list.
//
// Texts are Windows-1252 bytes, as everywhere inside the program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv::print {

inline constexpr int kDpi = 300;

// Millimetres to dots, rounded.
int mmToDots(double mm);

struct PageSize {
    int width = 2480, height = 3508;  // the paper in dots (A4 portrait)
    int offsetX = 0, offsetY = 0;     // where the printable area starts
    int printableWidth = 0, printableHeight = 0;  // 0: the paper less the offsets
    bool landscape() const { return width >= height; }
    int horzRes() const { return printableWidth > 0 ? printableWidth : width - offsetX; }
    int vertRes() const { return printableHeight > 0 ? printableHeight : height - offsetY; }
    bool operator==(const PageSize&) const = default;
};

// A4 of the virtual device: the whole sheet printable.
PageSize a4(bool landscape = false);

struct Font {
    std::string face = "Courier New";
    double points = 12;
    bool bold = false, italic = false, underline = false;
    bool operator==(const Font&) const = default;
};

// A colour as 0xRRGGBB.
using Colour = std::uint32_t;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour rgb(int r, int g, int b) {
    return Colour((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
}

enum class Align : std::uint8_t { Left, Right, Centre };

struct Op {
    enum Kind : std::uint8_t { Text, Line, Box, RoundBox, Fill, Image };
    Kind kind = Text;
    // Text: x1, y1 the anchor (y the top of the text cell; x the left edge,
    // the right edge or the centre by `align`). Line: from (x1, y1) to
    // (x2, y2). Box, RoundBox, Fill, Image: the rectangle's corners.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int pen = 1;            // line width in dots (Line, Box, RoundBox)
    int rx = 0, ry = 0;     // RoundBox: the corners' ellipse
    Colour colour = kBlack; // text or pen colour; Fill: the fill
    int font = 0;           // Text: index into the page's fonts
    Align align = Align::Left;
    std::string text;       // Text: the text; Image: the picture's file (host path)
    bool operator==(const Op&) const = default;
};

class Page {
public:
    Page() = default;
    explicit Page(const PageSize& s) : size(s) {}

    PageSize size;
    std::string description;  // the job's name
    std::vector<Font> fonts;
    std::vector<Op> ops;

    // The index of `f` in the font table (added when new).
    int font(const Font& f);

    void text(int x, int y, const std::string& s, const Font& f, Colour c = kBlack, Align a = Align::Left);
    void line(int x1, int y1, int x2, int y2, int pen = 1, Colour c = kBlack);
    void box(int x1, int y1, int x2, int y2, int pen = 1, Colour c = kBlack);
    void roundBox(int x1, int y1, int x2, int y2, int rx, int ry, int pen = 1, Colour c = kBlack);
    void fill(int x1, int y1, int x2, int y2, Colour c);
    void image(int x1, int y1, int x2, int y2, const std::string& file);

    // The texts of the page in drawing order (tests, searches).
    std::vector<std::string> texts() const;

    // Page file: false (and *error) when it cannot be written.
    bool save(const std::string& hostPath, std::string* error = nullptr) const;
    // nullopt when the file is missing or is no page file.
    static std::optional<Page> load(const std::string& hostPath);

    bool operator==(const Page&) const = default;
};

}  // namespace rv::print
