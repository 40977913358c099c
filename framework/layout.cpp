#include "framework/layout.h"

#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rv::layout {

PxRect toPixels(const Box& b) {
    int x = int(std::lround(b.left * kUnitPx));
    int y = int(std::lround(b.top * kUnitPx));
    int w = std::max(1, int(std::lround(b.width() * kUnitPx)));
    int h = std::max(1, int(std::lround(b.height() * kUnitPx)));
    return {x, y, w, h};
}

PxRect dialogRect(double row1, double col1, double row2, double col2, bool pixels) {
    if (pixels) return {int(col1), int(row1), int(col2 - col1), int(row2 - row1)};
    int top = int(row1 * 15.1), left = int(col1 * 7.9);
    int bottom = int(row2 * 15.1), right = int(col2 * 7.9);
    return {left, top, right - left, bottom - top};
}

Box sayBox(const SayArgs& a) {
    double height = a.height > 0 ? a.height : (a.fontHeight > 0 ? a.fontHeight : 15);
    double width = a.width;
    if (width <= 0 || height < 13) {
        width = a.textWidth;
        height = 9;
    }
    Box b;
    if (a.pixels) {
        b.top = a.row;
        b.left = a.col;
    } else {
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
    b.right = b.left + width / 2;
    return b;
}

namespace {
size_t shownLength(const std::string& caption) {
    return size_t(std::count_if(caption.begin(), caption.end(), [](char c) { return c != '&'; }));
}
}  // namespace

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
    b.right = b.left + (width == 8 ? 9 : width);
    return b;
}

Box pictureButtonBox(double row, double col, double width, double height) {
    return {row, col, row + height, col + width};
}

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
        b.left = col * fw / 2 * 1.06;
        b.right = b.left + width - 4;
        b.bottom = b.top + height;
    }
    return b;
}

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
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

Face byCaption(const std::string& raw) {
    std::string c;
    for (char ch : raw)
        if (ch != '&') c += ch;
    if (startsWith(asciiLower(c), "ok") || startsWith(c, "Nov") || startsWith(c, "Sim") ||
        startsWith(c, "Imprimir") || endsWith(c, "(Verde)"))
        return Face::Green;
    if (startsWith(c, "Sair") || startsWith(c, "Desistir") || startsWith(c, "Fim") || startsWith(c, "Encerrar") ||
        startsWith(c, "Não"_cp) || endsWith(c, "(Verme)"))
        return Face::Red;
    if (startsWith(c, "Anter") || startsWith(c, "Poster") || (c.size() >= 6 && c.compare(3, 3, "imo") == 0) ||
        endsWith(c, "(Azul)"))
        return Face::Blue;
    return Face::Gold;
}

std::string withoutSuffix(std::string c) {
    for (const char* suf : {"(Verde)", "(Verme)", "(Azul)"}) {
        if (endsWith(c, suf)) {
            c.erase(c.size() - std::string(suf).size());
            while (!c.empty() && c.back() == ' ') c.pop_back();
            break;
        }
    }
    return c;
}

}  // namespace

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
    double fx = double(screenWidth) / 800;
    if (fx <= 1) return {};
    return {fx, double(screenHeight) / 600};
}

}  // namespace rv::layout
