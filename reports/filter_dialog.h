#pragma once
// The filter dialog that opens the listings of payables and receivables:
// the period, the register filters each with its "&?" picker, the status
// radio, "&Ok" and "&Encerrar".
#include <functional>
#include <string>
#include <vector>

#include "framework/pickers.h"

class QWidget;

namespace rv {
class HouseDialog;
struct Rgb;
}  // namespace rv

namespace rv::reports {

// Adds "&Ok" and the quitting button `quit` ("&Sair", "&Desistir") on `row`
// and runs the dialog; false after the quitting button.
bool runOkOrQuit(HouseDialog& dlg, double row, double okCol, double quitCol, const std::string& quit,
                 const Rgb* colour = nullptr);

// The dialog's values. Each filter holds the name shown and the code the
// listing compares; a blank code is no filter.
struct ListingFilters {
    std::string from, to;  // "dd/mm/yyyy"
    std::string month;     // "mm/yyyy" (the dialogs that ask a month)
    FilterPair account, costCentre, sector, bank, location, partner, card;
    int status = 1;        // the radio item
    int second = 1;        // the item of the second radio, when there is one
};

// Filters set to blanks, the period from today to today + 30 days and the
// current month.
ListingFilters initialFilters();

struct FilterDialogDef {
    std::string name;   // the dialog's object name (the routine's)
    std::string title;  // "Ctas a Pagar - Relação"
    char side = 'P';
    // The rows shown.
    bool account = true, costCentre = true, sector = true, bank = true, location = true, partner = true;
    bool card = false;               // " Cartao" with the card picker
    bool month = false;              // one month field in place of the period
    bool untilOnly = false;          // one date field ("até") in place of the period
    std::string heading;             // the first label (blank: "       Imprimir lançtos ")
    std::vector<std::string> radio;  // the status items (none: no status choice)
    std::vector<std::string> radio2; // a second radio group below it (object name "RADIO2")
    std::vector<std::string> footer; // labels at the foot, one a line
    // Closing the window ends as "&Encerrar" does (else it goes on as "&Ok").
    bool closeEnds = false;
    // Where the dialog stands: rows and columns of the window, or centred.
    double top = 0, left = 0, bottom = 19, right = 64;
    bool centred = false;
    // The partner picker (DXO620XL and its twins).
    std::function<void(FilterPair&, QWidget*)> pickPartner;
};

// The status items of a side: "&Lançtos A Pagar", "Lançtos &Pagos",
// "&Ambos" or the receivables' ones.
std::vector<std::string> statusItems(char side);
// The status letter of a radio item: 1 "L" (open), 2 the side letter
// (settled), 3 "A" (all).
char statusLetter(int item, char side);

// Runs the dialog; false after "&Encerrar". Any other way of closing it
// goes on as "&Ok" does, unless the dialog says `closeEnds`.
bool runFilterDialog(const FilterDialogDef& desc, ListingFilters& f);

// The filter text of a page header: the shown names set, trimmed, of
// location, account, cost centre and bank, joined by "/" and enclosed in
// " (" ... ")"; "" when none is set.
std::string filterText(const ListingFilters& f);

}  // namespace rv::reports
