/*
 * Turns an even number of digits into Code 128 set C text, one character per pair, framed by
 * start, check and stop characters.
 */
#include "output/barcode128.h"

namespace rv {

int CONVERT128TOASC(int value) {
    if (value == 0) return 128;
    if (value >= 1 && value <= 94) return value + 32;
    if (value >= 95 && value <= 106) return value + 50;
    return -1;
}

std::string MONTABARRAASC(const std::string& digits) {
    if (digits.empty() || digits.size() % 2 != 0) return {};
    for (char c : digits)
        if (c < '0' || c > '9') return {};
    std::string out(1, char(CONVERT128TOASC(105)));
    int check = 105;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int value = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
        // The weight is the pair's position: "1234" gives 105 + 12*1 + 34*2 = 185, and 185 % 103 =
        // 82.
        check += value * int(i / 2 + 1);
        out += char(CONVERT128TOASC(value));
    }
    out += char(CONVERT128TOASC(check % 103));
    out += char(CONVERT128TOASC(106));
    return out;
}

}  // namespace rv
