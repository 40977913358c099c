#pragma once
// A new installation's first start: a data folder made by `--init` (the
// manager's password "ABC"), then the manager's login on it through the
// scripted driver, the way TELAO meets it (no network, a 1024x768 screen,
// a fixed clock). The destructor closes the window and logs off.
#include <string>
#include <vector>

#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

class QAction;

namespace rv::test {

struct FirstLogin {
    // Runs the set-up of <temporary>/DADOS; a failure is reported and leaves
    // `ready` false.
    explicit FirstLogin(ScriptedRuntime& s);
    ~FirstLogin();
    FirstLogin(const FirstLogin&) = delete;
    FirstLogin& operator=(const FirstLogin&) = delete;

    // Logs the manager on with the working date `date` (dd/mm/yyyy); true
    // when the main window is there.
    bool logIn(const std::string& date);
    // The action of a menu path of the main window (captions in 1252, as the
    // menu table holds them); null when there is none.
    QAction* menuAction(const std::vector<std::string>& path) const;

    ScriptedRuntime& s;
    TempDir base{"novo"}, priv{"priv"};
    std::string dir;   // the folder given to --init
    std::string data;  // dir + "/"
    bool ready = false;

private:
    std::string oldRoot_;
};

}  // namespace rv::test
