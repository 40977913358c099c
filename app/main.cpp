
/*
 * Turns the command line into an exit code: help, a bad command line and the making of a new
 * folder end inside the switch, and only a normal run goes on to the window. That run builds the
 * application and the UI port, settles on a data folder, registers the routines, and loads the
 * settings once the folder is confirmed and set up. Control then passes to rv::MAIN, whose result
 * becomes the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/fileops.h"
#include "comms/backup.h"
#include "comms/correction_screen.h"
#include "comms/ftp_engine.h"
#include "comms/mail_compose.h"
#include "comms/mailaccount_screen.h"
#include "comms/sendmail.h"
#include "comms/support.h"
#include "comms/web_services.h"
#include "ledger/payables.h"
#include "ledger/searches.h"
#include "ledger/settlement.h"
#include "ledger/transfers.h"
#include "ledger/receivables.h"
#include "framework/boundary.h"
#include "framework/runtime.h"
#include "output/preview.h"
#include "platform/text/cp1252.h"
#include "platform/ui/boundary.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"
#include "reports/routines.h"
#include "shell/commandline.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "statements/dre_screens.h"

namespace {

// The usage on a terminal: lines of UTF-8.
std::string terminalText(std::string text) {
    // The program's texts end their lines with a bare carriage return, which a terminal would not
    // show as a new line; "\r\r" becomes an end of line and a blank line.
    for (char& c : text)
        if (c == '\r') c = '\n';
    return rv::cp1252ToUtf8(text);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const rv::CommandLine cl = rv::parseCommandLine(args);
    switch (cl.kind) {
    case rv::CommandLine::Kind::Help:
        std::cout << terminalText(rv::usageText());
        return 0;
    case rv::CommandLine::Kind::Bad:
        std::cerr << terminalText(cl.error + "\r\r" + rv::usageText());
        return 2;
    case rv::CommandLine::Kind::Init:
        // A new data folder, without a window; the MANAGER's password comes
        // from standard input, never from the command line.
        return rv::runInit(cl.folder, std::cin, std::cout, std::cerr);
    case rv::CommandLine::Kind::Run:
        break;
    }
    // Made only after the switch, so the three cases above end without it, and before
    // applicationDirPath below, which needs a living application object.
    rv::Application app(argc, argv);
    rv::Runtime::reset();
    rv::QtUi ui;
    // The runtime holds the address of a local of main, valid until main returns; it is set after
    // the reset, on the runtime the routines will use.
    rv::rt().ui = &ui;
    rv::installErrorBoundary();
    std::string data = cl.folder;
    if (data.empty()) {
        // Searched only when the command line gave no folder; finding none ends with 2, the same
        // code as a bad command line.
        data = rv::findDataFolder({rv::currentFolder(), QCoreApplication::applicationDirPath().toStdString()});
        if (data.empty()) {
            std::cerr << terminalText(rv::usageText());
            ui.inform("Nenhuma pasta de dados foi encontrada na pasta atual nem na do programa.\r\r"_cp +
                          "Informe a pasta da empresa ao abrir o programa:\r"_cp +
                          "    rovavozi --data PASTA\r"
                          "Para preparar uma nova pasta: rovavozi --init PASTA"_cp,
                      "Rovavozi Deviduzede");
            return 2;
        }
    }
    rv::registerRegisterRoutines();
    rv::registerPayablesRoutines();
    rv::registerSettlementRoutines();
    rv::registerTransferRoutines();
    rv::registerReceivablesRoutines();
    rv::registerSearchRoutines();
    rv::registerOutputRoutines();
    rv::registerReportRoutines();
    rv::registerMailRoutines();
    rv::registerBackupRoutines();
    rv::registerFtpRoutines();
    rv::registerWebServices(rv::rt().routines);
    rv::registerSupportRoutines(rv::rt().routines);
    rv::registerMailAccountScreen();
    rv::registerStatementRoutines();
    rv::registerMailCompose(rv::rt().routines);
    rv::registerCorrectionScreen(rv::rt().routines);
    // A folder not confirmed ends with 1, while a setup not carried through counts as a normal
    // end, 0.
    if (!rv::confirmDataFolder(data)) return 1;
    // A new folder, or one without the system's tables, is set up before anything else.
    if (!rv::offerSetup(data)) return 0;
    // What decides what runs or where a secret goes comes from this
    // machine's own configuration, never from the shared folder's file.
    if (const std::string notes = rv::loadSettings(rv::SettingsScope::Installation, data, rv::rt().settings); !notes.empty())
        std::cerr << terminalText(notes);
    return rv::MAIN(data);
}
