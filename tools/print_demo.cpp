// A small report in the print preview, for trying the preview by hand:
//   print_demo FOLDER [LINES] [--pdf FILE]
// FOLDER stands for the data folder and the temporary folder.
#include <QApplication>
#include <cstring>
#include <iostream>

#include "framework/fonts.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "platform/ui/uiport.h"
#include "tests/support/sample_report.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "uso: print_demo PASTA [LINHAS] [--pdf ARQUIVO]\n";
        return 2;
    }
    QApplication app(argc, argv);
    rv::Runtime& r = rv::Runtime::reset();
    rv::QtUi ui;
    r.ui = &ui;
    rv::installHouseBoxes();
    rv::DEF_FONTE();
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    r.DIRE_REDE = folder;
    r.DIR_TEMP = folder;
    r.MUSU = "DEMO";
    int lines = 150;
    std::string pdf;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pdf") == 0 && i + 1 < argc)
            pdf = argv[++i];
        else
            lines = std::atoi(argv[i]);
    }
    rv::TPrinter& o = rv::PRINTBEGIN("Demonstração"_cp, false, true, "", true);
    rv::test::drawSampleReport(o, lines, false, "CONTAS A PAGAR");
    if (!pdf.empty()) {
        bool ok = rv::print::writePdf(o.aMeta, pdf);
        o.End();  // no preview: the job ends here
        rv::PRINTEND();
        return ok ? 0 : 1;
    }
    rv::PRINTEND();
    return 0;
}
