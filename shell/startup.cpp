#include "shell/startup.h"

#include <QApplication>
#include <filesystem>

#include "framework/boundary.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/supervar.h"
#include "platform/files/paths.h"
#include "shell/after_login.h"
#include "shell/calendar.h"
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
    std::error_code ec;
    std::string data = fs::absolute(fs::path(dataFolder), ec).lexically_normal().string();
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
    registerUpgrade();
}

int MAIN(const std::string& dataFolder) {
    startSettings(dataFolder, true);
    ERRORSYS();
    registerShellRoutines();
    if (!TELAO()) return 0;
    return QApplication::exec();
}

}  // namespace rv
