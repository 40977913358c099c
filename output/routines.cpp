/*
 * Fills the runtime's by-name registry with the output routines: direct entries for the preview,
 * margin and print-end calls, whose wrappers ignore their arguments, and one register function for
 * each document module. It must run before a routine is called by name.
 */
#include "framework/runtime.h"
#include "output/boletos.h"
#include "output/cover_letter.h"
#include "output/invoices.h"
#include "output/preview.h"
#include "output/printer.h"
#include "output/receipts.h"
#include "output/textreport.h"

namespace rv {

void registerOutputRoutines() {
    RoutineRegistry& reg = rt().routines;
    reg.add("QV_PRINT", [](const std::vector<std::string>&) { QV_PRINT(); });
    reg.add("PREV_1", [](const std::vector<std::string>&) { PREV_1(); });
    // The left margin of the text reports (reached from a top-bar action).
    reg.add("ZZZ", [](const std::vector<std::string>&) { ZZZ(); });
    registerReceiptRoutines();
    registerInvoiceRoutines();
    registerCoverLetterRoutines();
    registerBoletoRoutines();
    reg.add("PRINTEND", [](const std::vector<std::string>&) { PRINTEND(); });
}

}  // namespace rv
