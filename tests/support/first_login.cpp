/*
 * Builds a fresh data folder, logs the manager on and finds menu entries for tests. The
 * constructor's set-up must succeed before logIn, and menuAction gives null until the main window
 * exists. The path mapping is shared by the whole process, so the destructor puts the old root
 * back.
 */
#include "tests/support/first_login.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <sstream>

#include "framework/tables.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/ui/qtext.h"
#include "shell/after_login.h"
#include "shell/mainwindow.h"
#include "shell/menu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "shell/users_online.h"

namespace rv::test {

FirstLogin::FirstLogin(ScriptedRuntime& runtime) : s(runtime), dir(base.str() + "/DADOS"), data(dir + "/") {
    oldRoot_ = pathMapping().privateRoot;
    pathMapping().privateRoot = priv.str() + "/C";
    std::istringstream in("ABC\n");
    std::ostringstream out, err;
    const int rc = runInit(dir, in, out, err);
    EXPECT_EQ(rc, 0) << err.str();
    ready = rc == 0;
}

FirstLogin::~FirstLogin() {
    // The panel and the window are closed first, while the login is still in place.
    if (QDialog* panel = duePanel()) panel->close();
    if (mainWindow()) endMainWindow();
    workstationMarker().logOff();
    QVFECHAR("", 0);
    pathMapping().privateRoot = oldRoot_;
}

bool FirstLogin::logIn(const std::string& date) {
    startSettings(dir);
    s.rt.clock.fix(DateTime{parseDate(date).value(), 9, 0, 0});
    s.rt.workingDate = date;
    touch(std::filesystem::path(dir) / "QVSEMNET");
    setScreenSize(1024, 768);
    registerShellRoutines();
    s.rt.routines.add("QVSAIR", [](const std::vector<std::string>&) {});
    // Scripted before TELAO is called, so the answers are waiting when the dialog opens.
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.type("MUSUARIO", "MANAGER").type("XSEN", "ABC").press("&Ok"); });
    if (!TELAO()) return false;
    QApplication::processEvents();
    return s.ui.done() && mainWindow();
}

QAction* FirstLogin::menuAction(const std::vector<std::string>& path) const {
    if (!mainWindow()) return nullptr;
    QList<QAction*> actions = mainWindow()->menuBar()->actions();
    QAction* found = nullptr;
    for (const std::string& caption : path) {
        // Cleared for each caption, so a missing one gives null and not its parent's action.
        found = nullptr;
        for (QAction* a : actions)
            if (fromQ(a->text()) == caption) found = a;
        if (!found) return nullptr;
        // The next caption is looked up in this submenu only.
        if (found->menu()) actions = found->menu()->actions();
    }
    return found;
}

}  // namespace rv::test
