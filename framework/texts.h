#pragma once
// Text routines of the screens: accent removal, case changes with the
// Portuguese letters, name capitals and initials, e-mail address cleaning,
// and one-word settings files.
#include <string>

namespace rv {

// Accents off and characters cleaned by mode (" ", "*": accents only; "D",
// "N", "|", "L" and "\\" (file names), "X").
std::string TIRA_ACE(const std::string& text, const std::string& mode = " ");

// Capitals / small letters, with the Portuguese accented letters; with the
// keep flag an accented letter that starts the text or a word (after a blank
// or "-") is left as it is.
std::string QVUPPER(const std::string& text, bool keepWordStarts = false);
std::string QVLOWER(const std::string& text, bool keepWordStarts = false);
// " Fulano de Tal da Silva": name-style capitals, with a leading blank.
std::string PRIM_MAIUSC(const std::string& text);
// Initials of each 40-character slice, each padded to 8.
std::string SIGLA(const std::string& text);

// An e-mail address read from a register, cleaned.
std::string CLEMAIL(const std::string& email);
// Replaces the file QVULTMAI in the temporary folder with the address.
void EMAILPARA(const std::string& address);

// The first word of a one-word settings file ("" when missing).
std::string PEGA_QVI(const std::string& file);

}  // namespace rv
