#pragma once
// The shared dialogs: the message box QV_ENTER, the wait windows QV_AGUARDE
// and QV_AGUARD7, the pop-up choosers MENU_MOUSE and MENU_BOTAO, and the
// routines that end a screen's dialog and leave the pressed button's letter
// in ANDAR (FECHA1, FECHA2, FECHA3, FECHAW). Every modal run goes through
// the Ui port (rt().ui), so tests answer these boxes from their script; the
// box's text for the script is the text given to QV_ENTER.
#include <optional>
#include <string>
#include <vector>

#include "framework/runtime.h"

class QDialog;
class QWidget;

namespace rv {

// One line of a message box and its colour.
struct BoxLine {
    std::string text;
    Rgb colour;
};

// The lines of a message text: a line ends at "\r" or at a "<<colour>>"
// markup (the colour of the line it ends); the character after a line end is
// skipped and the rest trimmed; at most 10 lines, and a rest shorter than 2
// characters is dropped. A "<<" without its ">>" on the same line is plain
// text; an unknown colour leaves the box's colour.
std::vector<BoxLine> splitBoxText(const std::string& text, const Rgb& colour);
// A colour in the colour-text form ("R", "G+", "W/B", "BG+", "N"); the
// foreground part counts. nullopt when not understood.
std::optional<Rgb> parseColourText(const std::string& colours);
// Width in columns of a box with these lines: the longest, 20 to 80.
int boxWidth(const std::vector<BoxLine>& lines);

// Makes the Ui port's inform() and ask() show this house box (with their
// own title) in place of the plain one.
void installHouseBoxes();

// kind 2: information ("&OK"); kind 3: question ("&Sim", "&Não"). Returns
// RET_VAL: 1 after "&Sim", else 0. Any other kind shows nothing, leaves
// RET_VAL alone and returns 0. `colour`: the text's colour (nullptr: black,
// or JCLRTEXT with the dark look).
int QV_ENTER(int kind, const std::string& text, const Rgb* colour = nullptr);

// Wait window. Modes: 1, 2, 3, 4, 8 (with a meter), 9 (with a counter field)
// and any other not below open it (ending one that is open); 81 advances the
// meter (text: the value, blank: the step count), 91 the counter (shown at
// every total-th step: the text, or the step count); 82 empties the meter
// and closes; 0 and 92 close. A total of 0 or less never divides: the meter
// stays at 1 and the counter shows every step.
void QV_AGUARDE(const std::string& text, int mode = 1, const std::string& parent = "otelao",
                const std::string& centred = " ", double total = 1);
// The second wait window: mode 0 closes it, any other opens it with `text`.
void QV_AGUARD7(const std::string& text, int mode = 1);

// Waits up to `seconds` for a key or a mouse click (which is then taken by
// the wait and goes nowhere else): the key's Qt code (1 for a click), or 0
// when the time ran out. The wait is never longer than inkeyLimit() seconds
// (tests make it 0).
int INKEY(double seconds);
double& inkeyLimit();

// Store `code` in ANDAR and end the dialog held in OJANELA1/2/3 (FECHAW: the
// one given). Return the code.
std::string FECHA1(const std::string& code);
std::string FECHA2(const std::string& code);
std::string FECHA3(const std::string& code);
std::string FECHAW(QWidget* dlg, const std::string& code);

// Pop-up pick list; returns RET_VAL (1 and QV_OPCAO = the item, or 0 and
// QV_OPCAO = 10 blanks). Modes "1" and "2" are the two other layouts.
int MENU_MOUSE(const std::vector<std::string>& items, int count, const std::string& title,
               const std::string& header, const std::string& mode = " ", double left = 12, double right = 66,
               const std::string& okCaption = "&Ok", const std::string& cancelCaption = "&Desistir",
               const std::string& flags = "NNAEC");
// Stack of buttons; returns RET_VAL (2 and QV_OPCAO = the caption pressed;
// closing otherwise leaves both as they were).
int MENU_BOTAO(const std::vector<std::string>& captions, int count, double top = 0, double right = 0,
               const std::string& title = "Op\xe7\xf5" "es");

// Placement of MENU_BOTAO's box in rows and columns.
struct MenuBotaoPlace {
    double top = 0, bottom = 0, left = 0, right = 0;
};
MenuBotaoPlace menuBotaoPlace(const std::vector<std::string>& captions, int count, double top, double right);

// The choosers' own ending: 0 cancels, n takes item n, 99 a MENU_BOTAO
// button (`caption`); ends the chooser that is open.
void MENU_EXIT(int code, const std::vector<std::string>& items, const std::string& caption = "");

// Dialogs give it as their paint action; the background comes from the
// house look.
inline void FILLBLUE(QWidget*, const std::string& = "") {}

}  // namespace rv
