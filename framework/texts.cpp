/*
 * Works on Windows-1252 bytes, one byte a character, so accented letters are changed through byte
 * tables and not by locale. QVUPPER and QVLOWER share mapAccents() with the two parallel letter
 * strings swapped, and PRIM_MAIUSC builds on QVLOWER. TIRA_ACE takes the accents off first and
 * then applies the filter of its mode, so the filters meet plain letters.
 */
#include "framework/texts.h"

#include <cstring>

#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

// ---- text -------------------------------------------------------------------

namespace {

char plainLetter(unsigned char c) {
    switch (c) {
        case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: return 'A';
        case 0xC8: case 0xC9: case 0xCA: case 0xCB: return 'E';
        case 0xCC: case 0xCD: case 0xCE: case 0xCF: return 'I';
        case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: return 'O';
        case 0xD9: case 0xDA: case 0xDB: case 0xDC: return 'U';
        case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: return 'a';
        case 0xE8: case 0xE9: case 0xEA: case 0xEB: return 'e';
        case 0xEC: case 0xED: case 0xEE: case 0xEF: return 'i';
        case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: return 'o';
        case 0xF9: case 0xFA: case 0xFB: case 0xFC: return 'u';
        case 0xC7: return 'C';
        case 0xE7: return 'c';
        case 0xBA: case 0xAA: return ' ';  // º ª
        case '&': return '_';
        case 0xA6: return 'a';  // ¦
        case 0xA7: return 'o';  // §
        default: return char(c);
    }
}

// Compares as unsigned bytes: where char is signed, bytes from 0x80 up would otherwise count as
// lower than the plain letters.
bool between(char c, char lo, char hi) {
    auto u = static_cast<unsigned char>(c);
    return u >= static_cast<unsigned char>(lo) && u <= static_cast<unsigned char>(hi);
}

// The small accented letters the case routines know, and their capitals.
const std::string kSmall = "\xe1\xe2\xe3\xe0\xe9\xea\xed\xf3\xf4\xf5\xfa\xe7";    // á â ã à é ê í ó ô õ ú ç
// Must stay parallel to kSmall, place by place, because mapAccents() uses the index found in one
// string to read the other.
const std::string kCapital = "\xc1\xc2\xc3\xc0\xc9\xca\xcd\xd3\xd4\xd5\xda\xc7";  // Á Â Ã À É Ê Í Ó Ô Õ Ú Ç

std::string mapAccents(std::string s, const std::string& from, const std::string& to, bool keep) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t k = from.find(s[i]);
        if (k == std::string::npos) continue;
        if (keep && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '-')) continue;
        s[i] = to[k];
    }
    return s;
}

}  // namespace

std::string TIRA_ACE(const std::string& text, const std::string& mode) {
    const std::string m = mode.empty() ? " " : mode.substr(0, 1);
    // The file-name modes trim first, or the outer blanks would become underscores below.
    std::string s = (m == "L" || m == "\\") ? alltrim(text) : text;
    for (char& c : s) c = plainLetter(static_cast<unsigned char>(c));
    if (m == "D" || m == "N") {
        for (char& c : s)
            if ((c == ':' && m == "D") || c == ';' || c == '/' || c == '\\' || c == '"' || c == '\'') c = ' ';
    }
    // The range '(' to 'Z' takes in digits, capitals and signs such as '.' and '-'. In mode "D"
    // the ':', ';' and '/' of that range are already blank from the step above; mode "|" keeps
    // them, and the bar too.
    if (m == "D" || m == "|") {
        for (char& c : s)
            if (c != m[0] && !between(c, '(', 'Z') && !between(c, 'a', 'z')) c = ' ';
    }
    // Blanks and dots are outside the kept set, so "NOTA 1.TXT" becomes "NOTA_1_TXT".
    if (m == "L" || m == "\\") {
        for (char& c : s) {
            bool keep = c == '(' || c == ')' || c == '-' || between(c, '0', 'Z') || between(c, 'a', 'z') ||
                        (m == "\\" && (c == '\\' || c == ':'));
            if (!keep) c = '_';
        }
    }
    if (m == "X") {
        static const std::string kKept = " ,=></.:?()\";#+-";
        for (char& c : s) {
            bool keep = between(c, '0', '9') || between(c, 'A', 'Z') || between(c, 'a', 'z') ||
                        kKept.find(c) != std::string::npos;
            if (!keep) c = ' ';
        }
    }
    return s;
}

std::string QVUPPER(const std::string& text, bool keepWordStarts) {
    return mapAccents(asciiUpper(text), kSmall, kCapital, keepWordStarts);
}

std::string QVLOWER(const std::string& text, bool keepWordStarts) {
    return mapAccents(asciiLower(text), kCapital, kSmall, keepWordStarts);
}

std::string PRIM_MAIUSC(const std::string& text) {
    // The added blank lets the first word follow the same rule as the others. "JOÃO DA SILVA"
    // becomes " joão da silva", then " João Da Silva", then " João da Silva". The keep flag saves
    // an accented capital at a word start, which would otherwise turn small.
    std::string s = QVLOWER(" " + text, true);
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] == ' ' || s[i - 1] == '-') s[i] = upperChar(s[i]);
    for (const char* w : {" Do ", " Dos ", " Da ", " Das ", " De ", " E ", " Del ", " A "}) {
        std::size_t p = s.find(w);
        if (p != std::string::npos) s.replace(p, std::strlen(w), asciiLower(w));
    }
    return strtran(s, " Ii ", " II ");
}

std::string SIGLA(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += 40) {
        std::string slice = text.substr(at, 40);
        // A slice whose first ten characters are blank adds nothing, not even padding, so the
        // initials after it move up.
        if (slice.substr(0, 10).find_first_not_of(' ') == std::string::npos) continue;
        std::string ini(1, slice[0]);
        // A letter after a blank or a dot counts: "JOSE C.SILVA" gives "JCS", padded to 8. More
        // than eight initials are kept whole with one blank after them.
        for (std::size_t i = 1; i < slice.size(); ++i)
            if ((slice[i - 1] == ' ' || slice[i - 1] == '.') && slice[i] != ' ') ini += slice[i];
        out += ini.size() <= 8 ? padr(ini, 8) : ini + " ";
    }
    return out;
}

std::string CLEMAIL(const std::string& email) {
    std::string s = alltrim(email);
    if (s.find('@') == std::string::npos) return s.empty() ? " SEM CADASTRO" : " SEM CADASTRO - " + s;
    for (const char* prefix : {"www.", "WWW.", "www", "WWW"}) {
        if (s.rfind(prefix, 0) == 0) {
            s.erase(0, std::strlen(prefix));
            break;
        }
    }
    s = strtran(s, "(FACEBOOK)", "");
    s = strtran(s, "\xb4", "");  // ´
    s = strtran(s, ".com.b ", ".com.br");
    s = strtran(s, ".COM.B ", ".COM.BR");
    // A final ".b" is a cut ".br"; only that one is completed (a ".b" inside the
    // address, as in "ana.barros@", is part of it).
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".b") == 0) s += "r";
    else if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".B") == 0) s += "R";
    if (!s.empty() && s.back() == '.') {
        for (const char* end : {".br.", ".com.br.", ".com.", ".tv.", ".org.", ".net.", ".BR.", ".COM.BR.", ".COM.",
                                ".TV.", ".ORG.", ".NET."}) {
            std::size_t n = std::strlen(end);
            if (s.size() >= n && s.compare(s.size() - n, n, end) == 0) {
                s.pop_back();
                break;
            }
        }
    }
    if ((!s.empty() && s.back() == '@') || (!s.empty() && s[0] >= '0' && s[0] <= '9')) s = " NULO - " + s;
    return s;
}

// Folder and name are joined as plain text, so DIR_TEMP has to end in its separator.
void EMAILPARA(const std::string& address) { atomicReplace(rt().DIR_TEMP + "QVULTMAI", address + "\r\n"); }

std::string PEGA_QVI(const std::string& file) { return readMarkerValue(file); }

}  // namespace rv
