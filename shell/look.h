#pragma once
// The look of a workstation's user: the button theme and the background
// group kept as one code in QVBTNCOR.DBF of the temporary folder, the marker
// files of the background, the edit-field colour and the typing colour
// (DIR_TEMP), the dark marker QVPRETO.QVI and the fixed white look
// QVBRANCO.QVI (data folder); SEG900COR reads the code, the look dialog
// ("Cores das Telas") changes it. Also the main window's wallpaper
// (SEL_FUNDO) and the folder for PDFs (DIR_PDF, DIR_PDF1).
#include <string>

namespace rv {

// The plain theme the button painters know, and the fixed white look's code.
inline constexpr int kPlainLook = 19;
inline constexpr int kWhiteLook = 12;

// Look code = button theme (0..5) + 6 x background group (0..3).
int encodeLook(int theme, int group);
struct LookCode {
    int theme = 0;  // 0..5
    int group = 0;  // 0..3
};
LookCode decodeLook(int code);

// The screen backgrounds of the dialog, 1..9: "Azul", "Amarelo", "Verde",
// "Vermelho", "Cinza", "Windows", "Preto", "Nuvem", "Papel Amassado".
inline constexpr int kBackgroundPreto = 7;
// Background -> group: 1, 4, 7, 9 -> 0; 2, 5 -> 1; 3, 6 -> 2; 8 -> 3.
int backgroundGroup(int background);
// Group -> the background shown when QVFUNTEL.QVI is missing.
int groupBackground(int group);

// The look code of this workstation's user (19 when the table cannot be
// used; 12 with QVBRANCO.QVI).
int SEG900COR();

// The choices of the look dialog, each counted from 1.
struct LookChoices {
    int theme = 1;       // 1..6
    int background = 1;  // 1..9
    int fields = 3;      // "Azul", "Amarelo", "Cinza", "Branco"
    int typing = 1;      // "Preta", "Azul", "Vermelha"
};
// What the dialog starts with.
LookChoices currentLookChoices();
// Stores the choices: the code, the marker files, the wallpaper copied from
// the data folder's qvfundo<n>.JPG when the background changed (or it is
// missing). `before`: the background the dialog started with.
void storeLookChoices(const LookChoices& c, int before);

// "Cores das Telas" (SEG9001 "B"). `mode` " ": called from the
// administration window.
void lookDialog(const std::string& mode);

// The main window's wallpaper QVTELAO.JPG chosen from a file.
void SEL_FUNDO();
// Puts `file` (an image) in place as the main window's wallpaper; false with
// a message when it cannot be read as an image or copied.
bool setMainWallpaper(const std::string& hostFile);

// The folder for PDFs (QVEMAIL.QVI of the data folder): the dialog and its
// folder chooser; pdfFolderText() reads the file as DIR_PDF shows it.
void DIR_PDF();
std::string DIR_PDF1(const std::string& start);
std::string pdfFolderText();
// Stores a folder typed or chosen: trimmed, with a trailing separator, made
// when missing. False with a message when it cannot be made.
bool storePdfFolder(const std::string& folder);

// Registers SEG900COR (it stores the code in BTNCOR), SEL_FUNDO, DIR_PDF and
// DIR_PDF1.
void registerLookRoutines();

}  // namespace rv
