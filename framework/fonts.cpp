#include "framework/fonts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "framework/runtime.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

int built = 0;

}  // namespace

std::string servedFace(const std::string& face, bool* bold) {
    std::string f = asciiLower(face);
    while (!f.empty() && f.back() == ' ') f.pop_back();
    if (bold) *bold = f.find("negrito") != std::string::npos || f.find("bold") != std::string::npos;
    if (f.rfind("courier", 0) == 0 || f.find("mono") != std::string::npos || f == "fixedsys" ||
        f == "lucida console" || f == "consolas")
        return "Liberation Mono";
    if (f.find("times") != std::string::npos || f.find("serif") != std::string::npos) {
        if (f.find("sans") == std::string::npos) return "Liberation Serif";
    }
    return "Liberation Sans";
}

QFont houseFont(const std::string& face, int width, int height, bool bold) {
    (void)width;
    bool faceBold = false;
    QFont f(QString::fromStdString(servedFace(face, &faceBold)));
    f.setStyleHint(servedFace(face) == "Liberation Mono" ? QFont::TypeWriter : QFont::SansSerif);
    int px = std::abs(height);
    f.setPixelSize(px > 0 ? px : 12);
    f.setBold(bold || faceBold);
    return f;
}

void installFontSubstitutions() {
    for (const char* sans : {"MS Sans Serif", "Ms Sans Serif", "Arial", "Tahoma", "Verdana", "MS Shell Dlg",
                             "MS Shell Dlg 2", "Segoe UI"})
        QFont::insertSubstitution(sans, "Liberation Sans");
    for (const char* mono : {"Courier New", "Courier New Negrito", "Courier", "Lucida Console"})
        QFont::insertSubstitution(mono, "Liberation Mono");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
}

void DEF_FONTE(const std::string& mode) {
    if (!mode.empty() && (mode[0] == 'F' || mode[0] == 'f')) {
        if (built > 0) --built;
        return;
    }
    installFontSubstitutions();
    ++built;
}

int fontsBuilt() { return built; }

namespace {
bool bolded() { return rt().QV_BOLD.find_first_not_of(' ') != std::string::npos; }
}  // namespace

QFont OFONTSAY() { return houseFont(rt().QV_FFB, rt().QV_FFB1, rt().QV_FFB2, bolded()); }
QFont QVSAY() { return houseFont(rt().QV_FFF, rt().QV_FFF1, rt().QV_FFF2, bolded()); }
QFont QVGET() { return houseFont(rt().QV_FFG, rt().QV_FFG1, rt().QV_FFG2, false); }
QFont QVCOM() { return houseFont(rt().QV_FFM, 6, -10, bolded()); }

}  // namespace rv
