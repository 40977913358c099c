#include <QApplication>

#include <cstring>
#include <iostream>
#include <string>

#include "comms/backup.h"
#include "comms/sendmail.h"
#include "ledger/payables.h"
#include "framework/boundary.h"
#include "framework/runtime.h"
#include "output/preview.h"
#include "platform/ui/boundary.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"
#include "shell/setup.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    // A new data folder, without a window; the MANAGER's password comes from
    // standard input, never from the command line.
    if (argc >= 2 && std::strcmp(argv[1], "--init") == 0)
        return rv::runInit(argc >= 3 ? argv[2] : "", std::cin, std::cout, std::cerr);
    rv::Application app(argc, argv);
    std::string data;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    }
    if (data.empty()) {
        std::cerr << "uso: rovavozi --data PASTA\n";
        return 2;
    }
    rv::Runtime::reset();
    rv::QtUi ui;
    rv::rt().ui = &ui;
    rv::installErrorBoundary();
    rv::registerRegisterRoutines();
    rv::registerPayablesRoutines();
    rv::registerOutputRoutines();
    rv::registerMailRoutines();
    rv::registerBackupRoutines();
    // A folder without the system's tables is set up before anything else.
    if (!rv::offerSetup(data)) return 0;
    rv::rt().settings.load(data + "/" + rv::kSettingsFileName);
    return rv::MAIN(data);
}
