/*
 * Brings the program up and runs it until the event loop ends. MAIN settles the folders and
 * settings, then puts the error handling, the routines called by name and the damaged-number
 * notice in place, and only then opens the desktop through TELAO. The steps share their state
 * through the runtime rt(), so a step that reads a field of it has to come after the one that
 * fills it.
 */
#include "shell/startup.h"

#include <QApplication>
#include <filesystem>
#include <memory>
#include <set>

#include "framework/boundary.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/supervar.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "shell/after_login.h"
#include "shell/calendar.h"
#include "shell/closing.h"
#include "shell/desktop.h"
#include "shell/errorsys.h"
#include "shell/menu.h"
#include "shell/seglog.h"
#include "shell/reindex.h"
#include "shell/mainwindow.h"
#include "shell/startup_tables.h"
#include "shell/users_admin.h"
#include "shell/upgrade.h"

namespace rv {

namespace fs = std::filesystem;

void startSettings(const std::string& dataFolder, bool changeDirectory) {
    // Made absolute first, since a relative path would mean another folder once the current
    // directory changes. resetSecretFolder normalises the same way to name the private settings,
    // so the two must stay in step.
    std::string data = absolutePath(fs::path(dataFolder)).lexically_normal().string();
    StartPlace place;
    place.startFolder = data;
    place.programFolder = data;
    place.changeDirectory = changeDirectory;
    SUPERVAR(place, "MS");
    // The shared client and supplier tables: the data folder until the
    // login's step says otherwise, never an empty folder.
    if (rt().DIR_UXE.empty()) rt().DIR_UXE = rt().DIRE_REDE;
    installHouseBoxes();
    installErrorBoundary();
}

bool TELAO() {
    Runtime& r = rt();
    if (r.MTELA.empty()) r.MTELA = r.settings.get("company.name", kMTela);
    // Without a default bank the desktop is not opened, and MAIN ends with exit code 0.
    auto bank = defaultBank(r.DIRE_REDE);
    if (!bank) return false;
    r.UM_BANCO = *bank;
    return QVTELAO(kNomeTela, 1, "SALHUV", "INICIO", "BOTINI");
}

void registerShellRoutines() {
    rt().routines.add("QVSAIR", [](const std::vector<std::string>&) { QVSAIR(); });
    registerCalendar();
    registerAfterLogin();
    registerMainMenu();
    registerDesktopTools();
    registerLogRoutines(rt().routines);
    registerUserAdministration();
    rt().routines.add("DXO320", [](const std::vector<std::string>& a) { DXO320(a.empty() ? std::string(" ") : a[0]); });
    // ORDENA(mode, row, row, ...): a table's rebuild offered where its index is found damaged.
    rt().routines.add("ORDENA", [](const std::vector<std::string>& a) {
        // The first argument is the mode and the rest are rows: {"M", "A", "B"} gives mode "M" and
        // rows {"A", "B"}. With no arguments the offset is 0, because begin() + 1 would pass the
        // end.
        ORDENA(a.empty() ? std::string() : a[0], std::vector<std::string>(a.begin() + (a.empty() ? 0 : 1), a.end()));
    });
    registerClosing();
    registerUpgrade();
}

void installDamagedNumberNotice() {
    // Owned by the handler, so the set outlives this function and lasts as long as the handler is
    // installed.
    auto told = std::make_shared<std::set<std::pair<std::string, std::string>>>();
    dbf::setDamagedNumberHandler([told](const dbf::DamagedNumber& d) {
        const std::string table = asciiUpper(std::filesystem::path(d.file).stem().string());
        // One notice for each table and field: bad values in records 7 and 9 of the same field
        // report only record 7. The pair is entered before the box opens, so reading the field
        // again meanwhile returns here.
        if (!told->insert({table, d.field}).second) return;
        Runtime& r = rt();
        const std::string text = "Número inválido na tabela "_cp + table + ", campo " + d.field + ", registro " +
                                 std::to_string(d.recno) + ": \"" + d.bytes + "\" foi lido como 0." +
                                 "\rCorrija o valor desse registro: totais e saldos não o incluem."_cp;
        appendLogRow(r.today(), text);
        if (r.ui) QV_ENTER(2, text);
    });
}

int MAIN(const std::string& dataFolder) {
    startSettings(dataFolder, true);
    ERRORSYS();
    registerShellRoutines();
    installDamagedNumberNotice();
    installSwapRecoveryAtOpen();
    if (!TELAO()) return 0;
    // Needs a QApplication already built by the caller.
    return QApplication::exec();
}

}  // namespace rv
