#pragma once
// The main window's small tools: the manual (AJUDA), the month picture
// chooser (MUDABMP), the launchers of the auxiliary programs (AGE, CLO, CAL,
// TEXTO, ACESSO_QVI, KEV900W), the parameter-file tool (CRIA_ARQX), the
// button-grid chooser (SEL_BOTAO) and the about box (SOBRE). The calculator
// is in shell/calculator.h. registerDesktopTools() registers them by name,
// so the right-hand bar and the top bar's actions reach them.
//
// Programs start without a shell (framework/processes.h); one that is not on
// this computer is told, never silently skipped. The program each launcher
// starts is a setting of the machine's own configuration (framework/
// settings.h isMachineOnlySetting; defaults in brackets, a bare name looked
// up on the PATH). No launcher ever runs a program of the shared data
// folder, which every workstation user can write:
//   program.agenda      the agenda      [AGENDA.EXE]
//   program.clock       the clock       [clock.exe]
//   program.calculator  the calculator  [gnome-calculator]
//   program.editor      the text editor [qveditor.exe]
//   program.qvedit      KEV900W's editor [C:\QVEDIT.EXE, the user's drive C:]
//   remote.program      an installed remote-support program; when blank the
//                       maker's REMOTO.EXE is fetched and must match the
//                       SHA-256 digest in remote.sha256 before every run.
#include <string>
#include <vector>

class QWidget;

namespace rv {

// --- the manual -------------------------------------------------------------------

// AJUDA: the manual MANUAL.DBF (topics "I", sub-topics "S"); DEVAZE corrects
// texts and titles, everybody else reads.
void AJUDA();

// --- the month picture ------------------------------------------------------------

// MUDABMP: only MANAGER; returns the month's picture name (`current` when no
// picture exists), "" for anybody else.
std::string MUDABMP(const std::string& current = "AAA.AAA");

// --- launchers ----------------------------------------------------------------------

void AGE();
void CLO();
void CAL();
void TEXTO();
void ACESSO_QVI();
// KEV900W1: false (and "Editor de Texto deve ser fechado.") while the
// external editor's marker <user>.EDI is in the data folder.
bool KEV900W1();
void KEV900W(const std::string& argument);
// The command tail KEV900W hands the editor.
std::string kev900wTail(const std::string& argument);

// --- the parameter-file tool -----------------------------------------------------

// CRIA_ARQX: MANAGER only. Names are [A-Z0-9_] (8 + an extension of 3);
// the extensions of tables, indexes, memos and programs are refused.
void CRIA_ARQX();
// The check of a typed name and extension: "" when acceptable, else the
// message that refuses it.
std::string parameterFileRefusal(const std::string& name, const std::string& ext);

// --- the button-grid chooser ----------------------------------------------------

struct SelBotaoLayout {
    int places = 0;         // buttons made (a multiple of 10, at most 40)
    double bottomRow = 0;   // LIN_BOTAO
    double rightCol = 0;    // COL_BOTAO
};
// The dialog's size for a page of `captions` captions.
SelBotaoLayout selBotaoLayout(int captions);

struct SelBotaoArgs {
    std::string captionExpr;        // with captions from the current table
    std::string whileExpr = " ";    // not blank: seek `key`, go on while it equals `key`
    std::string key;
    std::vector<std::string> captions;  // not empty: these captions, no table
    std::string kind = "V";
    QWidget* owner = nullptr;
};
struct SelBotaoResult {
    int number = 0;       // kind "V": record number or position (0: none)
    std::string caption;  // other kinds: the caption (five blanks: none)
};
SelBotaoResult SEL_BOTAO(const SelBotaoArgs& a);

// --- the about box ------------------------------------------------------------------

void SOBRE();

// Registers the tools above and MSGCALC by name, and the calculator's key.
void registerDesktopTools();

}  // namespace rv
