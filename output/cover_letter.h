#pragma once
// DXO040R: the cover letter of a receivable ("Carta de Medição"), printed
// from the text the receivables entry composed and the user edited. The
// receivables screen reaches it by name ("DXO040R", the text in MMM).
#include <string>

namespace rv {

// The logo KEVBE.BMP, then the text wrapped at 60 characters from row 550,
// one line each 50 units: a line beginning ". " is printed from its third
// character in Courier New 12 bold, one beginning "." from its second in 12
// bold, one beginning "#" trimmed from its second in 18 bold, any other in
// 12 regular.
void DXO040R(const std::string& text);

void registerCoverLetterRoutines();

}  // namespace rv
