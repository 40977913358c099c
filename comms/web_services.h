#pragma once
// The smaller web services: the map page of an address (GOOGLE_MAPA), links
// and route pages opened in the desktop's browser (GOOGLE_INTER,
// GOOGLE_DEATE), the commercial dollar rate (PEGADOLAR), the value
// correction by a public index page (AJUSTA1_CA) and the unpacking page on a
// web server (CRIA_PHP).
//
// Safety: web calls go through the libcurl layer (certificates verified,
// time-out, no redirects); hosts and the map key are settings. Street and
// city reach the map page only as escaped JavaScript strings; only http and
// https addresses are opened, through the desktop's URL opener, never a
// shell; query values are percent-encoded. The unpacking page's name keeps
// only [A-Za-z0-9_-] (the page itself stays callable by anyone who knows its
// address, as it always was).
#include <optional>
#include <string>
#include <vector>

#include "platform/text/decimal.h"
#include "platform/text/money.h"
#include "registers/web.h"

namespace rv {

class RoutineRegistry;

// Settings of these services (host names; empty: not configured).
inline constexpr WebSetting kDollarHost{"dollar.host", ""};
inline constexpr WebSetting kCorrectionHost{"correction.host", ""};
inline constexpr WebSetting kOtherCorrectionHost{"correction.otherHost", ""};
inline constexpr WebSetting kMapsScriptHost{"maps.scriptHost", "maps.google.com"};

// A text as a JavaScript string literal (in double quotes) that is safe
// inside an HTML script element: quotes, backslashes, "<", ">", "&", line
// ends and other control characters escaped.
std::string jsString(const std::string& text);

// The map page (UTF-8) for an address (1252): street and city with their
// accents taken off and apostrophes removed.
std::string mapPage(const std::string& street, const std::string& city, const std::string& key);
// Writes GoogEnd.htm in the private temporary folder and opens it.
void GOOGLE_MAPA(const std::string& street, const std::string& city = "", const std::string& state = "SP");

// Opens a link: line ends removed, "http://" put in front when missing; only
// http and https are opened. A clip text longer than one character goes to
// the clipboard first. False when refused.
bool GOOGLE_INTER(const std::string& link, const std::string& clip = "");

// The route page's address of the map service from one address to another.
std::string routePageUrl(const std::vector<std::string>& from, const std::vector<std::string>& to);
// "Rua Augusta, 100" -> "Rua+Augusta+100": blanks and commas as "+", never two.
std::string routePart(const std::string& street, const std::vector<std::string>& further);
bool GOOGLE_DEATE(const std::vector<std::string>& from, const std::vector<std::string>& to);

// The rate read from the exchange page's reply; nullopt when the markers or
// the number are missing.
std::optional<Decimal> parseDollar(const std::string& page);
// PEGADOLAR: the commercial dollar rate; 0 (and the user told) without
// internet or a reply that cannot be read.
Decimal PEGADOLAR();

// The index codes of the correction page, in the order of the dialog's list.
struct CorrectionIndex {
    const char* name;
    int code;
};
const std::vector<CorrectionIndex>& correctionIndexes();

struct Correction {
    bool ok = false;
    std::string indexName;
    std::string percent;   // as the page shows it
    Decimal factor;        // scale 6
    Money corrected;
    std::string text;      // the page read ("" on failure)
};
// Reads the index name, the percentage and the factor from the page; the
// corrected value is `value` times the factor, to the cent.
Correction parseCorrection(const std::string& page, Money value);
// The code sent for the index at `index` (1-based) of correctionIndexes();
// 6 (the first) for a position outside the list.
int correctionCode(int index);
// The calculation page for the period and the index code ("" when its host
// is not configured), and the other public correction page.
std::string correctionPageUrl(const std::string& fromDate, const std::string& toDate, int code);
std::string otherCorrectionPageUrl();
// AJUSTA1_CA: the calculation by the public page for the period and the
// index (a position of correctionIndexes(), 1-based). "Sem Internet" when it
// fails (unless quiet).
Correction AJUSTA1_CA(Money value, const std::string& fromDate, const std::string& toDate, int index,
                      bool quiet = false);

// The unpacking page for `name` (lines ended by CR LF).
std::string unpackPage(const std::string& name);
// CRIA_PHP: makes sure the folder holds an unpacking page; returns the name
// used (`name`, or "ZIP" when the folder has ZIP.PHP). A name outside
// [A-Za-z0-9_-] is refused ("" and the user told).
std::string CRIA_PHP(const std::string& site, const std::string& login, const std::string& password,
                     const std::string& dir, const std::string& name);

void registerWebServices(RoutineRegistry& registry);

}  // namespace rv
