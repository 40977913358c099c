#include "registers/amount_words.h"

#include <stdexcept>

#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

const char* const kUnits[] = {"", "UM", "DOIS", "TRES", "QUATRO", "CINCO", "SEIS", "SETE", "OITO", "NOVE",
                              "DEZ", "ONZE", "DOZE", "TREZE", "QUATORZE", "QUINZE", "DEZESSEIS", "DEZESSETE",
                              "DEZOITO", "DEZENOVE"};
const char* const kTens[] = {"", "", "VINTE", "TRINTA", "QUARENTA", "CINCOENTA", "SESSENTA", "SETENTA", "OITENTA",
                             "NOVENTA"};
const char* const kHundreds[] = {"", "CENTO", "DUZENTOS", "TREZENTOS", "QUATROCENTOS", "QUINHENTOS", "SEISCENTOS",
                                 "SETECENTOS", "OITOCENTOS", "NOVECENTOS"};

void add(std::string& out, const std::string& word) {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
}

// Tens and units (0..99).
std::string belowHundred(int n) {
    if (n < 20) return kUnits[n];
    std::string s = kTens[n / 10];
    if (n % 10) s += std::string(" E ") + kUnits[n % 10];
    return s;
}

// A group of up to three digits; `full`: written with three digits (a group
// after the leading one), so a group below 100 starts with "E".
std::string group(int n, bool full) {
    if (n == 0) return {};
    if (n == 100) return "CEM";
    if (n < 100 && !full) return belowHundred(n);
    std::string s = kHundreds[n / 100];
    if (n % 100 == 0) return s;
    add(s, "E");
    add(s, belowHundred(n % 100));
    return s;
}

void checkRange(Money value) {
    if (value.cents() < 0 || value.cents() >= 100000000000LL)
        throw std::out_of_range("Valor por extenso: de 0,00 até 999.999.999,99."_cp);
}

// The words broken at blanks into `count` lines of `width`, each filled
// with "*".
std::vector<std::string> starLines(const std::string& words, int width, int count) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (int(lines.size()) < count) {
        while (i < words.size()) {
            std::size_t end = words.find(' ', i);
            if (end == std::string::npos) end = words.size();
            std::string word = words.substr(i, end - i);
            std::size_t need = line.size() + (line.empty() ? 0 : 1) + word.size();
            if (need > std::size_t(width)) {
                if (!line.empty()) break;
                word = word.substr(0, std::size_t(width));  // a word wider than the line (never in practice)
            }
            add(line, word);
            i = end < words.size() ? end + 1 : end;
        }
        lines.push_back(padr(line, width, '*'));
        line.clear();
    }
    // Words left over would make a form say a smaller amount.
    if (i < words.size()) throw std::length_error("O valor por extenso não cabe nas três linhas do formulário."_cp);
    return lines;
}

}  // namespace

std::string amountInWords(Money value, bool accents) {
    checkRange(value);
    const std::int64_t whole = value.cents() / 100;
    const int cents = int(value.cents() % 100);
    const int millions = int(whole / 1000000), thousands = int(whole / 1000 % 1000), units = int(whole % 1000);
    std::string out;
    if (millions) {
        add(out, group(millions, false));
        add(out, millions == 1 ? (accents ? "MILHÃO"_cp : "MILHAO") : (accents ? "MILHÕES"_cp : "MILHOES"));
    }
    if (thousands) {
        add(out, group(thousands, millions != 0));
        add(out, "MIL");
    }
    if (units) add(out, group(units, whole >= 1000));
    if (millions && !thousands && !units) add(out, "DE");
    if (whole == 1) add(out, "REAL");
    else if (whole > 1) add(out, "REAIS");
    if (cents) {
        if (whole) add(out, "E");
        add(out, belowHundred(cents));
        add(out, cents == 1 ? "CENTAVO" : "CENTAVOS");
    }
    return out;
}

std::vector<std::string> EXTENSO(Money value, const std::string& MRECFINO) {
    std::string words = amountInWords(value, false);
    if (words.empty()) words = "ZERO REAIS";
    const std::string mode = alltrim(MRECFINO);
    if (mode == "P") return {left("(" + words + ")", 120)};
    if (mode == "S") return starLines(words, 47, 3);
    std::vector<std::string> lines = starLines(words, 50, 3);
    if (mode == "L") return {lines[0] + lines[1] + lines[2]};
    return lines;
}

}  // namespace rv
