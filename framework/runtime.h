#pragma once
// The run-time state: what the screens call public variables, under their
// names, plus the clock, the settings, the Ui port and the routine registry.
// Reached through rt(); a test makes a fresh Runtime with Runtime::reset().
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/settings.h"
#include "platform/dbf/workareas.h"
#include "platform/text/date.h"

class QWidget;

namespace rv {

class UiPort;

struct Rgb {
    int r = 0, g = 0, b = 0;
    auto operator<=>(const Rgb&) const = default;
};

// Local date and time as the program sees it.
struct DateTime {
    Ymd date;
    int hour = 0, minute = 0, second = 0;
    // "hh:mm"
    std::string hourMinute() const;
};

// The clock: the system's local time unless a test fixes it.
class Clock {
public:
    DateTime now() const;
    // Fix the clock (tests); it then stays at that moment until advanced.
    void fix(const DateTime& t) { fixed_ = t; isFixed_ = true; }
    void advanceSeconds(long s);
    void release() { isFixed_ = false; }
    bool isFixed() const { return isFixed_; }

private:
    DateTime fixed_;
    bool isFixed_ = false;
};

// Routines run by name (the main window's start-up steps, top-bar actions).
// Arguments are the literal texts of the call.
using Routine = std::function<void(const std::vector<std::string>& args)>;

class RoutineRegistry {
public:
    void add(const std::string& name, Routine r);
    bool has(const std::string& name) const;
    // Runs the routine; false when no routine of that name is registered.
    bool run(const std::string& name, const std::vector<std::string>& args = {}) const;
    // `onAdd` runs after every later add (the main window enables the
    // buttons of routines registered after it was built).
    void watch(std::function<void()> onAdd);

private:
    std::map<std::string, Routine> routines_;  // names in upper case
    std::vector<std::function<void()>> watchers_;
};

struct Runtime {
    // Folders (with trailing separators as the rest of the program expects).
    std::string DIRE_REDE;  // data folder
    std::string QVDRIVE;    // drive root
    std::string DIR_TEMP;   // private temporary folder
    std::string DIR_FILL;   // data folder as found at start
    std::string MDIRF;      // folder of the shared product's tables
    std::string DIR_UXE;    // folder of the shared client and supplier tables

    // User and login state.
    std::string MUSU = " ";
    std::string MUSUARIO = std::string(8, ' ');
    std::string XXUSU;
    std::string WCTR_USU;
    std::string MTELA;

    // Working date, fixed at start ("dd/mm/yyyy").
    std::string workingDate;

    // Result channels.
    int RET_VAL = 0;
    std::string ANDAR;
    bool ENCERRA = false;
    std::string NOMM;
    std::string MMDES2;
    std::string QV_OPCAO;
    std::string NOME;
    std::string SAIDA;
    std::string MMM;
    // The tax number (or code) of the partner a register's picker or card
    // showed last; 14 blanks until then.
    std::string PRO_DIRETO = std::string(14, ' ');

    // Windows shared between a screen and the routines it calls.
    QWidget* OTELAO = nullptr;
    QWidget* OJANELA1 = nullptr;
    QWidget* OJANELA2 = nullptr;
    QWidget* OJANELA3 = nullptr;

    // Fonts: face, width, height.
    std::string QV_FFB = "MS Sans Serif";
    int QV_FFB1 = 10, QV_FFB2 = -12;
    std::string QV_FFF = "Ms Sans Serif";
    int QV_FFF1 = 8, QV_FFF2 = -13;
    std::string QV_FFG = "Courier New";
    int QV_FFG1 = 8, QV_FFG2 = -12;
    std::string QV_FFM = "MS Sans Serif";
    std::string QV_BOLD = " ";

    // Colours.
    Rgb COR_AZUL{156, 241, 243}, COR_VERDE{177, 247, 166}, COR_AMARELA{255, 255, 181},
        COR_VERMELHA{255, 157, 179};
    Rgb C_AZUL{204, 230, 228}, C_VERDE{217, 255, 217}, C_AMARELA{255, 247, 217},
        C_VERMELHA{255, 217, 217};
    Rgb COR_PRETA{0, 0, 0}, COR_BRANCA{204, 255, 255};
    Rgb JCLRTEXT{240, 240, 240}, JCLRBACK{49, 49, 49};

    // Look and mode switches.
    bool QV_LINES = true;
    std::string CORVGET = " ";
    int BTNCOR = 0;
    bool BOXCOR = true;
    bool FIVE24 = false;
    double FAT24 = 0.66;
    bool VIA_ADS = false;
    std::string VIA_CDX = " ";

    // Print state.
    int NUMPAG = 0;
    int NROW = 0;
    // The text-report buffer's page and line counters, the system name of
    // its text headers, the graphic left offset (device units) and the
    // user's left margin in centimetres.
    int MPAG = 0;
    int LINW = 99;
    std::string MREL = "Dezudiruvo";
    double ZZZ = 0;
    double ZZZZZ = 0;

    std::string UM_BANCO = "  ";
    // Set by every structure change of the start-up upgrade: the index
    // files are to be rebuilt.
    bool MCLASSIF = false;

    // The wait windows (QV_AGUARDE, QV_AGUARD7) and the pop-up chooser.
    QWidget* FOL5 = nullptr;
    bool FOL5_ON = false;
    QWidget* OQV_AGUA1 = nullptr;
    std::string QV_AGUA1 = std::string(7, ' ');
    int AC_FOL5 = 0;
    int AC_PER5 = 0;
    QWidget* FOL7 = nullptr;
    QWidget* OMENU_MOUSE = nullptr;

    // Index names gathered while a table opens in compound mode (never served).
    std::string VET_CDX;
    // Descriptor of the user's open <user>.USU marker (-1: none).
    int QVHANDLE = -1;
    // Windows of the main window, the login and the lists.
    QWidget* OBAR = nullptr;
    QWidget* OBOTOES = nullptr;
    QWidget* OQV = nullptr;
    QWidget* OSENHA = nullptr;
    QWidget* OBRW = nullptr;
    QWidget* ODAT = nullptr;
    QWidget* OQVDLG = nullptr;

    // Work areas: the open tables, numbered and aliased.
    dbf::WorkAreas areas;

    Clock clock;
    Settings settings;  // the installation's scope (framework/settings.h)
    RoutineRegistry routines;
    UiPort* ui = nullptr;  // not owned

    // Today's date as "dd/mm/yyyy" from the clock.
    std::string today() const;
    // The working date (fixed at start), or today when not yet set.
    std::string QVDATE() const;

    static Runtime& get();
    // A fresh state (tests, and the program's start).
    static Runtime& reset();
};

inline Runtime& rt() { return Runtime::get(); }

}  // namespace rv
