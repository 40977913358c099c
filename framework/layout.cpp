/*
 * Works out where each kind of screen control goes and how buttons look, then shifts the placed
 * controls of a window until their texts fit. The placing and colouring functions depend on
 * nothing but their arguments: the controls' boxes are in dialog units and become pixels through
 * toPixels, while dialogRect yields pixels directly. The fitting half starts at fitControls and
 * works in pixels on one list of items, which refer to each other by index, so the list must not
 * be reordered during a run. Its steps depend on their order: heights and rows are settled first,
 * then captions are paired with fields, then frames are found, and after that the horizontal
 * positions are repeated until they rest.
 */
#include "framework/layout.h"

#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace rv::layout {

// Position and size are rounded separately, so x + w can differ by a pixel from the rounded right
// edge: left 5.25 and right 15.55 give x = 11 and w = 21, ending at 32, though 15.55 alone rounds
// to 31.
PxRect toPixels(const Box& b) {
    int x = int(std::lround(b.left * kUnitPx));
    int y = int(std::lround(b.top * kUnitPx));
    int w = std::max(1, int(std::lround(b.width() * kUnitPx)));
    int h = std::max(1, int(std::lround(b.height() * kUnitPx)));
    return {x, y, w, h};
}

// Each edge is cut to a whole pixel before the subtraction, so the size depends slightly on the
// position: rows 1 to 2 are 15 pixels high (15 to 30), rows 9 to 10 are 16 (135 to 151).
PxRect dialogRect(double row1, double col1, double row2, double col2, bool pixels) {
    if (pixels) return {int(col1), int(row1), int(col2 - col1), int(row2 - row1)};
    int top = int(row1 * 15.1), left = int(col1 * 7.9);
    int bottom = int(row2 * 15.1), right = int(col2 * 7.9);
    return {left, top, right - left, bottom - top};
}

Box sayBox(const SayArgs& a) {
    double height = a.height > 0 ? a.height : (a.fontHeight > 0 ? a.fontHeight : 15);
    double width = a.width;
    // A height under 13 discards even a given width in favour of the text's. A font of height 12
    // with no height given therefore takes this path; with no font, the default of 15 keeps the
    // given width.
    if (width <= 0 || height < 13) {
        width = a.textWidth;
        height = 9;
    }
    Box b;
    if (a.pixels) {
        b.top = a.row;
        b.left = a.col;
    } else {
        // The later tests override the earlier ones, so five24 decides the left edge even for a
        // boxed label.
        b.left = a.col * 5.28;
        b.top = a.fontHeight > 0 ? a.row * 12 + 2 : a.row * 15 + 2;
        if (a.boxed) b.left = (a.col + 0.6) * 4;
        if (a.five24) b.left = (a.col + 0.8) * 4;
    }
    if (a.boxed || a.raised)
        b.bottom = b.top + height - 0.5;
    else if (a.fontHeight > 9)
        b.bottom = b.top + a.fontHeight / 2;
    else
        b.bottom = b.top + height - (height > 9 ? 3 : 1);
    // Half the width is used, whether it was given or measured: 100 makes a box 50 units wide.
    b.right = b.left + width / 2;
    return b;
}

namespace {
// Counts bytes other than '&', so "&OK" has length 2 and "&&" adds nothing.
size_t shownLength(const std::string& caption) {
    return size_t(std::count_if(caption.begin(), caption.end(), [](char c) { return c != '&'; }));
}
}  // namespace

// For "&OK" without a size, (2 + 2) x 10 = 40 pixels become 20 units, and the height 20 pixels
// becomes 10 units. `pixels` changes how row and col are read, not the size.
Box buttonBox(double row, double col, double width, double height, const std::string& caption, bool pixels) {
    Box b;
    b.top = pixels ? row : row * 15.04;
    b.left = pixels ? col : col * 5.25;
    // The default size is in pixels.
    double w = width > 0 ? width : double(shownLength(caption) + 2) * 10 / kUnitPx;
    double h = height > 0 ? height : 20 / kUnitPx;
    b.bottom = b.top + h;
    b.right = b.left + w;
    return b;
}

Box pickerButtonBox(double row, double col, double width) {
    Box b;
    b.top = row * 13;
    b.left = col * 5.27;
    b.bottom = b.top + 8.1;
    // A width of exactly 8 is widened to 9; other widths are taken as given.
    b.right = b.left + (width == 8 ? 9 : width);
    return b;
}

Box pictureButtonBox(double row, double col, double width, double height) {
    return {row, col, row + height, col + width};
}

// Up to 6, h is the height of the whole group whatever the number of items; above that the height
// grows with the items. For h = 8 and three items, qvheight is 4 and the height (8 + 3) x 3 = 33.
RadioGroupShape radioGroupShape(double h, int items) {
    RadioGroupShape s;
    if (h == 0)
        s.height = 8;
    else if (h <= 6)
        s.height = h;
    else if (h <= 12) {
        s.qvheight = 12 - h;
        s.height = (h + 3) * items;
    } else
        s.height = 11.0 * items;
    return s;
}

Box radioGroupBox(double row, double col, double width, double h, int items, bool five24) {
    // The factors for a single item change its place but not its size: row 10 becomes 13.9 and so
    // top 180.7.
    if (!five24 && items == 1) {
        row *= 1.39;
        col *= 0.67;
    }
    RadioGroupShape s = radioGroupShape(h, items);
    Box b;
    b.top = row * 13;
    b.left = col * 8.085;
    b.bottom = b.top + s.height - 1;
    b.right = b.left + width - 1;
    return b;
}

// With a font of height 12 and h between 6 and 12 the step equals h + 3, the same amount
// radioGroupShape reserves per item, so the items fill the group: 12 + 3 - 4 = 11 for h = 8.
double radioItemStep(double fontHeight, const RadioGroupShape& s) { return fontHeight + 3 - s.qvheight; }

Box checkBoxBox(double row, double col, double width, double height, const std::string& caption,
                double fontHeight, bool five24) {
    double w = width > 0 ? width : 7.0 * double(shownLength(caption));
    double h = height > 0 ? height : 10;
    Box b;
    if (five24) {
        b.top = row * 13;
        b.left = col * 8;
    } else {
        b.top = row * (fontHeight + fontHeight / 2);
        b.left = col * 5.3;
    }
    b.bottom = b.top + h;
    // The 24 comes off a given width as well as the default one: a caption of 10 characters gives
    // 70 - 24 = 46 units.
    b.right = b.left + w - 24;
    return b;
}

Box radioButtonBox(double row, double col, double width, double height, const std::string& caption,
                   bool five24) {
    double w = width > 0 ? width : 5.0 * double(shownLength(caption));
    double h = height > 0 ? height : 12;
    Box b;
    b.top = row * 13;
    b.bottom = b.top + h;
    if (five24) {
        b.left = col * 8;
        b.right = b.left + w;
    } else {
        b.left = (col + 0.3) * 8;
        b.right = b.left + 2 + w;
    }
    return b;
}

Box browseBox(double row, double col, double width, double height) {
    Box b;
    b.top = row * 14;
    b.left = col * 8;
    b.bottom = b.top + height;
    b.right = b.left + width;
    return b;
}

Box tvBoxBox(double row, double col, double width, double height, bool five24) {
    const double fh = 12, fw = 10;  // Courier New 10 x -12
    Box b;
    if (five24) {
        b.top = row * fh - 1;
        b.left = col * fw - 2;
        b.bottom = b.top + height / 2;
        b.right = b.left + width;
    } else {
        b.top = row * 12 - 1;
        // Comes to 5.3 units per column.
        b.left = col * fw / 2 * 1.06;
        b.right = b.left + width - 4;
        b.bottom = b.top + height;
    }
    return b;
}

// Given falls to the default along with System, so the colour of a Given face has to be set by
// whoever chooses that face.
Rgb faceColour(Face f) {
    switch (f) {
    case Face::Green: return {125, 193, 128};
    case Face::Red: return {226, 156, 156};
    case Face::Blue: return {166, 202, 240};
    case Face::Gold: return {198, 184, 85};
    default: return {240, 240, 240};
    }
}

namespace {

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool endsWith(const std::string& s, const std::string& p) {
    // The size test must come first, because the unsigned subtraction would wrap for a string
    // shorter than the suffix.
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

Face byCaption(const std::string& raw) {
    std::string c;
    for (char ch : raw)
        if (ch != '&') c += ch;
    // The first match wins, so a green ending beats a red or blue beginning: "Sair (Verde)" is
    // green, but "Sair (Azul)" is red. Case is ignored for "ok" alone.
    if (startsWith(asciiLower(c), "ok") || startsWith(c, "Nov") || startsWith(c, "Sim") ||
        startsWith(c, "Imprimir") || endsWith(c, "(Verde)"))
        return Face::Green;
    if (startsWith(c, "Sair") || startsWith(c, "Desistir") || startsWith(c, "Fim") || startsWith(c, "Encerrar") ||
        startsWith(c, "Não"_cp) || endsWith(c, "(Verme)"))
        return Face::Red;
    // The size test keeps compare within the string; "Ultimo" matches here, with "imo" at position
    // 3.
    if (startsWith(c, "Anter") || startsWith(c, "Poster") || (c.size() >= 6 && c.compare(3, 3, "imo") == 0) ||
        endsWith(c, "(Azul)"))
        return Face::Blue;
    return Face::Gold;
}

std::string withoutSuffix(std::string c) {
    for (const char* suf : {"(Verde)", "(Verme)", "(Azul)"}) {
        if (endsWith(c, suf)) {
            // Blanks before the suffix go with it, so "Gravar (Verde)" shows as "Gravar". A
            // caption without a suffix keeps its trailing blanks.
            c.erase(c.size() - std::string(suf).size());
            while (!c.empty() && c.back() == ' ') c.pop_back();
            break;
        }
    }
    return c;
}

}  // namespace

// A given colour comes before a leading blank, and a leading blank before the theme. The theme
// step passes the untouched caption to byCaption, since its suffix may decide the face.
ButtonLook buttonLook(int btncor, const std::string& caption, const Rgb* given) {
    ButtonLook look;
    look.caption = withoutSuffix(caption);
    if (given) {
        look.face = Face::Given;
        look.colour = *given;
        return look;
    }
    if (!caption.empty() && caption[0] == ' ') {
        look.caption = withoutSuffix(caption.substr(1));
        look.face = Face::System;
        look.colour = faceColour(Face::System);
        return look;
    }
    // Themes repeat every six numbers, so 13 acts as 1 (by caption); a number outside 0 to 23
    // gives gold.
    int theme = (btncor >= 0 && btncor <= 23) ? btncor % 6 : 5;
    switch (theme) {
    case 0: look.face = Face::System; look.gradient = false; break;
    case 1: look.face = byCaption(caption); break;
    case 2: look.face = Face::Green; break;
    case 3: look.face = Face::Red; break;
    case 4: look.face = Face::Blue; break;
    default: look.face = Face::Gold; break;
    }
    look.colour = faceColour(look.face);
    return look;
}

ButtonLook pictureButtonLook(int btncor, const std::string& bitmap) {
    ButtonLook look;
    look.face = Face::System;
    look.colour = faceColour(Face::System);
    bool systemTheme = btncor == 0 || btncor == 6 || btncor == 12 || btncor == 18;
    if (asciiLower(bitmap) == "print" && !systemTheme) {
        look.face = Face::Given;
        look.colour = {192, 220, 192};
    }
    return look;
}

Scale autoResizeScale(int screenWidth, int screenHeight) {
    // Width alone decides whether to scale: 1280 x 1024 gives 1.6 and about 1.71, while a width of
    // 800 or less gives {1, 1} at any height.
    double fx = double(screenWidth) / 800;
    if (fx <= 1) return {};
    return {fx, double(screenHeight) / 600};
}

}  // namespace rv::layout

// --- fitting a window to the fonts in use ---------------------------------

namespace rv::layout {

namespace {

// Text rows are compared when both are known; otherwise the centres may differ by half the taller
// control, so 10 pixels for heights 20 and 16.
bool sameRow(const FitItem& a, const FitItem& b) {
    if (a.row >= 0 && b.row >= 0) return std::abs(a.row - b.row) <= 0.3;
    const double ca = a.y + a.h / 2.0, cb = b.y + b.h / 2.0;
    return std::abs(ca - cb) <= std::max(a.h, b.h) / 2.0;
}

bool inside(int x, int y, int w, int h, const FitItem& f) {
    const int tol = 2;
    return x >= f.x - tol && y >= f.y - tol && x + w <= f.x + f.w + tol && y + h <= f.y + f.h + tol;
}

// Each caption's field: the nearest field right of the caption on its row;
// a field labelled by two captions keeps the one on its row, else the nearer.
void pairCaptions(std::vector<FitItem>& items) {
    const int n = int(items.size());
    // An unknown row counts as no gap, which leaves the choice to the horizontal distance.
    auto rowGap = [&](int a, int b) {
        return items[a].row >= 0 && items[b].row >= 0 ? std::abs(items[a].row - items[b].row) : 0.0;
    };
    for (int c = 0; c < n; ++c) {
        if (items[c].kind != FitItem::Caption) continue;
        int best = -1;
        for (int f = 0; f < n; ++f) {
            const FitItem& fi = items[f];
            // A field may start up to 2 pixels left of the caption's own left edge and still count
            // as right of it.
            if (fi.kind != FitItem::Field || fi.x + 2 < items[c].x || !sameRow(items[c], fi)) continue;
            // The closer text row wins, even with a field farther right; gaps within 0.05 of each
            // other count as equal, and then the leftmost field wins.
            if (best < 0 || rowGap(c, f) < rowGap(c, best) - 0.05 ||
                (rowGap(c, f) <= rowGap(c, best) + 0.05 && fi.x < items[best].x))
                best = f;
        }
        items[c].partner = best;
    }
    for (int c = 0; c < n; ++c) {
        const int f = items[c].partner;
        if (f < 0) continue;
        for (int d = 0; d < n; ++d) {
            if (d == c || items[d].partner != f) continue;
            const double gc = rowGap(c, f), gd = rowGap(d, f);
            // The caption that loses is left unpaired and gets no second choice. Two captions at
            // the same x and row gap both keep the field.
            if (gd < gc - 0.05 || (gd <= gc + 0.05 && items[d].x > items[c].x)) {
                items[c].partner = -1;
                break;
            }
        }
    }
}

// Controls whose foot lies a little into the one below: the upper made
// lower while it shows whole, else the lower moved down.
void separateRows(std::vector<FitItem>& items) {
    const int n = int(items.size());
    // Moving one control down can make it run into the next, so the pass repeats; the limit
    // guarantees an end.
    for (int round = 0; round < 50; ++round) {
        bool changed = false;
        for (int a = 0; a < n; ++a) {
            FitItem& up = items[a];
            if (up.kind == FitItem::Frame || up.kind == FitItem::Caption) continue;
            for (int b = 0; b < n; ++b) {
                FitItem& low = items[b];
                if (b == a || low.kind == FitItem::Frame || low.kind == FitItem::Caption) continue;
                if (low.ny <= up.ny || up.x >= low.x + low.w || low.x >= up.x + up.w) continue;
                const int v = up.ny + up.nh - low.ny;
                // A deeper overlap is left as it was placed. For two controls 24 high, up to 8
                // pixels are corrected.
                if (v <= 0 || v > std::max(4, std::min(up.nh, low.nh) / 3)) continue;
                // With heights 24 and an overlap of 4, the upper one shrinks to 20 if its minH is
                // 18; if its minH is 22, the lower one moves down 4 instead.
                if (up.nh - v >= std::max(up.minH, 1)) up.nh -= v;
                else low.ny += v;
                changed = true;
            }
        }
        if (!changed) break;
    }
}

// The innermost frame that holds each control (a caption where its field is).
void findFrames(std::vector<FitItem>& items) {
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
        const FitItem& it = items[i];
        // Relies on pairCaptions having run: a caption sticking out of a frame still belongs to it
        // when its field is inside.
        const FitItem& at = it.partner >= 0 ? items[it.partner] : it;
        int best = -1;
        for (int f = 0; f < n; ++f) {
            if (f == i || items[f].kind != FitItem::Frame) continue;
            const FitItem& fr = items[f];
            if (!inside(at.x, at.y, at.w, at.h, fr)) continue;
            // A holder must have the larger area, so two frames of the same size cannot each hold
            // the other.
            if (it.kind == FitItem::Frame && fr.w * fr.h <= it.w * it.h) continue;
            if (best < 0 || fr.w * fr.h < items[best].w * items[best].h) best = f;
        }
        items[i].frame = best;
    }
}

}  // namespace

void fitControls(std::vector<FitItem>& items) {
    const int n = int(items.size());
    // From here x, y, w and h stay as the record of the original placing, used for order and gaps,
    // while the n-fields carry the results.
    for (auto& it : items) {
        it.nx = it.x, it.ny = it.y, it.nw = it.w, it.nh = it.h;
        it.partner = it.frame = -1;
    }
    separateRows(items);
    pairCaptions(items);
    // A caption stands on its field's row, centred on it.
    for (auto& it : items)
        if (it.partner >= 0) {
            const FitItem& f = items[it.partner];
            // Uses the field's settled row and height, so it must follow separateRows: a field at
            // 40, 24 high, puts a caption 16 high at 44.
            it.ny = f.ny + (f.nh - it.h) / 2;
        }
    findFrames(items);

    auto paired = [&](int i) { return items[i].kind == FitItem::Caption && items[i].partner >= 0; };
    // Order along a row: a caption comes just before its field.
    auto key = [&](int i) { return paired(i) ? items[items[i].partner].x - 0.5 : double(items[i].x); };
    // Compares the settled rows; controls that merely touch do not count as overlapping.
    auto overlapV = [&](int a, int b) {
        const FitItem &p = items[a], &q = items[b];
        return p.ny < q.ny + q.nh && q.ny < p.ny + p.nh;
    };
    // Groups kept aligned: captions of one place whose fields share a place,
    // and controls of one kind and place, within one frame.
    std::vector<std::vector<int>> groups;
    {
        std::vector<int> groupOf(size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            if (groupOf[i] >= 0) continue;
            groupOf[i] = int(groups.size());
            groups.push_back({i});
            if (items[i].kind == FitItem::Frame) continue;
            for (int j = i + 1; j < n; ++j) {
                // Members are compared with the group's first control, not with each other in a
                // chain, so small offsets cannot add up across a column.
                if (groupOf[j] >= 0 || items[j].kind != items[i].kind || items[j].frame != items[i].frame ||
                    paired(i) != paired(j) || std::abs(items[j].x - items[i].x) > 1)
                    continue;
                if (paired(i) && std::abs(items[items[j].partner].x - items[items[i].partner].x) > 1) continue;
                groupOf[j] = groupOf[i];
                groups.back().push_back(j);
            }
        }
    }
    // The gap kept between two neighbours: controls that stood closer than
    // the usual gap (a picker beside its field) keep their own.
    auto gapBetween = [&](int a, int b) {
        if (items[a].kind == FitItem::Caption || items[b].kind == FitItem::Caption) return kFitGap;
        // A picker placed 2 pixels after its field keeps those 2; controls that overlapped at
        // first get the full gap.
        const int was = items[b].x - (items[a].x + items[a].w);
        return was >= 0 && was < kFitGap ? was : kFitGap;
    };
    auto lowerBound = [&](int m) {
        const FitItem& it = items[m];
        // A paired caption may move left as far as kFitGap, or its own x if smaller; anything else
        // starts from its original place.
        int lb = paired(m) ? std::min(it.x, kFitGap) : it.x;
        if (it.frame >= 0) {
            const FitItem& fr = items[it.frame];
            // Non-captions keep their offset from the frame's left edge, and so travel with it
            // when it moves.
            lb = std::max(lb, fr.nx + (paired(m) || it.kind == FitItem::Caption ? kFramePad : it.x - fr.x));
        }
        for (int o = 0; o < n; ++o) {
            if (o == m || items[o].frame != it.frame || !overlapV(o, m)) continue;
            if (items[o].kind == FitItem::Frame || it.kind == FitItem::Frame) {
                // Only what stood wholly left of the other.
                const FitItem& a = items[o];
                // A paired caption is also pushed by what ended left of its field, even where that
                // lay over the caption itself.
                if (a.x + a.w > it.x + 2 && !(paired(m) && a.x + a.w <= items[it.partner].x + 2)) continue;
            } else if (key(o) >= key(m)) {
                continue;
            }
            lb = std::max(lb, items[o].nx + items[o].nw + gapBetween(o, m));
        }
        return lb;
    };
    // Each bound depends on positions that others may still change, so the rounds go on until
    // nothing moves, or the limit is reached.
    for (int round = 0; round < 200; ++round) {
        bool changed = false;
        for (const auto& g : groups) {
            int lo = std::numeric_limits<int>::min();
            // The strictest member decides for the whole group, which keeps it aligned.
            for (int m : g) lo = std::max(lo, lowerBound(m));
            int val = lo;
            if (paired(g.front())) {
                int desired = std::numeric_limits<int>::max();
                // The widest caption sets the column: fields at 100 with captions 40 and 60 wide
                // ask for 56 and 36, so both go to 36. If the lower bound is 50 instead, the wide
                // one ends at 110 and its field is pushed to 114.
                for (int m : g) desired = std::min(desired, items[items[m].partner].nx - kFitGap - items[m].nw);
                val = std::max(lo, desired);
            }
            for (int m : g)
                if (items[m].nx != val) {
                    items[m].nx = val;
                    changed = true;
                }
        }
        // A frame grows to hold what it held.
        for (int f = 0; f < n; ++f) {
            if (items[f].kind != FitItem::Frame) continue;
            // Starts from the original width, so a frame never ends narrower than it was placed.
            int need = items[f].w;
            for (int m = 0; m < n; ++m) {
                if (items[m].frame != f) continue;
                const int margin = items[f].x + items[f].w - (items[m].x + items[m].w);
                // Keeps the control's original distance from the right side, up to kFramePad: one
                // that stood 3 pixels from the edge needs 3, one 40 away needs 6.
                const int pad = paired(m) ? kFramePad : std::clamp(margin, 0, kFramePad);
                need = std::max(need, items[m].nx + items[m].nw + pad - items[f].nx);
            }
            if (need != items[f].nw) {
                items[f].nw = need;
                changed = true;
            }
        }
        if (!changed) break;
    }
}

}  // namespace rv::layout
