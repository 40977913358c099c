#pragma once
// Code 128 in set C, as the text a barcode font draws: the digits are taken
// in pairs as the symbol's values.
#include <string>

namespace rv {

// The character code a barcode font draws for a Code 128 value: 128 for 0,
// the value + 32 for 1 to 94, the value + 50 for 95 to 106 (105 is the
// start of set C, 106 the stop); -1 for any other value.
int CONVERT128TOASC(int value);

// The barcode text of `digits`: the start character (155), each pair of
// digits as one value, the check value ((105 + the sum of each value times
// its position, the first pair being 1) mod 103) and the stop character
// (156). Empty when `digits` is empty, holds anything but digits or has an
// odd count (a lone digit has no value in set C).
std::string MONTABARRAASC(const std::string& digits);

}  // namespace rv
