/*
 * Enters the report routines in the runtime's registry under their text names, so that they can be
 * started by name with a list of string arguments. Small lambdas adapt that list to each
 * function's own parameters and supply a default when it is empty. Some modules add their routines
 * through a register function of their own; the others are entered here directly.
 */
#include "reports/routines.h"

#include "framework/runtime.h"
#include "reports/by_date.h"
#include "reports/chart_listing.h"
#include "reports/charts.h"
#include "reports/detailed_receipts.h"
#include "reports/entry_inquiry.h"
#include "reports/events.h"
#include "reports/inquiries.h"
#include "reports/listings.h"
#include "reports/partner_cards.h"
#include "reports/partner_lists.h"
#include "reports/pending_lists.h"

namespace rv {

void registerReportRoutines() {
    // A reference to the runtime's own registry, the same one the card and partner list functions
    // reach through rt().
    RoutineRegistry& reg = rt().routines;
    reports::registerEntryInquiryRoutines();
    reports::registerCardRoutines();
    reports::registerPartnerListRoutines();
    // With an empty list the routine runs as "P". An argument that is present but empty is passed
    // on unchanged, and further arguments are ignored.
    reg.add("DXO620", [](const std::vector<std::string>& a) { reports::DXO620(a.empty() ? "P" : a[0]); });
    reg.add("DXO620S", [](const std::vector<std::string>& a) { reports::DXO620S(a.empty() ? "P" : a[0]); });
    reg.add("DXO620CL", [](const std::vector<std::string>& a) { reports::DXO620CL(a.empty() ? "P" : a[0]); });
    reg.add("DXO624", [](const std::vector<std::string>& a) { reports::DXO624(a.empty() ? "P" : a[0]); });
    reg.add("DXO627", [](const std::vector<std::string>& a) { reports::DXO627(a.empty() ? "P" : a[0]); });
    reg.add("DXO620CT", [](const std::vector<std::string>& a) { reports::DXO620CT(a.empty() ? "P" : a[0]); });
    // The default here is one blank, not "P".
    reg.add("DXO633", [](const std::vector<std::string>& a) { reports::DXO633(a.empty() ? " " : a[0]); });
    // Takes no parameters, so arguments given by the caller are dropped.
    reg.add("DXO625", [](const std::vector<std::string>&) { reports::DXO625(); });
    reg.add("DXO626", [](const std::vector<std::string>&) { reports::DXO626(); });
    reg.add("DXO520P", [](const std::vector<std::string>&) { reports::DXO520P(); });
    reg.add("DXO520", [](const std::vector<std::string>&) { reports::DXO520(); });
    reg.add("DXO580X", [](const std::vector<std::string>&) { reports::DXO580X(); });
    reg.add("DXO580", [](const std::vector<std::string>&) { reports::DXO580(); });
    // The default is the text "1", since arguments travel as strings.
    reg.add("DXO490G", [](const std::vector<std::string>& a) { reports::DXO490G(a.empty() ? "1" : a[0]); });
    reg.add("DXO510G", [](const std::vector<std::string>&) { reports::DXO510G(); });
    reg.add("DXO622", [](const std::vector<std::string>& a) { reports::DXO622(a.empty() ? "P" : a[0]); });
    reports::registerInquiryRoutines();
}

}  // namespace rv
