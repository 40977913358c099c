/*
 * Collects text reports line by line in a buffer table and turns them into a drawn preview or into
 * bytes for a text printer. openTextBuffer starts the table with a settings line, GERA_LIN and the
 * CABECN and CABECC headers append to it, and PREVIEW_DOS or PRINT_TEXTO read it back through
 * BufferLines. Structure travels in the text itself: lines beginning with PAGINA start pages, and
 * leading characters choose colour and style, so writers and readers must agree on exact columns.
 * MPAG and LINW in the runtime carry the page number and line count between calls. The saved left
 * margin and the joining of memo lines are handled here as well.
 */
#include "output/textreport.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/descriptor.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/memfile.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/print/rawprinter.h"
#include "platform/text/cp1252.h"
#include "platform/text/decimal.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace fs = std::filesystem;

namespace rv {

namespace {

constexpr int kBufferArea = 98;
constexpr const char* kBufferAlias = "QVPRINT";

// Past the end it gives a blank, so short lines can be tested by column as if they were padded.
char at1(std::string_view s, size_t i) { return i < s.size() ? s[i] : ' '; }
bool oneOf(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The buffer's table when it is open in one of the work areas 1 to 100.
dbf::Table* bufferTable() {
    int area = areas::byAlias(kBufferAlias);
    if (area < 1 || area > 100) return nullptr;
    return areas::table(area);
}

void appendLine(dbf::Table& t, const std::string& des, std::int64_t colour = 0) {
    t.appendBlank();
    t.setText("DES", des);
    // COR is written only for a positive colour; otherwise the field stays as appendBlank left it.
    if (colour > 0) t.setInt("COR", colour);
    t.commit();
}

bool isRule(std::string_view s) { return startsWith(s, "-----------"); }

// The buffer's lines in record order, read one at a time with a look-ahead.
class BufferLines {
public:
    // The record count is fixed here, so lines appended while reading are not seen.
    explicit BufferLines(dbf::Table& t) : t_(t), count_(t.recCount()) {}
    // The line `ahead` lines on (0: the current one); nullopt past the end.
    const std::string* peek(size_t ahead = 0) {
        // Reads records until the queue reaches the wanted line. The pointer refers into the queue
        // and is good only until next() or skip() removes that line.
        while (ahead_.size() <= ahead) {
            if (!readOne()) return nullptr;
        }
        return &ahead_[ahead];
    }
    std::optional<std::string> next() {
        if (!peek()) return std::nullopt;
        std::string s = std::move(ahead_.front());
        ahead_.pop_front();
        return s;
    }
    void skip(size_t n) {
        for (size_t i = 0; i < n && next(); ++i) {
        }
    }

private:
    bool readOne() {
        // Moves the table's own record pointer and passes over deleted records, so positions count
        // live lines, not record numbers.
        while (recno_ < count_) {
            t_.goTo(++recno_);
            if (t_.deleted()) continue;
            ahead_.push_back(t_.getText("DES"));
            return true;
        }
        return false;
    }
    dbf::Table& t_;
    std::uint32_t count_;
    std::uint32_t recno_ = 0;
    std::deque<std::string> ahead_;
};

std::string memFilePath() { return rt().DIRE_REDE + "ZZZ.MEM"; }

}  // namespace

// --- the buffer -------------------------------------------------------------

std::string textBufferSettings(char type, const std::string& length, int leftColumn) {
    // Builds the buffer's first line by column: type in 1, page length in 2 and 3, left column in
    // 69 and 70. Type N, "66" and 3 give "N66", blanks up to column 68, then " 3".
    // TextPrinterStream::line reads the same columns.
    std::string s(1, type);
    s += padr(length, 2);
    s = padr(s, 68) + str(std::clamp(leftColumn, 1, 20), 2);
    return s;
}

// Replaces the buffer with a new one that holds only the settings line. False means the file could
// not be removed, created or opened, and the operator has been told; the caller's work area is
// selected again either way.
bool openTextBuffer(const std::string& settingsLine) {
    Runtime& r = rt();
    int was = areas::current();
    // Both the fixed area and any other area holding the alias are closed first, since the file is
    // about to be deleted and created again.
    areas::close(kBufferArea);
    int other = areas::byAlias(kBufferAlias);
    if (other) areas::close(other);
    const std::string path = r.DIR_TEMP + "QVPRINT.DBF";
    try {
        std::string old = findInFolder(r.DIR_TEMP, "QVPRINT.DBF").str();
        if (!old.empty()) removeHostFile(old);
        dbf::Table::create(path, {{"DES", 'C', 131, 0}, {"COR", 'N', 12, 0}, {"FON", 'C', 10, 0}});
        areas::select(kBufferArea);
        dbf::Table& t = areas::open(path, kBufferAlias, dbf::OpenMode::Exclusive);
        t.zap();
        appendLine(t, settingsLine);
    } catch (const std::exception&) {
        areas::close(kBufferArea);
        areas::select(was);
        QV_ENTER(2, "Arquivo de impressão em uso. Tente novamente."_cp);
        return false;
    }
    areas::select(was);
    // With the count at zero, the first header numbers its page 1.
    r.MPAG = 0;
    r.LINW = 99;
    return true;
}

// Adds a body line; positive small puts "?" in front, which both renderers take as small print.
// LINW is not advanced here, and without an open buffer the line is dropped silently.
void GERA_LIN(const std::string& line, int small, std::int64_t colour) {
    dbf::Table* t = bufferTable();
    if (!t) return;
    appendLine(*t, small > 0 ? "?" + line : line, colour);
}

namespace {

void header(bool wide, const std::string& title, const std::string& heading1, const std::string& heading2,
            const std::string& subtitle, const std::string& subtitle2, int titleColumn,
            const std::string& pageKind, int ruleWidth) {
    // Writes a page marker followed by the text header that the preview can replace with a drawn
    // one. The page number and LINW change even when no buffer is open.
    Runtime& r = rt();
    dbf::Table* t = bufferTable();
    r.MPAG += 1;
    const bool second = alltrim(pageKind) == "2";
    const bool h1 = !isBlank(heading1), h2 = !isBlank(heading2), s2 = !isBlank(subtitle2);
    // The marker has fixed columns: 1 to 8 the kind, 9 a "*" when headings follow, 10 to 59 the
    // title, and the subtitle from 60. PREVIEW_DOS and spreadsheetLines depend on them.
    std::string marker = second ? "PAGINA2 " : "PAGINA  ";
    // A second-half header starts at 45 because it shares the sheet with the page above it.
    r.LINW = second ? 45 : 0;
    marker += h1 ? "*" : " ";
    marker += padr(title, 50);
    marker += s2 ? alltrim(subtitle2) + (wide ? " - " : "/") + alltrim(subtitle) : subtitle;
    if (!t) return;
    appendLine(*t, marker);
    // A narrow header with a title of at most one character is just the marker; no header lines
    // are added to LINW.
    if (!wide && title.size() <= 1) return;
    const int col = wide ? 50 : std::max(1, titleColumn);
    const std::string trimmed = alltrim(title);
    const int pageAt = wide ? 124 : 68;
    // "Pag." starts after column 68 or 124, which puts the three-digit number at 73 or 129,
    // exactly where PREVIEW_DOS looks for it.
    appendLine(*t, padr(padr(wide ? left(r.MREL, 49) : r.MREL, col - 1) + title, pageAt) + "Pag." + str(r.MPAG, 3));
    // A ten-character date plus col - 11 blanks makes col - 1 characters, so the asterisks start
    // under the title. For column 50 that is 10 + 39 = 49.
    appendLine(*t, QVDATE() + space(std::max(0, col - 11)) + replicate("*", int(trimmed.size())));
    const std::string sub = alltrim(subtitle);
    // An empty subtitle still takes a line, because readers skip title, date, subtitle and rule as
    // a block of four. In narrow reports it is centred under the title: column 30, a title of 20
    // and a subtitle of 10 give 29 + 10 - 5 = 34 blanks.
    if (sub.empty())
        appendLine(*t, "");
    else if (wide)
        appendLine(*t, space(col - 1) + sub);
    else
        appendLine(*t, space(std::max(0, (col - 1) + int(trimmed.size()) / 2 - int(sub.size()) / 2)) + sub);
    if (s2 && !wide) appendLine(*t, alltrim(subtitle2));
    appendLine(*t, replicate("-", ruleWidth));
    // Counts the lines after the marker: title, date, subtitle and rule make 4, one heading with
    // its rule makes 6, and two headings make 7. A second subtitle on its own line adds one more
    // below.
    int grow = 4;
    if (h1) {
        appendLine(*t, heading1);
        grow = 6;
        if (h2) {
            appendLine(*t, heading2);
            grow = 7;
        }
        appendLine(*t, replicate("-", ruleWidth));
    }
    if (s2 && !wide) ++grow;
    r.LINW += grow;
}

}  // namespace

void CABECN(const std::string& title, const std::string& heading1, const std::string& heading2,
            const std::string& subtitle, const std::string& subtitle2, int titleColumn, const std::string& pageKind,
            int ruleWidth) {
    // The narrow form, where the caller chooses the title column and a second subtitle gets its
    // own line.
    header(false, title, heading1, heading2, subtitle, subtitle2, titleColumn, pageKind, ruleWidth);
}

void CABECC(const std::string& title, const std::string& heading1, const std::string& heading2,
            const std::string& subtitle, const std::string& subtitle2, int, const std::string& pageKind,
            int ruleWidth) {
    // The wide form fixes the title at column 50 and ignores the column argument, which is why
    // that parameter has no name.
    header(true, title, heading1, heading2, subtitle, subtitle2, 50, pageKind, ruleWidth);
}

// --- markup -----------------------------------------------------------------

print::Colour DEF_COR(const std::string& line) {
    // Reads the colour from the first two characters, so a style mark and a colour mark can be
    // combined in either order. When both are colours, "@" wins over "$" and "$" over "%".
    const char a = at1(line, 0), b = at1(line, 1);
    if (!oneOf(a, ".#@$%?!") && !oneOf(b, "@$%")) return 0;
    auto has = [&](char c) { return a == c || b == c; };
    if (has('@')) return print::rgb(200, 0, 0);
    if (has('$')) return print::rgb(0, 200, 0);
    if (has('%')) return print::rgb(0, 0, 200);
    // A parenthesis does not pass the test above by itself. It counts beside a mark that does, so
    // "?) text" is grey and ") text" stays black.
    if (has(')')) return print::rgb(70, 70, 70);
    return 0;
}

std::string DEF_FTE(const std::string& line) {
    // Without a mark in column 1 the second character is not considered. The dot is tested last
    // and so wins over "#": "#." gives ofont2.
    const char a = at1(line, 0), b = at1(line, 1);
    if (!oneOf(a, ".#@$%?!")) return "ofont1";
    std::string f = "ofont1";
    if (a == '#' || b == '#') f = "ofont3";
    if (a == '.' || b == '.') f = "ofont2";
    return f;
}

std::string DEF_COL(const std::string& line) {
    // Removes the marks without shifting text that was laid out in columns. A blank after the
    // marks means they occupied columns, so blanks replace them; text that touches the marks just
    // moves left.
    constexpr std::string_view markers = ".#@$%";
    const char a = at1(line, 0), b = at1(line, 1), c = at1(line, 2);
    const bool first = oneOf(a, markers), second = first && oneOf(b, markers);
    std::string out;
    if (second) {
        // "#@ Total" becomes three blanks and "Total", the same eight columns as before, while
        // "#@Total" becomes "Total". The same mark twice is removed without replacement.
        out = c == ' ' && a != b ? "  " + substr(line, 3) : substr(line, 3);
    } else if (first && a == '.') {
        // A dot followed directly by text is not a mark, so an amount such as ".50" is kept whole.
        if (b == ' ' && c == ' ')
            out = " " + substr(line, 2);
        else if (b == ' ')
            out = substr(line, 3);
        else
            out = line;
    } else if (first) {
        out = b == ' ' ? " " + substr(line, 2) : substr(line, 2);
    } else {
        out = line;
    }
    return left(out, 132);
}

// --- the graphic rendering --------------------------------------------------

double savedLeftMargin() {
    // Gives the margin in centimetres. A missing or unreadable file, a missing variable or a value
    // that is not a finite number all count as no margin.
    std::string file = findInFolder(rt().DIRE_REDE, "ZZZ.MEM").str();
    if (file.empty()) return 0;
    auto vars = dbf::readMemFile(file);
    if (!vars) return 0;
    const dbf::MemVar* v = dbf::findMemVar(*vars, "ZZZZZ");
    if (!v || v->type != 'N' || !std::isfinite(v->number)) return 0;
    return std::clamp(v->number, 0.0, 99.9);
}

void saveLeftMargin(double cm) {
    dbf::MemVar v;
    v.name = "ZZZZZ";
    v.type = 'N';
    // Limited and rounded to one decimal so that the value fits the stored width of four: 2.37 is
    // kept as 2.4.
    v.number = std::round(std::clamp(cm, 0.0, 99.9) * 10) / 10;
    v.width = 4;
    v.decimals = 1;
    // An existing file is rewritten under the name found on disk, which avoids a second file where
    // names differ only in case. This variable becomes its whole content.
    std::string file = findInFolder(rt().DIRE_REDE, "ZZZ.MEM").str();
    dbf::writeMemFile(file.empty() ? memFilePath() : file, {v});
}

// Draws the buffer as pages, ends the job, then cuts the buffer back to its settings line. It
// returns at once when the buffer is not open or has fewer than two records, as then there is
// nothing beyond the settings.
void PREVIEW_DOS(const std::string& title, int smallHeight, bool smallBold) {
    Runtime& r = rt();
    if (findInFolder(r.DIR_TEMP, "QVPRINT.DBF").empty()) return;
    dbf::Table* t = bufferTable();
    if (!t || t->recCount() < 2) return;
    r.ZZZ = 0;
    bool headers = true;
    try {
        // When this marker exists, the text headers are printed as ordinary lines and not replaced
        // by drawn ones. A failed lookup counts as not found.
        headers = !findExisting("C:\\QVTEXTO");
    } catch (const FileError&) {
    }
    QV_AGUARDE("Visão da Impressão"_cp);
    r.ANDAR = "???";
    TPrinter& o = PRINTBEGIN(title, false, true, "", true);

    BufferLines lines(*t);
    const std::string settings = lines.peek() ? *lines.peek() : std::string();
    const char pageDefault = at1(settings, 0);
    char type = pageDefault;
    if (!findInFolder(r.DIRE_REDE, "ZZZ.MEM").empty()) {
        r.ZZZZZ = savedLeftMargin();
        // Turns centimetres into columns; they become device units further down, once CC is known.
        // In the non-N case 2 cm gives 7.8 columns, and at 300 dots per inch 7.8 * 30 = 234 dots,
        // about 2 cm again.
        r.ZZZ = r.ZZZZZ * (type == 'N' ? 3.1 : 3.9);
    }
    // The height may come in negative, so the point size uses its absolute value. The sign still
    // matters for F5, where exactly -7 selects 10 points.
    const double small = std::abs(smallHeight);
    const print::Font F1{"Courier New", 12, type == '.'}, F2{"Courier New", 12, true}, F3{"Courier New", 18, true},
        F4{"Courier New", small, smallBold}, F5{"Courier New", smallHeight == -7 ? 10.0 : small},
        F6{"Courier New", F5.points, true}, F7{"Courier New", small}, F8{"Courier New", 14, true},
        F9{"Courier New", small, true};
    const double FC = o.nLogPixelX() / 300.0, FL = o.nLogPixelY() / 300.0 * 0.96;
    const double CC = 30 * FC;
    r.ZZZ *= CC;
    // At 300 units to the inch, 37.5 units give eight lines to the inch, before the 0.96 vertical
    // factor.
    double LL = 37.5 * FL;
    // 9000 stands for "no page open yet". startPage, the body lines and the final empty-report
    // test all check it, so it must not be replaced by 0.
    double row = 9000;
    // The settings line is never printed; a type "N" buffer of 66 lines has
    // six lines to the inch.
    if (lines.peek()) {
        if (type == 'N' && substr(settings, 2, 2) == "66") LL = 50 * FL;
        lines.skip(1);
    }
    const double x = CC + r.ZZZ;
    auto startPage = [&] {
        if (row < 9000) o.EndPage();
        o.StartPage();
        row = 0;
    };
    auto say = [&](const std::string& text, const print::Font& f, print::Colour c) {
        o.Say(row, x, trim(text), f, 0, c);
    };
    // Chooses font and text for one line at the current row. The page type is tested first: on a
    // "." page the marks are neither interpreted nor removed, though DEF_COR still reads the
    // colour.
    auto printLine = [&](const std::string& line) {
        const print::Colour colour = DEF_COR(line);
        const char a = at1(line, 0), b = at1(line, 1), c = at1(line, 2);
        if (type == '.') {
            say(line, F2, colour);
        } else if (a == '?') {
            // "?." is small and bold. With a blank after it, mark and blank are removed; without
            // one only the "?" goes, so a number such as ".50" keeps its dot.
            if (b == '.') {
                say(c == ' ' ? substr(line, 4) : substr(line, 2), F6, colour);
            } else {
                static const char* const pairs[] = {") ", "@ ", "$ ", "% ", " @", " $", " %"};
                // A colour mark paired with a blank is dropped together with the "?": "?@ Total"
                // prints "Total". Other text loses just the "?".
                std::string two = substr(line, 2, 2);
                bool pair = false;
                for (const char* p : pairs) pair = pair || two == p;
                say(pair ? substr(line, 4) : substr(line, 2), F5, colour);
            }
        } else if (a == '!') {
            if (type == 'N') {
                // Small print on an N page sits half a line lower. The row is put back afterwards
                // so that the next line keeps the normal spacing.
                row += LL / 2;
                say(substr(line, 2), smallBold ? F4 : F7, colour);
                row -= LL / 2;
            } else {
                say(substr(line, 2), F2, colour);
            }
        } else if (a == '.' && b == ' ' && type != 'N') {
            say(substr(line, 3), F9, colour);
        } else if (type == 'N') {
            std::string f = DEF_FTE(line);
            // N pages are cut to 79 characters before drawing.
            say(left(DEF_COL(line), 79), f == "ofont3" ? F3 : f == "ofont2" ? F2 : F1, colour);
        } else {
            say(DEF_COL(line), F4, colour);
        }
    };

    while (auto line = lines.next()) {
        if (!startsWith(*line, "PAGINA")) {
            // A report without markers still gets a page. The row moves down before each body
            // line, unlike the line directly after a marker.
            if (row >= 9000) startPage();  // body lines before any marker
            row += LL;
            printLine(*line);
            continue;
        }
        const std::string& m = *line;
        // The N type lasts for its own page; the next marker of another kind returns to the type
        // in the settings line.
        type = startsWith(m, "PAGINAN ") ? 'N' : pageDefault;
        if (startsWith(m, "PAGINA2 ")) {
            if (row >= 9000) startPage();
            row = 44 * LL;
        } else {
            startPage();
        }
        // Only a marker with a title is followed by header lines. One without leaves the next
        // lines as body, so nothing may be skipped for it.
        if (headers && !isBlank(substr(m, 10, 3))) {
            const std::string ttl = alltrim(substr(m, 10, 50));
            const std::string sub = alltrim(substr(m, 60, 70));
            const char c9 = at1(m, 8);
            int pageNo = 0;
            if (c9 >= '1' && c9 <= '9') {
                // A digit in column 9 gives the number of text header lines to replace; no page
                // number is read in that case.
                lines.skip(size_t(c9 - '0'));
            } else {
                // The page number must be read before the skip, because it exists only in the text
                // title line about to be passed over.
                if (const std::string* first = lines.peek())
                    pageNo = int(val(substr(*first, type == 'N' || type == '.' ? 73 : 129, 3)));
                lines.skip(4);
                // A second subtitle pushes the rule to the fifth line, so a rule left over after
                // four lines is skipped as well. Column headings stay and print as body.
                if (const std::string* cur = lines.peek(); cur && isRule(*cur)) lines.skip(1);
            }
            const double Y = row;
            o.SayBitmap(Y + 5 * FL, CC + r.ZZZ, o.logo("KEVBR.BMP"), 476 * FC, 144 * FL);
            o.Box(Y + 1 * FL, 590 * FC + r.ZZZ, Y + 180 * FL, 2338 * FC + r.ZZZ);
            // Titles longer than 36 characters drop from 18 to 14 points.
            o.Say(Y + 20 * FL, 21 * CC + r.ZZZ, ttl, ttl.size() > 36 ? F8 : F3);
            if (pageNo > 0) o.Say(Y + 50 * FL, 74 * CC + r.ZZZ, str(pageNo, 3), F1);
            if (sub.size() < 38) o.Say(Y + 100 * FL, 21 * CC + r.ZZZ, sub, F2);
            DateTime now = r.clock.now();
            o.Say(Y + 100 * FL, 61 * CC + r.ZZZ,
                  QVDATE() + " " + strzero(now.hour, 2) + ":" + strzero(now.minute, 2), F1);
            // A subtitle of 38 characters or more does not go in the box; it is drawn below, and
            // the closing line moves from 190 to 250 units.
            if (sub.size() >= 38) {
                o.Say(180 * FL + Y, CC + r.ZZZ, sub, F1);
                row += 250 * FL;
            } else {
                row += 190 * FL;
            }
            o.Line(row, CC + r.ZZZ, row, 2338 * FC + r.ZZZ);
            row += 20 * FL;
        }
        // The line after the marker (or its header) goes at the row just set.
        if (auto first = lines.peek(); first && !startsWith(*first, "PAGINA")) printLine(*lines.next());
    }
    // No page was started, so one is made to carry the notice; EndPage below then always has a
    // page to close.
    if (row >= 9000) {
        o.StartPage();
        row = 0;
        o.Say(0, 0, "Vazio...", F1);
    }
    o.EndPage();
    QV_AGUARDE("", 0);
    PRINTEND();
    r.ANDAR = " ";
    // The table is looked up again and not taken from t, so a buffer closed while PRINTEND ran is
    // left alone. Keeping the settings line lets further lines be added without opening the buffer
    // afresh.
    if (dbf::Table* still = bufferTable()) {
        try {
            still->goTo(1);
            std::string first = still->recCount() > 0 ? still->getText("DES") : std::string();
            still->zap();
            appendLine(*still, first);
        } catch (const std::exception&) {
        }
    }
    r.LINW = 0;
    r.MPAG = 0;
}

// --- the left margin ----------------------------------------------------------

void ZZZ() {
    Runtime& r = rt();
    // The margin is edited in tenths with one decimal: 2.5 cm becomes 25 units at scale 1, and the
    // division after the dialog turns it back into 2.5.
    Decimal margin(std::int64_t(std::llround(savedLeftMargin() * 10)), 1);
    HouseDialog dlg("Folha impressa", 0, 0, 6, 40, r.OTELAO);
    dlg.setObjectName("ZZZ");
    houseSay(&dlg, 1, 1, "      Margem Esquerda        cm");
    TVGetOptions og;
    og.row = 1, og.col = 19, og.width = 40;
    og.value = GetBinding::of(margin);
    og.picture = "99.9";
    og.name = "ZZZZZ";
    new TVGet(&dlg, og);
    bool ok = false;
    houseButton(&dlg, 3, 5, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 60, 12);
    houseButton(&dlg, 3, 20, "&Desistir", [&] { dlg.reject(); }, 60, 12);
    r.ui->runDialog(dlg);
    if (!ok) return;
    // Set before the file is written, so the runtime holds the new margin even when saving fails.
    // PREVIEW_DOS reads the file again whenever it exists.
    r.ZZZZZ = double(margin.units()) / std::pow(10.0, margin.scale());
    try {
        saveLeftMargin(r.ZZZZZ);
    } catch (const FileError&) {
        QV_ENTER(2, "Não foi possível gravar a margem."_cp);
    }
}

// --- the memo line store --------------------------------------------------------

std::string CARREGA_TEXTO(const std::string& key, int skip, int mostLines, bool lineBreaks) {
    // Joins the stored lines of one key from the current work area into running text. The area
    // must be ordered by that key, since reading stops at the first different one, and its record
    // pointer is left after the last line read.
    dbf::Table* t = areas::table(areas::current());
    if (!t || isBlank(key)) return "";
    const int chave = t->fieldIndex("CHAVE"), texto = t->fieldIndex("TEXTO"), qtdln = t->fieldIndex("QTDLN");
    if (chave < 0 || texto < 0) return "";
    const std::string wanted = trim(key);
    t->seek(key);
    // Skipping past the key's last line is harmless: the loop's key test then fails and the result
    // is empty.
    if (skip > 0) t->skip(skip);
    auto sameKey = [&] { return !t->eof() && trim(t->getText(chave)) == wanted; };
    // Tables without the QTDLN field behave as if each line had a count of 1.
    auto count = [&] { return qtdln >= 0 ? int(t->getInt(qtdln)) : 1; };
    auto startsLine = [](const std::string& s) {
        return startsWith(s, "-----") || startsWith(s, "_____") || startsWith(s, "    ");
    };
    std::string out;
    int taken = 0;
    while (sameKey() && taken < mostLines) {
        const std::string text = t->getText(texto);
        const int q = count();
        if (startsWith(text, ".TESTEMUNHA")) break;
        // The line after this one (under the same key).
        std::string next;
        int nextQ = 1;
        // This one step serves as look-ahead and as the loop's advance, so no second skip may be
        // added. When the next record has another key, next stays empty.
        t->skip(1);
        if (sameKey()) {
            next = t->getText(texto);
            nextQ = count();
        }
        // The count asks for empty lines before the text, one fewer than its value and at most
        // four: 3 gives two, 9 gives four.
        if (qtdln >= 0)
            for (int i = 1; i < std::min(q, 5); ++i) out += "    \r\n";
        const std::string trimmed = trim(text);
        if (isBlank(text) && text.size() >= 60) {
            out += "    \r\n";
        } else {
            // Decides whether the line ends here or joins the next. It ends after a full stop,
            // when shorter than 44 characters, or when this line or the next opens a block of its
            // own; other lines are taken as wrapped text.
            const bool own = (!trimmed.empty() && trimmed.back() == '.') ||
                             (trimmed.size() >= 3 && trimmed.compare(trimmed.size() - 3, 3, ".\r\n") == 0) ||
                             at1(text, 0) == '#' || at1(text, 0) == '>' || startsLine(text) ||
                             trimmed.size() < 44 || at1(next, 0) == '#' || at1(next, 0) == '>' ||
                             (!next.empty() && next[0] == '.') || startsLine(next) || nextQ > 1;
            if (own)
                out += trimmed + "\r\n";
            else
                out += trimmed + " " + (lineBreaks ? "\r\n" : "");
        }
        ++taken;
    }
    return out;
}

// --- the text printer -------------------------------------------------------------

std::string foldForTextPrinter(std::string_view s, bool reportAmpersand) {
    // Reduces the text to plain ASCII with one output character for each input byte, so column
    // positions hold: "Ação" in Windows-1252 becomes "Acao".
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        char o;
        // Control bytes become blanks, since an ESC or form feed inside report data would
        // otherwise act as a printer command.
        if (c < 0x20 || c == 0x7F) o = ' ';
        else if (c == '&' && reportAmpersand) o = '_';
        else if (c < 0x80) o = ch;
        else if (c >= 0xC0 && c <= 0xC5) o = 'A';
        else if (c >= 0xC8 && c <= 0xCB) o = 'E';
        else if (c >= 0xCC && c <= 0xCF) o = 'I';
        else if (c >= 0xD2 && c <= 0xD6) o = 'O';
        else if (c >= 0xD9 && c <= 0xDC) o = 'U';
        else if (c >= 0xE0 && c <= 0xE5) o = 'a';
        else if (c >= 0xE8 && c <= 0xEB) o = 'e';
        else if (c >= 0xEC && c <= 0xEF) o = 'i';
        else if (c >= 0xF2 && c <= 0xF6) o = 'o';
        else if (c >= 0xF9 && c <= 0xFC) o = 'u';
        else {
            switch (c) {
                case 0xC7: o = 'C'; break;
                case 0xE7: o = 'c'; break;
                case 0xBA: case 0xAA: case 0xA0: o = ' '; break;
                case 0xA6: o = 'a'; break;
                case 0xA7: o = 'o'; break;
                // Letters the printer table lacks, folded to their plain letter.
                case 0xD1: o = 'N'; break;
                case 0xF1: o = 'n'; break;
                case 0xC6: o = 'A'; break;
                case 0xE6: o = 'a'; break;
                case 0xD8: o = 'O'; break;
                case 0xF8: o = 'o'; break;
                case 0xDD: case 0x9F: o = 'Y'; break;
                case 0xFD: case 0xFF: o = 'y'; break;
                case 0xDF: o = 's'; break;
                case 0x8A: o = 'S'; break;
                case 0x9A: o = 's'; break;
                case 0x8E: o = 'Z'; break;
                case 0x9E: o = 'z'; break;
                case 0xD0: o = 'D'; break;
                case 0xF0: o = 'd'; break;
                case 0x8C: o = 'O'; break;
                case 0x9C: o = 'o'; break;
                case 0x91: case 0x92: case 0xB4: o = '\''; break;
                case 0x93: case 0x94: o = '"'; break;
                case 0x96: case 0x97: case 0xAD: o = '-'; break;
                // Even an unlisted byte produces a character, which keeps the columns to its right
                // in place.
                default: o = '?'; break;
            }
        }
        out += o;
    }
    return out;
}

namespace {
constexpr char ESC = '\x1B';
// The literals are split because E and F are hexadecimal digits and would otherwise join the \x1B
// escape.
constexpr std::string_view kBoldOn = "\x1B" "E", kBoldOff = "\x1B" "F";
constexpr std::string_view kCondensedOn = "\x0F", kCondensedOff = "\x12";
constexpr size_t kChunk = 64 * 1024;
}  // namespace

TextPrinterStream::TextPrinterStream(TextPageRange range, Sink out) : range_(range), out_(std::move(out)) {
    // The spare 512 bytes take the piece that crosses the chunk limit, because put appends first
    // and checks afterwards.
    buf_.reserve(kChunk + 512);
}

void TextPrinterStream::put(std::string_view bytes) {
    buf_.append(bytes);
    if (buf_.size() >= kChunk) flush();
}

bool TextPrinterStream::flush() {
    // After the first failed write nothing more is sent, but the buffer is still emptied so that
    // it cannot grow for the rest of the report.
    if (!buf_.empty() && !failed_) {
        if (!out_(buf_)) failed_ = true;
    }
    buf_.clear();
    return !failed_;
}

namespace {
// A text between the codes of its style.
void putStyled(std::string& out, std::string_view text, bool bold, bool condensed) {
    // The codes are closed in reverse order within the same piece of text, so a style does not run
    // on into the next line.
    if (bold) out += kBoldOn;
    if (condensed) out += kCondensedOn;
    out += text;
    if (condensed) out += kCondensedOff;
    if (bold) out += kBoldOff;
}
}  // namespace

void TextPrinterStream::printAt(std::string_view text, bool bold, bool condensed) {
    // Text that arrives before any page marker opens a page at the current count, so no empty
    // lines are sent ahead of it.
    if (!pageOpen_) {
        pageOpen_ = true;
        head_ = counter_;
    }
    // Brings the paper down to the counted line: with head_ at 1 and counter_ at 3, two line ends
    // are sent. Lines that were counted but not printed thus appear as empty ones.
    for (; head_ < counter_; ++head_) put("\r\n");
    if (!text.empty()) {
        put(space(left_ - 1));
        std::string styled;
        putStyled(styled, text, bold, condensed);
        put(styled);
    }
    put("\r\n");
    head_ = counter_ + 1;
}

// Takes the buffer one line at a time, the settings line first. False tells the caller to stop,
// either because the page range is done or because writing failed.
bool TextPrinterStream::line(std::string_view des) {
    if (stopped_ || failed_) return false;
    if (!settingsRead_) {
        settingsRead_ = true;
        pageDefault_ = type_ = at1(des, 0);
        std::string len = substr(des, 2, 2);
        int lines = 88;
        bool six = false;
        if (len == "66") {
            lines = 66;
            six = true;
        } else if (!isBlank(len) && len < std::string("66")) {
            int n = int(val(len));
            if (n >= 1) lines = n;
        }
        // The reset comes first because it would undo the settings after it. Next come the line
        // spacing and the page length in lines; 66 lines at six and 88 at eight both make 11
        // inches.
        put(std::string{ESC, '@', ESC, six ? '2' : '0', ESC, 'C', char(lines)});
        int lc = int(val(substr(des, 69, 2)));
        left_ = lc >= 1 && lc <= 20 ? lc : 1;
        return !failed_;
    }
    if (startsWith(des, "PAGINAW")) return true;
    ++counter_;
    if (startsWith(des, "PAGINA  ") || startsWith(des, "PAGINAN ")) {
        type_ = startsWith(des, "PAGINAN ") ? 'N' : pageDefault_;
        ++page_;
        // A limit of 0 means no upper end. Range 2 prints the current page, 3 the given span, and
        // other values print everything.
        int from = 1, to = 0;
        if (range_.range == 2) from = to = range_.current;
        else if (range_.range == 3) from = range_.from, to = range_.to;
        if (page_ < from) {
            // Body lines are ignored until a marker inside the range clears this flag; pages
            // before it send no form feed.
            skipping_ = true;
            return true;
        }
        if (to > 0 && page_ > to) {
            stopped_ = true;
            return false;
        }
        skipping_ = false;
        // No feed goes out before the first printed page. counter_ already includes this marker,
        // so the feed is also left out once 97 or more lines were counted before it.
        if (counter_ < 98 && pageOpen_) put("\f");
        pageOpen_ = true;
        head_ = 1;
        counter_ = 0;  // the next line prints on line 1
        return !failed_;
    }
    if (skipping_) return true;
    if (startsWith(des, "PAGINA2 ")) {
        // The second-half marker prints nothing but has been counted, so it comes out as an empty
        // line on the same page.
        type_ = pageDefault_;
        return true;
    }
    std::string text = foldForTextPrinter(trim(des));
    const char a = at1(text, 0), b = at1(text, 1), c = at1(text, 2);
    if (type_ == '.') {
        // Pages of this type ignore the left margin, so it is set to 1 for the line and then
        // restored.
        const int keep = left_;
        left_ = 1;
        printAt(text, true, false);
        left_ = keep;
    } else if (a == '?' || a == '!') {
        printAt(text.substr(1), false, true);
    } else if (type_ != 'N') {
        printAt(text, false, true);
    } else {
        constexpr std::string_view markers = ".#@$%";
        const bool m1 = oneOf(a, markers), m2 = oneOf(b, markers);
        std::string out = text;
        // Follows the column rules of DEF_COL, except that two equal marks before a blank are
        // replaced by blanks here too.
        if (m1 && m2) {
            out = c == ' ' ? "  " + substr(text, 3) : substr(text, 3);
        } else if (m1 && a == '.') {
            if (b == ' ' && c == ' ')
                out = " " + substr(text, 2);
            else if (b == ' ')
                out = substr(text, 3);
        } else if (m1) {
            out = b == ' ' ? " " + substr(text, 2) : substr(text, 2);
        }
        // The limit of 100 applies only when marks were removed; an unmarked line goes out at full
        // length.
        if (out != text) out = left(out, 100);
        printAt(out, m1 || m2, false);
    }
    return !failed_;
}

bool TextPrinterStream::finish() {
    // Ejects the last page before sending what is left. It must be called after an early stop as
    // well, or the buffered bytes are lost.
    if (pageOpen_) put("\f");
    return flush();
}

TextPrinterPage::TextPrinterPage(Sink out) : out_(std::move(out)) { buf_.reserve(kChunk + 512); }

void TextPrinterPage::put(std::string_view bytes) {
    buf_.append(bytes);
    if (buf_.size() >= kChunk) {
        if (!failed_ && !out_(buf_)) failed_ = true;
        buf_.clear();
    }
}

// Passes bytes through without folding and without moving column_, so it suits printer commands
// and not visible text.
void TextPrinterPage::codes(std::string_view bytes) { put(bytes); }

void TextPrinterPage::startPage() {
    line_ = 1;
    column_ = 1;
}

// Places text at a line and column counted from 1. The paper only moves down: a line above the
// current one prints on the current line.
void TextPrinterPage::say(int line, int column, std::string_view text, bool bold, bool condensed) {
    for (; line_ < line; ++line_) {
        put("\r\n");
        column_ = 1;
    }
    if (text.empty()) return;
    column = std::max(column, 1);
    if (column < column_) {
        // Text to the left of what is already printed starts again from the margin. Asking for
        // column 5 after column 20 sends a carriage return and four blanks, which pass over the
        // earlier text.
        put("\r");
        column_ = 1;
    }
    put(space(column - column_));
    const std::string folded = foldForTextPrinter(text, false);
    std::string styled;
    putStyled(styled, folded, bold, condensed);
    put(styled);
    // Counts the folded text, not the styled one, because the style codes take no width on paper.
    column_ = column + int(folded.size());
}

void TextPrinterPage::endPage() {
    if (column_ > 1) put("\r\n");
    put("\f");
    line_ = 1;
    column_ = 1;
}

bool TextPrinterPage::finish() {
    // Ends an unfinished line but ejects no page; the form feed belongs to endPage.
    if (column_ > 1) {
        put("\r\n");
        ++line_;
        column_ = 1;
    }
    if (!buf_.empty() && !failed_ && !out_(buf_)) failed_ = true;
    buf_.clear();
    return !failed_;
}

std::string textPrinterDestination() {
    const Runtime& r = rt();
    std::string epson = findInFolder(r.DIR_TEMP, "EPSON.PRN").str();
    if (!epson.empty()) {
        if (auto text = readFile(epson)) {
            // Only the first 50 characters of the file matter; line ends within them are removed
            // next.
            std::string path = alltrim(left(*text, 50));
            std::string clean;
            for (char c : path)
                if (c != '\r' && c != '\n') clean += c;
            path = alltrim(clean);
            // "\\host\printer" names the host; "host:port" is taken as it is.
            while (!path.empty() && (path[0] == '\\' || path[0] == '/')) path.erase(0, 1);
            // After the leading slashes are gone, the host runs to the next one: "\\srv\lx300"
            // gives "srv" and then "srv:9100", the usual raw-printing port. "srv:9101" keeps its
            // own port.
            size_t sep = path.find_first_of("\\/");
            std::string host = sep == std::string::npos ? path : path.substr(0, sep);
            if (host.find(':') == std::string::npos) host += ":9100";
            return host;
        }
    }
    // Reached when EPSON.PRN is missing or cannot be read. The marker chooses between the two
    // local ports, and the settings can replace either device path.
    const bool lpt2 = markerExists(r.DIRE_REDE, "QVLPT2");
    return lpt2 ? r.settings.get("textPrinter.lpt2", "/dev/usb/lp1")
                : r.settings.get("textPrinter.lpt1", "/dev/usb/lp0");
}

std::unique_ptr<print::RawPrinter> openTextPrinterAsking() {
    for (;;) {
        // The destination is worked out again on each try, so a changed EPSON.PRN takes effect
        // without leaving the question. Null comes back only when the operator answers to end.
        if (auto printer = print::openRawPrinter(textPrinterDestination())) return printer;
        if (QV_ENTER(3, "Impressora Desligada. Encerra ?") == 1) return nullptr;
    }
}

bool PRINT_TEXTO(const TextPageRange& range) {
    dbf::Table* t = bufferTable();
    // Without a buffer there is nothing to send, and that counts as success; false is kept for a
    // printer that cannot be opened, written or closed.
    if (!t) return true;
    std::unique_ptr<print::RawPrinter> printer = print::openRawPrinter(textPrinterDestination());
    if (!printer) return false;
    TextPrinterStream stream(range, [&](std::string_view bytes) { return printer->write(bytes); });
    BufferLines lines(*t);
    while (auto line = lines.next())
        if (!stream.line(*line)) break;
    // Finishing runs even when the loop stopped early at the end of the page range, so the last
    // page is ejected and the buffer sent.
    bool ok = stream.finish() && !stream.failed();
    // close() stands first so that it is called even when the output has already failed.
    return printer->close() && ok;
}

}  // namespace rv
