/*
 * Turns the program's arguments into a single decision on what to run and where, and finds or
 * confirms the data folder. Parsing touches neither disk nor screen: errors come back as text in
 * the result. When no folder was named, the candidates are searched in order, and a folder that
 * does not exist needs the user's consent. That last question goes through the runtime's user
 * interface, which must be set up by then.
 */
#include "shell/commandline.h"

#include <filesystem>

#include "framework/runtime.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/ui/uiport.h"
#include "shell/setup.h"
#include "shell/startup.h"

namespace rv {

namespace fs = std::filesystem;

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    // Clears the folder, so an invalid command line never carries half of its settings to the
    // caller.
    auto bad = [&cl](std::string why) {
        cl.kind = CommandLine::Kind::Bad;
        cl.error = std::move(why);
        cl.folder.clear();
        return cl;
    };
    // Arguments are read from left to right and the first decisive one wins: "--data X --help"
    // gives Help, "--foo --help" gives Bad.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            cl.kind = CommandLine::Kind::Help;
            cl.folder.clear();
            return cl;
        }
        if (a == "--data" || a == "--init") {
            // A folder already taken means a second option, so "--data A --init B" is refused
            // rather than letting the last one win.
            if (!cl.folder.empty() || cl.kind == CommandLine::Kind::Init)
                return bad("Informe uma só pasta: "_cp + a + " repetido ou junto de outra opção."_cp);
            // "--data --help" counts as a missing folder, not as a folder called "--help".
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
                return bad("Falta a pasta depois de "_cp + a + ".");
            cl.kind = a == "--init" ? CommandLine::Kind::Init : CommandLine::Kind::Run;
            cl.folder = args[++i];
            continue;
        }
        return bad("Argumento desconhecido: "_cp + a);
    }
    return cl;
}

std::string usageText() {
    return "Uso:\r"
           "  rovavozi --data PASTA   abre o sistema na pasta de dados da empresa\r"
           "  rovavozi --init PASTA   prepara uma nova pasta de dados (a senha do MANAGER\r"_cp +
           "                          é lida da entrada padrão)\r"_cp +
           "  rovavozi --help         mostra este texto\r"
           "Sem argumentos, a pasta de dados é a indicada por QVINTER.DBF na pasta atual,\r"_cp +
           "ou a pasta atual ou a do programa quando tiver as tabelas do sistema.\r"_cp;
}

std::string findDataFolder(const std::vector<std::string>& candidates) {
    for (const auto& c : candidates) {
        if (c.empty() || !folderExists(c)) continue;
        // The slash is added only for the tests; the candidate is returned as it was given.
        const std::string folder = c.back() == '/' ? c : c + "/";
        if (fileExists(folder + "QVINTER.DBF") || !needsSetup(folder)) return c;
    }
    return "";
}

bool confirmDataFolder(const std::string& folder) {
    // Anything that exists passes without a question, even a folder with no tables.
    if (statFile(folder).exists) return true;
    return rt().ui->ask("A pasta de dados "_cp + folder +
                            " não existe.\r\rVerifique se o caminho está certo e se a unidade de rede está "
                            "conectada.\r\rCriar uma nova empresa nesta pasta?"_cp,
                        kNomeTela);
}

}  // namespace rv
